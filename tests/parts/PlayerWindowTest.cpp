// The player's window on an X server of the test's own, as the server holds
// it: without a window manager, F11 makes the window cover the screen (not
// only SDL's idea of its size), and F11 again gives it back its place, its
// size and its frame; under one, a fatal error's box comes up above the
// window, which is kept on top otherwise.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/PlayerRun.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"
#include "support/VirtualDisplay.h"

// Last: Xlib's macros (None, Bool, Status) would meet names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// A window's place on the screen, its frame not counted.
struct Place {
  int x, y, width, height;
  bool operator==(const Place& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};
void PrintTo(const Place& p, std::ostream* out) {
  *out << p.width << " x " << p.height << " at " << p.x << ", " << p.y;
}

// The test's own connection to the display: what the server holds of a
// window, keys typed into it, and the messages the player's SDL sends to the
// root window (its full-screen requests, its answers to pings).
class ServerView {
 public:
  explicit ServerView(const std::string& name) : display(XOpenDisplay(name.c_str())) {
    if (display == nullptr) return;
    // A window read while it goes away (a box answered) reads as nothing;
    // Xlib's own handler would end the test's process there.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    ping = XInternAtom(display, "_NET_WM_PING", False);
    state = XInternAtom(display, "_NET_WM_STATE", False);
    fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  }
  ~ServerView() {
    if (display != nullptr) XCloseDisplay(display);
  }
  ServerView(const ServerView&) = delete;
  ServerView& operator=(const ServerView&) = delete;

  bool connected() const { return display != nullptr; }
  Place screen() const {
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  }

  // The shown top-level window of that title; None when there is none.
  Window findWindow(const std::string& title) const {
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
      XWindowAttributes attributes{};
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
          XFetchName(display, children[i], &name) != 0 && name != nullptr && title == name) {
        found = children[i];
      }
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // What a window manager keeps on the root window: its check window once
  // it has taken over, the managed windows bottom first, the focused one.
  bool managed() const { return !windows(root, "_NET_SUPPORTING_WM_CHECK").empty(); }
  std::vector<Window> stacking() const { return windows(root, "_NET_CLIENT_LIST_STACKING"); }
  Window focused() const {
    const std::vector<Window> active = windows(root, "_NET_ACTIVE_WINDOW");
    return active.empty() ? None : active[0];
  }

  // The managed window of that title; None when there is none.
  Window managedWindow(const std::string& title) const {
    for (Window window : stacking()) {
      if (nameOf(window) == title) return window;
    }
    return None;
  }

  bool hasState(Window window, const char* stateName) const {
    const std::vector<long> states = longs(window, state, XA_ATOM);
    return std::find(states.begin(), states.end(), static_cast<long>(XInternAtom(display, stateName, False))) !=
           states.end();
  }

  Place place(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  // Whether the window asks a window manager for a frame: SDL's borderless
  // windows say no in their Motif hints (decorations flagged, and none).
  bool asksForFrame(Window window) const {
    constexpr long kDecorationsFlag = 2;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool frame = true;
    if (XGetWindowProperty(display, window, motifHints, 0, 5, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && items >= 3) {
      const auto* hints = reinterpret_cast<const long*>(data);
      frame = (hints[0] & kDecorationsFlag) == 0 || hints[2] != 0;
    }
    if (data != nullptr) XFree(data);
    return frame;
  }

  void typeKey(Window window, KeySym key) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = display;
      event.xkey.window = window;
      event.xkey.root = root;
      event.xkey.same_screen = True;
      event.xkey.keycode = XKeysymToKeycode(display, key);
      XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
  }

  // The player asked for full screen (`enter`) or to leave it, while it
  // handles the key.
  ::testing::AssertionResult awaitFullScreenRequest(Window window, bool enter, const TimeLimit& limit) {
    const long action = enter ? 1 : 0;
    return awaitRootMessage(limit, enter ? "the request for full screen" : "the request to leave full screen",
                            [&](const XClientMessageEvent& m) {
                              return m.window == window && m.message_type == state && m.data.l[0] == action &&
                                     static_cast<Atom>(m.data.l[1]) == fullScreen;
                            });
  }

  // The player has done all it was doing when this is called: its SDL
  // answers a ping the next time it looks at its events, and the server
  // handles a client's requests in order.
  ::testing::AssertionResult awaitNextLook(Window window, const TimeLimit& limit) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = ++pings;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return awaitRootMessage(limit, "the player's answer to a ping", [&](const XClientMessageEvent& m) {
      return m.message_type == protocols && static_cast<Atom>(m.data.l[0]) == ping && m.data.l[1] == pings;
    });
  }

 private:
  std::vector<long> longs(Window window, Atom property, Atom type) const {
    Atom typeFound = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &typeFound, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
      const auto* words = reinterpret_cast<const long*>(data);
      values.assign(words, words + items);
    }
    if (data != nullptr) XFree(data);
    return values;
  }
  std::vector<Window> windows(Window window, const char* property) const {
    const std::vector<long> ids = longs(window, XInternAtom(display, property, False), XA_WINDOW);
    return std::vector<Window>(ids.begin(), ids.end());
  }
  // The title as written, in whichever encoding (SDL's boxes write UTF-8).
  std::string nameOf(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr && format == 8) {
      name.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    return name;
  }

  ::testing::AssertionResult awaitRootMessage(const TimeLimit& limit, const std::string& what,
                                              const std::function<bool(const XClientMessageEvent&)>& wanted) {
    while (true) {
      while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && wanted(event.xclient)) return ::testing::AssertionSuccess();
      }
      if (limit.reached()) return ::testing::AssertionFailure() << limit.reachedWaitingFor(what);
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 10);
    }
  }

  Display* display;
  Window root = None;
  Atom protocols = None;
  Atom ping = None;
  Atom state = None;
  Atom fullScreen = None;
  Atom motifHints = None;
  long pings = 0;
};

// A small window with no part: the window and the renderer are all there is.
const std::string kWindowedRun =
    "fullScreen false screenWidth 64 screenHeight 48 fastStart true createMidi true mode 0 ";
// The first frame reads "noRender"; its missing-key trace says the frame loop runs.
constexpr const char* kFrameLoopRuns = "IniFile variable not found:noRender";

TEST(PlayerWindow, F11CoversTheScreenAndF11AgainGivesTheWindowBackAsItWas) {
  if (!xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay screen;
  ASSERT_FALSE(screen.display().empty());
  TempDir base;
  PlayerProcess player(base, kWindowedRun, {{"DISPLAY", screen.display()}, {"SDL_VIDEODRIVER", ""}});
  ServerView server(screen.display());
  ASSERT_TRUE(server.connected()) << screen.display();
  ASSERT_TRUE(player.waitForLine(kFrameLoopRuns)) << player.output();
  const Window window = server.findWindow("TRVN/Ysel");
  ASSERT_NE(window, static_cast<Window>(None));
  const Place windowed = server.place(window);
  EXPECT_EQ(windowed.width, 64);
  EXPECT_EQ(windowed.height, 48);
  EXPECT_TRUE(server.asksForFrame(window));

  // A quiet switch takes a fraction of a second.
  TimeLimit limit(60);
  server.typeKey(window, XK_F11);
  ASSERT_TRUE(server.awaitFullScreenRequest(window, true, limit)) << player.output();
  ASSERT_TRUE(server.awaitNextLook(window, limit)) << player.output();
  EXPECT_EQ(server.place(window), server.screen());

  server.typeKey(window, XK_F11);
  ASSERT_TRUE(server.awaitFullScreenRequest(window, false, limit)) << player.output();
  ASSERT_TRUE(server.awaitNextLook(window, limit)) << player.output();
  EXPECT_EQ(server.place(window), windowed);
  EXPECT_TRUE(server.asksForFrame(window));

  server.typeKey(window, XK_Escape);
  EXPECT_EQ(player.exitStatus(), 0) << player.output();
}

// A fatal error under a window manager, in a window the manager keeps on
// top: while the box is up the window is not kept on top, and the box is
// above it, across its middle, with the focus; Return answers it, and the
// player ends with the failure.
TEST(PlayerWindow, AFatalErrorsBoxComesUpAboveTheWindowWithTheFocus) {
  if (!xvfbInstalled() || !windowManagerInstalled()) GTEST_SKIP() << "Xvfb or openbox is not installed";
  VirtualDisplay screen("800x600");
  ASSERT_FALSE(screen.display().empty());
  WindowManager manager(screen.display());
  ServerView server(screen.display());
  ASSERT_TRUE(server.connected()) << screen.display();
  TimeLimit limit(60);
  ASSERT_TRUE(waitUntil(limit, "the window manager's start", [&] { return server.managed(); }));
  TempDir base;
  PlayerProcess player(base,
                       "fullScreen false screenWidth 640 screenHeight 480 fastStart true mode 0 "
                       "demoFileName \"missing\"",
                       {{"DISPLAY", screen.display()}, {"SDL_VIDEODRIVER", ""}, {"ZD_NO_MESSAGE_BOXES", ""}});
  const std::string fatal = "wFile::read - error:[" + base.file("missing.dmo") + "]";
  Window box = None;
  ASSERT_TRUE(player.waitUntil("the box, focused", [&] {
    box = server.managedWindow(fatal);
    return box != None && server.focused() == box;
  })) << player.output();
  const Window window = server.managedWindow("TRVN/Ysel");
  ASSERT_NE(window, static_cast<Window>(None));
  const std::vector<Window> order = server.stacking();
  const auto height = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_LT(height(window), height(box)) << "the box is under the window";
  EXPECT_FALSE(server.hasState(window, "_NET_WM_STATE_ABOVE"));
  const Place over = server.place(window);
  const Place shown = server.place(box);
  EXPECT_NEAR(shown.x + shown.width / 2, over.x + over.width / 2, 2) << "box " << shown.x << ", window " << over.x;
  EXPECT_GE(shown.y, over.y);
  EXPECT_LE(shown.y + shown.height, over.y + over.height);

  server.typeKey(box, XK_Return);
  EXPECT_EQ(player.exitStatus(), 1) << player.output();
}

}  // namespace
