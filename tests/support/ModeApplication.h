#pragma once
// One mode of the player run in-process by the application on its own
// settings file of the default data, as the player runs it, for the part
// tests (ModeTest) and the mode benchmarks: a window of the asked size, the
// start dialog's stencil and glow choices from the settings, live MIDI
// without a port, the clock stepped by the caller, so every frame falls at a
// fixed clock time, and the random generator seeded alike on every run.
// Ending it puts the application, the window layer, the clock and the
// settings back. Header-only.
//
//   ModeApplication mode(6, 640, 480);
//   mode.frame(1.0 / 60.0);
//
// A caller that changes the settings before the application is made starts
// it in two steps: ModeApplication::settingsFirst(6), then create(w, h).
// A mode that writes (a recording, a screenshot) runs on a base directory
// of its own laid out as the default data (DefaultDataLinks), given as
// settingsFirst's `root`.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "app/Application.h"
#include "app/Clock.h"
#include "app/SoundSystem.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "parts/PartFactory.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "rendering/Renderer.h"
#include "support/ApplicationWorld.h"
#include "support/DefaultData.h"

// The settings file replaced by `text`.
inline void useSettingsText(const std::string& text) {
  iniFile.~IniFile();
  new (&iniFile) IniFile();
  iniFile.parseText(text.data(), static_cast<int32_t>(text.size()));
}

class ModeApplication {
 public:
  static constexpr int64_t kTicksPerSecond = 1000000;
  static constexpr uint32_t kRandomSeed = 4711;

  // False when SDL's video could not start.
  static bool videoReady() {
    static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    return held;
  }

  // With `replay`, the mode's recorded stream ("demoFileName") is replayed
  // from clock time 0 instead; `firstLines` come before the mode's
  // settings, so they win over its own.
  ModeApplication(int mode, int width, int height, bool replay = false, const std::string& firstLines = "")
      : ModeApplication(mode, replay, firstLines) {
    create(width, height);
  }
  // The first step of a two-step start: the mode's settings and its data
  // directories, which the caller may change before `create`; the data's
  // base directory is `root`.
  static std::unique_ptr<ModeApplication> settingsFirst(int mode, const std::string& firstLines = "",
                                                        bool replay = false,
                                                        const std::string& root = defaultDataRoot()) {
    return std::unique_ptr<ModeApplication>(new ModeApplication(mode, replay, firstLines, root));
  }
  // The application in a width x height window; false when it has no part.
  bool create(int width, int height) {
    direct3DInterface = Direct3DCreate8(120);
    application = new Application;
    StartSettings settings;
    settings.width = width;
    settings.height = height;
    settings.title = "mode";
    settings.stencil = iniFile.getBool("isStencil");
    settings.glow = iniFile.getBool("isGlow");
    application->create(settings);
    return application->getPart() != nullptr;
  }
  ~ModeApplication() {
    endApplicationWorld();
    data.reset();
    Clock::setCounterSource(nullptr);
    useSettingsText("");
  }
  ModeApplication(const ModeApplication&) = delete;
  ModeApplication& operator=(const ModeApplication&) = delete;

  // The clock runs on by `seconds`, then one frame: messages, MIDI, update,
  // render, present.
  void frame(double seconds) {
    ticks() += static_cast<int64_t>(seconds * kTicksPerSecond);
    application->pumpMessages();
    application->tick();
  }

 private:
  ModeApplication(int mode, bool replay, const std::string& firstLines,
                  const std::string& root = defaultDataRoot()) {
    initMath();  // the sine table, as the player's start-up fills it
    seedRandom(kRandomSeed);  // instead of the clock's seed of the start-up
    dmusicUseSystemPorts(false);
    soundSystem.initSetSoundDriver(0);
    Application::setPartFactory(modePartFactory());
    createMidiOption = !replay;  // live input without a port: no stream replayed
    ticks() = 10 * kTicksPerSecond;
    Clock::setCounterSource(steppedCounter);
    Clock::reset();
    useSettingsText(firstLines + "\n" + defaultDataSettings("mode" + std::to_string(mode)));
    data = std::make_unique<DefaultDataScope>(root);
  }

  static int64_t& ticks() {
    static int64_t counter = 0;
    return counter;
  }
  static bool steppedCounter(int64_t& counter, int64_t& frequency) {
    counter = ticks();
    frequency = kTicksPerSecond;
    return true;
  }

  std::unique_ptr<DefaultDataScope> data;
};
