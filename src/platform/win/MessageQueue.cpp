// The message queue. SDL events become the messages a Windows program
// expects, queued in arrival order and handed to the window procedure by
// DispatchMessage. Keys pressed with Alt, Alt itself and F10 arrive as
// system keys (WM_SYSKEYDOWN / WM_SYSKEYUP), which window procedures leave
// to DefWindowProc, as on Windows.
#include <SDL.h>

#include <deque>

#include "platform/sys/Signals.h"
#include "platform/sys/Timing.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WindowRegistry.h"
#include "platform/win/WinTestSeam.h"

namespace {

// State shared by the translators, which append to it, and by PeekMessageA, which takes from it.
struct QueueState {
  std::deque<MSG> posted;
  // MK_ flags of the buttons now down, kept by translateButton so that motion messages can carry
  // them.
  WPARAM heldButtons = 0;
  // WM_QUIT has been taken in the current pass; the pass ends when a
  // PeekMessage finds nothing, and the next pass reports the quit again.
  bool quitTakenInPass = false;
  bool wakeHookSet = false;
};

QueueState& queue() {
  static QueueState state;
  return state;
}

void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The time is that of translation, not of the SDL event, and the point is left at 0, 0.
  queue().posted.push_back(MSG{window, message, wParam, lParam, timeGetTime(), POINT{0, 0}});
}

// A blocked WaitMessage wakes when a quit is posted from elsewhere.
void ensureWakeHook() {
  if (queue().wakeHookSet) return;
  queue().wakeHookSet = true;
  // The pushed user event has no case in translate and so becomes no message; its only work is to
  // end SDL's wait. Without the events subsystem there is no queue to push to.
  sysSetQuitWakeHook([] {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
}

bool isSystemKey(WPARAM virtualKey, Uint16 modifiers) {
  // Alt is also tested by its own code, because the modifier bit may already be gone when Alt
  // itself is released.
  return (modifiers & KMOD_ALT) != 0 || virtualKey == VK_MENU || virtualKey == VK_F10;
}

void translateKey(const SDL_KeyboardEvent& key) {
  HWND window = winWindowForSdlId(key.windowID);
  WPARAM virtualKey = winVirtualKeyFor(key.keysym);
  if (window == nullptr || virtualKey == 0) return;
  bool down = key.type == SDL_KEYDOWN;
  bool system = isSystemKey(virtualKey, key.keysym.mod);
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1; bit 29 Alt held; bit 30 the key was down before; bit 31 released.
  uint32_t flags = 1;
  if (key.keysym.mod & KMOD_ALT) flags |= 1u << 29;
  if (!down || key.repeat) flags |= 1u << 30;
  if (!down) flags |= 1u << 31;
  // A plain release gives 0xC0000001, a release with Alt held 0xE0000001. The flags are unsigned,
  // so bit 31 does not turn the 64-bit LPARAM negative.
  post(window, message, virtualKey, static_cast<LPARAM>(flags));
}

void translateMotion(const SDL_MouseMotionEvent& motion) {
  HWND window = winWindowForSdlId(motion.windowID);
  if (window == nullptr) return;
  // Queued ahead of the move, so the cursor is settled first. The low word is the hit-test code
  // and the high word the mouse message, here 0x02000001.
  post(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  post(window, WM_MOUSEMOVE, queue().heldButtons, MAKELPARAM(motion.x, motion.y));
}

void translateButton(const SDL_MouseButtonEvent& button) {
  HWND window = winWindowForSdlId(button.windowID);
  if (window == nullptr) return;
  bool down = button.type == SDL_MOUSEBUTTONDOWN;
  UINT message = 0;
  WPARAM flag = 0;
  if (button.button == SDL_BUTTON_LEFT) {
    message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    flag = MK_LBUTTON;
  } else if (button.button == SDL_BUTTON_MIDDLE) {
    message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    flag = MK_MBUTTON;
  } else if (button.button == SDL_BUTTON_RIGHT) {
    message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    flag = MK_RBUTTON;
  } else {
    // Other buttons are dropped before they can touch heldButtons.
    return;
  }
  // The mask changes before the post, so a press includes its own button and a release does not:
  // right pressed while left is held sends 3, then left released sends 2.
  if (down) {
    queue().heldButtons |= flag;
  } else {
    queue().heldButtons &= ~flag;
  }
  post(window, message, queue().heldButtons, MAKELPARAM(button.x, button.y));
}

// Lets repeated expose events share one waiting WM_PAINT per window.
bool paintQueuedFor(HWND window) {
  for (const MSG& message : queue().posted) {
    if (message.hwnd == window && message.message == WM_PAINT) return true;
  }
  return false;
}

// SDL's maximized and restored events carry no size, so the client area is asked for it.
void postCurrentSize(HWND window, WPARAM kind) {
  RECT client{};
  GetClientRect(window, &client);
  post(window, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
}

void translateWindowEvent(const SDL_WindowEvent& event) {
  HWND window = winWindowForSdlId(event.windowID);
  if (window == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.data1, event.data2));
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      post(window, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      postCurrentSize(window, SIZE_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      postCurrentSize(window, SIZE_RESTORED);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      post(window, WM_ACTIVATE, WA_ACTIVE, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      post(window, WM_ACTIVATE, WA_INACTIVE, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      window->needsPaint = true;
      if (!paintQueuedFor(window)) post(window, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      post(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      translateKey(event.key);
      break;
    case SDL_MOUSEMOTION:
      translateMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      translateButton(event.button);
      break;
    case SDL_WINDOWEVENT:
      translateWindowEvent(event.window);
      break;
    case SDL_QUIT:  // the system asked the program to end
      PostQuitMessage(0);
      break;
    default:
      break;
  }
}

// A stop signal is a quit request until the program ends: a consumer that
// discards quits (the start dialog's loop) sees it again at its next look.
void takeStopSignal() {
  // Without the second test, each pump during a pending quit would post again and push another
  // wake event. SIGINT, number 2, gives exit code 130.
  if (sysStopSignal() != 0 && !sysIsQuitRequested()) PostQuitMessage(sysStopSignalExitStatus());
}

void pumpEvents() {
  ensureWakeHook();
  takeStopSignal();
  // The stop signal is looked at before this return, so it becomes a quit even without video.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) translate(event);
}

// A null window accepts messages for any window, and a range of 0 to 0 accepts every message
// number.
bool matches(const MSG& message, HWND window, UINT first, UINT last) {
  if (window != nullptr && message.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

}  // namespace

BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return FALSE;
  pumpEvents();
  QueueState& state = queue();
  // Once a consumer has taken the request down, a newly posted quit is reported at once, even in
  // the middle of a pass.
  if (!sysIsQuitRequested()) state.quitTakenInPass = false;
  bool quitInRange = (first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last);
  // Quit goes ahead of all posted messages, but only to callers that filter by neither window nor
  // a range without WM_QUIT. A peek without PM_REMOVE leaves it to be reported again.
  if (sysIsQuitRequested() && !state.quitTakenInPass && window == nullptr && quitInRange) {
    *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(sysQuitExitCode()), 0, timeGetTime(), POINT{0, 0}};
    if (remove & PM_REMOVE) state.quitTakenInPass = true;
    return TRUE;
  }
  // The scan starts at the oldest message, and those that do not match keep their places.
  for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
    if (!matches(*it, window, first, last)) continue;
    *message = *it;
    // Erasing invalidates the iterator, so the message is copied out first and the loop is left
    // right after.
    if (remove & PM_REMOVE) state.posted.erase(it);
    return TRUE;
  }
  state.quitTakenInPass = false;
  return FALSE;
}

BOOL WaitMessage() {
  pumpEvents();
  if (!queue().posted.empty() || sysIsQuitRequested()) return TRUE;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    // Keeps GetMessageA's loop from spinning when there is no SDL event wait to block in.
    Sleep(1);
    return TRUE;
  }
  // In slices, so a stop signal is seen even when the wait did not return
  // for it.
  while (sysStopSignal() == 0 && SDL_WaitEventTimeout(nullptr, 100) == 0) {
  }
  // The wait was given no event to fill, so what ended it is still in SDL's queue for the next
  // pump to translate.
  return TRUE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
  if (message == nullptr) return FALSE;
  while (!PeekMessageA(message, window, first, last, PM_REMOVE)) WaitMessage();
  // On a quit the message is still filled in, with the exit code in wParam.
  return message->message == WM_QUIT ? FALSE : TRUE;
}

// Queues no character messages; it only tells whether the message is a key message.
BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  UINT kind = message->message;
  return kind == WM_KEYDOWN || kind == WM_KEYUP || kind == WM_SYSKEYDOWN || kind == WM_SYSKEYUP;
}

LRESULT DispatchMessageA(const MSG* message) {
  // WM_QUIT carries a null window, so dispatching it does nothing.
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return winSendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT:
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased without drawing anything.
      return 1;
    case WM_SETCURSOR:
      // Unpacks the low word that translateMotion put there; outside the client area the cursor is
      // left alone.
      if (LOWORD(static_cast<uintptr_t>(lParam)) != HTCLIENT) return FALSE;
      SetCursor(winClassCursor());
      return TRUE;
    default:
      return 0;
  }
}

void winInjectEvent(const SDL_Event& event) { translate(event); }

void winPostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { post(window, message, wParam, lParam); }

// Queue entries hold bare handles, so dropping them keeps a later dispatch from reaching a window
// that is gone.
void winDropMessagesFor(HWND window) {
  auto& posted = queue().posted;
  for (auto it = posted.begin(); it != posted.end();) {
    it = it->hwnd == window ? posted.erase(it) : it + 1;
  }
}

void winClearQueue() {
  QueueState& state = queue();
  state.posted.clear();
  state.heldButtons = 0;
  state.quitTakenInPass = false;
}
