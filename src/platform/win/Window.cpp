// Window classes and windows over SDL. Every window is an SDL window made
// for OpenGL (the d3d8 layer makes its context on it), hidden until shown.
// Placement calls only store and restore: SDL sizes are client sizes.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/win/WindowRegistry.h"
#include "platform/win/WinTestSeam.h"

struct HICON__ {
  int unused;
};
struct HCURSOR__ {
  int unused;
};
struct HGDIOBJ__ {
  int unused;
};

namespace {

struct WindowClass {
  WNDPROC windowProc;
};

std::map<std::string, WindowClass>& classes() {
  static std::map<std::string, WindowClass> registered;
  return registered;
}

std::vector<HWND>& windows() {
  static std::vector<HWND> live;
  return live;
}

// Windows inside DestroyWindow, so a WM_DESTROY handler cannot destroy twice.
std::set<HWND>& windowsGoingAway() {
  static std::set<HWND> going;
  return going;
}

HWND__& desktopWindow() {
  static HWND__ desktop;
  return desktop;
}

HICON__ applicationIcon{};
HCURSOR__ arrowCursor{};
HGDIOBJ__ blackBrush{};
HCURSOR currentCursor = &arrowCursor;

bool isVisible(HWND window) { return (static_cast<DWORD>(window->style) & WS_VISIBLE) != 0; }

Uint32 sdlFlagsFor(DWORD style, DWORD exStyle) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  return flags;
}

bool isBordered(HWND window) { return (SDL_GetWindowFlags(window->sdlWindow) & SDL_WINDOW_BORDERLESS) == 0; }

// Whether SDL knows of a frame a window manager drew around the window.
bool hasManagerFrame(HWND window) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(window->sdlWindow, &top, &left, &bottom, &right);
  return top > 0 || left > 0 || bottom > 0 || right > 0;
}

// SDL places a window by its frame's extents, which the window manager
// announces once it has drawn the frame; until then a placement lands off
// by the frame. A frame given back is waited for, briefly: a manager that
// does not answer leaves the window placed as though it had none.
constexpr int kFramePolls = 50;
constexpr Uint32 kFramePollMilliseconds = 5;

void awaitManagerFrame(HWND window) {
  for (int look = 0; look < kFramePolls; ++look) {
    SDL_PumpEvents();  // SDL's queue keeps the events for the message queue
    if (hasManagerFrame(window)) return;
    SDL_Delay(kFramePollMilliseconds);
  }
}

// True when the window got its frame back.
bool applyStyle(HWND window, DWORD style) {
  const bool wasBordered = isBordered(window);
  const bool framed = (style & WS_CAPTION) == WS_CAPTION;
  if (wasBordered && !framed) window->managerFramed = hasManagerFrame(window);
  SDL_SetWindowBordered(window->sdlWindow, framed ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(window->sdlWindow, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  return !wasBordered && isBordered(window);
}

int positionFor(int coordinate) { return coordinate == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : coordinate; }

std::thread::id& windowsThread() {
  static std::thread::id id;
  return id;
}

// A message box goes over the window shown last, when it is asked for on
// the thread that runs the windows (SDL's windows are that thread's alone).
HWND messageBoxParent() {
  if (std::this_thread::get_id() != windowsThread()) return nullptr;
  const auto& live = windows();
  auto shown = std::find_if(live.rbegin(), live.rend(), [](HWND window) { return isVisible(window); });
  return shown != live.rend() ? *shown : nullptr;
}

}  // namespace

bool winEnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // Closing the last window is the program's decision (WM_CLOSE, WM_DESTROY),
  // not a quit request; and a window of ours does not hold off the screen saver.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Hold the GL library for the whole run: SDL would unload it with every
  // last OpenGL window, and load it again (and its drivers) with the next.
  SDL_GL_LoadLibrary(nullptr);
  return true;
}

bool winIsWindow(HWND window) {
  if (window == nullptr) return false;
  const auto& live = windows();
  return std::find(live.begin(), live.end(), window) != live.end();
}

HWND winWindowForSdlId(uint32_t id) {
  for (HWND window : windows()) {
    if (SDL_GetWindowID(window->sdlWindow) == id) return window;
  }
  return nullptr;
}

LRESULT winSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!winIsWindow(window) || window->windowProc == nullptr) return 0;
  return window->windowProc(window, message, wParam, lParam);
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
  if (sysShouldFail("RegisterClassA")) return 0;
  auto inserted = classes().emplace(windowClass->lpszClassName, WindowClass{windowClass->lpfnWndProc});
  if (!inserted.second) return 0;
  return static_cast<ATOM>(0xC000 + classes().size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
  if (className == nullptr) return nullptr;
  auto found = classes().find(className);
  if (found == classes().end()) return nullptr;
  if (sysShouldFail("CreateWindowExA") || !winEnsureVideo()) return nullptr;
  if (width == CW_USEDEFAULT) width = 640;
  if (height == CW_USEDEFAULT) height = 480;
  SDL_Window* sdlWindow = SDL_CreateWindow(windowName ? windowName : "", positionFor(x), positionFor(y),
                                           std::max(width, 1), std::max(height, 1), sdlFlagsFor(style, exStyle));
  if (sdlWindow == nullptr) return nullptr;
  HWND window = new HWND__;
  window->sdlWindow = sdlWindow;
  window->windowProc = found->second.windowProc;
  window->style = static_cast<LONG>(style & ~WS_VISIBLE);
  window->exStyle = static_cast<LONG>(exStyle);
  windows().push_back(window);
  windowsThread() = std::this_thread::get_id();
  sysSetMessageBoxParentFinder(messageBoxParent);
  if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
  return window;
}

BOOL DestroyWindow(HWND window) {
  if (!winIsWindow(window) || windowsGoingAway().count(window) != 0) return FALSE;
  windowsGoingAway().insert(window);
  winSendMessage(window, WM_DESTROY, 0, 0);
  winDropMessagesFor(window);
  auto& live = windows();
  live.erase(std::remove(live.begin(), live.end(), window), live.end());
  windowsGoingAway().erase(window);
  SDL_DestroyWindow(window->sdlWindow);
  delete window;
  return TRUE;
}

void winDestroyAllWindows() {
  while (!windows().empty()) DestroyWindow(windows().back());
  classes().clear();
}

// Showing a hidden window activates it at once, as the application relies on
// being active before its first frame.
BOOL ShowWindow(HWND window, int command) {
  if (!winIsWindow(window)) return FALSE;
  bool wasVisible = isVisible(window);
  if (command == SW_HIDE) {
    SDL_HideWindow(window->sdlWindow);
    window->style = static_cast<LONG>(static_cast<DWORD>(window->style) & ~WS_VISIBLE);
    return wasVisible ? TRUE : FALSE;
  }
  if (!wasVisible) {
    SDL_ShowWindow(window->sdlWindow);
    window->style = static_cast<LONG>(static_cast<DWORD>(window->style) | WS_VISIBLE);
    window->needsPaint = true;
    winSendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
  if (!winIsWindow(window)) return FALSE;
  if (window->needsPaint && isVisible(window)) winSendMessage(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
  if (winIsWindow(window)) window->needsPaint = false;
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  int width = 0;
  int height = 0;
  if (window == &desktopWindow()) {
    SDL_DisplayMode mode{};
    if (!winEnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return FALSE;
    width = mode.w;
    height = mode.h;
  } else if (winIsWindow(window)) {
    SDL_GetWindowSize(window->sdlWindow, &width, &height);
  } else {
    return FALSE;
  }
  *rect = RECT{0, 0, width, height};
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr || !winIsWindow(window)) return FALSE;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(window->sdlWindow, &x, &y);
  SDL_GetWindowSize(window->sdlWindow, &width, &height);
  *rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect != nullptr ? TRUE : FALSE; }

LONG GetWindowLongA(HWND window, int index) {
  if (!winIsWindow(window)) return 0;
  if (index == GWL_STYLE) return window->style;
  if (index == GWL_EXSTYLE) return window->exStyle;
  return 0;
}

// The visibility bit follows ShowWindow and SetWindowPos, not the value set.
LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (!winIsWindow(window)) return 0;
  LONG previous = GetWindowLongA(window, index);
  if (index == GWL_STYLE) {
    DWORD visible = static_cast<DWORD>(window->style) & WS_VISIBLE;
    window->style = static_cast<LONG>((static_cast<DWORD>(value) & ~WS_VISIBLE) | visible);
    applyStyle(window, static_cast<DWORD>(value));
  } else if (index == GWL_EXSTYLE) {
    window->exStyle = value;
    SDL_SetWindowAlwaysOnTop(window->sdlWindow,
                             (static_cast<DWORD>(value) & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
  }
  return previous;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!winIsWindow(window)) return FALSE;
  // SDL leaves the frame as it is while the window is full screen: a style
  // set then (the windowed style given back before leaving full screen)
  // takes effect at the next placement.
  if (applyStyle(window, static_cast<DWORD>(window->style)) && window->managerFramed) awaitManagerFrame(window);
  if (insertAfter == HWND_TOPMOST && (flags & SWP_NOZORDER) == 0) {
    SDL_SetWindowAlwaysOnTop(window->sdlWindow, SDL_TRUE);
    window->exStyle = static_cast<LONG>(static_cast<DWORD>(window->exStyle) | WS_EX_TOPMOST);
  }
  if ((flags & SWP_NOMOVE) == 0) SDL_SetWindowPosition(window->sdlWindow, x, y);
  if ((flags & SWP_NOSIZE) == 0) {
    int oldWidth = 0;
    int oldHeight = 0;
    SDL_GetWindowSize(window->sdlWindow, &oldWidth, &oldHeight);
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width != oldWidth || height != oldHeight) {
      SDL_SetWindowSize(window->sdlWindow, width, height);
      winSendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = currentCursor;
  currentCursor = cursor;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(cursor != nullptr ? SDL_ENABLE : SDL_DISABLE);
  return previous;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  return instance == nullptr && name == IDI_APPLICATION ? &applicationIcon : nullptr;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  return instance == nullptr && name == IDC_ARROW ? &arrowCursor : nullptr;
}

HGDIOBJ GetStockObject(int object) { return object == BLACK_BRUSH ? &blackBrush : nullptr; }

HWND GetDesktopWindow() { return &desktopWindow(); }

bool winWindowsAreVisible() {
  if (!winEnsureVideo()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void winResetForTest() {
  winDestroyAllWindows();
  winClearQueue();
}

// The class cursor is the arrow for every class here.
HCURSOR winClassCursor() { return &arrowCursor; }
