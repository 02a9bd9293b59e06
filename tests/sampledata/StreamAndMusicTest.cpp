// The recorded MIDI streams and the music of the default data: the demo's
// stream replays to the keys and faders that drive its scenes and layers,
// its notes fall on the music's beats, and the music is a real 96 BPM piece
// that outlasts the stream.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MidiAssignments.h"
#include "app/MidiPort.h"
#include "app/MidiTestFixture.h"
#include "foundation/FilePaths.h"
#include "parts/demo/DemoPart.h"
#include "support/DefaultData.h"
#include "support/DemoStream.h"

namespace {

constexpr double kSecondsPerBeat = 60.0 / 96;
using Keys = MidiAssignments;
constexpr const int* kScene = Keys::kSceneNotes;

// Replays of the default data's streams on a scripted clock.
class DefaultStreams : public MidiFixture {
 protected:
  void SetUp() override {
    MidiFixture::SetUp();
    midiServices().buildFilePath = [](const String& name, const char* extension, const char* category) {
      String path;
      buildFilePath(path, name, extension, category);
      return path;
    };
  }
  DefaultDataScope data;
};

// The values the parts see at a moment of the demo: controllers by number
// (raw value / 127), note slots by number (velocity), the sync value (the
// slot of the latest key while it is held, else 0).
struct Moment {
  double time;
  std::map<int, int> controllers;  // raw values
  std::map<int, int> slots;
  int sync;
};

TEST_F(DefaultStreams, TheDemoStreamReplaysToItsScenesAndLayers) {
  std::unique_ptr<Midi> midi = replayMidi("demo");
  ASSERT_GT(midi->getDemo().getCount(), 200);
  // The final scene's key, pressed two bars before the stream ends, and
  // released by its last event.
  const int finalKey = kScene[DemoPart::kFinalScene];
  const double finalScene = lastPress(midi->getDemo(), finalKey);
  const double end = streamEnd(midi->getDemo());
  std::map<int, int> layersDown;
  for (int c = Keys::kFirstLayerController; c <= Keys::kLastLayerController; ++c) layersDown[c] = 0;
  const Moment moments[] = {
      // The logo scene, the sync note.
      {0.1, {}, {{kScene[0], 100}}, kScene[0]},
      // The logo picture half faded in, full, fading out; the camera key.
      {1.25, {{Keys::kLogoPictureController, 64}}, {}, 0},
      {2.0, {{Keys::kLogoPictureController, 127}}, {{Keys::kCameraNote, 100}}, Keys::kCameraNote},
      {4.0, {{Keys::kLogoPictureController, 40}}, {}, 0},
      // The wavy tubes, their fog lifted.
      {5.1, {}, {{kScene[1], 100}}, kScene[1]},
      {7.5, {}, {{Keys::kFirstVariantNote, 100}}, Keys::kFirstVariantNote},
      // The photo sliding in.
      {16.5, {{Keys::kPhotoController, 37}}, {{Keys::kFirstVariantNote, 100}}, Keys::kFirstVariantNote},
      // The first lyrics shown, the metaballs' key released.
      {20.3, {}, {{Keys::kLyricsAShowNote, 100}, {Keys::kLyricsANextNote, 0}, {kScene[5], 0}}, Keys::kLyricsAShowNote},
      // A flash over the ufo.
      {32.0, {{Keys::kFlashController, 127}}, {}, 0},
      // The fade-glow blocks, the plasma shadows.
      {38.6, {{Keys::kFadeGlowController, 38}}, {{Keys::kFirstVariantNote, 100}, {Keys::kThirdVariantNote, 0}},
       Keys::kFirstVariantNote},
      {41.0, {{Keys::kPlasmaController, 40}}, {{Keys::kFirstVariantNote, 100}}, Keys::kFirstVariantNote},
      // Lyrics, greetings, a camera step.
      {52.0, {}, {{Keys::kLyricsBShowNote, 100}, {Keys::kGreetingsNote, 100}, {Keys::kCameraNote, 100}},
       Keys::kCameraNote},
      // The final scene held, then released with every layer down.
      {finalScene + 2.0, {}, {{finalKey, 100}}, 0},
      {end + 0.5, layersDown, {{finalKey, 0}}, 0},
  };
  for (const Moment& m : moments) {
    // The ticks of a 60 Hz frame loop up to the moment: a key tapped
    // between two moments is seen on at the next tick, and off after it.
    while (now < m.time) {
      now = std::min(m.time, now + 1.0 / 60);
      midi->getPort(0)->update(false, false);
    }
    for (const auto& [number, raw] : m.controllers) {
      EXPECT_FLOAT_EQ(raw / 127.0f, midi->getController(0, number)) << "controller " << number << " at " << m.time;
    }
    for (const auto& [slot, velocity] : m.slots)
      EXPECT_EQ(velocity, midi->getNote(slot)) << "slot " << slot << " at " << m.time;
    EXPECT_EQ(m.sync, midi->getSyncValue()) << "at " << m.time;
  }
  EXPECT_FALSE(sysIsQuitRequested());
}

TEST_F(DefaultStreams, EveryKeyOfTheDemoFallsOnTheBeatAndScenesChangeOnBars) {
  std::unique_ptr<Midi> midi = replayMidi("demo");
  const MidiDemo& demo = midi->getDemo();
  // The scene keys, pressed every two bars.
  std::vector<int> scenes;
  float last = 0;
  for (int i = 0; i < demo.getCount(); ++i) {
    const MidiEvent& e = demo.getEvent(i);
    EXPECT_GE(e.time, last) << "in time order";
    last = e.time;
    if (e.type != MidiEvent::note || e.value == 0) continue;
    double beats = static_cast<double>(e.time) / kSecondsPerBeat;
    EXPECT_NEAR(0, beats * 4 - std::round(beats * 4), 1e-3) << "note " << e.number << " at " << e.time;
    const int slot = e.number - MidiPort::firstNote;
    const auto key = std::find(std::begin(Keys::kSceneNotes), std::end(Keys::kSceneNotes), slot);
    if (key != std::end(Keys::kSceneNotes)) {
      EXPECT_NEAR(0, beats / 8 - std::round(beats / 8), 1e-3) << "scene key " << slot << " on a bar line";
      scenes.push_back(static_cast<int>(key - std::begin(Keys::kSceneNotes)));
    }
  }
  std::vector<int> everySceneOnce;
  for (int index = 0; index < DemoPart::kSceneCount; ++index) {
    if (index != DemoPart::kFinalScene) everySceneOnce.push_back(index);
  }
  everySceneOnce.push_back(DemoPart::kFinalScene);
  EXPECT_EQ(everySceneOnce, scenes) << "every scene once, in index order, the final one last";
}

TEST_F(DefaultStreams, TheIdleStreamHoldsNoEvent) {
  std::unique_ptr<Midi> midi = replayMidi("idle");
  EXPECT_EQ(0, midi->getDemo().getCount());
  EXPECT_FALSE(sysIsQuitRequested());
}

// The music decoded whole as the sound layer decodes it: at the file's own
// rate, with the encoder's delay and padding trimmed (gapless).
struct Decoded {
  long rate = 0;
  std::vector<float> mono;
};

Decoded decode(const std::string& path) {
  Decoded out;
  mpg123_init();
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return out;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
    int channels = 0, encoding = 0;
    mpg123_getformat(handle, &out.rate, &channels, &encoding);
    std::vector<int16_t> buffer(8192);
    size_t done = 0;
    while (mpg123_read(handle, buffer.data(), buffer.size() * 2, &done) == MPG123_OK || done > 0) {
      for (size_t i = 0; i + 1 < done / 2; i += 2) out.mono.push_back((buffer[i] + buffer[i + 1]) / 65536.0f);
      if (done == 0) break;
    }
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return out;
}

// Where the sound starts near `seconds`: the first sample within 30 ms of it
// whose step is far above the steps of the quiet 15 ms before that window.
double onsetNear(const Decoded& music, double seconds) {
  const auto at = [&](double t) { return static_cast<size_t>(t * music.rate); };
  const size_t from = at(seconds - 0.03), to = std::min(at(seconds + 0.03), music.mono.size() - 1);
  const auto step = [&](size_t i) { return std::fabs(static_cast<double>(music.mono[i + 1] - music.mono[i])); };
  double quiet = 0;
  const size_t quietEnd = from + at(0.015);
  for (size_t i = from; i < quietEnd; ++i) quiet += step(i);
  quiet /= static_cast<double>(quietEnd - from);
  for (size_t i = from; i < to; ++i) {
    if (step(i) > 8 * quiet + 0.006) return static_cast<double>(i) / music.rate;
  }
  return -1;
}

TEST(DefaultMusic, ARealPieceAt96BeatsAMinuteThatOutlastsTheDemo) {
  DefaultDataScope data;
  String path;
  ASSERT_TRUE(buildFilePath(path, "track", "mp3", "music"));
  const Decoded music = decode(path.getChars());
  ASSERT_EQ(44100, music.rate) << "the wave's own rate: a lower one cuts the highs";
  // The wave is a whole number of beats and a second of echo: the decode is
  // as long, the encoder's delay and padding trimmed (either would add a
  // part of a beat). It outlasts the demo's stream by the two bars in which
  // the end screen comes up.
  const double seconds = static_cast<double>(music.mono.size()) / music.rate;
  const double beats = (seconds - 1.0) / kSecondsPerBeat;
  EXPECT_NEAR(beats, std::round(beats), 1e-6) << "beats in the music";
  const double demoEnd = defaultDemoStreamEnd();
  ASSERT_GT(demoEnd, 0.0) << "the demo's stream read";
  EXPECT_GE(seconds, demoEnd + 8 * kSecondsPerBeat) << "two bars past the stream's end";
  // Sound in every two bars up to the end of the demo.
  auto level = [&](double from, double to) {
    double sum = 0;
    size_t a = static_cast<size_t>(from * music.rate), b = static_cast<size_t>(to * music.rate);
    for (size_t i = a; i < b && i < music.mono.size(); ++i) sum += std::fabs(static_cast<double>(music.mono[i]));
    return sum / static_cast<double>(b - a);
  };
  for (double t = 0; t < demoEnd; t += 8 * kSecondsPerBeat) {
    EXPECT_GT(level(t, t + 8 * kSecondsPerBeat), 0.02) << "music at " << t;
  }
  // The kicks of bars 2 to 11 start on the beats of the 96 BPM grid the
  // recorded stream is timed on (an untrimmed encoder delay put them 35 ms
  // late); the encoding may smear an onset by a millisecond.
  std::vector<double> offsets;
  for (int beat = 8; beat < 48; ++beat) {
    const double onset = onsetNear(music, beat * kSecondsPerBeat);
    if (onset >= 0) offsets.push_back(onset - beat * kSecondsPerBeat);
  }
  ASSERT_GE(offsets.size(), 36u) << "a kick found on nearly every beat";
  std::sort(offsets.begin(), offsets.end());
  EXPECT_NEAR(offsets[offsets.size() / 2], 0.0, 0.002) << "the median kick's start against its beat, in seconds";
}

}  // namespace
