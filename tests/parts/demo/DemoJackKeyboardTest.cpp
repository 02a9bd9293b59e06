// The demo played live through a real MIDI server: the player (the
// application, its live MIDI port, the demo part) on a JACK server of the
// test's own, the keys and controllers sent from a JACK client of the test
// between the frames of a stepped clock. What the scene keys and a
// controller choose, and their recording replayed; running status and the
// messages the player ignores in one stream; a burst larger than the
// port's queue; the port going away during the show.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/Clock.h"
#include "app/Midi.h"
#include "app/MidiAssignments.h"
#include "app/MidiDemo.h"
#include "app/MidiPort.h"
#include "foundation/wFile.h"
#include "parts/demo/DemoPart.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/DefaultData.h"
#include "support/JackServer.h"
#include "support/ModeApplication.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Keys = MidiAssignments;

// The MIDI note of a scene's key.
uint8_t sceneNote(int scene) { return static_cast<uint8_t>(MidiPort::firstNote + Keys::kSceneNotes[scene]); }

class DemoJackKeyboardTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.04;

  void SetUp() override {
    ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError();
    DemoPart::resetRunFlags();
    stream = "zd-jack-take-" + std::to_string(getpid());
    startServer();
  }
  void TearDown() override {
    mode.reset();
    keys.reset();
    server.reset();
    std::remove(defaultDataPath("data/demo/" + stream + ".dmo").c_str());
    sysTakeQuitRequest();
    DemoPart::resetRunFlags();
  }

  void startServer() {
    keys.reset();
    server.reset();
    server = std::make_unique<JackServer>();
    if (!server->ready()) GTEST_SKIP() << server->whyNot();
    keys = std::make_unique<JackMidiSender>("zd-keys");
    ASSERT_TRUE(keys->ready());
  }
  std::string portDescription() const { return "zd-keys:out (JACK " + server->serverName() + ")"; }

  // The demo at 64 x 48, live on the keyboard's port with "saveDemo" on,
  // or replaying what that run recorded.
  void start(bool replay) {
    const std::string lines = "musicOn false\nsaveDemo true\ndemoFileName \"" + stream + "\"\nmidiInputPort \"" +
                              portDescription() + "\"\n";
    mode = ModeApplication::settingsFirst(1, lines, replay);
    dmusicUseSystemPorts(true);
    ASSERT_TRUE(mode->create(64, 48));
    part = dynamic_cast<DemoPart*>(application->getPart());
    ASSERT_NE(part, nullptr);
    ASSERT_NE(application->getMidi()->getPort(0), nullptr) << "the port opened";
  }
  // The messages sent and read by the player's port, then one frame.
  void play(const std::vector<Bytes>& messages) {
    if (!messages.empty()) {
      keys->send(messages);
      ASSERT_TRUE(keys->delivered());
    }
    mode->frame(kFrame);
  }
  // The application ended: the live run writes its recording.
  void end() {
    mode.reset();
    part = nullptr;
  }
  // The events of the stream file the live run wrote.
  std::vector<MidiEvent> recorded() {
    wFile file(String(defaultDataPath("data/demo/" + stream + ".dmo").c_str()), false);
    MidiDemo demo;
    demo.import(file);
    if (file.isOpened()) file.close();
    std::vector<MidiEvent> events;
    for (int32_t i = 0; i < demo.getCount(); ++i) events.push_back(demo.getEvent(i));
    return events;
  }

  std::unique_ptr<JackServer> server;
  std::unique_ptr<JackMidiSender> keys;
  std::unique_ptr<ModeApplication> mode;
  DemoPart* part = nullptr;
  std::string stream;
};

// The scene chosen, each time it changes, and the show time of that frame.
struct SceneChange {
  int scene;
  double time;
};

TEST_F(DemoJackKeyboardTest, SceneKeysAndAFaderChooseWhatTheDemosIndexSaysAndTheirReplayChoosesItAgain) {
  start(false);
  // At a frame, the messages sent before it, and the flash layer's level
  // the frame's controller gives it (-1: not looked at).
  struct Step {
    int frame;
    std::vector<Bytes> messages;
    float flashLevel;
  };
  const uint8_t flash = Keys::kFlashController;
  const Step steps[] = {
      {3, {{0x90, sceneNote(1), 100}}, -1.0f},
      {9, {{0x80, sceneNote(1), 0}, {0x90, sceneNote(2), 100}}, -1.0f},
      {12, {{0xB0, flash, 32}}, 32.0f / 127.0f},
      {13, {{0xB0, flash, 64}}, 64.0f / 127.0f},
      {14, {{0xB0, flash, 127}}, 1.0f},
      {15, {{0xB0, flash, 0}}, 0.0f},
      {20, {{0x80, sceneNote(2), 0}, {0x90, sceneNote(5), 100}, {0x90, sceneNote(9), 100}}, -1.0f},
      {27, {{0x80, sceneNote(9), 0}, {0x80, sceneNote(5), 0}}, -1.0f},
      {33, {{0x90, sceneNote(11), 100}}, -1.0f},
      {36, {{0x80, sceneNote(11), 0}}, -1.0f},
  };
  constexpr int kFrames = 40;
  const auto sceneChanges = [&](bool live) {
    std::vector<SceneChange> changes;
    const Step* next = steps;
    for (int frame = 0; frame < kFrames; ++frame) {
      const bool stepHere = live && next != std::end(steps) && next->frame == frame;
      play(stepHere ? next->messages : std::vector<Bytes>{});
      if (stepHere && next->flashLevel >= 0.0f) {
        EXPECT_FLOAT_EQ(part->getFlash()->getTargetLevel(), next->flashLevel) << "frame " << frame;
      }
      if (stepHere) ++next;
      if (changes.empty() || changes.back().scene != part->getSceneIndex()) {
        changes.push_back({part->getSceneIndex(), Clock::peekTime()});
      }
    }
    return changes;
  };
  const std::vector<SceneChange> live = sceneChanges(true);
  EXPECT_FALSE(sysIsQuitRequested());
  end();
  start(true);
  const std::vector<SceneChange> replayed = sceneChanges(false);
  // The logo before any key, then each key's scene; with two held, the
  // later in scene order; released, the last one stays.
  const std::vector<int> expected = {0, 1, 2, 9, 11};
  ASSERT_EQ(live.size(), expected.size());
  ASSERT_EQ(replayed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(live[i].scene, expected[i]);
    EXPECT_EQ(replayed[i].scene, expected[i]);
    EXPECT_NEAR(replayed[i].time, live[i].time, kFrame + 1e-6) << "scene " << expected[i];
  }
}

TEST_F(DemoJackKeyboardTest, RunningStatusVelocityZeroAndTheIgnoredSystemMessagesInOneStream) {
  start(false);
  Midi& midi = *application->getMidi();
  const int fade = Keys::kFadeGlowController;
  // Each row's events sent before one frame; then a note slot's velocity
  // and a controller's value.
  struct Row {
    const char* what;
    std::vector<Bytes> sent;
    int slot;
    int velocity;
    float fadeGlow;
  };
  const Row rows[] = {
      {"a note on", {{0x90, 60, 100}}, 12, 100, 0.0f},
      {"running status: a second note", {{62, 90}}, 14, 90, 0.0f},
      {"running status, velocity 0: the first note ends", {{60, 0}}, 12, 0, 0.0f},
      {"clock and active sensing between keep running status", {{0xF8}, {0xFE}, {64, 80}, {0xF8}}, 16, 80, 0.0f},
      {"a SysEx message changes nothing", {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, 16, 80, 0.0f},
      {"a note-on of velocity 0 ends a note", {{0x90, 62, 0}}, 14, 0, 0.0f},
      {"a controller, then one more in running status", {{0xB0, 12, 127}, {13, 64}}, 16, 80, 64.0f / 127.0f},
      {"channel 2 changes nothing", {{0x91, 64, 0}, {0xB1, 13, 0}}, 16, 80, 64.0f / 127.0f},
  };
  for (const Row& row : rows) {
    play(row.sent);
    EXPECT_EQ(midi.getNote(row.slot), row.velocity) << row.what;
    EXPECT_FLOAT_EQ(midi.getController(0, fade), row.fadeGlow) << row.what;
  }
  // Recorded: the channel 1 notes and controllers, none of the rest.
  EXPECT_EQ(midi.getDemo().getCount(), 7);
  EXPECT_FALSE(sysIsQuitRequested());
}

TEST_F(DemoJackKeyboardTest, ABurstOf5000MessagesBetweenTwoFramesKeepsTheQueuesWorthInOrderAndSaysWhatItDropped) {
  start(false);
  play({});
  std::vector<Bytes> burst;
  for (int i = 0; i < 5000; ++i) burst.push_back({0xB0, static_cast<uint8_t>(i >> 7), static_cast<uint8_t>(i & 127)});
  DebugCapture capture;
  const std::string dropped =
      "IDirectMusicPort::Read - 904 MIDI messages dropped: more arrived between two readings than the port holds "
      "(4096)";
  capture.expectOnConsole(dropped, "a burst larger than the port's queue");
  play(burst);
  const MidiDemo& demo = application->getMidi()->getDemo();
  ASSERT_EQ(demo.getCount(), 4096);
  int outOfOrder = 0;
  for (int i = 0; i < demo.getCount(); ++i) {
    const MidiEvent& event = demo.getEvent(i);
    if (event.number != (i >> 7) || static_cast<int>(event.value) != (i & 127)) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0) << "the first 4096 in the order sent";
  EXPECT_EQ(capture.consoleCount(dropped), 1);
  EXPECT_FALSE(sysIsQuitRequested());
}

TEST_F(DemoJackKeyboardTest, APortThatGoesAwayIsSaidOnceTheShowGoesOnAndTheRecordingIsKept) {
  const struct {
    const char* what;
    std::function<void()> goAway;
  } rows[] = {
      {"the sending client quits", [this] { keys->quit(); }},
      {"the server ends", [this] { server->end(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (&row != rows) startServer();
    start(false);
    play({{0x90, sceneNote(1), 100}});
    DebugCapture capture;
    const std::string line =
        "IDirectMusicPort::Read - the MIDI input port went away, the show goes on without live input: \"" +
        portDescription() + "\"";
    capture.expectOnConsole(line, row.what);
    row.goAway();
    TimeLimit limit(20);
    ASSERT_TRUE(waitUntil(limit, "the line of the port gone", [&] {
      play({});
      return capture.consoleContains(line);
    }));
    for (int i = 0; i < 10; ++i) play({});
    EXPECT_EQ(capture.consoleCount(line), 1);
    EXPECT_EQ(capture.consoleLines().size(), 1u) << "nothing else said";
    EXPECT_EQ(part->getSceneIndex(), 1) << "the show goes on with the scene last chosen";
    EXPECT_FALSE(sysIsQuitRequested());
    end();
    const std::vector<MidiEvent> events = recorded();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].number, sceneNote(1));
    EXPECT_EQ(events[0].value, 100.0f);
  }
}

}  // namespace
