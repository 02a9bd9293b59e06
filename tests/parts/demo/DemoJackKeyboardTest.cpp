// The demo played live through a real MIDI server: the player (the
// application, its live MIDI port, the demo part) on a JACK server of the
// test's own, the keys and controllers sent from a JACK client of the test
// between the frames of a stepped clock. What the scene keys and a
// controller choose, and their recording replayed; running status and the
// messages the player ignores in one stream; a burst larger than the
// port's queue; the port going away during the show, its held notes
// released, and coming back; a port renamed; and on a busy machine with a
// real-time server, every message recorded and no cycle of the player's
// client missed. The recordings go to a directory of the test's own.
#include <SDL.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/Clock.h"
#include "app/Midi.h"
#include "app/MidiAssignments.h"
#include "app/MidiDemo.h"
#include "app/MidiPort.h"
#include "foundation/IniFile.h"
#include "foundation/wFile.h"
#include "parts/demo/DemoPart.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/JackServer.h"
#include "support/ModeApplication.h"
#include "support/TempDir.h"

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
    sysTakeQuitRequest();
    DemoPart::resetRunFlags();
  }

  void startServer(bool realtime = false) {
    keys.reset();
    server.reset();
    server = std::make_unique<JackServer>(realtime);
    if (!server->ready()) GTEST_SKIP() << server->whyNot();
    startKeys();
  }
  void startKeys() {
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
    iniFile.setString("demoPath", scratch.path().c_str());
    dmusicUseSystemPorts(true);
    ASSERT_TRUE(mode->create(64, 48));
    part = dynamic_cast<DemoPart*>(application->getPart());
    ASSERT_NE(part, nullptr);
    ASSERT_NE(application->getMidi()->getPort(0), nullptr) << "the port opened";
  }
  // The messages sent and read by the player's port, then one frame.
  void play(const std::vector<Bytes>& messages) {
    if (!messages.empty()) {
      ASSERT_TRUE(keys->connected());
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
    wFile file(String(scratch.file(stream + ".dmo").c_str()), false);
    MidiDemo demo;
    demo.import(file);
    if (file.isOpened()) file.close();
    std::vector<MidiEvent> events;
    for (int32_t i = 0; i < demo.getCount(); ++i) events.push_back(demo.getEvent(i));
    return events;
  }

  TempDir scratch;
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

// The port goes away with a scene key held: said once, the key released
// (in the show and in the recording), the show goes on with the scene last
// chosen; the port comes back: said once, read on, recorded in the same
// stream.
TEST_F(DemoJackKeyboardTest, APortThatGoesAwayReleasesItsHeldKeysAndOneThatComesBackPlaysOn) {
  const struct {
    const char* what;
    std::function<void()> goAway;
    std::function<void()> comeBack;
  } rows[] = {
      {"the sending client quits and returns", [this] { keys->quit(); }, [this] { startKeys(); }},
      {"the server ends and another starts under its name", [this] { server->end(); },
       [this] {
         // The keyboard's own client goes with its server, as a keyboard
         // program that quits when its server ends (JACK 2's libjack
         // crashes closing a client whose server name is in use again).
         keys.reset();
         ASSERT_TRUE(server->restart()) << server->whyNot();
         startKeys();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (&row != rows) startServer();
    start(false);
    const int32_t heldSlot = sceneNote(1) - MidiPort::firstNote;
    play({{0x90, sceneNote(1), 100}});
    ASSERT_EQ(application->getMidi()->getNote(heldSlot), 100);
    DebugCapture capture;
    const std::string gone =
        "IDirectMusicPort::Read - the MIDI input port went away, the show goes on without live input: \"" +
        portDescription() + "\"";
    const std::string back = "IDirectMusicPort::Read - the MIDI input port is back: \"" + portDescription() + "\"";
    capture.expectOnConsole(gone, row.what);
    capture.expectOnConsole(back, row.what);
    row.goAway();
    TimeLimit limit(20);
    ASSERT_TRUE(waitUntil(limit, "the line of the port gone", [&] {
      play({});
      return capture.consoleContains(gone);
    }));
    play({});
    EXPECT_EQ(application->getMidi()->getNote(heldSlot), 0) << "the key held at the going released";
    EXPECT_EQ(part->getSceneIndex(), 1) << "the show goes on with the scene last chosen";
    row.comeBack();
    ASSERT_TRUE(waitUntil(limit, "the line of the port back", [&] {
      play({});
      return capture.consoleContains(back);
    }));
    play({{0x90, sceneNote(2), 100}, {0x80, sceneNote(2), 0}});
    for (int i = 0; i < 3; ++i) play({});
    EXPECT_EQ(part->getSceneIndex(), 2) << "the keyboard back plays on";
    EXPECT_EQ(capture.consoleCount(gone), 1);
    EXPECT_EQ(capture.consoleCount(back), 1);
    EXPECT_EQ(capture.consoleLines().size(), 2u) << "nothing else said";
    EXPECT_FALSE(sysIsQuitRequested());
    end();
    const std::vector<MidiEvent> events = recorded();
    ASSERT_EQ(events.size(), 4u);
    const std::pair<int, float> expected[] = {{sceneNote(1), 100.0f}, {sceneNote(1), 0.0f}, {sceneNote(2), 100.0f},
                                              {sceneNote(2), 0.0f}};
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].type, MidiEvent::note) << i;
      EXPECT_EQ(events[i].number, expected[i].first) << i;
      EXPECT_EQ(events[i].value, expected[i].second) << i;
    }
  }
}

// A port renamed by its client (as a patchbay renames it) is the same port:
// read on, nothing said.
TEST_F(DemoJackKeyboardTest, APortRenamedByItsClientIsReadOnAndNothingIsSaid) {
  start(false);
  DebugCapture capture;
  play({{0x90, sceneNote(1), 100}});
  ASSERT_TRUE(keys->rename("renamed"));
  // More than a second: the port was looked for at least once.
  const auto renamedAt = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - renamedAt < std::chrono::milliseconds(1500)) play({});
  play({{0x80, sceneNote(1), 0}, {0x90, sceneNote(2), 100}});
  play({});
  EXPECT_EQ(part->getSceneIndex(), 2);
  EXPECT_TRUE(capture.consoleLines().empty()) << capture.consoleLines().front();
  end();
  EXPECT_EQ(recorded().size(), 3u);
}

// Busy loops at normal priority on every core while it lives, so that the
// player's main thread is preempted often.
class CpuHogs {
 public:
  // Each ends by itself too when the test's process is gone.
  explicit CpuHogs(const std::string& log) {
    const std::string loop = "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do :; done";
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
      hogs.push_back(pulse::spawn({"sh", "-c", loop}, log));
    }
  }
  ~CpuHogs() {
    for (pid_t hog : hogs) {
      if (hog <= 0) continue;
      ::kill(hog, SIGKILL);
      waitpid(hog, nullptr, 0);
    }
  }
  CpuHogs(const CpuHogs&) = delete;
  CpuHogs& operator=(const CpuHogs&) = delete;

 private:
  std::vector<pid_t> hogs;
};

// Message i of the busy run: note on, controller, note off, controller;
// none of them the same as another of the 400 around it.
Bytes busyMessage(int i) {
  const int step = i / 4;
  const auto note = static_cast<uint8_t>(20 + step % 100);
  const auto value = static_cast<uint8_t>(step % 128);
  const Bytes messages[] = {
      {0x90, note, static_cast<uint8_t>(1 + step % 127)}, {0xB0, 20, value}, {0x80, note, 0}, {0xB0, 21, value}};
  return messages[i % 4];
}
std::string asMessage(const Bytes& bytes) {
  return std::to_string(bytes[0]) + " " + std::to_string(bytes[1]) + " " + std::to_string(bytes[2]);
}

// Which of the messages sent a stream holds, matched in order (a match is
// looked for among the next 64, all different). A message that repeats one
// of the last 8 matched is a `repeat`: a server whose cycle came late hands
// a sender's last events over again, to every reader alike. Any other
// message that matches none is `stray`: out of order, or never sent.
struct Held {
  std::vector<bool> sent;
  size_t repeats = 0;
  size_t strays = 0;
};
Held sentHeld(const std::vector<std::string>& sent, const std::vector<std::string>& stream) {
  Held held{std::vector<bool>(sent.size(), false)};
  size_t next = 0;
  for (const std::string& message : stream) {
    size_t at = next;
    while (at < sent.size() && at < next + 64 && sent[at] != message) ++at;
    if (at < sent.size() && at < next + 64) {
      held.sent[at] = true;
      next = at + 1;
      continue;
    }
    bool repeat = false;
    for (size_t back = 1; back <= 8 && back <= next && !repeat; ++back) repeat = sent[next - back] == message;
    ++(repeat ? held.repeats : held.strays);
  }
  return held;
}

// A recorded event as the message that made it.
std::string asMessage(const MidiEvent& event) {
  const int status = event.type == MidiEvent::note ? (event.value != 0.0f ? 0x90 : 0x80) : 0xB0;
  return std::to_string(status) + " " + std::to_string(event.number) + " " +
         std::to_string(static_cast<int>(event.value));
}
std::string asMessage(const JackMidiReader::Event& event) {
  const int status = event.bytes[0] == 0x90 && event.bytes[2] == 0 ? 0x80 : event.bytes[0];
  return std::to_string(status) + " " + std::to_string(event.bytes[1]) + " " +
         std::to_string(status == 0x80 ? 0 : event.bytes[2]);
}

// As a performer plays on stage: a real-time server, the whole player live
// in mode 1 recording with its frames on the wall clock, 2000 messages
// (note on, controller, note off, controller) at 20 a second, an
// independent reader on the same port, and every core busy at normal
// priority. Every message the reader got is in the recording, in order,
// and the server never waited in vain for the player's client. (A machine
// whose server itself comes late, as a shared virtual machine's does, has
// the server drop or repeat a sender's events for every reader alike: the
// test counts them and says so, and holds the player to what the reader
// got.)
TEST_F(DemoJackKeyboardTest, OnABusyMachineEveryMessageDeliveredIsRecordedInOrderAndThePlayersClientMissesNoCycle) {
  startServer(true);
  if (IsSkipped()) return;
  JackMidiReader reader("zd-reader", keys->portName());
  ASSERT_TRUE(reader.ready());
  start(false);
  ASSERT_TRUE(keys->connected(2)) << "the reader and the player";
  constexpr int kMessages = 2000;
  constexpr double kApart = 0.05;
  std::atomic<int> sent{0};
  {
    CpuHogs hogs(scratch.file("hogs.log"));
    std::thread sender([&] {
      const auto first = std::chrono::steady_clock::now();
      for (int i = 0; i < kMessages; ++i) {
        std::this_thread::sleep_until(first + std::chrono::microseconds(static_cast<int64_t>(i * kApart * 1e6)));
        keys->send({busyMessage(i)});
        sent = i + 1;
      }
    });
    auto last = std::chrono::steady_clock::now();
    TimeLimit limit(kMessages * kApart + 60);
    while (sent < kMessages && !limit.reached()) {
      const auto now = std::chrono::steady_clock::now();
      mode->frame(std::chrono::duration<double>(now - last).count());
      last = now;
    }
    sender.join();
    ASSERT_TRUE(keys->delivered());
    for (int i = 0; i < 5; ++i) mode->frame(kFrame);
  }
  EXPECT_FALSE(sysIsQuitRequested());
  end();
  std::vector<std::string> sentMessages;
  for (int i = 0; i < kMessages; ++i) sentMessages.push_back(asMessage(busyMessage(i)));
  std::vector<std::string> delivered;
  for (const JackMidiReader::Event& event : reader.received()) delivered.push_back(asMessage(event));
  std::vector<std::string> kept;
  for (const MidiEvent& event : recorded()) kept.push_back(asMessage(event));
  const Held byReader = sentHeld(sentMessages, delivered);
  const Held byPlayer = sentHeld(sentMessages, kept);
  int both = 0;
  int readerOnly = 0;
  int playerOnly = 0;
  for (size_t i = 0; i < sentMessages.size(); ++i) {
    both += byReader.sent[i] && byPlayer.sent[i];
    readerOnly += byReader.sent[i] && !byPlayer.sent[i];
    playerOnly += !byReader.sent[i] && byPlayer.sent[i];
  }
  EXPECT_EQ(readerOnly, 0) << "messages the reader got and the recording lacks";
  EXPECT_EQ(byPlayer.strays, 0u) << "recorded out of order, or never sent";
  // The server's line for a cycle a client missed: "subgraph starting at
  // <client> timed out"; counted for each client.
  const std::string log = server->log();
  const std::string missed = "subgraph starting at ";
  std::map<std::string, int> timeouts;
  for (size_t at = log.find(missed); at != std::string::npos; at = log.find(missed, at + 1)) {
    const size_t name = at + missed.size();
    ++timeouts[log.substr(name, log.find(' ', name) - name)];
  }
  std::string counts;
  int player = 0;  // the player's client, "ZirivIzozedu" with the suffix the server may give it
  for (const auto& client : timeouts) {
    counts += " " + client.first + ": " + std::to_string(client.second);
    if (client.first.rfind("ZirivIzozedu", 0) == 0) player += client.second;
  }
  EXPECT_EQ(player, 0) << "cycles the server waited in vain for the player's client";
  std::printf("sent %d; the reader got %zu, the recording holds %zu: %d by both, %d by the reader alone, %d by the "
              "player alone; repeated: %zu to the reader, %zu to the player; cycles missed:%s\n",
              kMessages, delivered.size(), kept.size(), both, readerOnly, playerOnly, byReader.repeats,
              byPlayer.repeats, counts.empty() ? " none" : counts.c_str());
}

}  // namespace
