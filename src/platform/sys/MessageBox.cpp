#include "platform/sys/MessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/sys/Console.h"
#include "platform/sys/Quit.h"
#include "platform/sys/Signals.h"
#include "platform/sys/WindowHandle.h"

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

// Set by the thread that makes the windows, read by any that shows a box.
std::atomic<MessageBoxParentFinder>& parentFinder() {
  static std::atomic<MessageBoxParentFinder> finder{nullptr};
  return finder;
}

SDL_Window* parentOf(HWND owner) {
  const MessageBoxParentFinder finder = parentFinder().load();
  if (owner == nullptr && finder != nullptr) owner = finder();
  return owner != nullptr ? owner->sdlWindow : nullptr;
}

// While a box is up, the window it belongs to is not kept on top: a window
// manager keeps such a window above every other, the box included, which
// would leave the user before the window and the box hidden under it. Given
// the window as its parent, the box comes up over it, centred on it, with
// the focus, and stays above it.
class KeptOnTopSetAside {
 public:
  explicit KeptOnTopSetAside(SDL_Window* parent)
      : window(parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_ALWAYS_ON_TOP) != 0 ? parent
                                                                                                : nullptr) {
    if (window != nullptr) SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
  }
  ~KeptOnTopSetAside() {
    if (window != nullptr) SDL_SetWindowAlwaysOnTop(window, SDL_TRUE);
  }
  KeptOnTopSetAside(const KeptOnTopSetAside&) = delete;
  KeptOnTopSetAside& operator=(const KeptOnTopSetAside&) = delete;

 private:
  SDL_Window* window;
};

Uint32 sdlFlagsFor(UINT type) {
  if ((type & 0xF0) == MB_ICONWARNING) return SDL_MESSAGEBOX_WARNING;
  if ((type & 0xF0) == MB_ICONERROR) return SDL_MESSAGEBOX_ERROR;
  return SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  const char* safeText = text ? text : "";
  const char* safeCaption = caption ? caption : "";
  if (boxesEnabled() < 0) boxesEnabled() = displayAvailable() ? 1 : 0;
  // After a stop signal nobody waits for a box either.
  bool show = boxesEnabled() == 1 && !sysIsQuitRequested() && sysStopSignal() == 0;
  logBox(safeCaption, safeText);
  bool shown = false;
  if (show) {
    SDL_Window* parent = parentOf(owner);
    KeptOnTopSetAside setAside(parent);
    shown = SDL_ShowSimpleMessageBox(sdlFlagsFor(type), safeCaption, safeText, parent) == 0;
  }
  if (boxHook()) boxHook()(MessageBoxRecord{safeText, safeCaption, type, shown});
  return IDOK;
}

void sysSetMessageBoxHook(MessageBoxHook hook) { boxHook() = std::move(hook); }

void sysSetMessageBoxParentFinder(MessageBoxParentFinder finder) { parentFinder().store(finder); }

void sysSetMessageBoxesEnabled(bool enabled) { boxesEnabled() = enabled ? 1 : 0; }
