// The recorded MIDI stream (MidiDemo): events kept in time order, the stored
// form, and damaged, cut or missing streams, reported and replaying nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "MidiTestFixture.h"
#include "app/MidiDemo.h"
#include "support/DebugCapture.h"

namespace {

using MidiStream = MidiFixture;

// Reads the times back by index, so one comparison covers both the order of the events and how
// many there are.
std::vector<float> times(const MidiDemo& demo) {
  std::vector<float> result;
  for (int i = 0; i < demo.getCount(); ++i) result.push_back(demo.getEvent(i).time);
  return result;
}

// An added event goes behind all events of the same or an earlier time. With 4, 5, 5, 6 stored,
// another 5.0 lands at index 3, after both equal ones, so messages of one tick keep the order in
// which they were added.
TEST(MidiDemoAddEvent, KeepsTheEventsInAscendingTime) {
  struct Case {
    std::vector<float> before;
    float added;
    std::vector<float> after;
    int addedAt;
  } cases[] = {
      {{}, 1.0f, {1.0f}, 0},
      {{4.0f, 5.0f, 6.0f}, 4.9f, {4.0f, 4.9f, 5.0f, 6.0f}, 1},
      {{4.0f, 5.0f, 6.0f}, 7.0f, {4.0f, 5.0f, 6.0f, 7.0f}, 3},
      {{4.0f, 5.0f, 6.0f}, 1.0f, {1.0f, 4.0f, 5.0f, 6.0f}, 0},
      {{4.0f, 5.0f, 5.0f, 6.0f}, 5.0f, {4.0f, 5.0f, 5.0f, 5.0f, 6.0f}, 3},
      {{4.0f, 5.0f, 6.0f}, 6.0f, {4.0f, 5.0f, 6.0f, 6.0f}, 3},
  };
  for (const Case& c : cases) {
    MidiDemo demo;
    // The earlier events have type 1 and their index as number, so the added one, type 2 and
    // number 99, can be told from neighbours of equal time.
    for (size_t i = 0; i < c.before.size(); ++i) demo.addEvent(MidiEvent(1, static_cast<int32_t>(i), 0.0f, c.before[i]));
    demo.addEvent(MidiEvent(2, 99, 0.0f, c.added));
    EXPECT_EQ(c.after, times(demo));
    EXPECT_EQ(99, demo.getEvent(c.addedAt).number);
    EXPECT_EQ(2, demo.getEvent(c.addedAt).type);
  }
}

// The stream's one report: what is wrong with it, then the file.
bool toldDamaged(const DebugCapture& capture, const std::string& path) {
  const std::string start = "MidiDemo::import - damaged stream (", end = "):[" + path + "]";
  for (const std::string& line : capture.lines()) {
    // The prefix and suffix must both match, and the line must be longer than the two together.
    // That keeps them from overlapping and demands at least one character of reason between the
    // brackets.
    if (line.rfind(start, 0) == 0 && line.size() > start.size() + end.size() &&
        line.compare(line.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

TEST_F(MidiStream, IsStoredAsACountAndFourFieldsPerEvent) {
  MidiDemo demo;
  demo.addEvent(MidiEvent(1, 7, 64.0f, 0.5f));
  demo.addEvent(MidiEvent(2, 60, 100.0f, 1.25f));
  String path(dir.file("layout.dmo").c_str());
  wFile out(path, true);
  demo.serialize(out);
  out.close();

  wFile in(path, false);
  // The unpacked size: 4 bytes of count and 16 bytes for each of the two events, 4 + 2 * 16 = 36.
  ASSERT_EQ(36, in.size(true));
  Bytes stored(36);
  in.read(stored.data(), 36);
  // The fields of an event follow each other as type, number, value and time, which is also the
  // argument order of MidiEvent.
  EXPECT_EQ(streamBytes({{1, 7, 64.0f, 0.5f}, {2, 60, 100.0f, 1.25f}}), stored);
  in.close();

  // The file itself is one zlib stream, not the raw bytes.
  FILE* raw = std::fopen(path.getChars(), "rb");
  ASSERT_NE(nullptr, raw);
  unsigned char first = 0;
  ASSERT_EQ(1u, std::fread(&first, 1, 1, raw));
  std::fclose(raw);
  // 0x78 is the usual first byte of a zlib stream with a 32 KB window. Raw content would begin
  // with the count instead, here 2.
  EXPECT_EQ(0x78, first);
}

// Loading is all or nothing: a stream whose count promises more than its bytes hold gives no
// events, even if the first ones are whole. Cutting 6 bytes off two events leaves 30 of 36, so the
// first event is complete, yet the count read back is 0. Surplus bytes and odd field values are no
// damage.
TEST_F(MidiStream, DamagedStreamsAreReportedAndReplayNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Bytes twoEvents = streamBytes({{1, 7, 127.0f, 0.5f}, {2, 60, 100.0f, 1.0f}});
  Bytes trailing = twoEvents;
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  struct Case {
    const char* name;
    Bytes unpacked;
    bool packed;
    int events;
    bool damaged;
  } cases[] = {
      {"no bytes", {}, true, 0, true},
      {"a count cut short", {2, 0, 0}, true, 0, true},
      {"a negative count", streamBytes(-1, {}), true, 0, true},
      {"a huge count", streamBytes(0x7FFFFFFF, {{1, 7, 127.0f, 0.5f}}), true, 0, true},
      {"more events counted than stored", streamBytes(3, {{1, 7, 127.0f, 0.5f}, {2, 60, 100.0f, 1.0f}}), true, 0, true},
      {"an event cut short", Bytes(twoEvents.begin(), twoEvents.end() - 6), true, 0, true},
      {"not a zlib stream", twoEvents, false, 0, true},
      {"count 0", streamBytes({}), true, 0, false},
      {"bytes after the last event", trailing, true, 2, false},
      {"odd values stay for the replay to judge", streamBytes({{9, -5, nan, 0.5f}}), true, 1, false},
  };
  for (const Case& c : cases) {
    if (c.packed) {
      writeStream("damaged", c.unpacked);
    } else {
      // Written past the packing on purpose: these bytes are a valid event list, but not a zlib
      // stream.
      FILE* raw = std::fopen(dir.file("damaged.dmo").c_str(), "wb");
      ASSERT_NE(nullptr, raw);
      std::fwrite(c.unpacked.data(), 1, c.unpacked.size(), raw);
      std::fclose(raw);
    }
    DebugCapture capture;
    std::unique_ptr<Midi> midi = replayMidi("damaged");
    EXPECT_EQ(c.events, midi->getDemo().getCount()) << c.name;
    EXPECT_EQ(c.damaged, toldDamaged(capture, dir.file("damaged.dmo"))) << c.name;
    // Taking the request also clears it. The undamaged cases follow the damaged ones and expect
    // false here.
    EXPECT_EQ(c.damaged, sysTakeQuitRequest()) << c.name;
    ASSERT_NE(nullptr, midi->getPort(0)) << c.name;
    if (c.damaged) {
      // Later than both stored times, 0.5 and 1.0, so an event kept from a damaged stream would be
      // due in this update and set controller 7 or the sync value.
      now = 100.0;
      midi->getPort(0)->update(true, true);
      EXPECT_EQ(0.0f, midi->getController(0, 7)) << c.name;
      EXPECT_EQ(kNoSync, midi->getSyncValue()) << c.name;
    }
  }
}

TEST_F(MidiStream, APackedStreamCutShortIsDamaged) {
  writeStream("cut", streamBytes({{1, 7, 127.0f, 0.5f}, {2, 60, 100.0f, 1.0f}, {1, 8, 1.0f, 2.0f}}));
  std::string path = dir.file("cut.dmo");
  FILE* raw = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, raw);
  std::fseek(raw, 0, SEEK_END);
  long length = std::ftell(raw);
  std::fclose(raw);
  // Half the packed length leaves a readable beginning of the stream, so the loader must notice
  // the missing end and not settle for what it could unpack.
  ASSERT_EQ(0, truncate(path.c_str(), length / 2));
  DebugCapture capture;
  std::unique_ptr<Midi> midi = replayMidi("cut");
  EXPECT_EQ(0, midi->getDemo().getCount());
  EXPECT_TRUE(capture.contains("MidiDemo::import - damaged stream (not one whole packed stream):[" + path + "]"));
}

TEST_F(MidiStream, AMissingStreamReportsTheReadErrorAndReplaysNothing) {
  DebugCapture capture;
  std::unique_ptr<Midi> midi = replayMidi("missing");
  // The read error names the stream it could not read.
  EXPECT_TRUE(capture.contains("wFile::read - error:[" + dir.file("missing.dmo") + "]"));
  EXPECT_TRUE(sysTakeQuitRequest());
  // The run stays a replay with a port 0, so callers can go on updating and reading it although
  // there is nothing to apply.
  EXPECT_TRUE(midi->isReplay());
  ASSERT_NE(nullptr, midi->getPort(0));
  EXPECT_EQ(0, midi->getDemo().getCount());
}

TEST_F(MidiStream, TheFileNameComesFromTheDemoCategory) {
  std::unique_ptr<Midi> midi = std::make_unique<Midi>();
  midi->setDemoFileName("take1");
  // The directory is asked for once, by the category "demo"; the name then only gains the
  // extension .dmo.
  EXPECT_EQ(std::vector<std::string>{"demo"}, categories);
  EXPECT_EQ(dir.file("take1.dmo"), midi->getDemoPath().getChars());
}

}  // namespace
