#pragma once
// What a window handle stands for here: the SDL window behind it. The win
// layer makes them for its windows; the d3d8 layer renders into the SDL
// window of the handle it is given (tests may make a handle of their own).
#include "platform/sys/WinTypes.h"

struct SDL_Window;

struct HWND__ {
  SDL_Window* sdlWindow = nullptr;
};
