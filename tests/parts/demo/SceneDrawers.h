#pragma once
// The demo scenes set up for the table tests: a scene created under a
// stand-in demo part that draws it (`created`), and for the first group
// makers that write small data of their own into the fixture's data
// directory first.
#include <memory>
#include <string>
#include <vector>

#include "TestDemoParent.h"
#include "effects/GlowFilter.h"
#include "parts/demo/ColoramaScene.h"
#include "parts/demo/HakenbogenScene.h"
#include "parts/demo/LogoScene.h"
#include "parts/demo/Tronic3Scene.h"
#include "support/DrawerFixture.h"

namespace scenes {

// A scene with the stand-in parent it asks for notes, beat and renderer.
struct SceneUnderTest {
  std::unique_ptr<TestDemoParent> parent;
  RefPtr<DemoScene> scene;

  void hold(int slot, bool down) { parent->setNote(slot, down ? 100 : 0); }
  // Only `notes` held, every other slot released.
  void holdOnly(const std::vector<int>& notes) {
    for (int slot = 0; slot < TestDemoParent::kNotes; ++slot) hold(slot, false);
    for (int slot : notes) hold(slot, true);
  }
  // Updates in frames of 40 ms up to `seconds` (the last frame shorter).
  void runFor(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += kFrame) scene->update(std::min(kFrame, seconds - done));
  }
  void render(int passFlags) { parent->render(nullptr, passFlags); }
  // One frame as the demo part draws it: the update by `dt`, then the main
  // pass inside the frame bracket.
  void showFrame(Renderer& renderer, double dt) {
    parent->update(dt);
    renderer.beginScene();
    render(PassFlag::normal);
    renderer.endScene();
  }
  // The scene goes, then its parent.
  void reset() {
    scene = RefPtr<DemoScene>();
    parent.reset();
  }

  static constexpr double kFrame = 0.04;
};

// A scene of kind S created under a stand-in parent of its own that draws
// it; the scene's data must be in place.
template <class S>
SceneUnderTest created(DrawerFixture& t) {
  auto parent = std::make_unique<TestDemoParent>(t.renderer.get());
  auto* scene = new S(parent.get());
  SceneUnderTest made{std::move(parent), RefPtr<DemoScene>(scene)};
  made.parent->setChild(scene);
  scene->create();
  return made;
}
template <class S>
S& sceneOf(SceneUnderTest& made) {
  return static_cast<S&>(*made.scene);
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
  return created<LogoScene>(t);
}

inline SceneUnderTest tronic3(DrawerFixture& t) {
  t.picture("tronic3", Color(1, 1, 1, 1));
  t.cubePictures("sv1_spheres", Color(1, 1, 1, 1));
  return created<Tronic3Scene>(t);
}

// A cube of `half` engine units around a centre (VRML units are ten times
// larger and the importer mirrors z) with corner normals, optionally with a
// lit red material.
inline std::string cube(const char* name, float half, float x, float y, float z, bool lit) {
  std::string points, normals;
  for (int e = 0; e < 8; ++e) {
    const float cx = (e & 1) ? 1.0f : -1.0f, cy = (e & 2) ? -1.0f : 1.0f, cz = (e & 4) ? 1.0f : -1.0f;
    const char* comma = e < 7 ? ", " : "";
    points += std::to_string((x + cx * half) * 10) + " " + std::to_string((y + cy * half) * 10) + " " +
              std::to_string((z + cz * half) * 10) + comma;
    normals += std::to_string(cx) + " " + std::to_string(cy) + " " + std::to_string(cz) + comma;
  }
  const std::string faces =
      "[ 0 1 3 -1 3 2 0 -1 1 5 7 -1 7 3 1 -1 4 5 1 -1 1 0 4 -1 "
      "2 3 7 -1 7 6 2 -1 6 7 5 -1 5 4 6 -1 6 4 0 -1 0 2 6 -1 ]";
  const std::string appearance =
      lit ? "appearance Appearance { material Material { diffuseColor 1 0 0 ambientIntensity 0.5 } } " : "";
  return "DEF " + std::string(name) + " Transform { children [ Shape { " + appearance +
         "geometry IndexedFaceSet { coord Coordinate { point [ " + points + " ] } normal Normal { vector [ " +
         normals + " ] } normalPerVertex TRUE coordIndex " + faces + " normalIndex " + faces +
         " solid FALSE } } ] }\n";
}

// The scene object: a lit red cube 6 units ahead of its first camera, with
// a light of its own.
inline void writeHakenbogen(DrawerFixture& t) {
  t.object("hakenbogen", "Viewpoint { position 0 0 60 }\n"
                         "DEF clock TimeSensor { cycleInterval 10 loop TRUE }\n"
                         "DirectionalLight { direction 0 0 -1 intensity 1 on TRUE }\n" +
                             cube("arc1", 1.0f, 0, 0, 0, true));
}

inline SceneUnderTest hakenbogen(DrawerFixture& t) {
  writeHakenbogen(t);
  SceneUnderTest made = created<HakenbogenScene>(t);
  sceneOf<HakenbogenScene>(made).setGlow(RefPtr<GlowFilter>());
  return made;
}

inline SceneUnderTest hakenbogenWithGlow(DrawerFixture& t) {
  writeHakenbogen(t);
  SceneUnderTest made = created<HakenbogenScene>(t);
  RefPtr<GlowFilter> glow(new GlowFilter(t.renderer.get()));
  glow->init(10, 0.05f);
  sceneOf<HakenbogenScene>(made).setGlow(glow);
  return made;
}

// Red walls; "dorinObj1" of two mesh nodes, "colorama" of one.
inline SceneUnderTest colorama(DrawerFixture& t) {
  t.picture("tronic", Color(1, 0, 0, 1));
  t.picture("TRONIC", Color(1, 1, 1, 1));
  t.object("dorinObj1", cube("saucer", 20, 0, 0, 0, false) + cube("dome", 10, 0, 20, 0, false));
  t.object("colorama", cube("knot", 20, 0, 0, 0, false));
  return created<ColoramaScene>(t);
}

// The fog colour the fogged scenes clear to, as the frame holds it.
constexpr uint32_t kFogColour = 0x4C7F99;

}  // namespace scenes
