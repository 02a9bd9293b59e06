#pragma once
// ModeTest: the test fixture over ModeApplication. A mode's part runs
// in-process on its settings file of the default data, its clock stepped by
// the test; frameAfter reads each frame back for the probes.
//
//   class MyMode : public ModeTest {};
//   TEST_F(MyMode, ...) { start(6); Frame seen = frameAfter(0.5, 0); ... }
//
// The settings file's lines come after a test's own, so the test's win. A
// quit request left over is taken back at the end (tests that expect one
// take it first with sysTakeQuitRequest).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ApplicationGlobals.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "support/DevicePixels.h"
#include "support/DrawerFixture.h"
#include "support/ModeApplication.h"

class ModeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError(); }
  void TearDown() override {
    mode.reset();
    sysTakeQuitRequest();
  }

  void start(int number, int width = 160, int height = 120, const std::string& extra = "") {
    useModeSettings(number, extra);
    create(width, height);
  }
  // The two halves of start, for tests that change the settings between
  // them (the data directories are set by the first).
  void useModeSettings(int number, const std::string& extra = "") {
    mode.reset();
    mode = ModeApplication::settingsFirst(number, extra);
  }
  void create(int width, int height) { ASSERT_TRUE(mode->create(width, height)); }

  // The frame the application draws once its clock has run on by `seconds`,
  // against the colour `clearedTo` (0x00RRGGBB) for the probes.
  Frame frameAfter(double seconds, uint32_t clearedTo) {
    mode->frame(seconds);
    return Frame(readTargetPixels(application->getRenderer()->getDevice()), clearedTo);
  }

  // The application runs as the global `application`.
  std::unique_ptr<ModeApplication> mode;
};
