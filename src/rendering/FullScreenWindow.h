#pragma once
// The window side of the renderer's full-screen switch: going full screen
// saves the window's style and rectangles and gives it the full-screen
// style; going back restores the style and, after the reset, the placement.
#include "platform/sys/WinTypes.h"

void saveWindowAndMakeFullScreen(HWND window);
void restoreWindowStyle(HWND window);
void restoreWindowPlacement(HWND window);
