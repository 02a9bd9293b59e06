/*
 * Keeps one window's style and rectangles in file-level storage between the switch to full screen
 * and the way back. Both restore functions read that storage, so the save must come first.
 */
#include "rendering/FullScreenWindow.h"

#include "platform/win/WinUser.h"

namespace {
// The windowed style and rectangles, saved when going full screen.
struct SavedWindow {
  LONG style = 0;
  RECT windowRect{};
  RECT clientRect{};
};
SavedWindow saved;
}  // namespace

void saveWindowAndMakeFullScreen(HWND window) {
  saved.style = GetWindowLongA(window, GWL_STYLE);
  GetWindowRect(window, &saved.windowRect);
  GetClientRect(window, &saved.clientRect);
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
}

void restoreWindowStyle(HWND window) { SetWindowLongA(window, GWL_STYLE, saved.style); }

void restoreWindowPlacement(HWND window) {
  RECT adjusted = saved.clientRect;
  // Grows the client rectangle by the frame, which can make left and top negative; hence the
  // subtractions below.
  AdjustWindowRect(&adjusted, static_cast<DWORD>(saved.style), FALSE);
  SetWindowPos(window, HWND_TOPMOST, saved.windowRect.left, saved.windowRect.top, adjusted.right - adjusted.left,
               adjusted.bottom - adjusted.top, SWP_SHOWWINDOW);
}
