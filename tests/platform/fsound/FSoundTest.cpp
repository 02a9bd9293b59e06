// The sound layer: what plays is the file's music (checked on SDL's "disk"
// driver against libmpg123's own decode), the play position, and the errors.
#include <gtest/gtest.h>

#include <algorithm>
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

  // Plays the stream until the device has written all of the music.
  void playToEnd(FSOUND_STREAM* stream, const mp3fixture::Pcm& music) {
    ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
    ASSERT_TRUE(FSOUND_SetPaused(0, 0));
    int64_t endMs = music.frames() * 1000 / music.rate - 1;
    ASSERT_TRUE(mp3fixture::playedThrough([&] { return FSOUND_Stream_GetTime(stream); }, endMs, diskFile()));
  }

  TempDir dir;
};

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
  // The music starts within the file's lag of what it held before the
  // music plays; the file is long enough with the music twice after that.
  const size_t enough =
      mp3fixture::writtenBytes(diskFile()) + mp3fixture::kDiskLagBytes + 2 * reference.samples.size() * 2;
  ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 0), 0);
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
  // in hand (23 ms); a busy machine only holds it back. The clock starts
  // before the device does.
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
  EXPECT_LE(after, frozen + static_cast<int>(timeGetTime() - resumed) + 30) << "the pause does not count as heard";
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
  ASSERT_EQ(FSOUND_GetNumDrivers(), 1) << "the dummy driver has one device";
  ASSERT_NE(FSOUND_GetDriverName(0), nullptr);
  EXPECT_EQ(FSOUND_GetDriverName(1), nullptr);
  fsoundOverrideVersion(3.5f);
  EXPECT_FLOAT_EQ(FSOUND_GetVersion(), 3.5f);
  fsoundOverrideVersion(0.0f);
  EXPECT_GE(FSOUND_GetVersion(), 3.61f);
}

}  // namespace
