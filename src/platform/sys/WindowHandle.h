#pragma once
// What a window handle stands for here: the SDL window behind it. The win
// layer makes them for its windows; the d3d8 layer renders into the SDL
// window of the handle it is given (tests may make a handle of their own).
#include "platform/sys/WinTypes.h"

struct SDL_Window;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct HWND__ {
  SDL_Window* sdlWindow = nullptr;
  // Kept by the win layer for the windows it makes.
  WNDPROC windowProc = nullptr;
  LONG style = 0;
  LONG exStyle = 0;
  bool needsPaint = false;
  // A window manager drew a frame around the window when its style last
  // took the frame away.
  bool managerFramed = false;
};
