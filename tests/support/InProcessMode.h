#pragma once
// InProcessMode: a mode's part run in-process by the application on its own
// settings file of the default data, in a hidden window of the caller's
// size, with the clock stepped by the caller: each tick is the
// application's frame after the clock has run on by the caller's step. Live
// MIDI without a port, no sound driver. Everything the start-up set is put
// back when it goes. For the tests (ModeTest) and the benchmarks of
// whole modes; header-only.
//
//   InProcessMode mode;
//   mode.start(6, 640, 480);
//   mode.tick(1.0 / 60.0);
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "app/Application.h"
#include "app/ApplicationGlobals.h"
#include "app/Clock.h"
#include "app/ControllerValues.h"
#include "app/SoundSystem.h"
#include "app/StartDialog.h"
#include "foundation/IniFile.h"
#include "parts/PartFactory.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"
#include "support/DefaultData.h"

class InProcessMode {
 public:
  static constexpr int64_t kTicksPerSecond = 1000000;

  // The settings of the global file replaced by `text`.
  static void useSettings(const std::string& text) {
    iniFile.~IniFile();
    new (&iniFile) IniFile();
    iniFile.parseText(text.data(), static_cast<int32_t>(text.size()));
  }

  InProcessMode() {
    static bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ready = videoHeld;
    dmusicUseSystemPorts(false);
    soundSystem.initSetSoundDriver(0);
    Application::setPartFactory(createModePart);
    createMidiOption = true;  // live input without a port
    ticks() = 10 * kTicksPerSecond;
    Clock::setCounterSource(steppedCounter);
  }
  ~InProcessMode() {
    delete application;
    application = nullptr;
    if (direct3DInterface != nullptr) direct3DInterface->Release();
    direct3DInterface = nullptr;
    data.reset();
    Application::setPartFactory(nullptr);
    Clock::setCounterSource(nullptr);
    winResetForTest();
    d3d8ClearTestSeam();
    dmusicUseSystemPorts(true);
    resetStartDialogState();
    controllerTable.clear();
    useSettings("");
  }
  InProcessMode(const InProcessMode&) = delete;
  InProcessMode& operator=(const InProcessMode&) = delete;

  // False when there is no video for the hidden window.
  bool isReady() const { return ready; }

  // The application on the settings of "mode<mode>" (`extra` lines before
  // them win), created in a width x height window; false without a part.
  bool start(int mode, int width, int height, const std::string& extra = "") {
    useModeSettings(mode, extra);
    return create(width, height);
  }
  // The two halves of start, for callers that change the settings between
  // them (the data directories are set by the first).
  void useModeSettings(int mode, const std::string& extra = "") {
    useSettings(extra + "\n" + defaultDataSettings("mode" + std::to_string(mode)));
    data.reset(new DefaultDataScope);
  }
  bool create(int width, int height) {
    direct3DInterface = Direct3DCreate8(120);
    application = new Application;
    StartSettings settings;
    settings.width = width;
    settings.height = height;
    settings.title = "in-process mode";
    settings.stencil = iniFile.getBool("isStencil");
    settings.glow = iniFile.getBool("isGlow");
    application->create(settings);
    return application->getPart() != nullptr;
  }

  // One frame of the application once the clock has run on by `seconds`.
  void tick(double seconds) {
    ticks() += static_cast<int64_t>(seconds * kTicksPerSecond);
    application->pumpMessages();
    application->tick();
  }

  Application* getApplication() const { return application; }

 private:
  static int64_t& ticks() {
    static int64_t clockTicks = 0;
    return clockTicks;
  }
  static bool steppedCounter(int64_t& counter, int64_t& frequency) {
    counter = ticks();
    frequency = kTicksPerSecond;
    return true;
  }

  std::unique_ptr<DefaultDataScope> data;
  bool ready = false;
};
