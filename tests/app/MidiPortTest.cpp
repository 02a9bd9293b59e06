// A live MIDI port: channel-1 messages to controllers, notes and the sync
// value, their recording, bursts past one buffer, the ports opened by their
// description, and the fatal errors of device failures.
#include <gtest/gtest.h>

#include <map>

#include "MidiTestFixture.h"
#include "app/MidiPort.h"
#include "foundation/System.h"
#include "platform/dmusic/DirectMusic.h"
#include "support/DebugCapture.h"

namespace {

using MidiLive = MidiFixture;

// Every controller and note entry of the port against the expected ones;
// entries not listed must be 0.
void expectState(MidiPort& port, const std::map<int, float>& controllers, const std::map<int, int>& notes,
                 int sync, const char* name) {
  // The whole table is walked, not just the listed entries, so a message that also changes a
  // neighbouring controller or note fails the case.
  for (int c = 0; c < MidiPort::controllerCount; ++c) {
    auto it = controllers.find(c);
    EXPECT_FLOAT_EQ(it == controllers.end() ? 0.0f : it->second, port.getController(c).getValue())
        << name << ", controller " << c;
  }
  for (int n = 0; n < MidiPort::noteCount; ++n) {
    auto it = notes.find(n);
    EXPECT_EQ(it == notes.end() ? 0 : it->second, port.getNote(n)) << name << ", note entry " << n;
  }
  EXPECT_EQ(sync, port.getSyncValue()) << name;
}

// The sync value is the number of the last struck note minus 48, and so is the note entry: note 60
// gives 12 for both. The sync value has no such table behind it, so note 30 still gives -18
// although no entry holds its velocity. Controller values are the data byte divided by 127.
TEST_F(MidiLive, MessagesOnChannelOneSetControllersNotesAndTheSyncValue) {
  struct Case {
    const char* name;
    std::vector<Bytes> messages;
    std::map<int, float> controllers;
    std::map<int, int> notes;
    int sync;
    // Counts the messages the port listens to, including those without a table entry, such as note
    // 30 or controller 0xFF. Messages on other channels, of other kinds or shorter than three
    // bytes are not counted.
    int recorded;
  } cases[] = {
      {"control change 7 to 127", {{0xB0, 7, 127}}, {{7, 1.0f}}, {}, kNoSync, 1},
      {"control change 7 to 64", {{0xB0, 7, 64}}, {{7, 64 / 127.0f}}, {}, kNoSync, 1},
      {"channel 2 is not listened to", {{0xB1, 7, 127}, {0x91, 60, 100}}, {}, {}, kNoSync, 0},
      {"the last message wins", {{0xB0, 7, 10}, {0xB0, 7, 20}}, {{7, 20 / 127.0f}}, {}, kNoSync, 2},
      {"note on 60", {{0x90, 60, 100}}, {}, {{12, 100}}, 12, 1},
      {"another note's release keeps the sync", {{0x90, 60, 100}, {0x80, 62, 0}}, {}, {{12, 100}}, 12, 2},
      {"note 30 has no entry", {{0x90, 30, 90}}, {}, {}, -18, 1},
      {"note 72 is the last entry", {{0x90, 72, 127}, {0x90, 73, 5}}, {}, {{24, 127}}, 25, 2},
      {"short messages are ignored", {{0xB0, 7}, {0x90}, {0x80, 60}}, {}, {}, kNoSync, 0},
      {"a controller byte past the table", {{0xB0, 0xFF, 127}}, {}, {}, kNoSync, 1},
      {"other kinds are ignored", {{0xE0, 0, 64}, {0xC0, 5}, {0xA0, 60, 10}}, {}, {}, kNoSync, 0},
  };
  for (const Case& c : cases) {
    // A new Midi for each case, so controllers, notes, the sync value and the recording start out
    // empty.
    std::unique_ptr<Midi> midi = liveMidi();
    ASSERT_NE(nullptr, midi->getPort(0)) << c.name;
    for (const Bytes& message : c.messages) play(message);
    midi->getPort(0)->update(true, true);
    expectState(*midi->getPort(0), c.controllers, c.notes, c.sync, c.name);
    EXPECT_EQ(c.recorded, midi->getDemo().getCount()) << c.name;
  }
}

// Notes struck and released between two frames: on for the tick that read
// them, off from the next update on, unless struck again; the release of a
// note already seen on is at once. Each message is recorded once, at the
// tick that read it.
TEST_F(MidiLive, ANoteStruckAndReleasedWithinOneTickIsOnForThatTick) {
  struct Case {
    const char* name;
    std::vector<std::vector<Bytes>> ticks;  // the messages read by each tick
    std::map<int, int> notes;               // after the last tick
    // A released sync note leaves 0, which differs from kNoSync, the value before the first note.
    // Releasing some other note leaves the sync value alone.
    int sync;
  } cases[] = {
      {"on and off 60: on for its tick", {{{0x90, 60, 100}, {0x80, 60, 64}}}, {{12, 100}}, 12},
      {"on and off 60: off at the next", {{{0x90, 60, 100}, {0x80, 60, 64}}, {}}, {}, 0},
      {"velocity 0 ends it alike", {{{0x90, 60, 100}, {0x90, 60, 0}}}, {{12, 100}}, 12},
      {"velocity 0 ends it alike at the next", {{{0x90, 60, 100}, {0x90, 60, 0}}, {}}, {}, 0},
      {"struck again within the tick", {{{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 60, 90}}, {}}, {{12, 90}}, 12},
      {"struck again at the next tick", {{{0x90, 60, 100}, {0x80, 60, 0}}, {{0x90, 60, 90}}}, {{12, 90}}, 12},
      {"a held note released", {{{0x90, 60, 100}}, {{0x80, 60, 0}}}, {}, 0},
      {"a held note released and struck", {{{0x90, 60, 100}}, {{0x80, 60, 0}, {0x90, 60, 90}}}, {{12, 90}}, 12},
      {"note 30, without an entry", {{{0x90, 30, 90}, {0x80, 30, 0}}}, {}, -18},
      {"note 30, without an entry, at the next", {{{0x90, 30, 90}, {0x80, 30, 0}}, {}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Midi> midi = liveMidi();
    std::vector<float> played;  // the time of each message's tick
    for (size_t tick = 0; tick < c.ticks.size(); ++tick) {
      // The ticks run at 1.0, 2.0 and so on. An empty list of messages still makes a tick, and
      // that update is the one that ends a note whose release was held back.
      now = 1.0 + static_cast<double>(tick);
      for (const Bytes& message : c.ticks[tick]) {
        play(message, now);
        // Narrowed to float as the recorded time is, so the comparison below can be exact.
        played.push_back(static_cast<float>(now));
      }
      midi->getPort(0)->update(true, true);
    }
    expectState(*midi->getPort(0), {}, c.notes, c.sync, c.name);
    const MidiDemo& demo = midi->getDemo();
    // A release held back to the next tick must not be recorded a second time when it takes
    // effect, nor be missing from the tick that read it.
    ASSERT_EQ(static_cast<int>(played.size()), demo.getCount());
    for (int i = 0; i < demo.getCount(); ++i) EXPECT_EQ(played[static_cast<size_t>(i)], demo.getEvent(i).time) << i;
  }
}

// Entries 0 to 49 are valid and read 0 while silent. The answer -1 is kept for an index outside
// the table on either side, so callers can tell the two apart.
TEST_F(MidiLive, NoteEntriesOutsideTheTableReadMinusOne) {
  std::unique_ptr<Midi> midi = liveMidi();
  EXPECT_EQ(0, midi->getNote(49));
  EXPECT_EQ(-1, midi->getNote(50));
  EXPECT_EQ(-1, midi->getNote(-1));
}

// The recording keeps the data bytes unscaled, 64.0 and not 64 / 127, and scaling is left to the
// moment an event is applied. A release is stored as a note event of type 2 with value 0, whatever
// its own velocity: the 99 sent here is dropped.
TEST_F(MidiLive, RecordedEventsCarryTheClockTimeAndTheRawValues) {
  std::unique_ptr<Midi> midi = liveMidi();
  play({0xB0, 7, 64});
  play({0x90, 60, 100});
  play({0x80, 60, 99});
  // The clock moves after the messages were queued, so the 4.5 expected in each event shows that
  // the updating tick gives the time.
  now = 4.5;
  midi->getPort(0)->update(true, true);
  const MidiDemo& demo = midi->getDemo();
  ASSERT_EQ(3, demo.getCount());
  struct Expected {
    int32_t type;
    int32_t number;
    float value;
  } expected[] = {{1, 7, 64.0f}, {2, 60, 100.0f}, {2, 60, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i].type, demo.getEvent(i).type);
    EXPECT_EQ(expected[i].number, demo.getEvent(i).number);
    EXPECT_EQ(expected[i].value, demo.getEvent(i).value);
    EXPECT_EQ(4.5f, demo.getEvent(i).time);
  }
}

// One update has to go on reading until the queue is empty. Stopping after the first buffer would
// leave later messages to the next frame, with a later time in the recording.
TEST_F(MidiLive, ABurstLargerThanOneBufferIsAppliedAndRecordedWhole) {
  std::unique_ptr<Midi> midi = liveMidi();
  // 255 controller changes and 25 notes: far more than one 1024-byte buffer.
  for (int c = 0; c < 127; ++c) play({0xB0, static_cast<uint8_t>(c), static_cast<uint8_t>(127 - c)});
  // Each note is struck with its own number as velocity, so entry n - 48 must read n and a swapped
  // or lost message shows up. The controllers above likewise each get a different value, 127 - c.
  for (int n = 48; n <= 72; ++n) play({0x90, static_cast<uint8_t>(n), static_cast<uint8_t>(n)});
  midi->getPort(0)->update(true, true);
  MidiPort& port = *midi->getPort(0);
  for (int c = 0; c < 127; ++c) EXPECT_FLOAT_EQ((127 - c) / 127.0f, port.getController(c).getValue()) << c;
  for (int n = 48; n <= 72; ++n) EXPECT_EQ(n, port.getNote(n - 48)) << n;
  // One event for each message: 127 controller changes and 25 notes, 152 in all.
  EXPECT_EQ(127 + 25, midi->getDemo().getCount());
  EXPECT_EQ(0, dmusicQueuedMessageCount(keyboard));
}

// The wait for the first sync note polls without recording, then applies
// the last batch again, recording it: each message of it is recorded once,
// and a sync note released within that batch is on until the first tick.
TEST_F(MidiLive, TheBatchThatEndsTheSyncWaitIsRecordedOnce) {
  // Note 50 is entry 2 and sync value 2. The second batch adds its release, so the wait must still
  // see a sync note that is already over when it is read.
  const std::vector<Bytes> batches[] = {{{0x90, 50, 80}}, {{0x90, 50, 80}, {0x80, 50, 0}}};
  for (const std::vector<Bytes>& batch : batches) {
    const bool released = batch.size() == 2;
    SCOPED_TRACE(released ? "the sync note struck and released" : "the sync note struck");
    // Both rounds share one clock, and the first leaves it at 1.02, so it is set back before the
    // next Midi is made.
    now = 0.0;
    std::unique_ptr<Midi> midi = liveMidi();
    MidiPort& port = *midi->getPort(0);
    // The first argument says whether to record, the second whether to read new messages. With
    // false and true the port polls and applies what it finds, but keeps no event.
    port.update(false, true);
    EXPECT_EQ(kNoSync, midi->getSyncValue());
    for (const Bytes& message : batch) play(message, 1.0);
    now = 1.0;
    port.update(false, true);
    EXPECT_EQ(2, midi->getSyncValue());
    EXPECT_EQ(0, midi->getDemo().getCount());
    // Slightly later than the poll at 1.0, so the times checked below prove that the events are
    // stamped when they are recorded and not when they were read.
    now = 1.001;
    // Reads nothing new and applies the batch still held from the last reading, this time
    // recording it. Without this step the messages that ended the wait would be missing from the
    // stream.
    port.update(true, false);
    ASSERT_EQ(static_cast<int>(batch.size()), midi->getDemo().getCount());
    for (int i = 0; i < midi->getDemo().getCount(); ++i) {
      EXPECT_EQ(50, midi->getDemo().getEvent(i).number);
      EXPECT_EQ(1.001f, midi->getDemo().getEvent(i).time);
    }
    // The release in the batch does not cut the note short here either: applied again, the batch
    // leaves velocity 80 for this first recorded tick.
    EXPECT_EQ(80, midi->getNote(2));
    now = 1.02;
    // Nothing is queued any more, so this update only carries out the pending release: note and
    // sync value drop to 0 in the second round and stay as they are in the first.
    port.update(true, true);
    EXPECT_EQ(static_cast<int>(batch.size()), midi->getDemo().getCount()) << "nothing recorded again";
    EXPECT_EQ(released ? 0 : 80, midi->getNote(2));
    EXPECT_EQ(released ? 0 : 2, midi->getSyncValue());
  }
}

// The batch keeps each message whole, whatever its length (one of a
// channel message's length is held in its event, a longer one beside it),
// through a reading of more messages than the batch had room for and the
// batch applied again: each applies as its first three bytes say.
TEST_F(MidiLive, TheBatchKeepsMessagesOfEveryLengthWhole) {
  std::unique_ptr<Midi> midi = liveMidi();
  MidiPort& port = *midi->getPort(0);
  // The lengths run from 3 to 8 bytes, with short and long messages mixed, so a wrong length or
  // offset for one would garble those after it. Controller c gets 11 * c: controller 5 gets 55,
  // although five more bytes follow.
  const std::vector<Bytes> messages = {{0xB0, 1, 11},          {0xB0, 2, 22, 0},       {0xB0, 3, 33, 0, 0},
                                       {0xB0, 4, 44, 1, 2, 3}, {0x90, 60, 100},        {0xB0, 5, 55, 9, 9, 9, 9, 9},
                                       {0xB0, 6, 66},          {0x90, 62, 90, 0, 0, 0}, {0xB0, 7, 77}};
  for (const Bytes& message : messages) play(message);
  port.update(false, true);
  for (int c = 1; c <= 7; ++c) EXPECT_FLOAT_EQ(c * 11 / 127.0f, port.getController(c).getValue()) << c;
  EXPECT_EQ(100, port.getNote(12));
  EXPECT_EQ(90, port.getNote(14));
  // The second pass works from the stored batch alone, so the numbers and values recorded now show
  // that the long messages outlived the reading.
  port.update(true, false);
  ASSERT_EQ(static_cast<int>(messages.size()), midi->getDemo().getCount());
  for (int i = 0; i < midi->getDemo().getCount(); ++i) {
    EXPECT_EQ(messages[static_cast<size_t>(i)][1], midi->getDemo().getEvent(i).number) << i;
    EXPECT_EQ(messages[static_cast<size_t>(i)][2], midi->getDemo().getEvent(i).value) << i;
  }
}

// The index counts every port of the system, whatever its name or direction. With the keyboard of
// the fixture at 0, the ports added here are 1, 2 and 3, so the second match has index 3. The
// output port at 2 is reported as found but not used.
TEST_F(MidiLive, EveryInputPortWithTheWantedDescriptionIsOpenedInOrder) {
  dmusicAddVirtualPort(u"Other");
  dmusicAddVirtualPort(u"Keyboard", DMUS_PC_OUTPUTCLASS);
  dmusicAddVirtualPort(u"Keyboard");
  DebugCapture capture;
  std::unique_ptr<Midi> midi = liveMidi();
  ASSERT_NE(nullptr, midi->getPort(1));
  EXPECT_EQ(nullptr, midi->getPort(2));
  EXPECT_EQ(0, midi->getPort(0)->getPortIndex());
  EXPECT_EQ(3, midi->getPort(1)->getPortIndex());
  EXPECT_EQ(3, capture.count("found port:Keyboard"));
  EXPECT_EQ(1, capture.count("found port:Other"));
  EXPECT_EQ(2, capture.count("using port:Keyboard"));
}

// Only the low byte of each 16-bit character is compared. The character 0x0100 becomes 0 and ends
// the name, so "Key" matches; 0x00E4 becomes the single byte 0xE4. Upper and lower case differ, a
// trailing blank counts, and an empty setting opens no port.
TEST_F(MidiLive, DescriptionsAreComparedNarrowedToTheirLowBytes) {
  struct Case {
    std::u16string description;
    std::string setting;
    bool opened;
  } cases[] = {
      {u"Key\u0100board", "Key", true},
      {u"K\u00E4se", "K\xE4se", true},
      {u"Keyboard", "keyboard", false},
      {u"Keyboard", "Keyboard ", false},
      {u"Keyboard", "", false},
  };
  for (const Case& c : cases) {
    // Takes away the port of the fixture or of the case before, so the description under test is
    // the only one there is.
    dmusicRemoveVirtualPorts();
    dmusicAddVirtualPort(c.description);
    inputPort = c.setting;
    DebugCapture capture;
    // The failed cases all find the one port, named as "Keyboard" here.
    const std::string line = noPortLine(c.setting, {"Keyboard"});
    capture.expectOnConsole(line, "a description that differs");
    std::unique_ptr<Midi> midi = liveMidi();
    EXPECT_EQ(c.opened, midi->getPort(0) != nullptr) << c.setting;
    // Live input without its port is said once, quoting the name asked for.
    EXPECT_EQ(capture.consoleLines(), c.opened ? std::vector<std::string>{}
                                               : std::vector<std::string>{line})
        << c.setting;
  }
}

TEST_F(MidiLive, WithoutAMatchingPortEveryValueReadsZero) {
  inputPort = "Piano";
  DebugCapture capture;
  capture.expectOnConsole(noPortLine("Piano", {"Keyboard"}), "no port of that name");
  std::unique_ptr<Midi> midi = liveMidi();
  play({0xB0, 7, 127});
  EXPECT_EQ(nullptr, midi->getPort(0));
  EXPECT_TRUE(capture.consoleContains(noPortLine("Piano", {"Keyboard"})));
  EXPECT_EQ(0.0f, midi->getController(0, 7));
  // With no port at all the sync value is 0, unlike an open port that has heard no note yet, which
  // gives kNoSync.
  EXPECT_EQ(0, midi->getSyncValue());
  EXPECT_EQ(0, midi->getNote(12));
  // A missing keyboard is told on the console but does not end the run, in contrast to the device
  // failures tested further down.
  EXPECT_FALSE(sysIsQuitRequested());
}

// A performer whose port did not open is told what was there: every input
// port found (an output is none), and, for a JACK port of a server other than
// the one listed (JACK_DEFAULT_SERVER's), that the server differs.
TEST_F(MidiLive, WithoutItsPortTheConsoleNamesThePortsFoundAndAnotherJackServer) {
  const std::string head =
      "Midi::init - no MIDI input port opened for the setting \"midiInputPort\", the show runs without live input:";
  struct Case {
    const char* what;
    std::vector<std::u16string> ports;
    std::string setting;
    std::string line;
  } cases[] = {
      {"no port at all", {}, "Piano", head + "Piano; no MIDI input port was found"},
      {"two inputs", {u"Keyboard", u"Pads"}, "Piano", head + "Piano; the ports found: \"Keyboard\", \"Pads\""},
      {"a port of another JACK server",
       {u"keys:out (JACK default)"},
       "keys:out (JACK stage)",
       head + "keys:out (JACK stage); the ports found: \"keys:out (JACK default)\"; the JACK ports listed are the "
              "server's that JACK_DEFAULT_SERVER names, not the server \"stage\""},
      {"the same JACK server, another port",
       {u"keys:out (JACK stage)"},
       "pads:out (JACK stage)",
       head + "pads:out (JACK stage); the ports found: \"keys:out (JACK stage)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dmusicRemoveVirtualPorts();
    // An output is present in each case and must not turn up in the line; with no input beside it,
    // the text still says that none was found.
    dmusicAddVirtualPort(u"Speaker", DMUS_PC_OUTPUTCLASS);
    for (const std::u16string& port : c.ports) dmusicAddVirtualPort(port);
    inputPort = c.setting;
    DebugCapture capture;
    capture.expectOnConsole(c.line, c.what);
    std::unique_ptr<Midi> midi = liveMidi();
    // Compared as a whole list, so the line must come exactly once and with nothing beside it. The
    // sentence about the server depends on the name in brackets: "default" against "stage" brings
    // it, "stage" on both sides does not.
    EXPECT_EQ(capture.consoleLines(), std::vector<std::string>{c.line});
  }
}

// Having a port and having a fatal error are separate results. Without the DirectMusic object
// there is no port but also no fatal error; a failing buffer, sound or activation call is fatal
// yet leaves the port object in place; only a failed CreatePort gives both.
TEST_F(MidiLive, FailuresOfTheDeviceGiveTheirFatalErrors) {
  struct Case {
    const char* fault;
    const char* error;  // null: none
    bool portOpened;
  } cases[] = {
      {"CoCreateInstance", nullptr, false},
      {"IDirectMusic::SetDirectSound", "Midi::init - couldn't set direct sound", true},
      {"IDirectMusic::CreatePort", "Midi::getInPorts - couldn't create inPort", false},
      {"IDirectMusic::CreateMusicBuffer", "MidiPort::MidiPort - failed to create buffer", true},
      {"IDirectMusic::Activate", "Midi::init - couldn't activate all ports", true},
  };
  for (const Case& c : cases) {
    // Set before the Midi is made, because the calls concerned run while it opens its ports.
    sysInjectFault(c.fault);
    DebugCapture capture;
    // Without the DirectMusic object nothing is enumerated at all.
    const std::vector<std::string> found =
        std::string(c.fault) == "CoCreateInstance" ? std::vector<std::string>{} : std::vector<std::string>{"Keyboard"};
    // A port that was found but could not be created is still listed, so after a failed CreatePort
    // the line names "Keyboard".
    capture.expectOnConsole(noPortLine(inputPort, found), c.fault);
    std::unique_ptr<Midi> midi = liveMidi();
    EXPECT_EQ(c.portOpened, midi->getPort(0) != nullptr) << c.fault;
    EXPECT_EQ(!c.portOpened, capture.consoleContains(noPortLine(inputPort, found))) << c.fault;
    if (c.error != nullptr) {
      EXPECT_TRUE(capture.contains(c.error)) << c.fault;
    }
    EXPECT_EQ(c.error != nullptr, sysTakeQuitRequest()) << c.fault;
    // Ends the injection here, so the next case meets its own failure alone.
    sysClearFaults();
  }
}

TEST_F(MidiLive, APortWithoutBufferReadsNothing) {
  sysInjectFault("IDirectMusic::CreateMusicBuffer");
  std::unique_ptr<Midi> midi = liveMidi();
  play({0xB0, 7, 127});
  // A port object can exist without its buffer, so an update has to cope with that and leave the
  // values at 0, even with a message waiting.
  midi->getPort(0)->update(true, true);
  EXPECT_FALSE(midi->getPort(0)->hasBuffer());
  EXPECT_EQ(0.0f, midi->getController(0, 7));
}

TEST_F(MidiLive, ReadErrorsEndTheReadingWithTheirFatalErrors) {
  struct Case {
    const char* fault;
    const char* error;
  } cases[] = {
      {"IDirectMusicPort::Read", "MidiPort::read - some read error occured"},
      {"IDirectMusicBuffer::GetNextEvent", "MidiPort::read - some read error occured on events"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Midi> midi = liveMidi();
    play({0xB0, 7, 127});
    // Injected only after the port has opened, so it is the reading that fails and not the setup.
    sysInjectFault(c.fault);
    DebugCapture capture;
    // A failed read still returns a batch, an empty one, so its result can be used without a null
    // check.
    EXPECT_EQ(0, midi->getPort(0)->read()->getCount()) << c.fault;
    EXPECT_TRUE(capture.contains(c.error)) << c.fault;
    EXPECT_TRUE(sysTakeQuitRequest());
    dmusicRemoveVirtualPorts();
    // The next case gets a new port with an empty queue, whatever the failed read left behind. The
    // variable must follow, since the old port is gone.
    keyboard = dmusicAddVirtualPort(u"Keyboard");
  }
}

TEST(MidiDirectMusic, CreateDirectMusicGivesTheObjectOrNull) {
  IDirectMusic* directMusic = createDirectMusic();
  ASSERT_NE(nullptr, directMusic);
  // The caller holds the reference it was given and has to release it.
  directMusic->Release();
  sysInjectFault("CoCreateInstance");
  EXPECT_EQ(nullptr, createDirectMusic());
  sysClearFaults();
}

}  // namespace
