// The demo part on the default data set, headless: what its notes and
// controllers choose (scene keys, the latching end screen, the fader that
// ends the waiting screen, the greetings key, the fade-glow layer standing
// in for the scene), its screenshot, and the whole recorded demo stream
// played through the application under a scripted clock, checked at the
// stream's events for the scene shown, the layers' levels and the frame,
// and all along for frames lost to black or white.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/Clock.h"
#include "app/ControllerValues.h"
#include "app/Midi.h"
#include "app/MidiAssignments.h"
#include "app/MidiServices.h"
#include "app/SoundSystem.h"
#include "app/StartDialog.h"
#include "effects/LoadingScreen.h"
#include "parts/PartFactory.h"
#include "parts/demo/DemoPart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/fsound/Mp3Fixture.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinTestSeam.h"
#include "support/DebugCapture.h"
#include "support/DefaultData.h"
#include "support/DemoStream.h"
#include "support/DrawerFixture.h"
#include "support/ModeApplication.h"
#include "support/PlayerRun.h"
#include "support/ScreenShotPlaces.h"
#include "support/SourceIndex.h"
#include "support/TempDir.h"

namespace {

using Keys = MidiAssignments;

// A demo part created, given the glow and loaded as the application does,
// on the default data.
class DemoPartTest : public DrawerFixture {
 public:
  void SetUp() override {
    DrawerFixture::SetUp();
    DemoPart::resetRunFlags();
    controllerTable.clear();
  }
  void TearDown() override {
    part.reset();
    data.reset();
    EXPECT_FALSE(sysIsQuitRequested()) << "no fatal error";
    controllerTable.clear();
    DemoPart::resetRunFlags();
    DrawerFixture::TearDown();
    useSettingsText("");
  }

  void start(bool waitForFader = false, bool createOnly = false) {
    useSettingsText(waitForFader ? "waitForFader true" : "");
    data = std::make_unique<DefaultDataScope>();
    part = std::make_unique<DemoPart>(renderer.get());
    part->create();
    if (createOnly) return;
    part->setGlow(true);
    part->load();
  }
  void hold(const std::vector<int>& slots) {
    for (int slot = 0; slot < DemoPart::kNoteSlots; ++slot) part->setNote(slot, 0);
    for (int slot : slots) part->setNote(slot, 100);
  }
  // The keys of the scenes of these indexes held, and no other note.
  void holdScenes(const std::vector<int>& sceneIndexes) {
    std::vector<int> keys;
    for (int scene : sceneIndexes) keys.push_back(Keys::kSceneNotes[scene]);
    hold(keys);
  }
  // One frame of the part: its update, then its main pass.
  Frame show(double dt = 0.04) {
    part->update(dt);
    return frame([&] { part->render(nullptr, PassFlag::normal); });
  }

  std::unique_ptr<DefaultDataScope> data;
  std::unique_ptr<DemoPart> part;
};

TEST_F(DemoPartTest, CreatesAndLoadsEveryChildEndsTheLoadingScreenAndShootsThe512By512Frame) {
  start(false, true);
  EXPECT_NE(LoadingScreen::getCurrent(), nullptr) << "shown while the scenes load";
  EXPECT_EQ(renderer->getFrustum().getFar(), CameraFrustum::farScene().getFar()) << "the demo's far frustum";
  EXPECT_EQ(part->getSceneIndex(), 0);
  EXPECT_NE(part->getGlowFilter(), nullptr);
  for (int i = 0; i < DemoPart::kSceneCount; ++i) EXPECT_TRUE(part->hasScene(i)) << i;
  for (int i = 0; i < DemoPart::kLayerCount; ++i) {
    DemoLayer* layer = DemoPart::kLayers[i].member.get(*part);
    ASSERT_NE(layer, nullptr) << "layer " << i;
    EXPECT_TRUE(layer->isEnabled()) << "layer " << i << " switched on by create";
  }
  part->setGlow(true);
  part->load();
  EXPECT_EQ(LoadingScreen::getCurrent(), nullptr) << "destroyed at the end of load";
  Frame logo = show();
  EXPECT_TRUE(logo.drawn(region::whole)) << "before any key, the logo scene";

  // The shot is written to the base directory, beside the player's files.
  ScreenShotPlaces shots;
  const auto shoot = [&] {
    renderer->beginScene();
    part->render(nullptr, PassFlag::normal);
    part->screenShot();
    renderer->endScene();
  };
  shots.take(shoot);
  EXPECT_TRUE(shots.nothingElseWritten());
  Image shot;
  ASSERT_TRUE(shot.decodeJPG(shots.shot().c_str()));
  EXPECT_EQ(shot.getWidth(), 512);
  EXPECT_EQ(shot.getHeight(), 512);
  // A frame that cannot be read back writes nothing: the last shot stays.
  const std::string lastShot = readWholeFile(shots.shot());
  std::vector<std::string> boxes;
  sysSetMessageBoxHook([&](const MessageBoxRecord& box) { boxes.push_back(box.text); });
  sysInjectFault("CreateTexture");
  shots.take(shoot);
  sysSetMessageBoxHook(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"RenderTarget::getImage - sysmemTextureCreate failed"});
  EXPECT_TRUE(sysTakeQuitRequest());
  EXPECT_EQ(readWholeFile(shots.shot()), lastShot);
  EXPECT_TRUE(shots.nothingElseWritten());

  part->setGlow(false);
  EXPECT_EQ(part->getGlowFilter(), nullptr) << "released when the glow is off";
}

TEST_F(DemoPartTest, SceneKeysChooseTheLatestInSceneOrderReleaseKeepsItAndTheFinalScenesReleaseLatchesTheEndScreen) {
  start();
  // The keys held, by the index of their scenes.
  const struct {
    std::vector<int> held;
    int scene;
  } rows[] = {
      {{}, 0},    {{1}, 1},   {{2, 6}, 6}, {{6, 7}, 7}, {{}, 7},  {{8}, 8},       {{9}, 9},
      {{10}, 10}, {{11}, 11}, {{0}, 0},    {{5}, 5},    {{4}, 4}, {{0, 11}, 11},
  };
  for (const auto& row : rows) {
    holdScenes(row.held);
    part->update(0.04);
    renderer->beginScene();
    part->render(nullptr, PassFlag::glow);  // any pass chooses
    renderer->endScene();
    EXPECT_EQ(part->getSceneIndex(), row.scene) << "scene keys " << ::testing::PrintToString(row.held);
  }
  EXPECT_FALSE(DemoPart::isFinalSceneShown());

  // Released before the final scene was ever drawn: nothing.
  holdScenes({DemoPart::kFinalScene});
  hold({});
  show();
  EXPECT_FALSE(DemoPart::isEndScreenLatched());
  EXPECT_EQ(part->getEndScreen()->getTargetLevel(), 0.0f);

  holdScenes({DemoPart::kFinalScene});
  Frame finalScene = show();
  EXPECT_EQ(part->getSceneIndex(), DemoPart::kFinalScene);
  EXPECT_TRUE(DemoPart::isFinalSceneShown());
  EXPECT_FALSE(DemoPart::isEndScreenLatched()) << "not while its key is held";
  hold({});
  show();
  EXPECT_TRUE(DemoPart::isEndScreenLatched());
  for (int i = 0; i < 40; ++i) show();
  Frame endScreen = show();
  // Another scene key afterwards: the end screen still covers the frame.
  holdScenes({1});
  show();
  hold({});
  for (int i = 0; i < 10; ++i) show();
  Frame later = show();
  EXPECT_EQ(part->getEndScreen()->getTargetLevel(), 2.0f);
  EXPECT_TRUE(endScreen.drawn(region::whole));
  EXPECT_LE(std::abs(endScreen.mean(region::whole, 8) - later.mean(region::whole, 8)), 2.0)
      << "the same opaque picture whatever scene lies below";
  EXPECT_GT(std::abs(endScreen.mean(region::whole, 8) - finalScene.mean(region::whole, 8)), 10.0);
}

// The recorded demo of the default data replayed on a scripted MIDI clock,
// its notes handed to the part each tick as the application hands them: a
// slow frame rate chooses the same scenes in the same order as a fast one.
// Its scene keys are taps of 0.156 s on the bar lines (multiples of 5 s), so
// at 4 ticks a second from 0.2 s on each key's press and release fall into
// one tick. The scene is chosen in render alone, so the scenes' update
// (which would cost a minute here) is left out; under "waitForFader", with
// the controllers left at 0, each render only chooses the scene and clears.
TEST_F(DemoPartTest, TheRecordedDemoChoosesTheSameScenesAtFourTicksASecondAsAtSixty) {
  start(true);
  IniFile modeSettings;
  const std::string text = defaultDataSettings("mode1");
  modeSettings.parseText(text.data(), static_cast<int32_t>(text.size()));
  double now = 0.0;
  midiServices().peekTime = [&] { return now; };
  // Each distinct scene in the order chosen, from the first tick on (the
  // stream's first key chooses the logo scene there).
  const auto scenesChosen = [&](double ticksPerSecond, double firstTick) {
    Midi midi;
    midi.setDemoFileName(modeSettings.getString("demoFileName"));
    midi.loadDemo();
    const double pastTheStream = streamEnd(midi.getDemo()) + 2.0;
    std::vector<int> chosen;
    for (int tick = 0; (now = firstTick + tick / ticksPerSecond) <= pastTheStream; ++tick) {
      midi.getPort(0)->update(true, true);
      for (int slot = 0; slot < DemoPart::kNoteSlots; ++slot) part->setNote(slot, midi.getNote(slot));
      renderer->beginScene();
      part->render(nullptr, PassFlag::normal);
      renderer->endScene();
      if (chosen.empty() || chosen.back() != part->getSceneIndex()) chosen.push_back(part->getSceneIndex());
    }
    return chosen;
  };
  const std::vector<int> fast = scenesChosen(60.0, 0.0);
  const std::vector<int> slow = scenesChosen(4.0, 0.2);
  resetMidiServices();
  EXPECT_EQ(std::set<int>(fast.begin(), fast.end()).size(), static_cast<size_t>(DemoPart::kSceneCount))
      << "at 60 ticks a second every scene: " << ::testing::PrintToString(fast);
  EXPECT_EQ(slow, fast);
}

TEST_F(DemoPartTest, WaitForFaderKeepsTheScreenBlackUntilTheFadeGlowFaderFirstRises) {
  start(true);
  Frame waiting = show();
  EXPECT_TRUE(waiting.untouched(region::whole)) << "black, nothing else drawn";
  part->setController(Keys::kFadeGlowController, 0.5f);
  show();
  EXPECT_TRUE(DemoPart::isFaderSeen());
  part->setController(Keys::kFadeGlowController, 0.0f);
  show();
  Frame afterwards = show();
  EXPECT_TRUE(afterwards.drawn(region::whole)) << "lowered again, the black screen does not return";
}

TEST_F(DemoPartTest, ControllersSetTheLayersLevelsTheFadeGlowStandsInForTheSceneAndTheGreetingsNeedTheirKey) {
  start();
  const struct {
    int controller;
    float value;
    float level;
    DemoLayer* (*layer)(DemoPart&);
  } rows[] = {
      {Keys::kPhotoController, 0.0f, 2.0f, [](DemoPart& p) -> DemoLayer* { return p.getPhoto(); }},
      {Keys::kPhotoController, 0.25f, 1.5f, [](DemoPart& p) -> DemoLayer* { return p.getPhoto(); }},
      {Keys::kGlowSpritesController, 0.5f, 0.5f, [](DemoPart& p) -> DemoLayer* { return p.getGlowSprites(); }},
      {Keys::kFlashController, 0.5f, 0.5f, [](DemoPart& p) -> DemoLayer* { return p.getFlash(); }},
      {Keys::kPlasmaController, 0.5f, 0.5f, [](DemoPart& p) -> DemoLayer* { return p.getPlasma(); }},
      {Keys::kScanlineJitterController, 0.5f, 0.5f, [](DemoPart& p) -> DemoLayer* { return p.getScanlineJitter(); }},
      {Keys::kLyricsController, 0.5f, 0.5f, [](DemoPart& p) -> DemoLayer* { return p.getLyricsA(); }},
      {Keys::kLyricsController, 0.5f, 0.5f, [](DemoPart& p) -> DemoLayer* { return p.getLyricsB(); }},
      {Keys::kLogoPictureController, 0.5f, 1.0f, [](DemoPart& p) -> DemoLayer* { return p.getLogoPicture(); }},
  };
  for (const auto& row : rows) {
    part->setController(row.controller, row.value);
    renderer->beginScene();
    part->render(nullptr, PassFlag::glow);
    renderer->endScene();
    EXPECT_FLOAT_EQ(row.layer(*part)->getTargetLevel(), row.level) << "controller " << row.controller;
    part->setController(row.controller, 0.0f);
  }
  // The photo's controller at 0 is its off; anything above it switches it on.
  EXPECT_FALSE(part->getPhoto()->isEnabled());
  part->setController(Keys::kPhotoController, 1e-7f);
  renderer->beginScene();
  part->render(nullptr, PassFlag::glow);
  renderer->endScene();
  EXPECT_TRUE(part->getPhoto()->isEnabled());

  holdScenes({5});  // the metaballs
  show();
  part->setController(Keys::kFadeGlowController, 0.3f);
  show();
  EXPECT_TRUE(part->getFadeGlow()->isEnabled());
  Frame blocks = show();
  EXPECT_TRUE(blocks.drawn(region::whole)) << "the scene through the fade-glow layer";
  part->setController(Keys::kFadeGlowController, 0.0f);
  show();
  EXPECT_FALSE(part->getFadeGlow()->isEnabled());

  // The greetings: drawn only while their note is held, in the main pass.
  holdScenes({0});
  Frame without = show();
  hold({Keys::kSceneNotes[0], Keys::kGreetingsNote});
  Frame with = show();
  EXPECT_GT(with.difference(region::centre) + with.difference(region::whole), 0);
  EXPECT_NE(without.mean(region::whole, 8), with.mean(region::whole, 8)) << "the greeting's letters";
}

// Keys played as a player plays them: on a virtual keyboard, read by a live
// MIDI port, every note slot handed to the part as the application hands
// them, so a slot that no key holds (above MidiAssignments::kLastNoteSlot)
// selects nothing.
class Keyboard {
 public:
  Keyboard() {
    dmusicUseSystemPorts(false);
    port = dmusicAddVirtualPort(u"Keyboard");
    midiServices().getString = [](SettingKey key) {
      return String(key == SettingKey::midiInputPort ? "Keyboard" : "");
    };
    midi.init();
  }
  ~Keyboard() {
    dmusicRemoveVirtualPorts();
    dmusicUseSystemPorts(true);
    resetMidiServices();
  }
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The key held so far released, the slot's key pressed, and the notes
  // handed over.
  void holdOnly(MainPart& part, int slot) {
    if (held >= 0) dmusicQueueMessage(port, {0x80, static_cast<uint8_t>(MidiPort::firstNote + held), 0});
    dmusicQueueMessage(port, {0x90, static_cast<uint8_t>(MidiPort::firstNote + slot), 100});
    held = slot;
    midi.getPort(0)->update(false, true);
    for (int i = 0; i < MidiPort::noteCount; ++i) part.setNote(i, midi.getNote(i));
  }

 private:
  Midi midi;
  int port = -1;
  int held = -1;
};

// The demo's index (src/parts/demo/README.md) says what the part does: each
// scene row's note slot, played on a keyboard, shows a scene of the row's
// class at the row's index;
// the layer rows are the rows of the part's layer table, in its order, each
// naming its layer's class and controller, and each controller moves the
// levels of the layers whose rows name it, and of no other.
TEST_F(DemoPartTest, TheDemosIndexGivesEachSceneItsNoteAndEachLayerItsController) {
  const std::string index = sourceText("src/parts/demo/README.md");
  const auto sceneRows = indexRows(index, "The scenes, by the note that starts each");
  const auto layerRows = indexRows(index, "The overlay layers, by the controller that drives each");
  ASSERT_EQ(sceneRows.size(), static_cast<size_t>(DemoPart::kSceneCount));
  ASSERT_EQ(layerRows.size(), static_cast<size_t>(DemoPart::kLayerCount));
  start();
  Keyboard keyboard;
  ASSERT_FALSE(sysIsQuitRequested()) << "the keyboard's port opened";
  for (const auto& row : sceneRows) {
    const int slot = std::atoi(row[1].c_str());
    keyboard.holdOnly(*part, slot);
    show();
    EXPECT_EQ(part->getSceneIndex(), std::atoi(row[2].c_str())) << row[0] << ", note slot " << slot;
    EXPECT_EQ(className(*part->getScene(part->getSceneIndex())), row[0]) << "note slot " << slot;
  }
  hold({});
  std::set<int> controllers;
  for (int i = 0; i < DemoPart::kLayerCount; ++i) {
    const DemoPart::LayerRow& layer = DemoPart::kLayers[i];
    const bool driven = layer.controller != DemoPart::kNoController;
    EXPECT_EQ(layerRows[i][0], className(*layer.member.get(*part))) << "layer row " << i;
    EXPECT_EQ(layerRows[i][2], driven ? std::to_string(layer.controller) : "none") << layerRows[i][1];
    if (driven) controllers.insert(layer.controller);
  }
  const auto targets = [&] {
    renderer->beginScene();
    part->render(nullptr, PassFlag::glow);
    renderer->endScene();
    std::vector<float> levels;
    for (int i = 0; i < DemoPart::kLayerCount; ++i) {
      levels.push_back(DemoPart::kLayers[i].member.get(*part)->getTargetLevel());
    }
    return levels;
  };
  for (int c : controllers) {
    std::multiset<std::string> named;
    for (const auto& row : layerRows) {
      if (row[2] == std::to_string(c)) named.insert(row[0]);
    }
    const std::vector<float> before = targets();
    part->setController(c, 0.5f);
    const std::vector<float> after = targets();
    part->setController(c, 0.0f);
    std::multiset<std::string> moved;
    for (size_t i = 0; i < before.size(); ++i) {
      if (after[i] != before[i]) moved.insert(className(*DemoPart::kLayers[i].member.get(*part)));
    }
    EXPECT_EQ(moved, named) << "controller " << c;
  }
}

// How much of a frame is lost to black or to white: the shares of pixels
// with no channel above 16 and with none below 240, over the whole frame and
// over its middle (the middle half across and down, where the scenes keep
// their objects).
struct Exposure {
  double time;
  double black;
  double white;
  double middleWhite;
  bool excused;  // under the flash, or the end screen: white or dark by intent

  static Exposure of(const TargetPixels& frame, double time, bool excused) {
    int black = 0, white = 0, middle = 0, middleWhite = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const uint32_t p = frame.at(x, y);
        const int r = static_cast<int>((p >> 16) & 255), g = static_cast<int>((p >> 8) & 255),
                  b = static_cast<int>(p & 255);
        const bool isWhite = std::min({r, g, b}) >= 240;
        black += std::max({r, g, b}) <= 16 ? 1 : 0;
        white += isWhite ? 1 : 0;
        if (4 * x >= frame.width && 4 * x < 3 * frame.width && 4 * y >= frame.height && 4 * y < 3 * frame.height) {
          ++middle;
          middleWhite += isWhite ? 1 : 0;
        }
      }
    }
    const double n = static_cast<double>(frame.width) * frame.height;
    return {time, black / n, white / n, middle == 0 ? 0.0 : static_cast<double>(middleWhite) / middle, excused};
  }
  bool lost() const { return black + white > 0.9; }
};

// The whole recorded demo of the default data through the application, as
// the player runs it, under a scripted clock (no music, so the clock is the
// counter alone), 25 frames a second at 64 x 48; every third frame's
// exposure is kept.
class DemoStreamTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.04;
  static constexpr int kFramesPerSample = 3;

  void SetUp() override {
    ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError();
    DemoPart::resetRunFlags();
  }
  void TearDown() override {
    demo.reset();
    sysTakeQuitRequest();
    DemoPart::resetRunFlags();
  }

  void start() { demo = std::make_unique<ModeApplication>(1, 64, 48, true, "musicOn false\n"); }
  // Frames of 40 ms up to clock time `seconds`.
  void playTo(double seconds) {
    for (; played + kFrame <= seconds + 1e-9; played += kFrame) {
      demo->frame(kFrame);
      if (++frames % kFramesPerSample != 0) continue;
      auto* part = dynamic_cast<DemoPart*>(application->getPart());
      const bool excused = part == nullptr || part->getFlash()->isEnabled() || DemoPart::isEndScreenLatched();
      exposures.push_back(Exposure::of(readTargetPixels(application->getRenderer()->getDevice()), played + kFrame,
                                       excused));
    }
  }
  Frame lastFrame() { return Frame(readTargetPixels(application->getRenderer()->getDevice()), 0x000000); }

  std::unique_ptr<ModeApplication> demo;
  double played = 0.0;
  int frames = 0;
  std::vector<Exposure> exposures;
};

TEST_F(DemoStreamTest, TheRecordedDemoShowsEachSceneAndLayerAtItsEventsAndEndsOnTheEndScreen) {
  DebugCapture debug;
  start();
  ASSERT_FALSE(sysIsQuitRequested()) << "created and loaded without a fatal error";
  auto* part = dynamic_cast<DemoPart*>(application->getPart());
  ASSERT_NE(part, nullptr);
  d3d8ResetStatistics();
  // What the frame shows: the scene (with its layers), or white added all
  // over by the flash.
  enum class Look { drawn, white };
  // Times from the stream: a scene key every 5 s (the scenes in index order
  // but the final one), the final scene held for the last two bars, its key
  // released by the stream's last event; the layers' controllers ramped or
  // set in between. A level of -1 is not checked.
  const MidiDemo& stream = application->getMidi()->getDemo();
  const double finalScene = lastPress(stream, Keys::kSceneNotes[DemoPart::kFinalScene]);
  const double end = streamEnd(stream);
  ASSERT_GT(finalScene, 0.0) << "the stream plays the final scene";
  struct Row {
    double time;
    int scene;
    const char* what;
    DemoLayer* (*layer)(DemoPart&);
    float level;
    bool on;
    Look look;
  };
  auto photo = [](DemoPart& p) -> DemoLayer* { return p.getPhoto(); };
  auto sprites = [](DemoPart& p) -> DemoLayer* { return p.getGlowSprites(); };
  auto flash = [](DemoPart& p) -> DemoLayer* { return p.getFlash(); };
  auto fadeGlow = [](DemoPart& p) -> DemoLayer* { return p.getFadeGlow(); };
  auto plasma = [](DemoPart& p) -> DemoLayer* { return p.getPlasma(); };
  auto jitter = [](DemoPart& p) -> DemoLayer* { return p.getScanlineJitter(); };
  auto lyricsB = [](DemoPart& p) -> DemoLayer* { return p.getLyricsB(); };
  auto logo = [](DemoPart& p) -> DemoLayer* { return p.getLogoPicture(); };
  auto endScreen = [](DemoPart& p) -> DemoLayer* { return p.getEndScreen(); };
  const Row rows[] = {
      {0.5, 0, "logo, its picture not yet up", logo, 0.0f, false, Look::drawn},
      {2.5, 0, "logo picture up (its controller at 127)", logo, 2.0f, true, Look::drawn},
      {4.6, 0, "logo picture down again", logo, 0.0f, false, Look::drawn},
      {7.0, 1, "wavy tubes", photo, 2.0f, false, Look::drawn},
      {12.0, 2, "ripple grid", photo, 2.0f, false, Look::drawn},
      {17.0, 4, "cube sphere, the photo sliding in", photo, -1.0f, true, Look::drawn},
      {18.2, 4, "the photo complete (its controller at 127)", photo, 0.0f, true, Look::drawn},
      {20.5, 5, "metaballs, the photo gone (its controller at 0)", photo, 2.0f, false, Look::drawn},
      {25.4, 6, "bubbles, the spots not yet up", sprites, 0.0f, true, Look::drawn},
      {27.5, 6, "bubbles under the glow sprites (their controller at 60)", sprites, 60.0f / 127.0f, true, Look::drawn},
      {31.9, 7, "ufo, the first flash (its controller at 127)", flash, 1.0f, true, Look::white},
      {32.5, 7, "the flash gone at once (its controller at 0)", flash, 0.0f, false, Look::drawn},
      {37.0, 8, "second tunnel", fadeGlow, 0.0f, false, Look::drawn},
      {38.3, 8, "second tunnel in fade-glow blocks", fadeGlow, -1.0f, true, Look::drawn},
      {38.7, 8, "second tunnel in fade-glow blocks", fadeGlow, -1.0f, true, Look::drawn},
      {40.5, 9, "tronic, the blocks gone", fadeGlow, 0.0f, false, Look::drawn},
      {42.5, 9, "plasma shadows (their controller at 100)", plasma, 100.0f / 127.0f, true, Look::drawn},
      {46.5, 10, "colorama with the scan-line ghost (its controller at 80)", jitter, 80.0f / 127.0f, true, Look::drawn},
      {48.5, 10, "the ghost gone", jitter, 0.0f, false, Look::drawn},
      {52.5, 11, "growing tubes under the second lyrics and the greetings", lyricsB, -1.0f, true, Look::drawn},
      {finalScene + 2.0, 3, "the final scene", endScreen, 0.0f, false, Look::drawn},
      {end + 0.5, 3, "released: the end screen latched", endScreen, 2.0f, true, Look::drawn},
      {end + 6.0, 3, "the end screen stays after the stream", endScreen, 2.0f, true, Look::drawn},
  };
  for (const Row& row : rows) {
    playTo(row.time);
    SCOPED_TRACE(std::to_string(row.time) + " s: " + row.what);
    EXPECT_EQ(part->getSceneIndex(), row.scene);
    DemoLayer* layer = row.layer(*part);
    if (row.level >= 0.0f) {
      EXPECT_NEAR(layer->getTargetLevel(), row.level, 1e-5f);
    }
    EXPECT_EQ(layer->isEnabled(), row.on);
    Frame seen = lastFrame();
    ASSERT_TRUE(seen.readable());
    switch (row.look) {
      case Look::drawn:
        // A scene this build lacks leaves the frame black.
        EXPECT_EQ(seen.drawn(region::whole), part->hasScene(row.scene) || layer->isEnabled());
        break;
      case Look::white:
        EXPECT_GT(seen.mean(region::whole, 8), 200.0) << "white added";
        break;
    }
    ASSERT_FALSE(sysIsQuitRequested()) << "no fatal error";
  }
  EXPECT_TRUE(DemoPart::isEndScreenLatched());
  // Two seconds apart the latched end screen shows the same opaque picture.
  const double endMean = lastFrame().mean(region::whole, 8);
  playTo(end + 8.0);
  EXPECT_NEAR(lastFrame().mean(region::whole, 8), endMean, 2.0);
  for (const std::string& line : debug.lines()) {
    EXPECT_EQ(line.find("not found:"), std::string::npos) << line << ": every file the demo asks for is in the data";
  }
  // Once loaded, the demo draws from the static buffers it filled: none is
  // uploaded again (the lyrics' meshes, for one, are read for the sort of
  // their blended triangles every frame).
  EXPECT_EQ(d3d8GetStatistics().staticBufferRewrites, 0u);

  // Over the whole stream, outside the flash and the end screen: no frame
  // loses a quarter of itself or of its middle to white (the glow, added
  // over bright scenes, can wash an object out to a flat white patch), and
  // no stretch of more than half a second has more than 90 % of its pixels
  // black or white. Such a stretch holds at least four samples 0.12 s apart.
  const double sampleStep = kFrame * kFramesPerSample;
  const int samplesOfALongStretch = static_cast<int>(0.5 / sampleStep);
  ASSERT_GE(exposures.size(), static_cast<size_t>(end / sampleStep)) << "sampled to the stream's end";
  int lostInARow = 0;
  for (const Exposure& e : exposures) {
    if (e.excused) {
      lostInARow = 0;
      continue;
    }
    char at[32];
    std::snprintf(at, sizeof at, "%.2f s: ", e.time);
    EXPECT_LE(e.white, 0.25) << at << "white over the frame";
    EXPECT_LE(e.middleWhite, 0.25) << at << "white over the frame's middle";
    lostInARow = e.lost() ? lostInARow + 1 : 0;
    EXPECT_LT(lostInARow, samplesOfALongStretch)
        << at << e.black << " black and " << e.white << " white, " << lostInARow << " samples in a row";
  }
}

// What SDL's disk audio driver writes, read while it grows: silence from
// the moment the device opens, through however long the demo loads, then
// the music. Where the music begins is found in the stream itself.
class WrittenStream {
 public:
  explicit WrittenStream(std::string path) : path(std::move(path)) {}

  size_t bytes() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
  }
  // The byte offset of the first sample that is not silence, once written.
  std::optional<size_t> firstSound() {
    if (sound || bytes() <= scanned) return sound;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(scanned));
    std::vector<char> fresh(bytes() - scanned);
    in.read(fresh.data(), static_cast<std::streamsize>(fresh.size()));
    const size_t got = static_cast<size_t>(in.gcount()) & ~size_t(1);
    for (size_t at = 0; at < got && !sound; at += 2) {
      if (fresh[at] != 0 || fresh[at + 1] != 0) sound = scanned + at;
    }
    scanned += got;
    return sound;
  }

 private:
  std::string path;
  size_t scanned = 0;
  std::optional<size_t> sound;
};

// The loudest of the interleaved `samples` between `from` and `to` seconds.
int loudestBetween(const std::vector<int16_t>& samples, int channels, double rate, double from, double to) {
  auto at = [&](double seconds) {
    return std::min(samples.size(), static_cast<size_t>(std::max(0.0, seconds) * rate) * static_cast<size_t>(channels));
  };
  int loudest = 0;
  for (size_t i = at(from); i < at(to); ++i) loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
  return loudest;
}

// The player on the demo's own settings, as the README starts it, with
// SDL's disk audio driver taking the music in real time: the whole track
// is played through while the demo runs, and a stop after its end finds no
// fatal error on the way.
TEST(DemoPlayerRun, TheWholeDemoRunsWithTheMusicHeardToItsEnd) {
  namespace fs = std::filesystem;
  TempDir base;
  fs::create_directory_symlink(fs::path(defaultDataPath("data")), base.file("data"));
  const mp3fixture::Pcm track = mp3fixture::decodeReference(defaultDataPath("data/music/track.mp3"));
  ASSERT_GT(track.frames(), 60 * track.rate) << "a track of a minute or more";
  const double trackSeconds = static_cast<double>(track.frames()) / static_cast<double>(track.rate);
  const auto trackSound = std::find_if(track.samples.begin(), track.samples.end(), [](int16_t s) { return s != 0; });
  const double trackLead =
      static_cast<double>((trackSound - track.samples.begin()) / track.channels) / static_cast<double>(track.rate);
  // The device: 16-bit stereo at 44.1 kHz.
  constexpr double kDeviceRate = 44100.0;
  auto deviceBytes = [&](double seconds) { return static_cast<size_t>(seconds * kDeviceRate) * 4; };

  // The music begins where the stream first sounds, less the track's own
  // lead of silence; the run is stopped two seconds after the track's end.
  WrittenStream audio(base.file("audio.raw"));
  auto trackOver = [&] {
    std::optional<size_t> sound = audio.firstSound();
    return sound && audio.bytes() >= *sound + deviceBytes(trackSeconds - trackLead + 2.0);
  };
  // The music plays in real time: the limit is ten times a quiet start-up
  // and the track.
  const double quietSeconds = 10.0 * (kPlayerStartUpSeconds + trackSeconds);
  const PlayerRun run = runPlayer(
      base, "fullScreen false\nscreenWidth 64\nscreenHeight 48\nfastStart true\n" + defaultDataSettings("mode1"), 0,
      {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", base.file("audio.raw")}}, trackOver, quietSeconds);
  EXPECT_EQ(run.exitCode, 128 + SIGTERM) << "stopped by the test, not ended by an error\n" << run.output;
  EXPECT_FALSE(run.says("fatal")) << run.output;
  EXPECT_FALSE(run.says("not found:")) << run.output;
  ASSERT_TRUE(audio.firstSound()) << "the music never sounded";

  // Heard to the end: the track's last bar sounds where it belongs in the
  // stream, about as loud as in the track.
  const double musicStart = static_cast<double>(*audio.firstSound()) / (kDeviceRate * 4) - trackLead;
  const std::vector<int16_t> written = mp3fixture::readDiskOutput(base.file("audio.raw"));
  const double lastBar = trackSeconds - 5.0;
  const int inTrack =
      loudestBetween(track.samples, track.channels, static_cast<double>(track.rate), lastBar, lastBar + 3);
  ASSERT_GT(inTrack, 1000) << "the track's last bar sounds";
  EXPECT_GT(loudestBetween(written, 2, kDeviceRate, musicStart + lastBar, musicStart + lastBar + 3), inTrack / 2)
      << "the music began " << musicStart << " s into the " << static_cast<double>(written.size()) / (2 * kDeviceRate)
      << " s written";
}

}  // namespace
