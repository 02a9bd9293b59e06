#include "Streams.h"

#include <cmath>
#include <iterator>

#include "Music.h"
#include "WholeFile.h"
#include "app/MidiAssignments.h"
#include "app/MidiDemo.h"
#include "app/MidiEvent.h"

namespace {

// The demo's keys: note slot n of the demo part is MIDI note 48 + n.
constexpr int kSlotBase = MidiPort::firstNote;
// Two bars a scene: the final scene's come after every other scene's, and
// the music goes on for two bars more, while the end screen comes up.
constexpr int kBeatsPerScene = 8;
constexpr int kFinalSceneBeat = kBeatsPerScene * (static_cast<int>(std::size(MidiAssignments::kSceneNotes)) - 1);
static_assert(kMusicBeats >= kFinalSceneBeat + 2 * kBeatsPerScene,
              "the music (kMusicBeats, Music.cpp) lasts two bars past the demo stream's end");

float seconds(double beat) { return static_cast<float>(beat * kSecondsPerBeat); }

class Score {
 public:
  void hold(int note, double fromBeat, double toBeat) {
    demo.addEvent(MidiEvent(MidiEvent::note, note, 100.0f, seconds(fromBeat)));
    demo.addEvent(MidiEvent(MidiEvent::note, note, 0.0f, seconds(toBeat)));
  }
  // A short press: a quarter of a beat.
  void tap(int note, double beat) { hold(note, beat, beat + 0.25); }
  void slot(int slotNumber, double beat) { tap(kSlotBase + slotNumber, beat); }
  void holdSlot(int slotNumber, double fromBeat, double toBeat) { hold(kSlotBase + slotNumber, fromBeat, toBeat); }
  // The key of the demo's scene `index`.
  void scene(int index, double beat) { slot(MidiAssignments::kSceneNotes[index], beat); }
  void holdScene(int index, double fromBeat, double toBeat) {
    holdSlot(MidiAssignments::kSceneNotes[index], fromBeat, toBeat);
  }
  void controller(int number, double value, double beat) {
    demo.addEvent(MidiEvent(MidiEvent::controllerChange, number, static_cast<float>(value), seconds(beat)));
  }
  // The raw value moving from `from` to `to`, an event every eighth of a beat.
  void ramp(int number, double from, double to, double fromBeat, double toBeat) {
    const int steps = static_cast<int>(std::lround((toBeat - fromBeat) * 8));
    for (int i = 0; i <= steps; ++i) {
      double t = static_cast<double>(i) / steps;
      controller(number, std::round(from + (to - from) * t), fromBeat + (toBeat - fromBeat) * t);
    }
  }
  bool write(const std::string& path) { return writeStoredForm(path, demo); }

 private:
  MidiDemo demo;
};

}  // namespace

bool writeDemoStream(const std::string& path) {
  // Two bars (eight beats, five seconds) per scene, in index order but the
  // final scene (3), which comes last; a scene's key is its note slot of
  // MidiAssignments::kSceneNotes.
  Score s;
  // Logo: the logo picture fades in and out, the camera steps once, the
  // flash picture lights up.
  s.scene(0, 0);
  s.ramp(MidiAssignments::kLogoPictureController, 0, 127, 1, 3);
  s.slot(MidiAssignments::kCameraNote, 3);
  s.slot(MidiAssignments::kFirstVariantNote, 5);
  s.ramp(MidiAssignments::kLogoPictureController, 127, 0, 5, 7);
  // Wavy tubes: a camera step, the fog lifted, the second picture.
  s.scene(1, 8);
  s.slot(MidiAssignments::kCameraNote, 10);
  s.holdSlot(MidiAssignments::kFirstVariantNote, 11, 12.5);
  s.holdSlot(MidiAssignments::kThirdVariantNote, 13, 15);
  // Ripple grid: the closed tube, the grid hidden, a black background.
  s.scene(2, 16);
  s.holdSlot(MidiAssignments::kFirstVariantNote, 17, 20);
  s.holdSlot(MidiAssignments::kSecondVariantNote, 20, 22);
  s.holdSlot(MidiAssignments::kThirdVariantNote, 22, 23.5);
  // Cube sphere: the pulse pass, a camera step; the photo layer slides in
  // and out.
  s.scene(4, 24);
  s.holdSlot(MidiAssignments::kFirstVariantNote, 25, 26.5);
  s.slot(MidiAssignments::kCameraNote, 29);
  s.ramp(MidiAssignments::kPhotoController, 0, 127, 25.5, 28.5);
  s.ramp(MidiAssignments::kPhotoController, 127, 0, 30, 31.5);
  // Metaballs: the first lyrics shown and cued, a camera step (the camera
  // after it, seeing the balls' glowing backs, would white the frame out).
  s.scene(5, 32);
  s.holdSlot(MidiAssignments::kLyricsAShowNote, 32, 38.5);
  s.slot(MidiAssignments::kLyricsANextNote, 32.5);
  s.slot(MidiAssignments::kCameraNote, 34);
  // Bubbles: the glow sprites, a camera step.
  s.scene(6, 40);
  s.ramp(MidiAssignments::kGlowSpritesController, 0, 60, 41, 43);
  s.slot(MidiAssignments::kCameraNote, 42);
  s.ramp(MidiAssignments::kGlowSpritesController, 60, 0, 45.5, 47);
  // Ufo: a camera step and two flashes on the crashes.
  s.scene(7, 48);
  s.slot(MidiAssignments::kCameraNote, 49.5);
  s.controller(MidiAssignments::kFlashController, 127, 51);
  s.controller(MidiAssignments::kFlashController, 0, 51.5);
  s.controller(MidiAssignments::kFlashController, 90, 53);
  s.controller(MidiAssignments::kFlashController, 0, 53.5);
  // Second tunnel: strand bundles, the picture in the picture; the
  // fade-glow blocks.
  s.scene(8, 56);
  s.holdSlot(MidiAssignments::kThirdVariantNote, 57, 60);
  s.holdSlot(MidiAssignments::kFirstVariantNote, 60, 63);
  s.ramp(MidiAssignments::kFadeGlowController, 0, 64, 61, 62.25);
  s.ramp(MidiAssignments::kFadeGlowController, 64, 0, 62.5, 63.75);
  // Tronic: a camera step (on release), the sphere in the box, lightning;
  // the plasma shadows.
  s.scene(9, 64);
  s.slot(MidiAssignments::kCameraNote, 65);
  s.holdSlot(MidiAssignments::kFirstVariantNote, 65.5, 68);
  s.holdSlot(MidiAssignments::kThirdVariantNote, 68, 71);
  s.controller(MidiAssignments::kPlasmaController, 40, 65.5);
  s.controller(MidiAssignments::kPlasmaController, 100, 67);
  s.controller(MidiAssignments::kPlasmaController, 0, 69.5);
  // Colorama: the second object; the strands hidden from just before it on
  // (as their sphere grows they cover the frame in white); the scan-line
  // ghost.
  s.scene(10, 72);
  s.holdSlot(MidiAssignments::kThirdVariantNote, 74, 77);
  s.holdSlot(MidiAssignments::kFirstVariantNote, 73.25, 78.5);
  s.controller(MidiAssignments::kScanlineJitterController, 80, 73.5);
  s.controller(MidiAssignments::kScanlineJitterController, 0, 76.5);
  // Growing tubes: the second lyrics back to their start, shown and
  // stepped; the greetings shown and stepped; a camera step.
  s.scene(11, 80);
  s.slot(MidiAssignments::kLyricsBStartNote, 80.5);
  s.holdSlot(MidiAssignments::kLyricsBShowNote, 81, 87);
  s.slot(MidiAssignments::kLyricsBNextNote, 81.5);
  s.slot(MidiAssignments::kLyricsBNextNote, 84.5);
  s.holdSlot(MidiAssignments::kGreetingsNote, 82.5, 87);
  s.slot(MidiAssignments::kGreetingsStepNote, 82.5);
  s.slot(MidiAssignments::kGreetingsStepNote, 84);
  s.slot(MidiAssignments::kGreetingsStepNote, 85.5);
  s.slot(MidiAssignments::kCameraNote, 83);
  // The final scene (3), held for two bars; its release, the stream's last
  // event, latches the end screen.
  s.holdScene(3, kFinalSceneBeat, kFinalSceneBeat + kBeatsPerScene);
  s.slot(MidiAssignments::kCameraNote, kFinalSceneBeat + 1.5);
  return s.write(path);
}

bool writeIdleStream(const std::string& path) { return Score().write(path); }
