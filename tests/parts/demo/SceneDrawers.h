#pragma once
// The first group's demo scenes set up for the table tests: each maker
// writes small data of its own into the fixture's data directory and
// returns the scene created under a stand-in demo part that draws it.
#include <memory>

#include "TestDemoParent.h"
#include "parts/demo/LogoScene.h"
#include "parts/demo/Tronic3Scene.h"
#include "support/DrawerFixture.h"

namespace scenes {

// A scene with the stand-in parent it asks for notes, beat and renderer.
struct SceneUnderTest {
  std::unique_ptr<TestDemoParent> parent;
  RefPtr<DemoScene> scene;

  void hold(int slot, bool down) { parent->setNote(slot, down ? 100 : 0); }
  // Updates in frames of 40 ms up to `seconds` (the last frame shorter).
  void runFor(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += kFrame) scene->update(std::min(kFrame, seconds - done));
  }
  void render(int passFlags) { parent->render(nullptr, passFlags); }

  static constexpr double kFrame = 0.04;
};

template <class S>
SceneUnderTest underParent(DrawerFixture& t, S* scene, std::unique_ptr<TestDemoParent> parent) {
  SceneUnderTest made{std::move(parent), RefPtr<DemoScene>(scene)};
  made.parent->setChild(scene);
  scene->create();
  (void)t;
  return made;
}

// Letters of red boxes on black, tunnels that add nothing (a black
// picture), and a white flash picture.
inline SceneUnderTest logo(DrawerFixture& t) {
  t.picture("TUNNEL2", Color(0, 0, 0, 1));
  t.picture("farbverl1", Color(1, 1, 1, 1));
  for (int i = 0; i < LogoScene::kLetters; ++i) {
    const std::string name = LogoScene::letterName(i);
    t.picture(name + "C", Color(1, 0, 0, 1), 32);
    t.picture(name, Color(1, 1, 1, 1), 32);
  }
  auto parent = std::make_unique<TestDemoParent>(t.renderer.get());
  auto* scene = new LogoScene(parent.get());
  return underParent(t, scene, std::move(parent));
}

inline SceneUnderTest tronic3(DrawerFixture& t) {
  t.picture("tronic3", Color(1, 1, 1, 1));
  t.cubePictures("sv1_spheres", Color(1, 1, 1, 1));
  auto parent = std::make_unique<TestDemoParent>(t.renderer.get());
  auto* scene = new Tronic3Scene(parent.get());
  return underParent(t, scene, std::move(parent));
}

}  // namespace scenes
