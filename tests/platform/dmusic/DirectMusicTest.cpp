// The DirectMusic layer over virtual and sequencer ports: enumeration,
// opening, reading in buffers (bursts, timed and oversized messages),
// injected faults, the system ports' bytes cut into messages, the ring
// their receiving thread fills, and the JACK server's ports beside them
// where one runs (and nothing where none does, nor where only PipeWire
// does without pw-jack).
#include "platform/dmusic/DirectMusic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/FaultInjection.h"
#include "support/DebugCapture.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DirectMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine's own ports would shift the indices the tests rely on, so only virtual ports
    // count unless a test turns the others on.
    dmusicUseSystemPorts(false);
    // The clock reads the fixture's member through this, so TearDown has to take the source away
    // before the fixture is destroyed.
    dmusicSetTimeSource([this] { return now; });
  }
  // Tests stop at different stages, so each pointer is checked. The buffer and the port go before
  // the object that made them, and faults no call has used up are cleared so that they cannot hit
  // the next test.
  void TearDown() override {
    if (buffer != nullptr) buffer->Release();
    if (port != nullptr) port->Release();
    if (music != nullptr) music->Release();
    dmusicRemoveVirtualPorts();
    dmusicSetTimeSource(nullptr);
    dmusicUseSystemPorts(true);
    sysClearFaults();
  }

  // gtest's ASSERT macros need a function returning void and leave only that function, so the
  // object ends up in a member and not in a return value.
  void create() {
    void* object = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DirectMusic, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                     IID_IDirectMusic, &object));
    music = static_cast<IDirectMusic*>(object);
  }

  // EnumPort checks dwSize, so it is set again after the zeroing, which also keeps a former port's
  // description out of the result.
  HRESULT enumerate(DWORD index, DMUS_PORTCAPS& caps) {
    caps = {};
    caps.dwSize = sizeof(caps);
    return music->EnumPort(index, &caps);
  }

  // Opens the port enumerated at `index` with a 1024-byte buffer.
  void open(DWORD index) {
    // Needs create() first and a virtual port added by then. The port's GUID is only known from
    // the enumeration, so the port is looked up by index and then opened by GUID. Call it once per
    // test, since a second call would overwrite the pointers TearDown releases.
    DMUS_PORTCAPS caps;
    ASSERT_EQ(S_OK, enumerate(index, caps));
    DMUS_PORTPARAMS parameters{};
    parameters.dwSize = sizeof(parameters);
    ASSERT_EQ(S_OK, music->CreatePort(caps.guidPort, &parameters, &port, nullptr));
    DMUS_BUFFERDESC description = {sizeof(DMUS_BUFFERDESC), 0, GUID_NULL, 1024};
    ASSERT_EQ(S_OK, music->CreateMusicBuffer(&description, &buffer, nullptr));
  }

  // Reads the port dry, as a frame's poll does; counts the Read passes.
  std::vector<Bytes> drain(int* passes = nullptr) {
    std::vector<Bytes> messages;
    int reads = 0;
    // Each Read fills the buffer with as many events as fit, so a long queue takes several.
    // S_FALSE says nothing is left; a failure ends the loop as well, and neither counts as a pass.
    while (port->Read(buffer) == S_OK) {
      ++reads;
      // Reading starts at the buffer's first event. The bytes are copied out of it because the
      // next Read uses the same buffer again.
      buffer->ResetReadPtr();
      REFERENCE_TIME time;
      DWORD group;
      DWORD length;
      LPBYTE bytes;
      while (buffer->GetNextEvent(&time, &group, &length, &bytes) == S_OK) {
        messages.emplace_back(bytes, bytes + length);
      }
    }
    if (passes != nullptr) *passes = reads;
    return messages;
  }

  // The time in seconds that the layer sees. It moves only when a test sets it, so no test has to
  // wait.
  double now = 0.0;
  IDirectMusic* music = nullptr;
  IDirectMusicPort* port = nullptr;
  IDirectMusicBuffer* buffer = nullptr;
};

TEST_F(DirectMusicTest, CoCreateInstanceKnowsOnlyTheDirectMusicObject) {
  const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // Each row that fails differs from a working one in a single point: the context, the class, the
  // interface or an injected fault. A null fault means none is injected.
  struct Case {
    const GUID* classId;
    DWORD context;
    const GUID* interfaceId;
    const char* fault;
    bool created;
  } cases[] = {
      {&CLSID_DirectMusic, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, &IID_IDirectMusic, nullptr, true},
      {&CLSID_DirectMusic, CLSCTX_INPROC_SERVER, &IID_IDirectMusic, nullptr, true},
      {&CLSID_DirectMusic, CLSCTX_INPROC_HANDLER, &IID_IDirectMusic, nullptr, false},
      {&other, CLSCTX_INPROC_SERVER, &IID_IDirectMusic, nullptr, false},
      {&CLSID_DirectMusic, CLSCTX_INPROC_SERVER, &other, nullptr, false},
      {&CLSID_DirectMusic, CLSCTX_INPROC_SERVER, &IID_IDirectMusic, "CoCreateInstance", false},
  };
  for (const Case& c : cases) {
    if (c.fault != nullptr) sysInjectFault(c.fault);
    // Starts as a non-null value, so that a failing call passes only if it really writes null.
    void* object = reinterpret_cast<void*>(1);
    HRESULT result = CoCreateInstance(*c.classId, nullptr, c.context, *c.interfaceId, &object);
    EXPECT_EQ(c.created, SUCCEEDED(result));
    EXPECT_EQ(c.created, object != nullptr);
    if (object != nullptr) static_cast<IDirectMusic*>(object)->Release();
  }
}

TEST_F(DirectMusicTest, EnumeratesVirtualPortsWithTheirDescriptionAndClass) {
  dmusicAddVirtualPort(u"Keyboard \u00C4");
  dmusicAddVirtualPort(u"Synth out", DMUS_PC_OUTPUTCLASS);
  // Longer than a description can hold, to show the cut: of its 200 characters
  // DMUS_MAX_DESCRIPTION - 1 remain, which leaves room for the terminating null.
  dmusicAddVirtualPort(std::u16string(200, u'x'));
  create();
  DMUS_PORTCAPS caps;
  ASSERT_EQ(S_OK, enumerate(0, caps));
  EXPECT_EQ(std::u16string(u"Keyboard \u00C4"), std::u16string(caps.wszDescription));
  EXPECT_EQ(DMUS_PC_INPUTCLASS, caps.dwClass);
  GUID first = caps.guidPort;
  ASSERT_EQ(S_OK, enumerate(1, caps));
  EXPECT_EQ(DMUS_PC_OUTPUTCLASS, caps.dwClass);
  EXPECT_NE(first, caps.guidPort);
  ASSERT_EQ(S_OK, enumerate(2, caps));
  EXPECT_EQ(std::u16string(DMUS_MAX_DESCRIPTION - 1, u'x'), std::u16string(caps.wszDescription));
  // Past the last port the result is S_FALSE, which is a success code. Loops over the ports
  // therefore compare with S_OK instead of using SUCCEEDED.
  EXPECT_EQ(S_FALSE, enumerate(3, caps));

  // Calls EnumPort directly, as enumerate() would put the right size back.
  caps.dwSize = 100;
  EXPECT_EQ(E_INVALIDARG, music->EnumPort(0, &caps));
}

TEST_F(DirectMusicTest, WithoutPortsTheFirstIndexIsPastTheEnd) {
  create();
  DMUS_PORTCAPS caps;
  EXPECT_EQ(S_FALSE, enumerate(0, caps));
}

TEST_F(DirectMusicTest, WithoutASequencerOnlyTheVirtualPortsExist) {
  // A sequencer would add ports of its own after the virtual one, and index 1 would then not be
  // the end.
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
  dmusicUseSystemPorts(true);
  dmusicAddVirtualPort(u"Keyboard");
  create();
  DMUS_PORTCAPS caps;
  EXPECT_EQ(S_OK, enumerate(0, caps));
  EXPECT_EQ(S_FALSE, enumerate(1, caps));
}

TEST_F(DirectMusicTest, OnlyInputPortsEnumeratedHereCanBeOpened) {
  dmusicAddVirtualPort(u"Synth out", DMUS_PC_OUTPUTCLASS);
  create();
  DMUS_PORTCAPS caps;
  // The output port is enumerated like any other; it is only opening it that fails. The pointer
  // has to stay null, or TearDown would release a port that was never made.
  ASSERT_EQ(S_OK, enumerate(0, caps));
  DMUS_PORTPARAMS parameters{};
  parameters.dwSize = sizeof(parameters);
  EXPECT_TRUE(FAILED(music->CreatePort(caps.guidPort, &parameters, &port, nullptr)));
  EXPECT_EQ(nullptr, port);
  const GUID unknown = {9, 9, 9, {}};
  EXPECT_EQ(E_INVALIDARG, music->CreatePort(unknown, &parameters, &port, nullptr));
  EXPECT_EQ(nullptr, port);
}

TEST_F(DirectMusicTest, ABurstLargerThanOneBufferIsReadInSeveralPassesInOrder) {
  int id = dmusicAddVirtualPort(u"Keyboard");
  create();
  open(0);
  // A three-byte event takes 24 bytes of the buffer: 42 fit into 1024.
  std::vector<Bytes> sent;
  for (int i = 0; i < 100; ++i) {
    // The controller number counts up and the value down, so all hundred messages differ and a
    // lost, doubled or swapped one shows in the comparison.
    sent.push_back({0xB0, static_cast<uint8_t>(i), static_cast<uint8_t>(127 - i)});
    dmusicQueueMessage(id, sent.back());
  }
  int passes = 0;
  EXPECT_EQ(sent, drain(&passes));
  // 100 messages at 42 a buffer come as 42, 42 and 16. The Read that then finds nothing is not
  // counted.
  EXPECT_EQ(3, passes);
  EXPECT_EQ(S_FALSE, port->Read(buffer));
}

TEST_F(DirectMusicTest, TimedMessagesArriveWhenTheirTimeComes) {
  int id = dmusicAddVirtualPort(u"Keyboard");
  create();
  open(0);
  // The last argument is the time in seconds at which the message becomes due. Without it, as in
  // the burst test, a message can be read at once.
  dmusicQueueMessage(id, {0x90, 60, 100}, 2.0);
  dmusicQueueMessage(id, {0x80, 60, 0}, 3.0);
  now = 1.5;
  EXPECT_TRUE(drain().empty());
  // Equal counts as due: the message for 2.0 is handed out at exactly 2.0, while the one for 3.0
  // stays in the queue.
  now = 2.0;
  ASSERT_EQ(S_OK, port->Read(buffer));
  REFERENCE_TIME time = 0;
  DWORD group = 0;
  DWORD length = 0;
  LPBYTE bytes = nullptr;
  ASSERT_EQ(S_OK, buffer->GetNextEvent(&time, &group, &length, &bytes));
  // REFERENCE_TIME counts units of 100 ns, so 2.0 seconds are 2 x 10,000,000.
  EXPECT_EQ(20000000, time);
  EXPECT_EQ(3u, length);
  EXPECT_EQ(S_FALSE, buffer->GetNextEvent(&time, &group, &length, &bytes));
  EXPECT_EQ(1, dmusicQueuedMessageCount(id));
  // Well past 3.0: a message read late is still delivered.
  now = 10.0;
  EXPECT_EQ((std::vector<Bytes>{{0x80, 60, 0}}), drain());
}

TEST_F(DirectMusicTest, AMessageLargerThanTheBufferIsDroppedAndTheRestStillArrives) {
  int id = dmusicAddVirtualPort(u"Keyboard");
  create();
  open(0);
  // 1100 bytes can never fit into the 1024-byte buffer. If it stayed at the head of the queue it
  // would block everything behind it, so Read has to drop it and go on within the same drain.
  Bytes huge(1100, 0x01);
  huge.front() = 0xF0;
  dmusicQueueMessage(id, huge);
  // A message without bytes yields no event, not an empty one.
  dmusicQueueMessage(id, {});
  dmusicQueueMessage(id, {0xB0, 1, 2});
  DebugCapture capture;
  EXPECT_EQ((std::vector<Bytes>{{0xB0, 1, 2}}), drain());
  EXPECT_TRUE(capture.contains("IDirectMusicPort::Read - message larger than the buffer dropped"));
}

TEST_F(DirectMusicTest, APortOpenedOnARemovedVirtualPortReadsNothing) {
  int id = dmusicAddVirtualPort(u"Keyboard");
  create();
  open(0);
  dmusicQueueMessage(id, {0xB0, 1, 2});
  // The opened port is still held here. It must cope with its source being gone, and the message
  // already queued goes with the source.
  dmusicRemoveVirtualPorts();
  EXPECT_TRUE(drain().empty());
}

TEST_F(DirectMusicTest, InjectedFaultsFailTheNamedCall) {
  dmusicAddVirtualPort(u"Keyboard");
  create();
  EXPECT_EQ(S_OK, music->SetDirectSound(nullptr, nullptr));
  EXPECT_EQ(S_OK, music->Activate(TRUE));
  // A fault hits one call and is then used up. That is why open() below succeeds although
  // CreatePort and CreateMusicBuffer have each been made to fail once.
  sysInjectFault("IDirectMusic::SetDirectSound");
  EXPECT_TRUE(FAILED(music->SetDirectSound(nullptr, nullptr)));
  sysInjectFault("IDirectMusic::Activate");
  EXPECT_TRUE(FAILED(music->Activate(TRUE)));

  DMUS_PORTCAPS caps;
  ASSERT_EQ(S_OK, enumerate(0, caps));
  DMUS_PORTPARAMS parameters{};
  parameters.dwSize = sizeof(parameters);
  sysInjectFault("IDirectMusic::CreatePort");
  EXPECT_TRUE(FAILED(music->CreatePort(caps.guidPort, &parameters, &port, nullptr)));
  EXPECT_EQ(nullptr, port);
  DMUS_BUFFERDESC description = {sizeof(DMUS_BUFFERDESC), 0, GUID_NULL, 1024};
  sysInjectFault("IDirectMusic::CreateMusicBuffer");
  EXPECT_TRUE(FAILED(music->CreateMusicBuffer(&description, &buffer, nullptr)));
  EXPECT_EQ(nullptr, buffer);

  open(0);
  sysInjectFault("IDirectMusicPort::Read");
  EXPECT_TRUE(FAILED(port->Read(buffer)));
  // The buffer holds no event here, which alone would give S_FALSE. FAILED is false for that, so
  // the failure can only come from the fault.
  sysInjectFault("IDirectMusicBuffer::GetNextEvent");
  REFERENCE_TIME time;
  DWORD group;
  DWORD length;
  LPBYTE bytes;
  EXPECT_TRUE(FAILED(buffer->GetNextEvent(&time, &group, &length, &bytes)));
}

TEST(DirectMusicStream, SystemPortBytesBecomeWholeChannelMessages) {
  // A status byte stays in force for later data, so {62, 90} after 0x90 becomes {0x90, 62, 90}.
  // Real-time bytes from 0xF8 up may stand anywhere and leave it alone, but SysEx ends it: the
  // {61, 1} after 0xF7 has no status and is dropped. 0xC0 takes one data byte, 0x90 and 0xB0 take
  // two.
  struct Case {
    const char* what;
    std::vector<Bytes> deliveries;  // what the port hands over, one by one
    std::vector<Bytes> messages;
  } cases[] = {
      {"whole messages", {{0x90, 60, 100}, {0xB0, 7, 127}, {0xC0, 5}}, {{0x90, 60, 100}, {0xB0, 7, 127}, {0xC0, 5}}},
      {"running status across deliveries", {{0x90, 60, 100}, {62, 90}, {60, 0}},
       {{0x90, 60, 100}, {0x90, 62, 90}, {0x90, 60, 0}}},
      {"two messages in one delivery", {{0xB0, 1, 2, 3, 4}}, {{0xB0, 1, 2}, {0xB0, 3, 4}}},
      {"real time between the bytes", {{0x90, 0xF8, 60, 0xFE, 100}, {61, 0xFA, 1}},
       {{0x90, 60, 100}, {0x90, 61, 1}}},
      {"SysEx left out, and running status with it", {{0x90, 60, 100}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {61, 1}},
       {{0x90, 60, 100}}},
      {"SysEx in pieces", {{0xF0, 1, 2}, {3, 4}, {5, 0xF7}, {0xB0, 1, 2}}, {{0xB0, 1, 2}}},
      {"system common and its data left out", {{0xF2, 1, 2}, {0xF1, 3}, {0xF3, 4}}, {}},
      {"data without a status", {{60, 100}}, {}},
      {"a message cut short by the next status", {{0x90, 60}, {0xB0, 7, 1}}, {{0xB0, 7, 1}}},
  };
  for (const Case& c : cases) {
    // A stream remembers the running status and a half-read message from one feed to the next, so
    // each case starts with a new one.
    dmusic::MidiByteStream stream;
    std::vector<Bytes> messages;
    for (const Bytes& delivery : c.deliveries) {
      stream.feed(delivery.data(), delivery.size(),
                  [&](const uint8_t* bytes, size_t length) { messages.emplace_back(bytes, bytes + length); });
    }
    EXPECT_EQ(c.messages, messages) << c.what;
  }
}

// The JACK server's MIDI outputs are enumerated after the virtual ports,
// each described by its port's name and its server's; without a server
// (under a name no server has) nothing is tried and nothing is said.
TEST_F(DirectMusicTest, AJackServersMidiOutputsAreItsPortsAndWithoutOneNothingChanges) {
  dmusicUseSystemPorts(true);
  dmusicAddVirtualPort(u"Keyboard");
  // Walks from index 0 at every call, so it sees the ports as they are at that moment and not as
  // they were when the object was created.
  const auto descriptions = [this] {
    std::vector<std::u16string> found;
    DMUS_PORTCAPS caps;
    for (DWORD i = 0; enumerate(i, caps) == S_OK; ++i) found.emplace_back(caps.wszDescription);
    return found;
  };
  create();
  {
    // Holds for this block only; the real server below is looked for after the variable has its
    // former value back.
    const EnvironmentScope noServer("JACK_DEFAULT_SERVER", "zd-no-such-server");
    DebugCapture capture;
    EXPECT_EQ(descriptions(), (std::vector<std::u16string>{u"Keyboard"}));
    // gtest evaluates what is streamed only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
    EXPECT_TRUE(capture.consoleLines().empty());
    EXPECT_FALSE(access(("/dev/shm/jack-" + std::to_string(getuid()) + "/zd-no-such-server").c_str(), F_OK) == 0)
        << "no server started";
  }
  JackServer server;
  if (!server.ready()) GTEST_SKIP() << server.whyNot();
  JackMidiSender keys("zd-keys");
  ASSERT_TRUE(keys.ready());
  const std::string description = "zd-keys:out (JACK " + server.serverName() + ")";
  EXPECT_EQ(description, dmusic::jackPortDescription(keys.portName(), server.serverName()));
  EXPECT_EQ(descriptions(), (std::vector<std::u16string>{u"Keyboard", dmusic::utf8ToUtf16(description)}));
  // Index 0 is the virtual keyboard, so the server's first port is 1.
  open(1);
  // The second message has no status byte and is completed from the first, so the drain returns it
  // as {0x90, 61, 90}.
  keys.send({{0x90, 60, 100}, {61, 90}});
  // The bytes arrive on another thread, so the drain has to wait until they have been delivered.
  ASSERT_TRUE(keys.delivered());
  EXPECT_EQ((std::vector<Bytes>{{0x90, 60, 100}, {0x90, 61, 90}}), drain());
}

// The ring between a port's receiving thread and the frame: events back in
// order and whole across the wrap of its storage, what does not fit
// dropped and counted, and a producer thread against a reader losing
// nothing.
TEST(DirectMusicRing, EventsComeBackWholeInOrderAndWhatDoesNotFitIsCounted) {
  dmusic::EventRing ring;
  Bytes event;
  // Filling and emptying the same ring three times moves the start along, so later rounds write
  // across the end of the storage.
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < dmusic::EventRing::eventLimit; ++i) {
      // Lengths run from 1 to 13 and begin again (event 12 has 13 bytes, event 13 has 1), so
      // events meet the wrap at varying offsets.
      const Bytes sent(1 + i % 13, static_cast<uint8_t>(i));
      ASSERT_TRUE(ring.push(sent.data(), sent.size()));
    }
    const Bytes more = {0x90, 1, 2};
    EXPECT_FALSE(ring.push(more.data(), more.size())) << "past the event limit";
    // Taking the count also resets it, hence 1 and then 0.
    EXPECT_EQ(ring.takeDropped(), 1u);
    EXPECT_EQ(ring.takeDropped(), 0u);
    for (size_t i = 0; i < dmusic::EventRing::eventLimit; ++i) {
      ASSERT_TRUE(ring.pop(event));
      ASSERT_EQ(event, Bytes(1 + i % 13, static_cast<uint8_t>(i))) << "round " << round << ", event " << i;
    }
    EXPECT_FALSE(ring.pop(event));
  }
  // The ring is empty at this point, so it is the size alone that makes the push fail.
  const Bytes huge(70000, 0xF0);
  EXPECT_FALSE(ring.push(huge.data(), huge.size()));
  EXPECT_EQ(ring.takeDropped(), 1u);

  // Below 2^24, so the three bytes written for each event identify its number.
  constexpr uint32_t kEvents = 200000;
  std::thread producer([&ring] {
    for (uint32_t i = 0; i < kEvents;) {
      const uint8_t bytes[] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16)};
      // A full ring refuses the push, and the same event is tried again. The number moves on only
      // after success, so every event gets in once.
      if (ring.push(bytes, 1 + i % 3)) ++i;
    }
  });
  uint32_t next = 0;
  // Mismatches are counted and checked after the join. An ASSERT leaving the test in this loop
  // would destroy a running std::thread, which ends the whole program.
  uint32_t wrong = 0;
  while (next < kEvents) {
    if (!ring.pop(event)) continue;
    const Bytes expected = {static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8),
                            static_cast<uint8_t>(next >> 16)};
    // Rebuilds the event from its number and length. For 65537 the bytes are 1, 0, 1, and 65537 %
    // 3 = 2 gives all three of them.
    if (event != Bytes(expected.begin(), expected.begin() + 1 + next % 3)) ++wrong;
    ++next;
  }
  producer.join();
  EXPECT_EQ(wrong, 0u);
}

// Where only a PipeWire server runs and this libjack is not PipeWire's,
// JACK 1's libjack would start "jackd -l" for every client it opens: no
// client is opened, so no process starts, and the console says once how
// PipeWire's JACK ports are reached.
TEST_F(DirectMusicTest, WithOnlyPipeWireRunningNoProcessStartsAndTheConsoleSaysOnceToUsePwJack) {
  TempDir scratch;
  const std::string ran = scratch.file("jackd-ran");
  {
    std::ofstream jackd(scratch.file("jackd"));
    // The inner block closes the stream, so the script is fully written and no longer open for
    // writing before anything could run it.
    jackd << "#!/bin/sh\necho \"$@\" >> " << ran << "\n";
  }
  chmod(scratch.file("jackd").c_str(), 0755);
  // An ordinary file under the name of PipeWire's default socket is enough to make a server seem
  // present.
  std::ofstream(scratch.file("pipewire-0")).put('\n');
  // The scratch directory comes first, so a search for jackd finds the script before any installed
  // one. The rest of PATH stays usable.
  const EnvironmentScope path("PATH", scratch.path() + ":" + std::getenv("PATH"));
  const EnvironmentScope runtime("XDG_RUNTIME_DIR", scratch.path());
  const EnvironmentScope server("JACK_DEFAULT_SERVER", "zd-no-such-server");
  dmusicUseSystemPorts(true);
  create();
  DebugCapture capture;
  const std::string line =
      "IDirectMusic::EnumPort - a PipeWire server runs, but its JACK ports are read only with the player run under "
      "pw-jack (\"pw-jack bash scripts/run-player.sh\")";
  capture.expectOnConsole(line, "PipeWire without pw-jack");
  DMUS_PORTCAPS caps;
  // Two walks over the ports give one console line: the note must not come back each time the
  // ports are listed.
  for (int walk = 0; walk < 2; ++walk) EXPECT_EQ(S_FALSE, enumerate(0, caps));
  EXPECT_EQ(capture.consoleCount(line), 1);
  EXPECT_EQ(access(ran.c_str(), F_OK), -1) << "no process started";
}

TEST(DirectMusicNames, Utf8NamesBecomeUtf16) {
  // The note sign lies above U+FFFF and becomes two UTF-16 units, 0xD83C and 0xDFB9. A sequence
  // cut off at the end and a stray continuation byte each become one U+FFFD, and the text around
  // them is kept.
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"Midi Through:Port-0", u"Midi Through:Port-0"},
      {"K\xC3\xA4se", u"K\u00E4se"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
      {"bad\xC3", u"bad\uFFFD"},
      {"\x80x", u"\uFFFDx"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.utf16, dmusic::utf8ToUtf16(c.utf8)) << c.utf8;
}

TEST(DirectMusicNames, SequencerNamesLoseTheirClientAndPortNumbers) {
  // Only a space followed by digits, a colon and digits at the end is cut off: " 24:0" goes, while
  // "12", "a:1" and ":1" each lack a part and stay. The numbers can differ from one connection to
  // the next, so a name without them can be recognised again.
  struct Case {
    std::string rtMidi;
    std::string description;
  } cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
      {"USB Keys:USB Keys MIDI 1 24:0", "USB Keys:USB Keys MIDI 1"},
      {"Keys 12", "Keys 12"},
      {"Keys a:1", "Keys a:1"},
      {"Keys :1", "Keys :1"},
      {"Keys", "Keys"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.description, dmusic::stableSequencerName(c.rtMidi)) << c.rtMidi;
}

}  // namespace
