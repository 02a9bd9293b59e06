// The application on a real device (offscreen): creation and the part's
// start, the frame loop's MIDI hand-over, update, render and present, the
// keys, the mouse, pausing, full screen, the quit paths and the sync wait.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/Application.h"
#include "app/CameraFrustum.h"
#include "app/ControllerValues.h"
#include "app/MainPart.h"
#include "app/MessagePump.h"
#include "app/MidiServices.h"
#include "app/Midi.h"
#include "app/SoundSystem.h"
#include "app/StartDialog.h"
#include "foundation/Diagnostics.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"
#include "support/ApplicationWorld.h"
#include "support/DebugCapture.h"
#include "support/DevicePixels.h"

namespace {

// What the application did to its part, in order.
struct PartLog {
  std::vector<std::string> calls;
  std::vector<int> keysDown, keysUp;
  int updates = 0, renders = 0, screenShots = 0, controllers = 0, syncs = 0, notes = 0;
  // The starting -1 means no call has come yet: the tests expect 1.0 for a full controller, and a
  // mouse position is a fraction of the client area.
  float lastController7 = -1.0f;
  float mouseX = -1.0f, mouseY = -1.0f;
  std::vector<std::string> buttons;
  std::vector<std::string> order;
  int mode = -1;
  // These hooks run inside the part's create and load, so a test can act while the application is
  // still being created.
  std::function<void()> onCreate;
  std::function<void()> onLoad;
};
// The log of the running test, reached through a global because the application builds the part
// through a plain function that has no access to the fixture. The part uses it unchecked, so it
// must be set for as long as a part can be called.
PartLog* partLog = nullptr;

// Stands in for a real part and writes each call into partLog. It checks its arguments on the
// spot, so a wrong call fails even in a test that looks at something else.
class RecordingPart : public MainPart {
 public:
  explicit RecordingPart(Renderer* partRenderer) : MainPart(partRenderer), renderer(partRenderer) {}
  void render(Renderable* requester, int passFlags) override {
    ++partLog->renders;
    EXPECT_EQ(requester, nullptr);
    EXPECT_EQ(passFlags, 1);
    // Clearing to pure green makes a drawn part visible in the target: the pixel reads back as
    // 0x00FF00, while a frame without a part reads 0.
    renderer->clear(3, Color(0.0f, 1.0f, 0.0f, 1.0f), 0, 1.0f);
  }
  void update(double seconds) override {
    ++partLog->updates;
    EXPECT_GE(seconds, 0.0);
  }
  void screenShot() override {
    ++partLog->screenShots;
    partLog->order.push_back("screenShot");
  }
  void key(int32_t virtualKey, bool released) override {
    (released ? partLog->keysUp : partLog->keysDown).push_back(virtualKey);
    // The cast gives readable entries for letter keys, whose virtual key codes are their
    // characters: 'A' is logged as "down A".
    partLog->order.push_back(std::string(released ? "up " : "down ") + static_cast<char>(virtualKey));
  }
  void setController(int32_t index, float value) override {
    ++partLog->controllers;
    // All controllers are counted, but only the value of number 7 is kept, the one the MIDI test
    // sends.
    if (index == 7) partLog->lastController7 = value;
  }
  void setSyncValue(int32_t) override { ++partLog->syncs; }
  void setNote(int32_t, int32_t) override { ++partLog->notes; }
  void mouseMove(float x, float y) override {
    partLog->mouseX = x;
    partLog->mouseY = y;
  }
  void mouseLeft(bool released) override { partLog->buttons.push_back(released ? "left up" : "left down"); }
  void mouseMiddle(bool released) override { partLog->buttons.push_back(released ? "middle up" : "middle down"); }
  void mouseRight(bool released) override { partLog->buttons.push_back(released ? "right up" : "right down"); }
  void setGlow(bool on) override { partLog->calls.push_back(on ? "setGlow on" : "setGlow off"); }
  void create() override {
    partLog->calls.push_back("create");
    if (partLog->onCreate) partLog->onCreate();
  }
  void load() override {
    partLog->calls.push_back("load");
    if (partLog->onLoad) partLog->onLoad();
  }

 private:
  Renderer* renderer;
};

MainPart* makeRecordingPart(int mode, Renderer* renderer) {
  // Noting the mode here is what shows that the factory was asked; otherwise the log keeps its -1.
  partLog->mode = mode;
  return new RecordingPart(renderer);
}

// Modes of the test's own (3 is none of the player's): the application
// follows the factory's list, it has none of its own.
const Application::PartFactory recordingFactory = {{3, 1, 2}, makeRecordingPart};

// Each test sets up with start, posts window messages or queues MIDI, runs passes with loopOnce
// and then reads the log. Some tests call TearDown and SetUp themselves between cases, so both
// must stand being run several times in one test.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in the program, where the start dialog holds the video system for
    // the run: releasing a device does not unload the GL driver under a test.
    static bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    // The static is set once per process, so if video could not be started, each later test stops
    // here as well.
    ASSERT_TRUE(videoHeld) << SDL_GetError();
    partLog = &log;
    resetStartDialogState();
    controllerTable.clear();
    dmusicUseSystemPorts(false);
    keyboard = dmusicAddVirtualPort(u"Keyboard");
    soundSystem.initSetSoundDriver(0);
    Application::setPartFactory(recordingFactory);
  }
  void TearDown() override {
    // The application's world ends first, while partLog, the virtual port and the settings are
    // still there for anything that uses them on the way out.
    endApplicationWorld();
    Application::setFrameLimit(0);
    dmusicRemoveVirtualPorts();
    resetMidiServices();
    sysClearFaults();
    // A quit request left over from this test would otherwise end the next one's frame loop.
    sysTakeQuitRequest();
    useSettings("");
    partLog = nullptr;
  }

  // Live MIDI on the virtual keyboard unless the settings say otherwise.
  Application& start(const char* settings, bool glow = true) {
    // The test's settings follow the port's name in one text: "mode 2" becomes midiInputPort
    // "Keyboard" mode 2.
    std::string text = std::string("midiInputPort \"Keyboard\" ") + settings;
    useSettings(text.c_str());
    createMidiOption = true;
    direct3DInterface = Direct3DCreate8(120);
    EXPECT_NE(direct3DInterface, nullptr);
    // The global is set before create runs, because the onCreate and onLoad hooks reach the window
    // and the renderer through it during that call.
    application = new Application;
    StartSettings startSettings;
    startSettings.width = 64;
    startSettings.height = 48;
    startSettings.title = "TRVN/Ysel";
    startSettings.glow = glow;
    application->create(startSettings);
    return *application;
  }

  // One pass of the frame loop.
  void loopOnce() {
    // Messages come before the tick, so a posted key or mouse move already counts in the same
    // pass's frame.
    application->pumpMessages();
    application->tick();
  }
  void post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    // The message only waits in the queue; nothing sees it until a pump or a dispatch runs.
    winPostMessage(application->getWindow(), message, wParam, lParam);
  }

  uint32_t pixel(int x, int y) { return readTargetPixel(application->getRenderer()->getDevice(), x, y); }

  PartLog log;
  int keyboard = 0;
};

TEST_F(ApplicationTest, CreationStartsThePartInOrderAndActivatesTheApplication) {
  Application& app = start("mode 2");
  EXPECT_TRUE(app.isRunning());
  EXPECT_TRUE(app.isActive()) << "showing the window activates it";
  EXPECT_EQ(log.mode, 2);
  // The glow choice reaches the part between create and load, so load can already rely on it.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"create", "setGlow on", "load"}));
  EXPECT_EQ(app.getClientWidth(), 64);
  EXPECT_EQ(app.getClientHeight(), 48);
  EXPECT_FALSE(app.isFullScreen());
  ASSERT_NE(app.getMidi()->getPort(0), nullptr) << "the keyboard's port";
}

TEST_F(ApplicationTest, TheModeChoosesThePartAndOtherNumbersMakeNone) {
  struct Case {
    const char* settings;
    int factoryMode;  // -1: the factory is not asked
  };
  // The factory lists 3, 1 and 2, so those numbers reach makeRecordingPart; 4 and 7 are not in the
  // list and leave the application without a part.
  const Case cases[] = {{"mode 3", 3}, {"mode 1", 1}, {"mode 2", 2},
                        {"", -1},       {"mode 4", -1}, {"mode 7", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // Without a fresh log the mode of the case before would remain and hide that the factory was
    // not asked. The assignment keeps the log's address, so partLog stays valid.
    log = PartLog{};
    DebugCapture debug;
    Application& app = start(c.settings);
    EXPECT_EQ(log.mode, c.factoryMode);
    if (c.settings[0] == '\0') {
      EXPECT_EQ(debug.count("IniFile::searchEntry - IniFile variable not found:mode"), 3) << "read once per mode";
    }
    EXPECT_EQ(app.getPart() != nullptr, c.factoryMode != -1);
    // Counting starts after creation, so the one present expected below belongs to this pass
    // alone.
    d3d8ResetStatistics();
    loopOnce();
    EXPECT_EQ(d3d8GetStatistics().presents, 1u) << "a frame is presented with or without a part";
    EXPECT_EQ(pixel(10, 10), c.factoryMode != -1 ? 0x00FF00u : 0u);
    // Each case needs a new application, so the fixture is renewed by hand; the last SetUp is
    // undone by the test framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(ApplicationTest, EachTickHandsTheMidiStateToThePartAndRunsOneFrame) {
  Application& app = start("mode 2");
  // A control change on the first MIDI channel: controller 7 at 127, the highest value, which
  // reaches the part as 1.0.
  dmusicQueueMessage(keyboard, {0xB0, 7, 127});
  d3d8ResetStatistics();
  loopOnce();
  // The whole state is handed over on each tick, changed or not: 255 controllers, one sync value
  // and 50 notes. A second tick therefore brings the controller count to 510.
  EXPECT_EQ(log.controllers, 255);
  EXPECT_EQ(log.syncs, 1);
  EXPECT_EQ(log.notes, 50);
  EXPECT_FLOAT_EQ(log.lastController7, 1.0f);
  EXPECT_EQ(log.updates, 1);
  EXPECT_EQ(log.renders, 1);
  EXPECT_EQ(d3d8GetStatistics().presents, 1u);
  loopOnce();
  EXPECT_EQ(log.controllers, 510);
  EXPECT_EQ(log.renders, 2);
  EXPECT_TRUE(app.isRunning());
}

TEST_F(ApplicationTest, KeysReachThePartFirstThenSpacePausesAWhileAndAAsksForAScreenshot) {
  Application& app = start("mode 2");
  post(WM_KEYDOWN, 'A');
  post(WM_KEYUP, 'A');
  loopOnce();
  EXPECT_EQ(log.keysDown, std::vector<int>{'A'});
  EXPECT_EQ(log.keysUp, std::vector<int>{'A'});
  EXPECT_EQ(log.screenShots, 1);
  EXPECT_EQ(log.order, (std::vector<std::string>{"down A", "screenShot", "up A"})) << "the part hears the key first";

  post(WM_KEYDOWN, VK_SPACE);
  loopOnce();
  EXPECT_FALSE(app.isActive());
  int updates = log.updates;
  int renders = log.renders;
  int controllers = log.controllers;
  // A paused pump waits for a message, so one must be posted before this pass or it would not
  // return. The repeated key-down must not end the pause; the release below does.
  post(WM_KEYDOWN, VK_SPACE);  // key repeat while held
  loopOnce();
  EXPECT_EQ(log.updates, updates) << "paused: no update";
  EXPECT_EQ(log.renders, renders) << "paused: no render";
  EXPECT_EQ(log.controllers, controllers + 255) << "the MIDI hand-over goes on while paused";

  post(WM_KEYUP, VK_SPACE);
  loopOnce();  // the paused pump waits for this message, then goes on
  EXPECT_TRUE(app.isActive());
  EXPECT_EQ(log.renders, renders + 1);
}

// The window covers the screen, and comes back with its place, size and style.
TEST_F(ApplicationTest, F11SwitchesToFullScreenAndBack) {
  Application& app = start("mode 2");
  HWND window = app.getWindow();
  // Returns the window's four edges in screen coordinates as a vector, so one comparison checks
  // place and size together.
  auto placeOf = [](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return std::vector<LONG>{r.left, r.top, r.right, r.bottom};
  };
  const std::vector<LONG> windowed = placeOf(window);
  const LONG windowedStyle = GetWindowLongA(window, GWL_STYLE);
  RECT screen{};
  // The desktop's client area starts at 0, 0, so its right and bottom edges are the screen's width
  // and height.
  GetClientRect(GetDesktopWindow(), &screen);
  post(WM_KEYDOWN, VK_F11);
  loopOnce();
  EXPECT_TRUE(app.isFullScreen());
  EXPECT_TRUE(app.isActive()) << "the switch pauses only while it runs";
  EXPECT_EQ(placeOf(window), (std::vector<LONG>{0, 0, screen.right, screen.bottom}));
  EXPECT_EQ(app.getClientWidth(), screen.right) << "the mouse is measured across the screen";
  EXPECT_EQ(app.getClientHeight(), screen.bottom);
  // These two messages go straight to wndProc because the answer is what counts, and a posted
  // message gives none back. Answering 1 to WM_SETCURSOR stops Windows from setting a cursor of
  // its own.
  EXPECT_EQ(wndProc(window, WM_SETCURSOR, 0, 0), 1) << "no cursor in full screen";
  EXPECT_EQ(wndProc(window, WM_SYSCOMMAND, SC_MONITORPOWER, 0), 0);
  post(WM_KEYDOWN, VK_F11);
  loopOnce();
  EXPECT_FALSE(app.isFullScreen());
  EXPECT_EQ(placeOf(window), windowed);
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), windowedStyle);
  EXPECT_EQ(app.getClientWidth(), 64);
  EXPECT_EQ(app.getClientHeight(), 48);
  EXPECT_FLOAT_EQ(app.getRenderer()->getViewport().getWidth(), 64.0f) << "the back buffer follows the window";
  EXPECT_GT(log.renders, 0);
}

TEST_F(ApplicationTest, MouseReachesThePartAcrossTheClientArea) {
  start("mode 2");
  // The client area is 64 by 48, so the point 32, 24 arrives as 32/64 and 24/48, which is 0.5 on
  // both axes.
  post(WM_MOUSEMOVE, 0, MAKELPARAM(32, 24));
  post(WM_LBUTTONDOWN);
  post(WM_LBUTTONUP);
  post(WM_MBUTTONDOWN);
  post(WM_RBUTTONUP);
  loopOnce();
  EXPECT_FLOAT_EQ(log.mouseX, 0.5f);
  EXPECT_FLOAT_EQ(log.mouseY, 0.5f);
  EXPECT_EQ(log.buttons, (std::vector<std::string>{"left down", "left up", "middle down", "right up"}));
}

TEST_F(ApplicationTest, EscapeAndClosingTheWindowEndTheLoopAfterThatPassesTick) {
  for (UINT ending : {WM_KEYDOWN, WM_CLOSE}) {
    SCOPED_TRACE(ending);
    log = PartLog{};
    Application& app = start("mode 2");
    post(ending, ending == WM_KEYDOWN ? VK_ESCAPE : 0);
    // Pump and tick are called apart here, not through loopOnce, to look at the state between
    // them: the loop is already over, yet its last tick is still to come.
    app.pumpMessages();
    EXPECT_FALSE(app.isRunning());
    EXPECT_FALSE(sysIsQuitRequested()) << "the frame loop took the quit";
    EXPECT_EQ(app.getExitCode(), 0) << "a normal quit";
    int controllers = log.controllers;
    app.tick();
    EXPECT_EQ(log.controllers, controllers + 255) << "that pass's tick still runs";
    TearDown();
    SetUp();
  }
}

TEST_F(ApplicationTest, AFatalErrorWhileLoadingStillEndsTheProgram) {
  // The dispatch right after the error could swallow the quit that the error asked for. The test
  // makes sure the request and its exit code last until the frame loop pumps.
  log.onLoad = [] {
    fatalError("Part::load - missing picture");
    // A loading frame dispatches what is waiting, as the loading screen does.
    MessagePump::dispatchPending();
  };
  Application& app = start("mode 2");
  app.pumpMessages();
  EXPECT_FALSE(app.isRunning());
  EXPECT_EQ(app.getExitCode(), fatalErrorExitStatus);
}

TEST_F(ApplicationTest, TheSyncWaitEndsWithTheSyncNoteOrWithEscape) {
  // The sync note arrives: the wait ends and the note is recorded.
  dmusicQueueMessage(keyboard, {0x90, 48, 100});
  // The wait runs inside create, so the note has to be queued beforehand or start would not
  // return. It is a note-on for note 48 with velocity 100.
  Application& app = start("mode 2 waitForSyncSignal true");
  EXPECT_NE(app.getMidi()->getSyncValue(), MidiPort::noSyncYet);
  EXPECT_TRUE(app.isRunning());
  TearDown();
  SetUp();

  // No note ever comes; Escape in the window ends the wait and the program.
  log.onLoad = [] { winPostMessage(application->getWindow(), WM_KEYDOWN, VK_ESCAPE, 0); };
  // Escape is posted from load and the wait comes after it, so the message is already there when
  // waiting begins. That start returns at all shows that the wait ended.
  Application& waiting = start("mode 2 waitForSyncSignal true");
  EXPECT_EQ(waiting.getMidi()->getSyncValue(), MidiPort::noSyncYet);
  waiting.pumpMessages();
  EXPECT_FALSE(waiting.isRunning());
}

TEST_F(ApplicationTest, NoRenderFlickersInDarkRedAndBlueInsteadOfDrawingThePart) {
  start("mode 2 noRender true");
  for (int i = 0; i < 5; ++i) {
    // The colour changes from frame to frame, so several are looked at. Red is in bits 16 to 23,
    // green in 8 to 15 and blue in the lowest eight: 0x9A0000 would just pass, with red at 154.
    loopOnce();
    uint32_t colour = pixel(3, 3);
    EXPECT_LE((colour >> 16) & 0xFF, 154u);
    EXPECT_EQ((colour >> 8) & 0xFF, 0u);
    EXPECT_LE(colour & 0xFF, 154u);
  }
  EXPECT_EQ(log.renders, 0);
}

TEST_F(ApplicationTest, WindowAndDeviceFailuresAreFatalAndMakeNeitherRendererNorPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"RegisterClassA", "Couldn't register WndClass"},
      {"CreateWindowExA", "Couldn't create main window: 64 x 48"},  // names the size asked for
      {"CreateDevice", "Couldn't create Direct3D-Device"},          // every device set-up refused
  };
  for (const auto& [fault, error] : cases) {
    SCOPED_TRACE(fault);
    DebugCapture debug;
    sysInjectFault(fault, -1);
    // Creation returns even after the fatal error, so the pump and the tick below must cope with
    // having neither renderer nor part.
    Application& app = start("mode 2");
    EXPECT_TRUE(debug.contains(error));
    EXPECT_EQ(app.getRenderer(), nullptr);
    EXPECT_EQ(app.getPart(), nullptr);
    app.pumpMessages();
    app.tick();
    EXPECT_FALSE(app.isRunning());
    EXPECT_EQ(app.getExitCode(), fatalErrorExitStatus);
    // TearDown also clears the injected fault, so the next case fails at its own step and not at
    // this one's.
    TearDown();
    SetUp();
  }
}

TEST_F(ApplicationTest, MusicWithoutAMusicSettingNamesTheMissingSetting) {
  soundSystem.initSetSoundDriver(1);
  DebugCapture debug;
  start("mode 2");
  const std::vector<std::string>& lines = debug.consoleLines();
  // Only the start of the line is compared, since what follows the bracket depends on the file
  // name.
  auto error = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("SoundSystem::setMP3Source - file not found: [", 0) == 0;
  });
  ASSERT_NE(error, lines.end());
  // The search may have stopped at the last line, so this is checked before the line after it is
  // read.
  ASSERT_NE(error + 1, lines.end());
  EXPECT_EQ(*(error + 1), "Application::createPart - no \"musicFileName\" in the settings") << "right after it";
  soundSystem.initSetSoundDriver(0);
}

TEST_F(ApplicationTest, StencilShadowsAreMadeOnlyWhenTheSettingAsksAndGoWithTheApplication) {
  start("mode 2 stencilShadows true");
  ASSERT_NE(stencilShadow, nullptr);
  d3d8ResetStatistics();
  loopOnce();
  EXPECT_EQ(d3d8GetStatistics().presents, 1u);
  EXPECT_EQ(stencilShadow->getCasterCount(), 0) << "the frame's shadow pass emptied the queue";
  // The application is deleted by hand to see the shadows go with it. The pointer is cleared so
  // that nothing deletes it again before start makes a new one.
  delete application;
  application = nullptr;
  EXPECT_EQ(stencilShadow, nullptr);
  start("mode 2");
  EXPECT_EQ(stencilShadow, nullptr);
}

TEST_F(ApplicationTest, TheFrameLimitAsksToQuitAfterThatManyFrames) {
  // The limit is static and outlives an application, so it is set before start and put back to 0
  // in TearDown.
  Application::setFrameLimit(2);
  Application& app = start("mode 2");
  loopOnce();
  EXPECT_TRUE(app.isRunning());
  loopOnce();
  // The second frame reaches the limit during its tick, after that pass has pumped, so a third
  // pass is needed for the pump to take the quit request.
  loopOnce();
  EXPECT_FALSE(app.isRunning());
}

TEST_F(ApplicationTest, KeysAndMouseWaitForThePartToFinishLoading) {
  // The loading screen dispatches the window's messages while the part is
  // half built: none of them may reach it.
  auto postInput = [] {
    // One message of each sort the part could hear. The 'A' would also ask for a screenshot, so
    // that count shows whether the key got through.
    HWND window = application->getWindow();
    winPostMessage(window, WM_KEYDOWN, 'A', 0);
    winPostMessage(window, WM_KEYUP, 'B', 0);
    winPostMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(32, 24));
    winPostMessage(window, WM_LBUTTONDOWN, 0, 0);
    MessagePump::dispatchPending();
  };
  // The same input is sent in both phases, since a part that has finished create is still not
  // ready until load is done.
  log.onCreate = postInput;
  log.onLoad = postInput;
  Application& app = start("mode 2");
  EXPECT_TRUE(log.keysDown.empty());
  EXPECT_TRUE(log.keysUp.empty());
  EXPECT_EQ(log.screenShots, 0);
  EXPECT_FLOAT_EQ(log.mouseX, -1.0f);
  EXPECT_TRUE(log.buttons.empty());

  post(WM_KEYDOWN, 'B');
  // Input works once loading is over: 16 of 64 pixels across gives 0.25, which also tells this
  // move from the earlier one at 0.5.
  post(WM_MOUSEMOVE, 0, MAKELPARAM(16, 12));
  loopOnce();
  EXPECT_EQ(log.keysDown, std::vector<int>{'B'});
  EXPECT_FLOAT_EQ(log.mouseX, 0.25f);
  EXPECT_TRUE(app.isRunning());
}

TEST_F(ApplicationTest, PartsMayDispatchMessagesAndAskToQuit) {
  Application& app = start("mode 2");
  post(WM_KEYDOWN, 'C');
  // The quit is asked for before the dispatch, to show that dispatching handles the waiting key
  // without using up the request.
  MessagePump::requestQuit();
  MessagePump::dispatchPending();
  EXPECT_EQ(log.keysDown, std::vector<int>{'C'}) << "what was waiting is dispatched";
  EXPECT_TRUE(sysIsQuitRequested()) << "the quit request stays for the frame loop";
  app.pumpMessages();
  EXPECT_FALSE(app.isRunning());
}

TEST_F(ApplicationTest, ThePartsCreateMaySetTheFarFrustumInPlaceOfTheStandardOne) {
  struct Case {
    bool far;
    float near, farPlane;
  } cases[] = {{false, 0.001f, 7.0f}, {true, 1.0f, 7000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.far ? "far scene" : "standard");
    log = PartLog{};
    // The hook runs during the part's create, when the renderer exists. Reading the frustum after
    // start proves that the standard one is not set over it later.
    if (c.far) log.onCreate = [] { CameraFrustum::useFarScene(application->getRenderer()); };
    Application& app = start("mode 1");
    Frustum frustum = app.getRenderer()->getFrustum();
    EXPECT_FLOAT_EQ(frustum.getNear(), c.near);
    EXPECT_FLOAT_EQ(frustum.getFar(), c.farPlane);
    EXPECT_FALSE(frustum.isOrthographic());
    EXPECT_TRUE(frustum.getKeepAspect());
    // The right edge grows with the near distance, so the angle of view stays the same: 0.0006 at
    // 0.001 and 0.6 at 1.0 both give 0.6.
    EXPECT_FLOAT_EQ(frustum.getRight() / frustum.getNear(), 0.6f) << "the same opening";
    TearDown();
    SetUp();
  }
}

}  // namespace
