// The recorded MIDI streams and the music of the default data: the demo's
// stream replays to the keys and faders that drive its scenes and layers,
// its notes fall on the music's beats, and the music is a real 96 BPM piece
// that outlasts the stream.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "app/MidiPort.h"
#include "app/MidiTestFixture.h"
#include "foundation/FilePaths.h"
#include "support/DefaultData.h"

namespace {

constexpr double kSecondsPerBeat = 60.0 / 96;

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
// (raw value / 127), note slots by number (velocity), the sync value.
struct Moment {
  double time;
  std::map<int, int> controllers;  // raw values
  std::map<int, int> slots;
  int sync;
};

TEST_F(DefaultStreams, TheDemoStreamReplaysToItsScenesAndLayers) {
  const Moment moments[] = {
      {0.1, {}, {{0, 100}}, 0},                           // the logo scene, the sync note
      {1.25, {{17, 64}}, {}, 0},                          // the logo picture half faded in
      {2.0, {{17, 127}}, {{12, 100}}, 12},                // the camera key
      {4.0, {{17, 40}}, {}, 0},                           // the logo picture fading out
      {5.1, {}, {{2, 100}}, 2},                           // the wavy tubes
      {7.5, {}, {{14, 100}}, 14},                         // their fog lifted
      {16.5, {{10, 37}}, {{14, 100}}, 14},                // the photo sliding in
      {20.3, {}, {{20, 100}, {21, 0}, {9, 0}}, 20},       // the first lyrics shown
      {32.0, {{12, 127}}, {}, 0},                         // a flash over the ufo
      {38.6, {{13, 38}}, {{14, 100}, {16, 0}}, 14},       // the fade-glow blocks
      {41.0, {{14, 40}}, {{14, 100}}, 14},                // the plasma shadows
      {52.0, {}, {{17, 100}, {23, 100}, {12, 100}}, 12},  // lyrics, greetings, a camera step
      {57.0, {}, {{5, 100}}, 0},                          // the final scene held
      {60.5, {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}}, {{5, 0}}, 0},
  };
  std::unique_ptr<Midi> midi = replayMidi("demo");
  ASSERT_GT(midi->getDemo().getCount(), 200);
  for (const Moment& m : moments) {
    now = m.time;
    midi->getPort(0)->update(false, false);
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
  // The twelve scene keys (slots 0 to 11), pressed every two bars.
  std::vector<int> scenes;
  float last = 0;
  for (int i = 0; i < demo.getCount(); ++i) {
    const MidiEvent& e = demo.getEvent(i);
    EXPECT_GE(e.time, last) << "in time order";
    last = e.time;
    if (e.type != MidiEvent::note || e.value == 0) continue;
    double beats = static_cast<double>(e.time) / kSecondsPerBeat;
    EXPECT_NEAR(0, beats * 4 - std::round(beats * 4), 1e-3) << "note " << e.number << " at " << e.time;
    int slot = e.number - MidiPort::firstNote;
    if (slot >= 0 && slot < 12) {
      EXPECT_NEAR(0, beats / 8 - std::round(beats / 8), 1e-3) << "scene key " << slot << " on a bar line";
      scenes.push_back(slot);
    }
  }
  EXPECT_EQ((std::vector<int>{0, 2, 4, 7, 9, 11, 1, 3, 6, 8, 10, 5}), scenes) << "every scene once, the final one last";
}

TEST_F(DefaultStreams, TheIdleStreamHoldsNoEvent) {
  std::unique_ptr<Midi> midi = replayMidi("idle");
  EXPECT_EQ(0, midi->getDemo().getCount());
  EXPECT_FALSE(sysIsQuitRequested());
}

// The music decoded whole: its rate, its length, and the loudness around
// each beat of the drummed bars.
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
  mpg123_format_none(handle);
  for (long rate : {44100L, 48000L}) mpg123_format(handle, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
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

TEST(DefaultMusic, ARealPieceAt96BeatsAMinuteThatOutlastsTheDemo) {
  DefaultDataScope data;
  String path;
  ASSERT_TRUE(buildFilePath(path, "track", "mp3", "music"));
  const Decoded music = decode(path.getChars());
  ASSERT_EQ(44100, music.rate);
  const double seconds = static_cast<double>(music.mono.size()) / music.rate;
  EXPECT_NEAR(66, seconds, 0.5);
  // Sound in every two bars up to the end of the demo (60 s).
  auto level = [&](double from, double to) {
    double sum = 0;
    size_t a = static_cast<size_t>(from * music.rate), b = static_cast<size_t>(to * music.rate);
    for (size_t i = a; i < b && i < music.mono.size(); ++i) sum += std::fabs(static_cast<double>(music.mono[i]));
    return sum / static_cast<double>(b - a);
  };
  for (double t = 0; t < 60; t += 5) EXPECT_GT(level(t, t + 5), 0.02) << "music at " << t;
  // The drums hit on the beats: just after each beat of bars 2 to 11 it is
  // far louder than just before it (the encoder delays the sound by about
  // 26 ms). On a grid of another tempo the two are alike.
  const double delay = 0.026;
  int louder = 0, beats = 0;
  for (int beat = 8; beat < 48; ++beat) {
    double at = beat * kSecondsPerBeat + delay;
    louder += level(at, at + 0.05) > 1.5 * level(at - 0.07, at - 0.02) ? 1 : 0;
    ++beats;
  }
  EXPECT_GE(louder, beats * 9 / 10) << "the kicks fall on the 96 BPM grid";
}

}  // namespace
