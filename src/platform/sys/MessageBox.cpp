#include "platform/sys/MessageBox.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/sys/Console.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"

namespace {

MessageBoxHook& boxHook() {
  static MessageBoxHook hook;
  return hook;
}

bool displayAvailable() {
  if (std::getenv("ZD_NO_MESSAGE_BOXES") != nullptr) return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int& boxesEnabled() {
  static int enabled = -1;  // -1: not decided yet
  return enabled;
}

// Every box is a console line too, also where none can be shown.
void logBox(const char* caption, const char* text) {
  std::string line = text;
  if (std::string(caption) != text) line = std::string(caption) + ": " + line;
  sysWriteConsoleLine(line.c_str());
}

Uint32 sdlFlagsFor(UINT type) {
  if ((type & 0xF0) == MB_ICONWARNING) return SDL_MESSAGEBOX_WARNING;
  if ((type & 0xF0) == MB_ICONERROR) return SDL_MESSAGEBOX_ERROR;
  return SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  const char* safeText = text ? text : "";
  const char* safeCaption = caption ? caption : "";
  if (boxesEnabled() < 0) boxesEnabled() = displayAvailable() ? 1 : 0;
  // After a stop signal nobody waits for a box either.
  bool show = boxesEnabled() == 1 && !sysIsQuitRequested() && sysStopSignal() == 0;
  logBox(safeCaption, safeText);
  bool shown = false;
  if (show) {
    shown = SDL_ShowSimpleMessageBox(sdlFlagsFor(type), safeCaption, safeText, nullptr) == 0;
  }
  if (boxHook()) boxHook()(MessageBoxRecord{safeText, safeCaption, type, shown});
  return IDOK;
}

void sysSetMessageBoxHook(MessageBoxHook hook) { boxHook() = std::move(hook); }

void sysSetMessageBoxesEnabled(bool enabled) { boxesEnabled() = enabled ? 1 : 0; }
