// The main window's procedure: window messages to the application.
#include "app/Application.h"

namespace {

bool swallowedInFullScreen(WPARAM command) {
  return command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE || command == SC_SCREENSAVE ||
         command == SC_MONITORPOWER;
}

float lowWord(LPARAM lParam) { return static_cast<float>(LOWORD(static_cast<uintptr_t>(lParam))); }
float highWord(LPARAM lParam) { return static_cast<float>(HIWORD(static_cast<uintptr_t>(lParam))); }

}  // namespace

LRESULT wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Application* app = application;
  if (app == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      app->setActive(false);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) app->resize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return 0;
    // Every WM_ACTIVATE makes the application active, the one for losing
    // the focus too: a paused one stops the clock and the music and waits
    // in the pump for a window message, so the show and its MIDI input
    // would halt whenever another window took the focus. The first, sent
    // as the window is shown, starts the frames.
    case WM_ACTIVATE:
      app->setActive(true);
      return 0;
    case WM_PAINT:
      ValidateRect(window, nullptr);
      return 0;
    // The frames cover the whole client area: nothing to erase.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (app->isFullScreen()) {
        SetCursor(nullptr);
        return 1;
      }
      break;
    case WM_KEYDOWN:
      app->keyDown(static_cast<int>(wParam));
      break;
    case WM_KEYUP:
      app->keyUp(static_cast<int>(wParam));
      break;
    case WM_SYSCOMMAND:
      if (app->isFullScreen() && swallowedInFullScreen(wParam)) return 0;
      break;
    case WM_MOUSEMOVE:
      app->mouseMove(lowWord(lParam), highWord(lParam));
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      app->mouseLeft(message == WM_LBUTTONUP);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      app->mouseMiddle(message == WM_MBUTTONUP);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      app->mouseRight(message == WM_RBUTTONUP);
      break;
    // Windows sends these around a drag of the window's frame. SDL tells no
    // drag, so the win layer posts neither: here a drag does not pause.
    case WM_ENTERSIZEMOVE:
      app->setPaused(true);
      return 0;
    case WM_EXITSIZEMOVE:
      app->setPaused(false);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
