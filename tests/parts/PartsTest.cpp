// The parts of the factory's modes: made by number, each the active part,
// each keeping what the application hands over, and each drawing its own
// frame when the application runs it on the offscreen device. Which class
// a mode makes, each part's own test holds (it starts its mode and casts).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationGlobals.h"
#include "app/ControllerValues.h"
#include "app/SoundSystem.h"
#include "foundation/IniFile.h"
#include "foundation/SettingsReader.h"
#include "parts/demo/DemoPart.h"
#include "parts/PartFactory.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "support/ApplicationWorld.h"
#include "support/ModeApplication.h"

namespace {

void useSettings(const char* text) {
  iniFile.~IniFile();
  new (&iniFile) IniFile();
  iniFile.parseText(text, static_cast<int32_t>(std::strlen(text)));
}

const std::vector<int>& modes() { return modePartFactory().modes; }

// The class of the part the factory makes for `mode`.
const std::type_info& partClass(int mode) {
  std::unique_ptr<MainPart> part(createModePart(mode, nullptr));
  const MainPart& made = *part;
  return typeid(made);
}

TEST(Parts, TheFactoryMakesThePartOfEachModeAndTheLastMadeIsActive) {
  Renderer* renderer = reinterpret_cast<Renderer*>(0x10);  // kept, never used here
  for (int mode : modes()) {
    SCOPED_TRACE(mode);
    std::unique_ptr<MainPart> part(createModePart(mode, renderer));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Renderable::getActivePart(), part.get());
    EXPECT_EQ(part->getRenderer(), renderer);
    EXPECT_EQ(rmObject.getRenderer(), renderer) << "the resource managers get the renderer";
  }
  setResourceManagerRenderer(nullptr);
  // Every other number up to one past the highest mode names none.
  const int highest = *std::max_element(modes().begin(), modes().end());
  for (int other = -1; other <= highest + 1; ++other) {
    if (std::count(modes().begin(), modes().end(), other) != 0) continue;
    EXPECT_EQ(createModePart(other, renderer), nullptr) << other;
  }
}

TEST(Parts, ControllersGoToTheGlobalTableAndThePartsThatReadItBack) {
  useSettings("mode 1");
  for (int mode : modes()) {
    SCOPED_TRACE(mode);
    controllerTable.clear();
    std::unique_ptr<MainPart> part(createModePart(mode, nullptr));
    part->setController(12, 0.5f);
    EXPECT_EQ(controllerTable.getCount(), 13);
    EXPECT_EQ(controllerTable.get(12), 0.5f);
    EXPECT_EQ(controllerTable.get(11), 0.0f);
    controllerTable.set(12, 0.25f);  // an effect's view of the table
    EXPECT_EQ(part->getController(12), 0.25f);
    EXPECT_EQ(part->getController(11), 0.0f);
    part->setSyncValue(3);
    EXPECT_EQ(part->getSyncValue(), 3);
    part->setNote(5, 90);
    EXPECT_EQ(part->isNoteOn(5), 90);
    EXPECT_EQ(part->isNoteOn(4), 0);
    EXPECT_EQ(part->isNoteOn(49), 0);
  }
  controllerTable.clear();
  useSettings("");
}

// Each mode, started on its settings and run for a few frames, reads the
// keys whose rows of the settings table name it and none whose rows name
// other modes only (the rows of "all" are read as the run needs them).
TEST(Parts, EachModeReadsTheKeysItsSettingsRowsName) {
  ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError();
  for (int mode : modes()) {
    SCOPED_TRACE(mode);
    runSettings().forgetReads();
    {
      ModeApplication run(mode, 64, 48);
      for (int frame = 0; frame < 3; ++frame) run.frame(1.0 / 60.0);
    }
    for (const SettingRow& row : kSettingsTable) {
      if (std::strcmp(row.readIn, "all") == 0) continue;
      EXPECT_EQ(runSettings().hasRead(row.key), settingReadInMode(row, mode)) << row.name << ": \"Read in\" " << row.readIn;
    }
  }
}

class ModeFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(videoHeld) << SDL_GetError();
    dmusicUseSystemPorts(false);
    soundSystem.initSetSoundDriver(0);
    Application::setPartFactory(modePartFactory());
    createMidiOption = true;  // live input without a port: no recorded stream needed
  }
  void TearDown() override {
    endApplicationWorld();
    sysTakeQuitRequest();
    useSettings("");
  }
};

TEST_F(ModeFrames, EveryModeStartsAndPresentsItsOwnFrame) {
  for (int mode : modes()) {
    SCOPED_TRACE(mode);
    std::string settings = "mode " + std::to_string(mode);
    useSettings(settings.c_str());
    const std::type_info& type = partClass(mode);
    // The demo part draws its scenes on the default data
    // (tests/parts/demo/DemoPartTest.cpp).
    if (type == typeid(DemoPart)) continue;
    direct3DInterface = Direct3DCreate8(120);
    application = new Application;
    StartSettings start;
    start.width = 48;
    start.height = 32;
    start.title = "TRVN/Ysel";
    application->create(start);
    ASSERT_NE(application->getPart(), nullptr);
    const auto& shown = *application->getPart();
    EXPECT_EQ(typeid(shown), type);
    d3d8ResetStatistics();
    application->pumpMessages();
    application->tick();
    EXPECT_EQ(d3d8GetStatistics().presents, 1u);
    EXPECT_EQ(controllerTable.getCount(), 0) << "no MIDI port, nothing handed over";
    TearDown();
    SetUp();
  }
}

}  // namespace
