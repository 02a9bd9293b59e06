#pragma once
// Test seam of the win layer: tests drive keys, mouse, size, activation and
// close as if SDL had reported them, or queue a message directly.
#include "platform/win/WinUser.h"

union SDL_Event;

// Translates an SDL event into the queue at once, behind the messages
// already waiting. The window is found by the event's window id, as always.
void winInjectEvent(const SDL_Event& event);
// Queues a message as a posted message, behind those already waiting.
void winPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Destroys every window, forgets every class and empties the queue.
void winResetForTest();
