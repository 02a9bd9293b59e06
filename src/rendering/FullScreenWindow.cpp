#include "rendering/FullScreenWindow.h"

// The window layer's style and placement calls are not available yet: the
// switch changes only the device side (back-buffer size and format).
void saveWindowAndMakeFullScreen(HWND /*window*/) {}
void restoreWindowStyle(HWND /*window*/) {}
void restoreWindowPlacement(HWND /*window*/) {}
