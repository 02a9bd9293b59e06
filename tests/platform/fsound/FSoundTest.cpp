// The sound layer: what plays is the file's music (checked on SDL's "disk"
// driver against libmpg123's own decode), the play position, and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fsound/FSound.h"
#include "platform/fsound/FSoundTestSeam.h"
#include "platform/fsound/Mp3Fixture.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Timing.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"

namespace {

constexpr unsigned int kMusicMode = FSOUND_NORMAL | FSOUND_LOADMEMORY | FSOUND_MPEGACCURATE;
constexpr int64_t kDeviceRate = 44100;
// The device's buffer, which is also the chunk SDL's callback fills.
constexpr int64_t kChunkFrames = 4096;

// How long a stretch of a joined file lasts at the device's rate.
int64_t deviceFrames(const mp3fixture::Pcm& stretch) { return stretch.frames() * kDeviceRate / stretch.rate; }

// The fixture's tone in a device channel: a mono stretch has its one tone in both.
double toneFrequency(const mp3fixture::Pcm& stretch, int channel) {
  return 440.0 * (1.0 + 0.5 * (stretch.channels == 1 ? 0 : channel));
}

// The frequency the device played in `channel` over `frames` frames from
// `first`, from the zero crossings.
double playedFrequency(const std::vector<int16_t>& output, int64_t first, int64_t frames, int channel) {
  const auto negative = [&](int64_t frame) { return output[static_cast<size_t>(2 * frame + channel)] < 0; };
  int crossings = 0;
  for (int64_t f = first + 1; f < first + frames; ++f) crossings += negative(f - 1) != negative(f);
  return crossings / 2.0 / (static_cast<double>(frames) / kDeviceRate);
}

// The position read between two looks at the disk driver's file.
struct PositionPoll {
  size_t bytesBefore;
  int position;
  size_t bytesAfter;
};

// The device frames heard at a poll, for music that started `musicStart`
// bytes into the file and plays without end: at least what the file held
// before, less the chunk in hand; at most what it held after, plus the lag;
// both less the device's buffer, which plays ahead of what is heard.
struct HeardRange {
  int64_t least;
  int64_t most;
};

HeardRange heardAt(const PositionPoll& poll, size_t musicStart) {
  const auto frames = [&](size_t bytes) {
    return (static_cast<int64_t>(bytes) - static_cast<int64_t>(musicStart)) / 4;
  };
  return {std::max<int64_t>(0, frames(poll.bytesBefore) - 2 * kChunkFrames),
          std::max<int64_t>(0, frames(poll.bytesAfter + mp3fixture::kDiskLagBytes) - kChunkFrames)};
}

// Whether a looping stream's position could be the frames heard, counted
// from the start of each pass of `loopFrames`.
bool positionFits(int position, const HeardRange& heard, int64_t loopFrames) {
  if (heard.most - heard.least >= loopFrames) return true;
  const auto ms = [&](int64_t frames) { return (frames % loopFrames) * 1000 / kDeviceRate; };
  if (heard.least / loopFrames == heard.most / loopFrames) {
    return ms(heard.least) <= position && position <= ms(heard.most);
  }
  return position >= ms(heard.least) || position <= ms(heard.most);
}

// A poll that tells a position wrapped at the pass's length from one wrapped
// elsewhere: after the first pass, within a quarter of a pass.
bool tellsTheWrap(const HeardRange& heard, int64_t loopFrames) {
  return heard.least >= loopFrames && heard.most - heard.least < loopFrames / 4;
}

class SoundLayer : public ::testing::Test {
 protected:
  void TearDown() override {
    FSOUND_Close();
    sysClearFaults();
    fsoundOverrideVersion(0.0f);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  // Sound output on the first driver at 44100 Hz.
  void startOutput() {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_GE(FSOUND_GetNumDrivers(), 1);
    ASSERT_TRUE(FSOUND_SetDriver(0));
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0)) << FSOUND_GetError();
  }

  // The disk driver writes what the device plays to a file, faster than real time.
  void useDiskDriver() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", diskFile().c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }

  std::string diskFile() const { return dir.file("device.raw"); }

  std::vector<char> makeMusic(int rate, int channels, double seconds, const std::string& options) {
    std::string mp3 = dir.file("tone.mp3");
    EXPECT_TRUE(mp3fixture::makeToneMp3(mp3, rate, channels, seconds, options));
    return mp3fixture::readBytes(mp3);
  }

  // A file of streams of these formats joined, and libmpg123's decode of each.
  std::vector<char> makeJoinedMusic(const std::vector<mp3fixture::ToneStretch>& tones,
                                    std::vector<mp3fixture::Pcm>& stretches) {
    std::string mp3 = dir.file("joined.mp3");
    EXPECT_TRUE(mp3fixture::makeJoinedMp3(mp3, tones));
    stretches = mp3fixture::decodeStretches(mp3);
    EXPECT_EQ(stretches.size(), tones.size());
    for (size_t i = 0; i < std::min(stretches.size(), tones.size()); ++i) {
      EXPECT_EQ(stretches[i].rate, tones[i].rate) << "stretch " << i;
      EXPECT_EQ(stretches[i].channels, tones[i].channels) << "stretch " << i;
    }
    return mp3fixture::readBytes(mp3);
  }

  // Where the music begins in the disk driver's file, in bytes.
  struct MusicStart {
    size_t earliest;  // what the file held before the music played
    size_t latest;    // what it held once the music plays, and the lag
  };

  // Plays the stream from its start, as the program does.
  MusicStart play(FSOUND_STREAM* stream) {
    MusicStart start{mp3fixture::writtenBytes(diskFile()), 0};
    EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
    EXPECT_TRUE(FSOUND_SetPaused(0, 0));
    start.latest = mp3fixture::writtenBytes(diskFile()) + mp3fixture::kDiskLagBytes;
    return start;
  }

  // Plays the stream until the device has written all of the music.
  void playToEnd(FSOUND_STREAM* stream, const mp3fixture::Pcm& music) {
    ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
    ASSERT_TRUE(FSOUND_SetPaused(0, 0));
    int64_t endMs = music.frames() * 1000 / music.rate - 1;
    ASSERT_TRUE(mp3fixture::playedThrough([&] { return FSOUND_Stream_GetTime(stream); }, endMs, diskFile()));
  }

  TempDir dir;
};

// A device that asks for frames as it plays them takes only what the
// worker decoded: its audio thread never decodes (mpg123 and SDL's
// converter may allocate). SDL's disk output asks far faster than a worker
// keeps up with, and its thread decodes what it is short of.
TEST_F(SoundLayer, TheAudioThreadDecodesOnlyForTheDiskOutput) {
  std::vector<char> mp3 = makeMusic(44100, 2, 2.0, "-b 160");
  for (const bool disk : {false, true}) {
    if (disk) useDiskDriver();
    startOutput();
    FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
    ASSERT_NE(stream, nullptr) << FSOUND_GetError();
    ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
    ASSERT_TRUE(FSOUND_SetPaused(0, 0));
    TimeLimit limit(30);
    EXPECT_TRUE(waitUntil(limit, "a second of the music heard", [&] { return FSOUND_Stream_GetTime(stream) >= 1000; }));
    if (disk) {
      EXPECT_GT(fsoundPiecesDecodedOnTheAudioThread(), 0);
    } else {
      EXPECT_EQ(fsoundPiecesDecodedOnTheAudioThread(), 0) << "on SDL's dummy output";
    }
    FSOUND_Stream_Close(stream);
    FSOUND_Close();
  }
}

TEST_F(SoundLayer, PlaysTheMusicSampleForSample) {
  useDiskDriver();
  std::vector<char> mp3 = makeMusic(44100, 2, 0.6, "-b 160");
  mp3fixture::Pcm reference = mp3fixture::decodeReference(dir.file("tone.mp3"));
  ASSERT_EQ(reference.rate, 44100);
  ASSERT_EQ(reference.channels, 2);
  ASSERT_GT(reference.frames(), 44100 / 2);

  startOutput();
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  playToEnd(stream, reference);
  FSOUND_Stream_Close(stream);
  FSOUND_Close();

  std::vector<int16_t> output = mp3fixture::readDiskOutput(diskFile());
  int64_t start = mp3fixture::findExactMusic(output, reference.samples, 1024 * 2);
  ASSERT_GE(start, 0) << "the device never played the decoded music unchanged";
  // After the music, only silence.
  for (size_t i = static_cast<size_t>(start) + reference.samples.size(); i < output.size(); ++i) {
    ASSERT_EQ(output[i], 0) << "at sample " << i;
  }
}

TEST_F(SoundLayer, LoopingMusicStartsOverAndItsPositionWraps) {
  useDiskDriver();
  std::vector<char> mp3 = makeMusic(44100, 2, 0.2, "-b 160");
  mp3fixture::Pcm reference = mp3fixture::decodeReference(dir.file("tone.mp3"));
  int64_t lengthMs = reference.frames() * 1000 / reference.rate;

  startOutput();
  FSOUND_STREAM* stream =
      FSOUND_Stream_OpenFile(mp3.data(), kMusicMode | FSOUND_LOOP_NORMAL, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 0), 0);
  // The music starts within the file's lag of what it held once it plays
  // (measured after the start, so a stall before it moves the bound along);
  // the file is long enough with the music twice after that.
  const size_t enough =
      mp3fixture::writtenBytes(diskFile()) + mp3fixture::kDiskLagBytes + 2 * reference.samples.size() * 2;
  int position = 0;
  TimeLimit limit(30);
  ASSERT_TRUE(waitUntil(limit, "the music written twice", [&] {
    position = FSOUND_Stream_GetTime(stream);
    return position > lengthMs || mp3fixture::writtenBytes(diskFile()) >= enough;
  }));
  EXPECT_LE(position, lengthMs) << "the position stays within the music";
  FSOUND_Close();

  std::vector<int16_t> output = mp3fixture::readDiskOutput(diskFile());
  int64_t first = mp3fixture::findExactMusic(output, reference.samples, 1024 * 2);
  ASSERT_GE(first, 0);
  std::vector<int16_t> second(output.begin() + first + static_cast<int64_t>(reference.samples.size()), output.end());
  second.resize(std::min(second.size(), reference.samples.size()));
  ASSERT_EQ(second.size(), reference.samples.size()) << "played more than once";
  EXPECT_EQ(second, reference.samples) << "the second time round is the music again, without a gap";
}

TEST_F(SoundLayer, ResampledMusicFollowsTheDecode) {
  useDiskDriver();
  std::vector<char> mp3 = makeMusic(22050, 1, 0.6, "-m m -b 64");
  mp3fixture::Pcm reference = mp3fixture::decodeReference(dir.file("tone.mp3"));
  ASSERT_EQ(reference.rate, 22050);
  ASSERT_EQ(reference.channels, 1);

  startOutput();
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  playToEnd(stream, reference);
  FSOUND_Close();

  std::vector<int16_t> output = mp3fixture::readDiskOutput(diskFile());
  // Twice the frames, both channels the mono signal: each output frame
  // against the reference upsampled by interpolation, from the chunk where
  // the music starts, allowing the resampler a delay of a few frames.
  size_t first = 0;
  while (first < output.size() && output[first] == 0) ++first;
  size_t start = first - first % 2048;
  int64_t frames = reference.frames() * 2;
  ASSERT_LE(start + static_cast<size_t>(frames + 32) * 2, output.size());
  double best = 1e9;
  for (int lag = 0; lag <= 16; ++lag) {
    double errorSum = 0.0;
    double signalSum = 0.0;
    for (int64_t f = 64; f < frames - 64; ++f) {
      size_t at = start + static_cast<size_t>(2 * (f + lag));
      ASSERT_EQ(output[at], output[at + 1]) << "both channels carry the mono signal";
      double expected = (reference.samples[static_cast<size_t>(f / 2)] +
                         reference.samples[static_cast<size_t>((f + 1) / 2)]) / 2.0;
      errorSum += (output[at] - expected) * (output[at] - expected);
      signalSum += expected * expected;
    }
    best = std::min(best, errorSum / signalSum);
  }
  EXPECT_LT(best, 0.005) << "relative error energy";
}

// Music at a rate the converter resamples by an uneven ratio (32 to 44.1
// kHz) plays as long as it lasts, and the position at its end is its length
// in its own frames: neither runs ahead of the other over a long piece (the
// converter's rounding of each piece it was handed cost 141.7 ppm, 2.8 ms
// over these 20 s).
TEST_F(SoundLayer, ResampledMusicLastsItsLengthAndThePositionKeepsToIt) {
  useDiskDriver();
  std::vector<char> mp3 = makeMusic(32000, 2, 20.0, "-b 128");
  mp3fixture::Pcm reference = mp3fixture::decodeReference(dir.file("tone.mp3"));
  ASSERT_EQ(reference.rate, 32000);

  startOutput();
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  playToEnd(stream, reference);
  const int64_t lengthMs = reference.frames() * 1000 / reference.rate;
  EXPECT_NEAR(FSOUND_Stream_GetTime(stream), lengthMs, 1) << "the position at the end";
  FSOUND_Close();

  std::vector<int16_t> output = mp3fixture::readDiskOutput(diskFile());
  size_t first = 0;
  while (first < output.size() && output[first] == 0) ++first;
  size_t last = output.size();
  while (last > first && output[last - 1] == 0) --last;
  const double playedFrames = static_cast<double>(last - first) / 2;
  EXPECT_NEAR(playedFrames, static_cast<double>(deviceFrames(reference)), 64) << "device frames of music played";
}

// Streams joined where the rate or the channel count changes, as radio rips
// and concatenated files are: each stretch keeps its pitch and its length,
// the position counts each at its own rate, and nothing follows the music.
TEST_F(SoundLayer, JoinedStreamsKeepTheirPitchAndLength) {
  useDiskDriver();
  std::vector<mp3fixture::Pcm> stretches;
  std::vector<char> mp3 = makeJoinedMusic(
      {{44100, 2, 1.0, "-b 160"}, {22050, 2, 1.0, "-b 64"}, {32000, 1, 1.0, "-m m -b 64"}}, stretches);
  ASSERT_FALSE(HasFailure());
  int64_t musicFrames = 0;
  for (const mp3fixture::Pcm& stretch : stretches) musicFrames += deviceFrames(stretch);

  startOutput();
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  // A lag and a chunk past the music's end, all of it has been heard.
  const size_t enough = play(stream).latest + static_cast<size_t>(musicFrames + kChunkFrames) * 4 +
                        mp3fixture::kDiskLagBytes;
  ASSERT_FALSE(HasFailure());
  TimeLimit limit(30);
  ASSERT_TRUE(waitUntil(limit, "the music written", [&] { return mp3fixture::writtenBytes(diskFile()) >= enough; }));
  EXPECT_NEAR(FSOUND_Stream_GetTime(stream), musicFrames * 1000 / kDeviceRate, 1)
      << "the position at the end is the music's length";
  FSOUND_Close();

  std::vector<int16_t> output = mp3fixture::readDiskOutput(diskFile());
  int64_t start = mp3fixture::findExactMusic(output, stretches[0].samples, 2 * kChunkFrames);
  ASSERT_GE(start, 0) << "the first stretch, at the device's rate, plays unchanged";
  ASSERT_LE(start + 2 * musicFrames, static_cast<int64_t>(output.size()));
  // Each stretch's tone in windows of 0.2 s over its length, leaving out
  // its first 0.1 s (a joined stream begins with its encoder's delay) and
  // its last 0.05 s (the end of its last frame).
  const int64_t window = kDeviceRate / 5;
  int64_t from = start / 2;
  for (size_t i = 0; i < stretches.size(); ++i) {
    const int64_t end = from + deviceFrames(stretches[i]) - kDeviceRate / 20;
    for (int64_t at = from + kDeviceRate / 10; at + window <= end; at += window) {
      for (int c = 0; c < 2; ++c) {
        const double expected = toneFrequency(stretches[i], c);
        EXPECT_NEAR(playedFrequency(output, at, window, c), expected, expected * 0.02)
            << "stretch " << i << ", channel " << c << ", " << (at - start / 2) * 1000 / kDeviceRate << " ms in";
      }
    }
    from += deviceFrames(stretches[i]);
  }
  for (size_t i = static_cast<size_t>(2 * from); i < output.size(); ++i) {
    ASSERT_EQ(output[i], 0) << "after the music, at sample " << i;
  }
}

// Looping joined streams: a pass lasts the stretches' lengths at their own
// rates, the next one starts with the first stretch unchanged, and the
// position read at any time is the time heard within the pass.
TEST_F(SoundLayer, LoopingJoinedStreamsWrapAtTheirLength) {
  useDiskDriver();
  std::vector<mp3fixture::Pcm> stretches;
  std::vector<char> mp3 = makeJoinedMusic({{44100, 2, 1.5, "-b 160"}, {22050, 1, 1.5, "-m m -b 64"}}, stretches);
  ASSERT_FALSE(HasFailure());
  const int64_t passFrames = deviceFrames(stretches[0]) + deviceFrames(stretches[1]);

  startOutput();
  FSOUND_STREAM* stream =
      FSOUND_Stream_OpenFile(mp3.data(), kMusicMode | FSOUND_LOOP_NORMAL, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr) << FSOUND_GetError();
  const MusicStart start = play(stream);
  ASSERT_FALSE(HasFailure());
  const size_t secondPassWritten =
      start.latest + static_cast<size_t>(2 * passFrames + deviceFrames(stretches[0])) * 4;
  // Polls until the file holds the second pass's first stretch and a few
  // polls after the first pass could tell the wrap. Whether they do is
  // counted once the music's start in the file is known: the start seen
  // while it plays is only a range, as wide as the machine kept this thread
  // from looking.
  std::vector<PositionPoll> polls;
  int couldTell = 0;
  TimeLimit limit(30);
  ASSERT_TRUE(waitUntil(limit, "two passes written and the wrap seen", [&] {
    PositionPoll poll{mp3fixture::writtenBytes(diskFile()), 0, 0};
    poll.position = FSOUND_Stream_GetTime(stream);
    poll.bytesAfter = mp3fixture::writtenBytes(diskFile());
    polls.push_back(poll);
    couldTell += tellsTheWrap(heardAt(poll, start.latest), passFrames) ? 1 : 0;
    return couldTell >= 3 && poll.bytesBefore >= secondPassWritten;
  }));
  FSOUND_Close();

  std::vector<int16_t> output = mp3fixture::readDiskOutput(diskFile());
  const std::vector<int16_t>& first = stretches[0].samples;
  int64_t begin = mp3fixture::findExactMusic(output, first, 2 * kChunkFrames);
  ASSERT_GE(begin, 0);
  const auto second = static_cast<size_t>(begin + 2 * passFrames);
  ASSERT_LE(second + first.size(), output.size());
  // libmpg123 rounds a few samples of a joined file one step apart on its
  // way back from another stream; a pass a single frame off would be far
  // more than that apart.
  int apart = 0;
  for (size_t i = 0; i < first.size(); ++i) apart = std::max(apart, std::abs(output[second + i] - first[i]));
  EXPECT_LE(apart, 1) << "the second pass starts a pass's length on with the first stretch";
  int telling = 0;
  for (const PositionPoll& poll : polls) {
    HeardRange heard = heardAt(poll, static_cast<size_t>(begin) * 2);
    telling += tellsTheWrap(heard, passFrames) ? 1 : 0;
    EXPECT_TRUE(positionFits(poll.position, heard, passFrames))
        << "position " << poll.position << " ms with " << heard.least << "-" << heard.most << " frames heard, a pass "
        << passFrames << " frames";
  }
  EXPECT_GE(telling, 3) << "polls that tell a wrap at the pass's length";
}

TEST_F(SoundLayer, PositionIsWhatWasHeardAndStandsStillWhilePaused) {
  std::vector<char> mp3 = makeMusic(44100, 2, 2.0, "-b 128");
  startOutput();
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "not playing yet";

  ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
  Sleep(100);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), 0) << "started paused";

  // The position never runs ahead of the wall clock by more than the chunk
  // in hand; a busy machine only holds it back. The clock starts before the
  // device does.
  DWORD start = timeGetTime();
  ASSERT_TRUE(FSOUND_SetPaused(0, 0));
  int previous = 0;
  TimeLimit limit(30);
  EXPECT_TRUE(waitUntil(limit, "the music 200 ms on", [&] {
    int now = FSOUND_Stream_GetTime(stream);
    EXPECT_GE(now, previous) << "monotonic";
    EXPECT_LE(now, static_cast<int>(timeGetTime() - start) + 30);
    previous = now;
    return now >= 200 || ::testing::Test::HasFailure();
  })) << "the music advances";

  ASSERT_TRUE(FSOUND_SetPaused(0, 1));
  int frozen = FSOUND_Stream_GetTime(stream);
  Sleep(200);
  EXPECT_EQ(FSOUND_Stream_GetTime(stream), frozen);

  DWORD resumed = timeGetTime();
  ASSERT_TRUE(FSOUND_SetPaused(0, 0));
  Sleep(100);
  int after = FSOUND_Stream_GetTime(stream);
  EXPECT_GE(after, frozen);
  // What the device still held when the pause came plays on, ramped down;
  // the silence after it does not count as heard.
  const int held = static_cast<int>(kChunkFrames * 1000 / kDeviceRate) + 10;
  EXPECT_LE(after, frozen + held + static_cast<int>(timeGetTime() - resumed) + 30) << "the pause does not count as heard";
}

TEST_F(SoundLayer, BrokenMusicIsAnUnknownFormat) {
  startOutput();
  const std::string text = "this is a text file and not any kind of music at all";
  const std::vector<char> zeros(4096, 0);
  struct Case {
    const char* name;
    const char* data;
    int length;
    int error;
  } cases[] = {
      {"text", text.data(), static_cast<int>(text.size()), FMOD_ERR_FILE_FORMAT},
      {"zeros", zeros.data(), static_cast<int>(zeros.size()), FMOD_ERR_FILE_FORMAT},
      {"no data", nullptr, 10, FMOD_ERR_INVALID_PARAM},
      {"empty", text.data(), 0, FMOD_ERR_INVALID_PARAM},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FSOUND_Stream_OpenFile(c.data, kMusicMode, c.length), nullptr) << c.name;
    EXPECT_EQ(FSOUND_GetError(), c.error) << c.name;
  }
}

TEST_F(SoundLayer, TruncatedMusicPlaysWhatThereIs) {
  std::vector<char> mp3 = makeMusic(44100, 2, 1.0, "-b 128");
  mp3.resize(mp3.size() / 3);
  startOutput();
  FSOUND_STREAM* stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 0), 0);
  Sleep(50);
  EXPECT_TRUE(FSOUND_Stream_Close(stream));
}

TEST_F(SoundLayer, CallsOutOfOrderFailWithTheirCodes) {
  EXPECT_EQ(FSOUND_Stream_OpenFile("x", kMusicMode, 1), nullptr);
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_UNINITIALIZED);
  EXPECT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, nullptr, nullptr, 1), -1);

  sysInjectFault("FSOUND_Init");
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
  EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_INIT);

  startOutput();
  EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
  EXPECT_EQ(FSOUND_GetError(), FMOD_ERR_BUSY);
  EXPECT_FALSE(FSOUND_SetPaused(0, 1)) << "nothing plays";
  EXPECT_EQ(FSOUND_Stream_GetTime(nullptr), 0);
  EXPECT_FALSE(FSOUND_Stream_Close(nullptr));
}

TEST_F(SoundLayer, DriversAreTheDevicesOfSdl) {
  ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
  ASSERT_EQ(FSOUND_GetNumDrivers(), 2) << "the default output, then the dummy driver's one device";
  ASSERT_NE(FSOUND_GetDriverName(0), nullptr);
  EXPECT_STREQ(FSOUND_GetDriverName(0), kDefaultOutputName);
  ASSERT_NE(FSOUND_GetDriverName(1), nullptr);
  EXPECT_STRNE(FSOUND_GetDriverName(1), kDefaultOutputName);
  EXPECT_EQ(FSOUND_GetDriverName(2), nullptr);
  fsoundOverrideVersion(3.5f);
  EXPECT_FLOAT_EQ(FSOUND_GetVersion(), 3.5f);
  fsoundOverrideVersion(0.0f);
  EXPECT_GE(FSOUND_GetVersion(), 3.61f);
}

}  // namespace
