#pragma once
// The effects of the demo scenes set up for the table tests: each maker
// writes the data the effect loads into the fixture's data directory,
// places the camera where the effect is in view and returns the effect,
// initialised and active.
#include <string>

#include "effects/Effect10.h"
#include "effects/Effect12.h"
#include "effects/Effect18.h"
#include "effects/Effect2.h"
#include "effects/Effect33.h"
#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "effects/Effect37.h"
#include "effects/Effect5.h"
#include "support/DrawerFixture.h"

namespace drawers {

// A cube of 4 engine units a side (VRML units are ten times larger, and the
// importer mirrors z), without a material so that a bound texture shows.
inline std::string cubeObject(const char* name, float half) {
  const std::string h = std::to_string(half * 10.0f), m = std::to_string(-half * 10.0f);
  return "DEF " + std::string(name) + " Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ " +
         m + " " + h + " " + m + ", " + h + " " + h + " " + m + ", " + m + " " + m + " " + m + ", " + h + " " + m + " " + m +
         ", " + m + " " + h + " " + h + ", " + h + " " + h + " " + h + ", " + m + " " + m + " " + h + ", " + h + " " + m +
         " " + h + " ] } coordIndex [ 0 1 3 -1 3 2 0 -1 1 5 7 -1 7 3 1 -1 4 5 1 -1 1 0 4 -1 "
         "2 3 7 -1 7 6 2 -1 6 7 5 -1 5 4 6 -1 6 4 0 -1 0 2 6 -1 ] solid FALSE } } ] }\n";
}

template <class E>
RefPtr<Effect> kept(E* effect) {
  return RefPtr<Effect>(effect);
}

inline RefPtr<Effect> tunnel(DrawerFixture& t) {
  t.picture("TUNNEL2", Color(1, 1, 1, 1));
  auto* e = new Effect10(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init();
  e->setSpeed(0.0f);
  return made;
}

inline RefPtr<Effect> boxPicture(DrawerFixture& t) {
  t.paintedPicture("letterC", 4, [](Image& image) { image.clear(Color(1, 0, 0, 1)); });
  t.paintedPicture("letter", 4, [](Image& image) { image.clear(Color(1, 1, 1, 1)); });
  t.whiteLight(Vector(0, 0, 1));
  t.lookAt(Vector(0, 0, -400), Vector(0, 0, 0));
  auto* e = new Effect5(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init(loadImage("letterC", "letter", 4, 4));
  return made;
}

inline RefPtr<Effect> wobblingPicture(DrawerFixture& t) {
  t.picture("farbverl1", Color(1, 1, 1, 1));
  auto* e = new Effect2(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init("farbverl1");
  return made;
}

inline RefPtr<Effect> texturedBoxes(DrawerFixture& t) {
  t.picture("tronic3", Color(1, 0, 0, 1));
  t.lookAt(Vector(0, 0, -300), Vector(0, 0, 0));
  auto* e = new Effect35(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init("tronic3");
  e->addBox(Vector(0, 0, 0), 50.0f);
  return made;
}

// Ten times larger than drawn in the scenes, so that the bolt is wider
// than a pixel.
inline RefPtr<Effect> lightning(DrawerFixture& t) {
  t.lookAt(Vector(0, 0, -300), Vector(0, 0, 0));
  auto* e = new Effect18(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init();
  Matrix larger;
  larger.scale(10.0f);
  e->setTransform(larger);
  return made;
}

inline RefPtr<Effect> sphereInBox(DrawerFixture& t) {
  t.cubePictures("sv1_spheres", Color(1, 1, 1, 1));
  t.lookAt(Vector(0, 0, -300), Vector(0, 0, 0));
  auto* e = new Effect33(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init();
  return made;
}

inline RefPtr<Effect> trailingStrands(DrawerFixture& t) {
  t.object("strandCube", cubeObject("strandCube", 2.0f));
  t.lookAt(Vector(0, 0, -300), Vector(0, 0, 0));
  auto* e = new Effect36(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init("strandCube");
  return made;
}

inline RefPtr<Effect> sphereStrands(DrawerFixture& t) {
  t.lookAt(Vector(0, 0, -1500), Vector(0, 0, 0));
  auto* e = new Effect37(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init();
  return made;
}

inline RefPtr<Effect> mirroredObject(DrawerFixture& t) {
  t.picture("TRONIC", Color(1, 1, 1, 1));
  t.object("mirrorCube", cubeObject("mirrorCube", 20.0f));
  t.lookAt(Vector(0, 0, -900), Vector(0, 0, 0));
  auto* e = new Effect12(t.renderer.get());
  RefPtr<Effect> made = kept(e);
  e->init("mirrorCube");
  return made;
}

struct Drawer {
  const char* name;
  RefPtr<Effect> (*make)(DrawerFixture&);
};

inline const Drawer kAll[] = {
    {"Effect10 tunnel", tunnel},          {"Effect5 box picture", boxPicture},
    {"Effect2 wobbling picture", wobblingPicture}, {"Effect35 textured boxes", texturedBoxes},
    {"Effect18 lightning", lightning},    {"Effect33 sphere in a box", sphereInBox},
    {"Effect36 trailing strands", trailingStrands}, {"Effect37 sphere strands", sphereStrands},
    {"Effect12 mirrored object", mirroredObject},
};

}  // namespace drawers
