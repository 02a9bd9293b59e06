// The parts of the five modes: made by number, each the active part, each
// keeping what the application hands over, and each drawing its own frame
// when the application runs it on the offscreen device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>

#include "app/Application.h"
#include "app/ControllerValues.h"
#include "app/SoundSystem.h"
#include "app/StartDialog.h"
#include "foundation/IniFile.h"
#include "parts/BasicPart.h"
#include "parts/demo/DemoPart.h"
#include "parts/EffectTestPart.h"
#include "parts/ObjectViewerPart.h"
#include "parts/ParticleViewerPart.h"
#include "parts/PartFactory.h"
#include "parts/ScriptedScenePart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "support/ApplicationWorld.h"
#include "support/DevicePixels.h"

namespace {

void useSettings(const char* text) {
  iniFile.~IniFile();
  new (&iniFile) IniFile();
  iniFile.parseText(text, static_cast<int32_t>(std::strlen(text)));
}

struct Mode {
  int number;
  const std::type_info& type;
  uint32_t colour;  // the frame it draws while it is a plain stub, 0x00RRGGBB
  bool readsGlobalControllers;
};
const Mode modes[] = {
    {1, typeid(DemoPart), 0x4D1A1A, true},           {2, typeid(ObjectViewerPart), 0x1A3373, true},
    {4, typeid(ParticleViewerPart), 0x661A66, true}, {5, typeid(EffectTestPart), 0x1A6633, true},
    {6, typeid(ScriptedScenePart), 0x734D1A, true},
};

bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

TEST(Parts, TheFactoryMakesThePartOfEachModeAndTheLastMadeIsActive) {
  Renderer* renderer = reinterpret_cast<Renderer*>(0x10);  // kept, never used here
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.number);
    std::unique_ptr<MainPart> part(createModePart(mode.number, renderer));
    ASSERT_NE(part, nullptr);
    const auto& made = *part;
    EXPECT_EQ(typeid(made), mode.type);
    EXPECT_EQ(Renderable::getActivePart(), part.get());
    EXPECT_EQ(part->getRenderer(), renderer);
    EXPECT_EQ(rmObject.getRenderer(), renderer) << "the resource managers get the renderer";
  }
  setResourceManagerRenderer(nullptr);
  for (int other : {0, 3, 7, -1}) EXPECT_EQ(createModePart(other, renderer), nullptr) << other;
}

TEST(Parts, ControllersGoToTheGlobalTableAndThePartsThatReadItBack) {
  useSettings("mode 1");
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.number);
    controllerTable.clear();
    std::unique_ptr<MainPart> part(createModePart(mode.number, nullptr));
    part->setController(12, 0.5f);
    EXPECT_EQ(controllerTable.getCount(), 13);
    EXPECT_EQ(controllerTable.get(12), 0.5f);
    EXPECT_EQ(controllerTable.get(11), 0.0f);
    controllerTable.set(12, 0.25f);  // an effect's view of the table
    EXPECT_EQ(part->getController(12), mode.readsGlobalControllers ? 0.25f : 0.5f);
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

class ModeFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool videoHeld = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(videoHeld) << SDL_GetError();
    dmusicUseSystemPorts(false);
    soundSystem.initSetSoundDriver(0);
    Application::setPartFactory(createModePart);
    createMidiOption = true;  // live input without a port: no recorded stream needed
  }
  void TearDown() override {
    endApplicationWorld();
    sysTakeQuitRequest();
    useSettings("");
  }

  uint32_t centrePixel() { return readTargetPixel(application->getRenderer()->getDevice(), -1, -1); }
};

TEST_F(ModeFrames, EveryModeStartsAndPresentsItsOwnFrame) {
  for (const Mode& mode : modes) {
    // The demo part draws its scenes on the default data
    // (tests/parts/demo/DemoPartTest.cpp).
    if (mode.type == typeid(DemoPart)) continue;
    SCOPED_TRACE(mode.number);
    std::string settings = "mode " + std::to_string(mode.number);
    useSettings(settings.c_str());
    direct3DInterface = Direct3DCreate8(120);
    application = new Application;
    StartSettings start;
    start.width = 48;
    start.height = 32;
    start.title = "TRVN/Ysel";
    application->create(start);
    ASSERT_NE(application->getPart(), nullptr);
    const auto& shown = *application->getPart();
    EXPECT_EQ(typeid(shown), mode.type);
    d3d8ResetStatistics();
    application->pumpMessages();
    application->tick();
    EXPECT_EQ(d3d8GetStatistics().presents, 1u);
    // A part built out draws its own content (tested with its data).
    if (auto* stub = dynamic_cast<BasicPart*>(application->getPart())) {
      EXPECT_TRUE(near(centrePixel(), mode.colour)) << std::hex << centrePixel();
      EXPECT_GT(stub->getElapsed(), -1.0);
    }
    EXPECT_EQ(controllerTable.getCount(), 0) << "no MIDI port, nothing handed over";
    TearDown();
    SetUp();
  }
}

}  // namespace
