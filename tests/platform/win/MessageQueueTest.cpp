// SDL events as the messages a window procedure gets: keys with their
// virtual-key codes (and the system keys that window procedures leave to
// the default), mouse, size, activation and close; and the quit request.
#include <signal.h>

#include <string>

#include "platform/sys/Signals.h"
#include "platform/win/WinTestFixture.h"

namespace {

// Fills only the fields that tell a key event apart; event{} zeroes the rest. The keycode and
// scancode are passed separately so that a case can make them disagree, as a foreign keyboard
// layout does. mod carries the Alt state that turns a key into a system key.
SDL_Event keyEvent(Uint32 windowId, bool down, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod, bool repeat) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = windowId;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = mod;
  return event;
}

// data1 and data2 carry the new width and height for a size event and the position for a move; the
// other kinds used here leave them at zero.
SDL_Event windowEvent(Uint32 windowId, SDL_WindowEventID kind, int data1 = 0, int data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = windowId;
  event.window.event = static_cast<Uint8>(kind);
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

// Motion and button events lie in different members of the SDL_Event union, so the type decides
// which one is filled. A motion ignores the button argument, and its own button state stays zero:
// a move made with a button held looks the same here as one without.
SDL_Event mouseEvent(Uint32 windowId, Uint32 type, Uint8 button, int x, int y) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.windowID = windowId;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
  }
  return event;
}

using MessageQueueTest = WindowFixture;

// Each row injects one event and expects exactly one message. The keycode decides the virtual key
// where it can: Z on the scancode of Y gives 'Z'. The keycode 0x0444 is no Latin letter, so that
// row falls back on the scancode and gives 'A'. Left and right modifiers, and both enter keys,
// share one code.
TEST_F(MessageQueueTest, KeysArriveWithTheirVirtualKeyCodes) {
  struct Case {
    const char* name;
    bool down;
    SDL_Keycode key;
    SDL_Scancode scancode;
    Uint16 mod;
    UINT message;
    WPARAM virtualKey;
  } cases[] = {
      {"a", true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, WM_KEYDOWN, 'A'},
      {"shifted a", true, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, WM_KEYDOWN, 'A'},
      {"a up", false, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, WM_KEYUP, 'A'},
      {"z of another layout", true, SDLK_z, SDL_SCANCODE_Y, KMOD_NONE, WM_KEYDOWN, 'Z'},
      {"letter of a non-Latin layout", true, 0x0444, SDL_SCANCODE_A, KMOD_NONE, WM_KEYDOWN, 'A'},
      {"7", true, SDLK_7, SDL_SCANCODE_7, KMOD_NONE, WM_KEYDOWN, '7'},
      {"escape", true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, WM_KEYDOWN, VK_ESCAPE},
      {"space", true, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, WM_KEYDOWN, VK_SPACE},
      {"space up", false, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, WM_KEYUP, VK_SPACE},
      {"return", true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, WM_KEYDOWN, VK_RETURN},
      {"keypad enter", true, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, WM_KEYDOWN, VK_RETURN},
      {"F1", true, SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, WM_KEYDOWN, VK_F1},
      {"F11", true, SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, WM_KEYDOWN, VK_F11},
      {"F12 up", false, SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, WM_KEYUP, VK_F12},
      {"left", true, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, WM_KEYDOWN, VK_LEFT},
      {"page down", true, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, WM_KEYDOWN, VK_NEXT},
      {"right shift", true, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, WM_KEYDOWN, VK_SHIFT},
      {"left control", true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL, WM_KEYDOWN, VK_CONTROL},
      {"keypad 5", true, SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM, WM_KEYDOWN, VK_NUMPAD0 + 5},
      {"keypad plus", true, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, WM_KEYDOWN, VK_ADD},
      {"semicolon", true, SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, KMOD_NONE, WM_KEYDOWN, VK_OEM_1},
      {"minus", true, SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, WM_KEYDOWN, VK_OEM_MINUS},
      // System keys: window procedures leave them to DefWindowProc.
      {"F10", true, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYDOWN, VK_F10},
      {"F10 up", false, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, WM_SYSKEYUP, VK_F10},
      {"alt", true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, WM_SYSKEYDOWN, VK_MENU},
      {"alt+a", true, SDLK_a, SDL_SCANCODE_A, KMOD_LALT, WM_SYSKEYDOWN, 'A'},
      {"alt+space up", false, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_RALT, WM_SYSKEYUP, VK_SPACE},
      {"alt+escape", true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_LALT, WM_SYSKEYDOWN, VK_ESCAPE},
  };
  // takeAll empties the queue in every round, so a message left by one row cannot be counted for
  // the next. It neither translates nor dispatches, so the window procedure sees none of these
  // keys.
  for (const Case& c : cases) {
    winInjectEvent(keyEvent(windowId(), c.down, c.key, c.scancode, c.mod, false));
    std::vector<MSG> messages = takeAll();
    // An assertion rather than an expectation, because the lines below index messages[0].
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_EQ(messages[0].hwnd, window) << c.name;
    EXPECT_EQ(messages[0].message, c.message) << c.name;
    EXPECT_EQ(messages[0].wParam, c.virtualKey) << c.name;
    // The key data sits in the low 32 bits of lParam; the cast drops any sign extension where
    // LPARAM is wider, which bit 31 of a key release could cause.
    uint32_t flags = static_cast<uint32_t>(messages[0].lParam);
    EXPECT_EQ(flags & 0xFFFF, 1u) << c.name << ": repeat count";
    // Bit 31 is 0 for a press and 1 for a release.
    EXPECT_EQ((flags >> 31) & 1, c.down ? 0u : 1u) << c.name << ": transition bit";
  }
}

// Four presses go in and one message comes out. The calculator key has a valid keycode and
// scancode but is dropped like the unknown one, and windowId() + 100 stands for a window the queue
// does not serve.
TEST_F(MessageQueueTest, RepeatsAreFurtherKeyDownsAndUnknownKeysAreDropped) {
  winInjectEvent(keyEvent(windowId(), true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true));
  winInjectEvent(keyEvent(windowId(), true, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, KMOD_NONE, false));
  winInjectEvent(keyEvent(windowId(), true, SDLK_CALCULATOR, SDL_SCANCODE_CALCULATOR, KMOD_NONE, false));
  winInjectEvent(keyEvent(windowId() + 100, true, SDLK_b, SDL_SCANCODE_B, KMOD_NONE, false));
  std::vector<MSG> messages = takeAll();
  ASSERT_EQ(messages.size(), 1u) << "only the repeat: unknown keys and other windows' keys are dropped";
  EXPECT_EQ(messages[0].message, WM_KEYDOWN);
  EXPECT_EQ(messages[0].wParam, WPARAM{'A'});
  // Bit 30 of lParam is the previous key state. It is what lets a window procedure tell an
  // automatic repeat from a first press, as both arrive as WM_KEYDOWN.
  EXPECT_NE(static_cast<uint32_t>(messages[0].lParam) & (1u << 30), 0u) << "the key was down before";
}

// Nine events give ten messages: each of the two moves yields WM_SETCURSOR and then WM_MOUSEMOVE,
// the six left, middle and right button events yield one each, and the X1 button yields none.
TEST_F(MessageQueueTest, MouseMovesAndButtons) {
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEMOTION, 0, 160, 100));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEMOTION, 0, 319, 199));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 2));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 4));
  winInjectEvent(mouseEvent(windowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 4));
  // wParam holds the buttons down after the event, so a press includes its own button and a
  // release gives 0. The second move carries MK_LBUTTON because it falls between the left press
  // and release. lParam packs x in the low word and y in the high word: (160, 100) is 100 * 65536
  // + 160 = 6553760. For WM_SETCURSOR the words are the hit-test code and the mouse message that
  // caused it.
  struct Expected {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } expected[] = {
      {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
      {WM_MOUSEMOVE, 0, MAKELPARAM(160, 100)},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)},
      {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
      {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(319, 199)},
      {WM_LBUTTONUP, 0, MAKELPARAM(30, 40)},
      {WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(1, 2)},
      {WM_MBUTTONUP, 0, MAKELPARAM(1, 2)},
      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4)},
      {WM_RBUTTONUP, 0, MAKELPARAM(3, 4)},
  };
  std::vector<MSG> messages = takeAll();
  // The sizes must agree before the loop, which indexes both lists with the same i.
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(messages[i].message, expected[i].message) << i;
    EXPECT_EQ(messages[i].wParam, expected[i].wParam) << i;
    EXPECT_EQ(messages[i].lParam, expected[i].lParam) << i;
  }
}

// Five events give four messages, since a move of the window is not passed on. Minimizing arrives
// as a WM_SIZE told apart by its wParam, not as a message of its own.
TEST_F(MessageQueueTest, SizeAndActivation) {
  winInjectEvent(windowEvent(windowId(), SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480));
  winInjectEvent(windowEvent(windowId(), SDL_WINDOWEVENT_MINIMIZED));
  winInjectEvent(windowEvent(windowId(), SDL_WINDOWEVENT_FOCUS_LOST));
  winInjectEvent(windowEvent(windowId(), SDL_WINDOWEVENT_FOCUS_GAINED));
  winInjectEvent(windowEvent(windowId(), SDL_WINDOWEVENT_MOVED, 5, 5));
  std::vector<MSG> messages = takeAll();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].message, WM_SIZE);
  EXPECT_EQ(messages[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(messages[0].lParam, MAKELPARAM(640, 480));
  EXPECT_EQ(messages[1].message, WM_SIZE);
  EXPECT_EQ(messages[1].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(messages[2].message, WM_ACTIVATE);
  EXPECT_EQ(messages[2].wParam, WA_INACTIVE);
  EXPECT_EQ(messages[3].message, WM_ACTIVATE);
  EXPECT_EQ(messages[3].wParam, WA_ACTIVE);
}

// The close event only queues WM_CLOSE; nothing is destroyed until the message is dispatched. The
// recording procedure then leaves it to DefWindowProcA, which destroys the window, and WM_DESTROY
// reaches the same procedure before DispatchMessageA returns.
TEST_F(MessageQueueTest, ClosingTheWindowDestroysItThroughTheDefault) {
  winInjectEvent(windowEvent(windowId(), SDL_WINDOWEVENT_CLOSE));
  // Queued behind WM_CLOSE so that a message is still waiting for the window when it is destroyed;
  // the last PeekMessageA shows that it is never delivered.
  winPostMessage(window, WM_USER_TEST, 0, 0);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(message.message, WM_CLOSE);
  TranslateMessage(&message);
  DispatchMessageA(&message);
  ASSERT_EQ(received().size(), 2u);
  EXPECT_EQ(received()[0].message, WM_CLOSE);
  EXPECT_EQ(received()[1].message, WM_DESTROY);
  RECT rect{};
  EXPECT_FALSE(GetClientRect(window, &rect)) << "the window is gone";
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "its queued messages went with it";
  // The handle now names a destroyed window, and calls given it must answer FALSE.
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  // Clears the stale handle, which the fixture's windowId() would otherwise dereference.
  window = nullptr;
}

// Removing WM_QUIT from the queue does not end the quit request; only sysTakeQuitRequest does.
// Until then each pass, meaning the PeekMessageA calls up to the one that returns FALSE, reports
// the quit once.
TEST_F(MessageQueueTest, QuitIsReportedOncePerPassUntilTaken) {
  winInjectEvent(keyEvent(windowId(), true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, false));
  winPostMessage(window, WM_USER_TEST, 0, 0);
  // Asked for last, yet reported before the key and the posted message that were queued earlier.
  PostQuitMessage(0);

  // A pump that dispatches everything (the loading screen's) sees the quit
  // first, once, and leaves the request for the frame loop.
  std::vector<UINT> seen;
  MSG message{};
  // This loop has no check for WM_QUIT and ends only when PeekMessageA returns FALSE. It would run
  // forever if the quit were reported on every call instead of once per pass.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    seen.push_back(message.message);
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  EXPECT_EQ(seen, (std::vector<UINT>{WM_QUIT, WM_KEYDOWN, WM_USER_TEST}));
  EXPECT_TRUE(sysIsQuitRequested());
  // The queue is empty by now, so the pending request is what makes WaitMessage return at once.
  EXPECT_TRUE(WaitMessage()) << "a pending quit does not wait";

  // The frame loop's pump sees it again and takes it.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_TRUE(sysTakeQuitRequest());
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

  // GetMessageA signals a quit by returning FALSE but still fills in the message, with the exit
  // code 3 in wParam.
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
  EXPECT_EQ(message.wParam, WPARAM{3});
  EXPECT_EQ(DispatchMessageA(&message), 0);
}

// The signal number is set directly, with no real signal raised. It is reported as a quit whose
// exit code follows the shell convention of 128 plus the signal number: 128 + 15 = 143 for
// SIGTERM.
TEST_F(MessageQueueTest, AStopSignalIsAQuitThatComesBackUntilTheEnd) {
  sysSetStopSignal(SIGTERM);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, WPARAM{128 + SIGTERM});
  // Discarded (as the start dialog's loop does), it is reported again in
  // the next pass.
  EXPECT_TRUE(sysTakeQuitRequest());
  // Taking the request ends only this pass: one FALSE, and then the next call reports the quit
  // again because the stop signal still stands.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_TRUE(WaitMessage()) << "nothing waits once a stop signal came";
  // The signal is cleared before the request is taken. In the other order the standing signal
  // would bring the quit back, as shown above, and it could reach a later test.
  sysSetStopSignal(0);
  sysTakeQuitRequest();
}

// The first call shows the message and leaves it, the second removes the same one, and the third
// finds nothing.
TEST_F(MessageQueueTest, PeekWithoutRemovalLeavesTheMessage) {
  winPostMessage(window, WM_USER_TEST, 7, 8);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, WPARAM{7});
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  // Dispatching a null pointer must give 0 and not crash.
  EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

}  // namespace
