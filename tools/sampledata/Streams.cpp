#include "Streams.h"

#include <cmath>
#include <cstdio>

#include "Music.h"
#include "app/MidiDemo.h"
#include "app/MidiEvent.h"
#include "foundation/wFile.h"

namespace {

// The demo's keys: note slot n of the demo part is MIDI note 48 + n.
constexpr int kSlotBase = 48;
constexpr int kCameraSlot = 12;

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
  bool write(const std::string& path) {
    wFile file(String(path.c_str()), true);
    demo.serialize(file);
    file.close();
    if (file.isDamaged()) std::fprintf(stderr, "sampledata: cannot write %s\n", path.c_str());
    return !file.isDamaged();
  }

 private:
  MidiDemo demo;
};

}  // namespace

bool writeDemoStream(const std::string& path) {
  // Two bars (eight beats, five seconds) per scene; the scene keys are the
  // note slots of the demo part: 0 logo, 2 wavy tubes, 4 ripple grid,
  // 7 cube sphere, 9 metaballs, 11 bubbles, 1 ufo, 3 second tunnel,
  // 6 tronic, 8 colorama, 10 growing tubes, 5 the final scene.
  Score s;
  // Logo: the logo picture fades in and out (controller 17), the camera
  // steps once, the flash picture lights up.
  s.slot(0, 0);
  s.ramp(17, 0, 127, 1, 3);
  s.slot(kCameraSlot, 3);
  s.slot(14, 5);
  s.ramp(17, 127, 0, 5, 7);
  // Wavy tubes: a camera step, the fog lifted, the second picture.
  s.slot(2, 8);
  s.slot(kCameraSlot, 10);
  s.holdSlot(14, 11, 12.5);
  s.holdSlot(16, 13, 15);
  // Ripple grid: the closed tube, the grid hidden, a black background.
  s.slot(4, 16);
  s.holdSlot(14, 17, 20);
  s.holdSlot(15, 20, 22);
  s.holdSlot(16, 22, 23.5);
  // Cube sphere: the pulse pass, a camera step; the photo layer slides in
  // and out (controller 10).
  s.slot(7, 24);
  s.holdSlot(14, 25, 26.5);
  s.slot(kCameraSlot, 29);
  s.ramp(10, 0, 127, 25.5, 28.5);
  s.ramp(10, 127, 0, 30, 31.5);
  // Metaballs: the first lyrics shown (slot 20) and cued (slot 21), a
  // camera step (the camera after it, seeing the balls' glowing backs,
  // would white the frame out).
  s.slot(9, 32);
  s.holdSlot(20, 32, 38.5);
  s.slot(21, 32.5);
  s.slot(kCameraSlot, 34);
  // Bubbles: the glow sprites (controller 11), a camera step.
  s.slot(11, 40);
  s.ramp(11, 0, 60, 41, 43);
  s.slot(kCameraSlot, 42);
  s.ramp(11, 60, 0, 45.5, 47);
  // Ufo: a camera step and two flashes (controller 12) on the crashes.
  s.slot(1, 48);
  s.slot(kCameraSlot, 49.5);
  s.controller(12, 127, 51);
  s.controller(12, 0, 51.5);
  s.controller(12, 90, 53);
  s.controller(12, 0, 53.5);
  // Second tunnel: strand bundles, the picture in the picture; the
  // fade-glow blocks (controller 13).
  s.slot(3, 56);
  s.holdSlot(16, 57, 60);
  s.holdSlot(14, 60, 63);
  s.ramp(13, 0, 64, 61, 62.25);
  s.ramp(13, 64, 0, 62.5, 63.75);
  // Tronic: a camera step (on release), the sphere in the box, lightning;
  // the plasma shadows (controller 14).
  s.slot(6, 64);
  s.slot(kCameraSlot, 65);
  s.holdSlot(14, 65.5, 68);
  s.holdSlot(16, 68, 71);
  s.controller(14, 40, 65.5);
  s.controller(14, 100, 67);
  s.controller(14, 0, 69.5);
  // Colorama: the second object; the strands hidden from just before it on
  // (as their sphere grows they cover the frame in white); the scan-line
  // ghost (controller 15).
  s.slot(8, 72);
  s.holdSlot(16, 74, 77);
  s.holdSlot(14, 73.25, 78.5);
  s.controller(15, 80, 73.5);
  s.controller(15, 0, 76.5);
  // Growing tubes: the second lyrics back to their start (18), shown (17)
  // and stepped (19); the greetings shown (23) and stepped (24); a camera
  // step.
  s.slot(10, 80);
  s.slot(18, 80.5);
  s.holdSlot(17, 81, 87);
  s.slot(19, 81.5);
  s.slot(19, 84.5);
  s.holdSlot(23, 82.5, 87);
  s.slot(24, 82.5);
  s.slot(24, 84);
  s.slot(24, 85.5);
  s.slot(kCameraSlot, 83);
  // The final scene, held for two bars; its release latches the end screen.
  s.holdSlot(5, 88, 96);
  s.slot(kCameraSlot, 89.5);
  return s.write(path);
}

bool writeIdleStream(const std::string& path) { return Score().write(path); }
