#pragma once
// Inside the win layer: what the window and the queue halves share.
#include <cstdint>

#include "platform/win/WinUser.h"

// True for a live window made by CreateWindowExA.
bool winIsWindow(HWND window);
// The window whose SDL window has this id; null when none of ours has it.
HWND winWindowForSdlId(uint32_t id);
// Hands a message to the window procedure at once (no queue).
LRESULT winSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Removes the queued messages of a window that is going away.
void winDropMessagesFor(HWND window);
// Starts SDL's video and event subsystems once; false when SDL cannot.
bool winEnsureVideo();
// Destroys every window (queue half of winResetForTest).
void winDestroyAllWindows();
void winClearQueue();
// The cursor every window class shows (the arrow).
HCURSOR winClassCursor();
