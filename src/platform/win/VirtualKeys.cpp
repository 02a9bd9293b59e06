// SDL keys to Windows virtual-key codes. Keys are named by the SDL keycode
// (the layout's meaning); letters and digits of layouts without Latin keys
// fall back to the key's position.
#include "platform/win/VirtualKeys.h"

#include <unordered_map>

namespace {

// Built once, on the first call. Left and right Shift, Ctrl and Alt share one code each, as do
// Return and keypad Enter, so the two keys of a pair cannot be told apart afterwards.
const std::unordered_map<SDL_Keycode, WPARAM>& namedKeys() {
  static const std::unordered_map<SDL_Keycode, WPARAM> keys = {
      {SDLK_BACKSPACE, VK_BACK},     {SDLK_TAB, VK_TAB},
      {SDLK_RETURN, VK_RETURN},      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_LSHIFT, VK_SHIFT},       {SDLK_RSHIFT, VK_SHIFT},
      {SDLK_LCTRL, VK_CONTROL},      {SDLK_RCTRL, VK_CONTROL},
      {SDLK_LALT, VK_MENU},          {SDLK_RALT, VK_MENU},
      {SDLK_PAUSE, VK_PAUSE},        {SDLK_CAPSLOCK, VK_CAPITAL},
      {SDLK_ESCAPE, VK_ESCAPE},      {SDLK_SPACE, VK_SPACE},
      {SDLK_PAGEUP, VK_PRIOR},       {SDLK_PAGEDOWN, VK_NEXT},
      {SDLK_END, VK_END},            {SDLK_HOME, VK_HOME},
      {SDLK_LEFT, VK_LEFT},          {SDLK_UP, VK_UP},
      {SDLK_RIGHT, VK_RIGHT},        {SDLK_DOWN, VK_DOWN},
      {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
      {SDLK_DELETE, VK_DELETE},      {SDLK_LGUI, VK_LWIN},
      {SDLK_RGUI, VK_RWIN},          {SDLK_APPLICATION, VK_APPS},
      {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},
      {SDLK_KP_MINUS, VK_SUBTRACT},  {SDLK_KP_PERIOD, VK_DECIMAL},
      {SDLK_KP_DIVIDE, VK_DIVIDE},   {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
      {SDLK_SCROLLLOCK, VK_SCROLL},  {SDLK_SEMICOLON, VK_OEM_1},
      {SDLK_EQUALS, VK_OEM_PLUS},    {SDLK_COMMA, VK_OEM_COMMA},
      {SDLK_MINUS, VK_OEM_MINUS},    {SDLK_PERIOD, VK_OEM_PERIOD},
      {SDLK_SLASH, VK_OEM_2},        {SDLK_BACKQUOTE, VK_OEM_3},
      {SDLK_LEFTBRACKET, VK_OEM_4},  {SDLK_BACKSLASH, VK_OEM_5},
      {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
      {SDLK_KP_0, VK_NUMPAD0},       {SDLK_KP_1, VK_NUMPAD0 + 1},
      {SDLK_KP_2, VK_NUMPAD0 + 2},   {SDLK_KP_3, VK_NUMPAD0 + 3},
      {SDLK_KP_4, VK_NUMPAD0 + 4},   {SDLK_KP_5, VK_NUMPAD0 + 5},
      {SDLK_KP_6, VK_NUMPAD0 + 6},   {SDLK_KP_7, VK_NUMPAD0 + 7},
      {SDLK_KP_8, VK_NUMPAD0 + 8},   {SDLK_KP_9, VK_NUMPAD0 + 9},
  };
  return keys;
}

// SDL numbers F1 to F12 and F13 to F24 in two separate runs, while the virtual keys are one run.
// F10 gives 0x70 + 9 = 0x79, and F13 gives 0x70 + 12 = 0x7C.
WPARAM functionKey(SDL_Keycode key) {
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<WPARAM>(key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + static_cast<WPARAM>(key - SDLK_F13);
  return 0;
}

// Scancodes name the place on a US keyboard. SDL puts 0 after 9 there, so it needs a test of its
// own.
WPARAM byPosition(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + static_cast<WPARAM>(code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + static_cast<WPARAM>(code - SDL_SCANCODE_1);
  if (code == SDL_SCANCODE_0) return '0';
  return 0;
}

}  // namespace

// The layout's meaning is tried first and the position last, so on a French layout the key marked
// A gives 'A' although it sits where a US keyboard has Q.
WPARAM winVirtualKeyFor(const SDL_Keysym& key) {
  SDL_Keycode code = key.sym;
  // SDL's letter keycodes are lower case, with or without Shift: 'q' is 16 past 'a' and becomes
  // 'A' + 16 = 'Q'.
  if (code >= SDLK_a && code <= SDLK_z) return 'A' + static_cast<WPARAM>(code - SDLK_a);
  if (code >= SDLK_0 && code <= SDLK_9) return '0' + static_cast<WPARAM>(code - SDLK_0);
  if (WPARAM f = functionKey(code)) return f;
  auto named = namedKeys().find(code);
  if (named != namedKeys().end()) return named->second;
  // On a Cyrillic layout the key in the Q position has no match above and gives 'Q' here. A key
  // unknown here too gives 0, and translateKey drops it.
  return byPosition(key.scancode);
}
