#pragma once
// Inside the win layer: SDL keys to Windows virtual-key codes.
#include <SDL.h>

#include "platform/win/WinUser.h"

// The virtual-key code of the key, or 0 for a key that has none.
WPARAM winVirtualKeyFor(const SDL_Keysym& key);
