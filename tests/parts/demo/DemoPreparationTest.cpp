// The demo part's preparation at the end of its load: a scripted show of
// every scene on the default data, played once with the preparation and
// once without, each in a process of its own (the scenes' class-wide state,
// the random generator and the resource caches belong to the process, so
// only fresh processes start alike). The frames read back at the same clock
// times must be the same, and with the preparation no switch to a scene, to
// one of its notes or to a layer builds a program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestDemoParent.h"
#include "app/ControllerValues.h"
#include "app/MidiAssignments.h"
#include "foundation/MathFunctions.h"
#include "parts/demo/ColoramaScene.h"
#include "parts/demo/CubeSphereScene.h"
#include "parts/demo/DemoPart.h"
#include "parts/demo/LogoScene.h"
#include "parts/demo/RippleGridScene.h"
#include "parts/demo/Tronic3Scene.h"
#include "parts/demo/Tunnel2Scene.h"
#include "parts/demo/WavyTubeScene.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "support/DefaultData.h"
#include "support/DrawerFixture.h"
#include "support/ModeApplication.h"
#include "support/SourceIndex.h"
#include "support/TempDir.h"

namespace {

// One scene's part of the show: its key held alone, then with the notes
// that change what it draws, then with one layer's controller up. Every
// scene of the demo part's table has a row (a scene without one fails the
// test by its name).
struct ShowRow {
  int scene;
  std::vector<int> notes;
  int controller;
  float value;
};

using Keys = MidiAssignments;
const ShowRow kShow[] = {
    // The logo: its flash, the logo picture.
    {0, {LogoScene::kFlashNote}, Keys::kLogoPictureController, 1.0f},
    // Wavy tubes without fog, the photo.
    {1, {WavyTubeScene::kNoFogNote}, Keys::kPhotoController, 0.5f},
    // Ripple grid: the tube, no grid, black; the glow sprites.
    {2,
     {RippleGridScene::kTubeNote, RippleGridScene::kHideGridNote, RippleGridScene::kBlackNote},
     Keys::kGlowSpritesController,
     1.0f},
    // The final scene, the flash.
    {3, {}, Keys::kFlashController, 1.0f},
    // The cube sphere's pulse, the fade glow.
    {4, {CubeSphereScene::kPulseNote}, Keys::kFadeGlowController, 0.5f},
    // Metaballs, the plasma; bubbles, the plasma's other alpha test.
    {5, {}, Keys::kPlasmaController, 0.3f},
    {6, {}, Keys::kPlasmaController, 1.0f},
    // Ufo, the scan-line ghost.
    {7, {}, Keys::kScanlineJitterController, 1.0f},
    // Second tunnel: its picture, the bundles; the lyrics.
    {8, {Tunnel2Scene::kPictureNote, Tunnel2Scene::kBundlesNote}, Keys::kLyricsController, 1.0f},
    // Tronic: the sphere box, the lightning; the fade glow.
    {9, {Tronic3Scene::kSphereBoxNote, Tronic3Scene::kLightningNote}, Keys::kFadeGlowController, 0.5f},
    // Colorama: no strands, the other object; the photo.
    {10, {ColoramaScene::kStrandsOffNote, ColoramaScene::kColoramaNote}, Keys::kPhotoController, 0.5f},
    // Growing tubes under both lyrics' lines.
    {11, {Keys::kLyricsBShowNote, Keys::kLyricsAShowNote}, Keys::kLyricsController, 1.0f},
};
constexpr int kRows = sizeof(kShow) / sizeof(kShow[0]);
// Frames of 40 ms per step of a row; the last frame of each step is kept.
constexpr int kFramesPerStep = 5;
constexpr int kSteps = 3;

// What a run of the show leaves: per row its kept frames, the programs
// built while it played and, at its end, what the frames do not show at
// once: the random generator, the second tunnel's picture place and every
// layer's level.
const int kStateFigures = 2 + DemoPart::kLayerCount;
struct ShowRun {
  std::vector<TargetPixels> frames;
  std::vector<uint64_t> built;
  std::vector<double> state;
};

void noteState(DemoPart& part, std::vector<double>& state) {
  state.push_back(static_cast<double>(getRandomState()));
  state.push_back(static_cast<double>(Tunnel2Scene::getPictureX()));
  for (int i = 0; i < DemoPart::kLayerCount; ++i) {
    state.push_back(static_cast<double>(DemoPart::kLayers[i].member.get(part)->getLevel()));
  }
}

// The class of scene `index` of the demo part's table, as the failures name
// it.
std::string sceneClassName(int index, Renderer& renderer) {
  TestDemoParent parent(&renderer);
  const DemoSceneSlot slot = DemoPart::makeScene(index, &parent);
  return slot.scene.isNull() ? "not in this build" : className(*slot.scene);
}

class DemoPreparationTest : public DrawerFixture {
 protected:
  // The show played in a fresh process, with or without the preparation;
  // its figures come back through a file.
  ShowRun runInOwnProcess(bool prepared) {
    const std::string path = sharedDirectory() + (prepared ? "/prepared" : "/unprepared");
    EXPECT_EXIT(playShow(prepared, path), ::testing::ExitedWithCode(0), "");
    return readRun(path);
  }

 private:
  void playShow(bool prepared, const std::string& path) {
    DemoPart::resetRunFlags();
    controllerTable.clear();
    DemoPart::setPreparingDrawing(prepared);
    useSettingsText("");
    ShowRun run;
    {
      DefaultDataScope defaultData;
      DemoPart part(renderer.get());
      part.create();
      part.setGlow(true);
      part.load();
      for (const ShowRow& row : kShow) {
        const uint64_t before = d3d8GetStatistics().programsBuilt;
        for (int step = 0; step < kSteps; ++step) {
          for (int slot = 0; slot < DemoPart::kNoteSlots; ++slot) part.setNote(slot, 0);
          part.setNote(Keys::kSceneNotes[row.scene], 100);
          if (step >= 1) {
            for (int note : row.notes) part.setNote(note, 100);
          }
          part.setController(row.controller, step == 2 ? row.value : 0.0f);
          for (int f = 0; f < kFramesPerStep; ++f) {
            part.update(0.04);
            renderer->beginScene();
            part.render(nullptr, PassFlag::normal);
            renderer->endScene();
          }
          run.frames.push_back(readTargetPixels(renderer->getDevice()));
        }
        part.setController(row.controller, 0.0f);
        run.built.push_back(d3d8GetStatistics().programsBuilt - before);
        noteState(part, run.state);
      }
    }
    writeRun(run, path);
    std::fflush(nullptr);
    _exit(0);
  }

  // The test's directory, handed to the processes it starts (which run the
  // test again from its start) through the environment.
  std::string sharedDirectory() {
    constexpr const char* kName = "ZD_PREPARATION_TEST_DIR";
    if (const char* inherited = std::getenv(kName)) return inherited;
    setenv(kName, dir.path().c_str(), 1);
    return dir.path();
  }

  static void writeRun(const ShowRun& run, const std::string& path) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) _exit(2);
    for (const TargetPixels& f : run.frames) {
      const int size[2] = {f.width, f.height};
      std::fwrite(size, sizeof size, 1, out);
      std::fwrite(f.pixels.data(), sizeof(uint32_t), f.pixels.size(), out);
    }
    std::fwrite(run.built.data(), sizeof(uint64_t), run.built.size(), out);
    std::fwrite(run.state.data(), sizeof(double), run.state.size(), out);
    std::fclose(out);
  }

  static ShowRun readRun(const std::string& path) {
    ShowRun run;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return run;
    for (int i = 0; i < kRows * kSteps; ++i) {
      TargetPixels f;
      int size[2] = {};
      if (std::fread(size, sizeof size, 1, in) != 1 || size[0] <= 0 || size[1] <= 0) break;
      f.width = size[0];
      f.height = size[1];
      f.pixels.resize(static_cast<size_t>(f.width) * f.height);
      if (std::fread(f.pixels.data(), sizeof(uint32_t), f.pixels.size(), in) != f.pixels.size()) break;
      run.frames.push_back(std::move(f));
    }
    run.built.resize(kRows);
    if (std::fread(run.built.data(), sizeof(uint64_t), kRows, in) != static_cast<size_t>(kRows)) run.built.clear();
    run.state.resize(kRows * kStateFigures);
    if (std::fread(run.state.data(), sizeof(double), run.state.size(), in) != run.state.size()) run.state.clear();
    std::fclose(in);
    return run;
  }

  TempDir dir;
};

// The largest channel difference between two frames of one size.
int largestDifference(const TargetPixels& a, const TargetPixels& b) {
  int largest = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((a.pixels[i] >> shift) & 255) - static_cast<int>((b.pixels[i] >> shift) & 255);
      largest = std::max(largest, d < 0 ? -d : d);
    }
  }
  return largest;
}

TEST_F(DemoPreparationTest, TheShowIsTheSameWithThePreparationAndNoSwitchBuildsAProgram) {
  for (int scene = 0; scene < DemoPart::kSceneCount; ++scene) {
    const auto isItsRow = [scene](const ShowRow& row) { return row.scene == scene; };
    if (std::none_of(std::begin(kShow), std::end(kShow), isItsRow)) {
      ADD_FAILURE() << "scene " << scene << ", " << sceneClassName(scene, *renderer) << ", has no row of kShow";
    }
  }
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const ShowRun unprepared = runInOwnProcess(false);
  const ShowRun prepared = runInOwnProcess(true);
  unsetenv("ZD_PREPARATION_TEST_DIR");
  ASSERT_EQ(unprepared.frames.size(), static_cast<size_t>(kRows * kSteps));
  ASSERT_EQ(prepared.frames.size(), unprepared.frames.size());
  ASSERT_EQ(prepared.built.size(), static_cast<size_t>(kRows));
  ASSERT_EQ(unprepared.built.size(), static_cast<size_t>(kRows));
  ASSERT_EQ(prepared.state.size(), static_cast<size_t>(kRows * kStateFigures));
  ASSERT_EQ(unprepared.state.size(), prepared.state.size());
  static const char* const kStepNames[kSteps] = {"the key alone", "with its notes", "with a layer"};
  uint64_t builtUnprepared = 0;
  int framesWithContent = 0;
  for (int r = 0; r < kRows; ++r) {
    SCOPED_TRACE("scene " + std::to_string(kShow[r].scene));
    for (int step = 0; step < kSteps; ++step) {
      const TargetPixels& a = unprepared.frames[static_cast<size_t>(r * kSteps + step)];
      const TargetPixels& b = prepared.frames[static_cast<size_t>(r * kSteps + step)];
      ASSERT_EQ(a.pixels.size(), b.pixels.size());
      EXPECT_EQ(largestDifference(a, b), 0) << kStepNames[step] << ": the frame at the same clock time";
      if (std::adjacent_find(a.pixels.begin(), a.pixels.end(), std::not_equal_to<uint32_t>()) != a.pixels.end()) {
        ++framesWithContent;
      }
    }
    for (int k = 0; k < kStateFigures; ++k) {
      const size_t at = static_cast<size_t>(r * kStateFigures + k);
      EXPECT_EQ(prepared.state[at], unprepared.state[at])
          << "state figure " << k << " (0: random, 1: picture, then the layers in table order)";
    }
    EXPECT_EQ(prepared.built[static_cast<size_t>(r)], 0u) << "programs built after the preparation";
    builtUnprepared += unprepared.built[static_cast<size_t>(r)];
  }
  EXPECT_GE(framesWithContent, kRows * kSteps * 3 / 4) << "the frames compared show the scenes";
  EXPECT_GT(builtUnprepared, 0u) << "without the preparation the show builds programs as it goes";
}

}  // namespace
