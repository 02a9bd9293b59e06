// Recording and replay of MIDI streams: a replay gives the recorded run's
// values at the same clock times, leaves the file untouched, and a live run
// writes its recording only when asked and never replaces a stream with a
// run that recorded nothing (a write that fails is reported).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>

#include "MidiTestFixture.h"
#include "app/MidiPort.h"
#include "platform/sys/MessageBox.h"
#include "support/DebugCapture.h"
#include "support/SmallDisk.h"

namespace {

using MidiReplay = MidiFixture;

// What the parts see from port 0 in one frame.
struct Snapshot {
  std::vector<float> controllers;
  std::vector<int> notes;
  int sync = 0;
  // Floats are compared exactly: the replay must go through the same arithmetic as the live run,
  // not merely come close.
  bool operator==(const Snapshot& other) const {
    return controllers == other.controllers && notes == other.notes && sync == other.sync;
  }
};

// Reads through Midi rather than the port, the same way for both runs, so live and replayed frames
// can be compared directly.
Snapshot snapshot(Midi& midi) {
  Snapshot s;
  for (int c = 0; c < MidiPort::controllerCount; ++c) s.controllers.push_back(midi.getController(0, c));
  for (int n = 0; n < MidiPort::noteCount; ++n) s.notes.push_back(midi.getNote(n));
  s.sync = midi.getSyncValue();
  return s;
}

// The bytes as they lie on disk, still packed. A file that cannot be opened gives an empty result.
Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A keyboard performance: arrival time and message. Messages fall between
// frames and on them, on channel 2 and of kinds not listened to, with a burst
// larger than one buffer.
std::vector<std::pair<double, Bytes>> performance() {
  std::vector<std::pair<double, Bytes>> script = {
      {0.30, {0xB0, 1, 127}}, {0.30, {0x90, 60, 100}}, {0.60, {0xB1, 1, 0}},  {0.80, {0xB0, 1, 64}},
      {1.10, {0xE0, 0, 64}},  {1.30, {0x80, 60, 0}},   {1.30, {0x90, 64, 80}}, {2.00, {0xB0, 7, 32}},
  };
  // Sixty messages at one moment: controllers 10 to 69 get the values 0 to 59, so the last one,
  // controller 69, reads 59 / 127 afterwards.
  for (int i = 0; i < 60; ++i) script.push_back({2.60, {0xB0, static_cast<uint8_t>(10 + i), static_cast<uint8_t>(i)}});
  // A note on with velocity 0 counts as the release of note 64. Note 36, struck at the same time,
  // has no entry but moves the sync value to 36 - 48 = -12.
  script.push_back({3.10, {0x90, 64, 0}});
  script.push_back({3.10, {0x90, 36, 48}});
  script.push_back({3.60, {0xB0, 1, 0}});
  return script;
}
// Summed by arrival time, without the message on channel 2 at 0.60 and the one of kind 0xE0 at
// 1.10, which are not recorded: 69 in all.
constexpr int recordedMessages = 2 + 1 + 2 + 1 + 60 + 2 + 1;

// Expected values at given frames, the same for the live run and its replay.
struct Expected {
  double time;
  int controller;
  float value;
  int noteEntry;
  int velocity;
  int sync;
};
// The rows are picked around the changes. At 0.75 controller 1 still reads 1.0 although channel 2
// sent it a 0 at 0.60. At 1.50 two rows share the frame, to see note 60 released and note 64
// struck.
const Expected expectedValues[] = {
    {0.25, 1, 0.0f, 12, 0, kNoSync},    {0.50, 1, 1.0f, 12, 100, 12},       {0.75, 1, 1.0f, 12, 100, 12},
    {1.00, 1, 64 / 127.0f, 12, 100, 12}, {1.50, 1, 64 / 127.0f, 16, 80, 16}, {1.50, 1, 64 / 127.0f, 12, 0, 16},
    {2.00, 7, 32 / 127.0f, 16, 80, 16}, {2.75, 69, 59 / 127.0f, 16, 80, 16}, {2.75, 10, 0.0f, 16, 80, 16},
    {3.25, 7, 32 / 127.0f, 16, 0, -12}, {3.75, 1, 0.0f, 16, 0, -12},
};

void checkExpected(Midi& midi, double time, const char* run) {
  for (const Expected& e : expectedValues) {
    // Exact comparison works because the frame times are multiples of 0.25, which a double holds
    // without rounding. Frames without a row are passed over.
    if (e.time != time) continue;
    EXPECT_FLOAT_EQ(e.value, midi.getController(0, e.controller)) << run << " at " << time;
    EXPECT_EQ(e.velocity, midi.getNote(e.noteEntry)) << run << " at " << time;
    EXPECT_EQ(e.sync, midi.getSyncValue()) << run << " at " << time;
  }
}

TEST_F(MidiReplay, ARecordedRunReplaysTheSameValuesAtTheSameTimes) {
  // The whole performance is queued beforehand with its arrival times, and each frame gets just
  // what has arrived by its clock time.
  for (const auto& message : performance()) play(message.second, message.first);
  saveDemoSetting = true;
  std::vector<Snapshot> live;
  {
    // The Midi lives only inside this block: the stream is written when it is destroyed, so the
    // file can be looked for right after the closing brace.
    std::unique_ptr<Midi> midi = liveMidi("take");
    ASSERT_NE(nullptr, midi->getPort(0));
    // Frames 0 to 16 cover the clock from 0.0 to 4.0, past the last message at 3.60.
    for (int frame = 0; frame <= 16; ++frame) {
      now = frame * 0.25;
      midi->getPort(0)->update(true, true);
      live.push_back(snapshot(*midi));
      checkExpected(*midi, now, "live");
    }
    EXPECT_EQ(recordedMessages, midi->getDemo().getCount());
  }
  std::string path = dir.file("take.dmo");
  ASSERT_TRUE(fileExists(path));
  // The path of a written stream is registered once; runs that write nothing leave this list
  // empty.
  EXPECT_EQ(std::vector<std::string>{path}, registered);

  // The replay run: no keyboard at all.
  dmusicRemoveVirtualPorts();
  // The events carry the times of the frames that read them. A message that arrived at 0.30 was
  // recorded at 0.50 and is due again in the replay's frame at 0.50, which is why both runs match
  // frame by frame.
  std::unique_ptr<Midi> midi = replayMidi("take");
  EXPECT_EQ(recordedMessages, midi->getDemo().getCount());
  for (int frame = 0; frame <= 16; ++frame) {
    now = frame * 0.25;
    midi->getPort(0)->update(true, true);
    // Checks all controllers and notes of the frame, while the table of expected values covers
    // only chosen ones but also guards against both runs being wrong alike.
    EXPECT_TRUE(live[static_cast<size_t>(frame)] == snapshot(*midi)) << "frame at " << now;
    checkExpected(*midi, now, "replay");
  }
  EXPECT_FALSE(sysIsQuitRequested());
}

TEST_F(MidiReplay, AReplayRunLeavesTheStreamFileUntouched) {
  writeStream("take", streamBytes({{1, 7, 127.0f, 0.5f}}));
  Bytes before = fileBytes(dir.file("take.dmo"));
  // Saving is switched on here too, so it is being a replay that keeps the file from being
  // written.
  saveDemoSetting = true;
  {
    std::unique_ptr<Midi> midi = replayMidi("take");
    now = 1.0;
    midi->getPort(0)->update(true, true);
    EXPECT_EQ(1, midi->getDemo().getCount());
  }
  // Read after the Midi is gone, because its destruction is the moment a recording would be
  // written.
  EXPECT_EQ(before, fileBytes(dir.file("take.dmo")));
  EXPECT_TRUE(registered.empty());
}

TEST_F(MidiReplay, ALiveRunWritesOnlyWhenAsked) {
  play({0xB0, 7, 127});
  {
    std::unique_ptr<Midi> midi = liveMidi("take");
    midi->getPort(0)->update(true, true);
    // There is an event to save, so the missing file below comes from the setting and not from an
    // empty recording.
    EXPECT_EQ(1, midi->getDemo().getCount());
  }
  EXPECT_FALSE(fileExists(dir.file("take.dmo")));
  EXPECT_TRUE(registered.empty());
}

// The unpacked content of a stream file.
Bytes streamContent(const std::string& path) {
  wFile file(String(path.c_str()), false);
  Bytes content(static_cast<size_t>(file.size(true)));
  file.read(content.data(), static_cast<int>(content.size()));
  return content;
}

// What a live run that asks to keep its recording ("saveDemo") leaves in
// the stream file, and says on the console: a run that recorded nothing
// (no port opened, or no key played) never replaces a stream already there.
TEST_F(MidiReplay, ALiveRunReplacesAStreamOnlyWithARecording) {
  // A run with events always writes in these cases. A run without events writes only if there is
  // no file yet, and then a stream of count 0, so an older performance is not lost to a silent
  // run.
  enum class Left { Recording, Previous, EmptyStream };
  struct Case {
    const char* what;
    std::string port;    // the setting "midiInputPort"
    const char* fault;   // injected, or null
    bool played;         // a key played during the run
    bool streamBefore;   // a stream file already there
    Left left;
    std::vector<std::string> console;  // "<file>" stands for the stream's file
  };
  const std::string kept = "Midi::saveDemo - no event recorded, the stream file is kept as it was:<file>";
  const std::string empty = "Midi::saveDemo - no event recorded, an empty stream written:<file>";
  const Case cases[] = {
      {"a performance, no stream yet", "Keyboard", nullptr, true, false, Left::Recording, {}},
      {"a performance replaces the stream", "Keyboard", nullptr, true, true, Left::Recording, {}},
      {"no key played keeps the stream", "Keyboard", nullptr, false, true, Left::Previous, {kept}},
      {"no key played, no stream yet: an empty one", "Keyboard", nullptr, false, false, Left::EmptyStream, {empty}},
      {"a port no device has keeps the stream", "Piano", nullptr, true, true, Left::Previous,
       {noPortLine("Piano", {"Keyboard"}), kept}},
      {"no port asked for, no stream yet", "", nullptr, true, false, Left::EmptyStream, {noPortLine("", {"Keyboard"}), empty}},
      {"no MIDI service at all keeps the stream", "Keyboard", "CoCreateInstance", true, true, Left::Previous,
       {noPortLine("Keyboard", {}), kept}},
  };
  saveDemoSetting = true;
  const Bytes previous = streamBytes({{1, 7, 64.0f, 0.25f}, {2, 60, 100.0f, 0.5f}});
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own file name, since all share one directory and a stream left by an
    // earlier case would count as already there.
    const std::string name = "take" + std::to_string(run++);
    const std::string path = dir.file(name + ".dmo");
    if (c.streamBefore) writeStream(name.c_str(), previous);
    // Kept in packed form, so a rewrite that gives other packed bytes would be noticed as well.
    const Bytes before = c.streamBefore ? fileBytes(path) : Bytes();
    inputPort = c.port;
    registered.clear();
    if (c.fault != nullptr) sysInjectFault(c.fault);
    DebugCapture capture;
    // Only the text before the placeholder is announced. A line without one gives npos, and substr
    // then takes it whole.
    for (const std::string& line : c.console) capture.expectOnConsole(line.substr(0, line.find("<file>")), c.what);
    {
      std::unique_ptr<Midi> midi = liveMidi(name.c_str());
      // Queued even where no port opens; the key then reaches no recording, which is just what the
      // cases with "Piano" need.
      if (c.played) play({0xB0, 7, 127});
      now = 0.5;
      // Without a matching port there is nothing to update, and the Midi goes straight on to its
      // saving step.
      if (MidiPort* port = midi->getPort(0)) port->update(true, true);
    }
    std::vector<std::string> said;
    for (std::string line : c.console) {
      size_t at = line.find("<file>");
      said.push_back(at == std::string::npos ? line : line.replace(at, 6, path));
    }
    EXPECT_EQ(capture.consoleLines(), said);
    EXPECT_FALSE(sysIsQuitRequested());
    const bool written = c.left != Left::Previous;
    EXPECT_EQ(registered, written ? std::vector<std::string>{path} : std::vector<std::string>{});
    if (c.left == Left::Previous) {
      EXPECT_EQ(fileBytes(path), before) << "the stream file as it was";
    } else {
      // The key is read by the tick at 0.5, so the recording is one controller event with raw
      // value 127 and time 0.5.
      const Bytes expected = c.left == Left::Recording ? streamBytes({{1, 7, 127.0f, 0.5f}}) : streamBytes({});
      EXPECT_EQ(streamContent(path), expected);
    }
    dmusicRemoveVirtualPorts();
    // A new port drops a key that no run has read, which would otherwise turn up in the recording
    // of the next case.
    keyboard = dmusicAddVirtualPort(u"Keyboard");
  }
}

// Every way the recording can fail to reach the disk is reported the same
// way, a box and its line saying why, and the previous recording is kept.
TEST_F(MidiReplay, ARecordingThatCannotBeWrittenIsReported) {
  enum class Disk { MissingDirectory, Full, ReadOnly, FailedCommit };
  struct Case {
    const char* what;
    Disk disk;
    const char* why;
  };
  const Case cases[] = {
      {"a missing directory", Disk::MissingDirectory, "the file could not be created"},
      {"a full disk", Disk::Full, "writing to the disk failed"},
      {"a read-only directory", Disk::ReadOnly, "the file could not be created"},
      {"a write that fails at the end (injected)", Disk::FailedCommit, "writing to the disk failed"},
  };
  saveDemoSetting = true;
  const Bytes previous = {1, 2, 3, 4, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string directory = dir.file(std::string("disk") + std::to_string(static_cast<int>(c.disk)));
    std::string target = directory + "/take.dmo";
    // For a missing directory nothing is prepared: the run itself must fail to create its file in
    // it.
    if (c.disk != Disk::MissingDirectory) {
      ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
      // Only the full and the read-only disk need a small file system of their own. The failing
      // commit is injected and works in a plain directory.
      bool mounted = c.disk == Disk::FailedCommit || mountSmallDisk(directory);
      if (!mounted) {
        std::cout << "no tmpfs can be mounted here: " << c.what << " is left to the injected fault\n";
        // Mounting may not be possible on the machine running the tests, so such a case is passed
        // over with a note and not failed.
        continue;
      }
      // The earlier recording has to be written before the disk is filled or made read-only. The
      // stream object is a temporary, so it is flushed and closed at the end of this statement.
      std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(previous.data()), 5);
      if (c.disk == Disk::Full) fillDisk(directory + "/filler");
      if (c.disk == Disk::ReadOnly) {
        ASSERT_TRUE(makeSmallDiskReadOnly(directory));
      }
      if (c.disk == Disk::FailedCommit) sysInjectFault("sysCommitReplace");
    }
    std::vector<std::string> boxes;
    // The hook stores into a list local to this round, so it has to be removed before the round
    // ends.
    sysSetMessageBoxHook([&](const MessageBoxRecord& box) { boxes.push_back(box.text); });
    DebugCapture capture;
    {
      // The demo name may hold a directory: this is the target's path below the test directory,
      // without its extension.
      std::unique_ptr<Midi> midi = liveMidi((directory.substr(dir.path().size()) + "/take").c_str());
      play({0xB0, 7, 127});
      midi->getPort(0)->update(true, true);
    }
    sysSetMessageBoxHook(nullptr);
    std::string error = "Midi::saveDemo - couldn't write the recording (" + std::string(c.why) + ") " + target;
    EXPECT_TRUE(capture.contains(error));
    // One box only, with the same text as the reported line, including the reason and the full
    // path.
    EXPECT_EQ(boxes, std::vector<std::string>{error});
    EXPECT_TRUE(sysTakeQuitRequest());
    EXPECT_TRUE(registered.empty());
    if (c.disk != Disk::MissingDirectory) {
      // A failed write must leave the old file whole, whether it broke off at creating the file,
      // while writing or at the final replacement.
      EXPECT_EQ(fileBytes(target), previous) << "the previous recording is kept";
    }
    // Undoes the mount of the two cases that made one, so the test directory can be cleared away.
    if (c.disk == Disk::Full || c.disk == Disk::ReadOnly) unmountSmallDisk(directory);
  }
}

// A replay of a stored stream, ticked at the given times.
struct ReplayCase {
  const char* name;
  std::vector<StoredEvent> events;
  // The clock values of the updates, in order; the values below are those after the last one.
  std::vector<double> ticks;
  std::map<int, float> controllers;
  std::map<int, int> notes;
  int sync;
};

TEST_F(MidiReplay, DueEventsAreAppliedInFileOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An event is due once its time is no later than the clock. The file order is kept on loading:
  // with 2.0 stored before 1.0, the tick at 1.5 applies the second event and the tick at 2.5 does
  // not go back for the first. Velocities are cut, 99.9 to 99. Values beyond the int range end at
  // 2147483647, while one that is no number is dropped, and an event whose time is no number does
  // not come due.
  const ReplayCase cases[] = {
      {"127 replays as 1.0", {{1, 5, 127.0f, 1.0f}}, {1.5}, {{5, 1.0f}}, {}, kNoSync},
      {"0 replays as 0.0", {{1, 5, 127.0f, 1.0f}, {1, 5, 0.0f, 2.0f}}, {1.5, 2.0}, {}, {}, kNoSync},
      {"not before its time", {{1, 5, 127.0f, 5.0f}}, {4.99}, {}, {}, kNoSync},
      {"two at 5.0 in file order", {{1, 5, 10.0f, 5.0f}, {1, 5, 20.0f, 5.0f}}, {4.99, 5.0}, {{5, 20 / 127.0f}}, {}, kNoSync},
      {"a note and its release", {{2, 60, 100.0f, 1.0f}}, {1.0}, {}, {{12, 100}}, 12},
      {"a note released", {{2, 60, 100.0f, 1.0f}, {2, 60, 0.0f, 2.0f}}, {1.0, 2.0}, {}, {}, 0},
      {"velocity truncated", {{2, 61, 99.9f, 1.0f}}, {1.0}, {}, {{13, 99}}, 13},
      {"struck and released within one tick: on for it",
       {{2, 60, 100.0f, 1.0f}, {2, 60, 0.0f, 1.1f}},
       {1.2},
       {},
       {{12, 100}},
       12},
      {"struck and released within one tick: off at the next",
       {{2, 60, 100.0f, 1.0f}, {2, 60, 0.0f, 1.1f}},
       {1.2, 1.3},
       {},
       {},
       0},
      {"struck again within the tick",
       {{2, 60, 100.0f, 1.0f}, {2, 60, 0.0f, 1.1f}, {2, 60, 90.0f, 1.15f}},
       {1.2, 1.3},
       {},
       {{12, 90}},
       12},
      {"a held note's release at once", {{2, 60, 100.0f, 1.0f}, {2, 60, 0.0f, 1.1f}}, {1.0, 1.2}, {}, {}, 0},
      {"an empty stream", {}, {1.0, 100.0}, {}, {}, kNoSync},
      {"events earlier than the last applied one are lost",
       {{1, 1, 127.0f, 2.0f}, {1, 2, 127.0f, 1.0f}},
       {1.5, 2.5},
       {{2, 1.0f}},
       {},
       kNoSync},
      {"damaged events are ignored",
       {{1, 300, 127.0f, 1.0f},
        {1, 255, 127.0f, 1.0f},
        {1, -1, 127.0f, 1.0f},
        {2, std::numeric_limits<int32_t>::min(), 100.0f, 1.0f},
        {2, 200, 100.0f, 1.0f},
        {1, 3, nan, 1.0f},
        {1, 4, 1e30f, 1.0f},
        {9, 6, 127.0f, 1.0f},
        {1, 254, 127.0f, 1.0f},
        {1, 8, 127.0f, nan}},
       {2.0},
       {{4, 2147483647 / 127.0f}, {254, 1.0f}},
       {},
       kNoSync},
  };
  for (const ReplayCase& c : cases) {
    writeStream("case", streamBytes(c.events));
    std::unique_ptr<Midi> midi = replayMidi("case");
    // Events that cannot be applied still count as loaded; they are passed over only when their
    // turn comes.
    ASSERT_EQ(static_cast<int>(c.events.size()), midi->getDemo().getCount()) << c.name;
    for (double tick : c.ticks) {
      now = tick;
      // Asks for recording and reading as a live frame does. The count checked at the end shows
      // that replayed events are not added to the stream a second time.
      midi->getPort(0)->update(true, true);
    }
    for (int i = 0; i < MidiPort::controllerCount; ++i) {
      auto it = c.controllers.find(i);
      EXPECT_FLOAT_EQ(it == c.controllers.end() ? 0.0f : it->second, midi->getController(0, i)) << c.name << " " << i;
    }
    for (int n = 0; n < MidiPort::noteCount; ++n) {
      auto it = c.notes.find(n);
      EXPECT_EQ(it == c.notes.end() ? 0 : it->second, midi->getNote(n)) << c.name << " " << n;
    }
    EXPECT_EQ(c.sync, midi->getSyncValue()) << c.name;
    EXPECT_EQ(static_cast<int>(c.events.size()), midi->getDemo().getCount()) << "a replay records nothing: " << c.name;
  }
}

TEST_F(MidiReplay, TheEventAppliedLastIsAppliedAgainOnEveryTick) {
  writeStream("three", streamBytes({{1, 1, 127.0f, 1.0f}, {1, 2, 127.0f, 2.0f}, {1, 3, 127.0f, 3.0f}}));
  std::unique_ptr<Midi> midi = replayMidi("three");
  MidiPort& port = *midi->getPort(0);
  now = 2.5;
  // Both flags are off, and the due events are applied all the same: a replay does not depend on
  // them.
  port.update(false, false);
  EXPECT_EQ(1.0f, midi->getController(0, 1));
  EXPECT_EQ(1.0f, midi->getController(0, 2));
  EXPECT_EQ(0.0f, midi->getController(0, 3));
  // Undo both: only the event at 2.0 comes back at the next tick.
  port.getController(1).setValue(0);
  port.getController(2).setValue(0);
  now = 2.6;
  // The search starts again at the event applied last, not behind it. So controller 2 returns to
  // 1.0 at 2.6, controller 1 stays at the 0 set by hand, and controller 3 waits for 3.0.
  port.update(false, false);
  EXPECT_EQ(0.0f, midi->getController(0, 1));
  EXPECT_EQ(1.0f, midi->getController(0, 2));
  EXPECT_EQ(0.0f, midi->getController(0, 3));
  now = 3.0;
  port.update(false, false);
  EXPECT_EQ(1.0f, midi->getController(0, 3));
}

}  // namespace
