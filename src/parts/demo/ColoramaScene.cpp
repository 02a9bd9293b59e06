/*
 * Draws a room of rippling box walls around a mirrored object, using one field of boxes for all
 * six walls. Each render first recomputes the field from the scene time, then draws it six times
 * under different transforms, and then adds the object and the strands. create must run before the
 * rest, and wallsBuilt records whether the current box effect has been filled yet.
 */
#include "parts/demo/ColoramaScene.h"

#include "foundation/MathFunctions.h"
#include "parts/demo/SceneCamera.h"
#include "rendering/Renderer.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
// The field pushed out this far along z becomes a wall: 24 x 80.
constexpr float kWallDistance = ColoramaScene::kWallSide * ColoramaScene::kSpacing;
// The fog's end: three box heights of wave, seven times over, beyond it.
constexpr float kFogEnd = kWallDistance + 3 * ColoramaScene::kSpacing * 7;

}  // namespace

ColoramaScene::ColoramaScene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

void ColoramaScene::create() {
  time = 0.0;
  Renderer* renderer = getRenderer();
  figureMirror = RefPtr<Effect12>(new Effect12(renderer));
  figureMirror->init("dorinObj1");
  figureMirror->setActive(true);
  coloramaMirror = RefPtr<Effect12>(new Effect12(renderer));
  coloramaMirror->init("colorama");
  coloramaMirror->setActive(true);
  fog = RefPtr<Effect20>(new Effect20(renderer));
  fog->init();
  boxes = RefPtr<Effect35>(new Effect35(renderer));
  boxes->init("tronic");
  boxes->setActive(true);
  strands = RefPtr<Effect37>(new Effect37(renderer));
  strands->init();
  strands->setActive(true);
  camera.setIndex(0);
  // The box effect above is new and empty, so the next render must add boxes instead of moving
  // them.
  wallsBuilt = false;
}

void ColoramaScene::load() {
  update(0.0);
  // render picks one of the two objects by note and may skip the strands, so all three are drawn
  // here once regardless.
  coloramaMirror->render(nullptr, PassFlag::normal);
  figureMirror->render(nullptr, PassFlag::normal);
  strands->render(nullptr, PassFlag::normal);
  render(nullptr, PassFlag::normal);
}

Vector ColoramaScene::cameraEye(int index, float t) { return SceneCamera::circlingEye(index, t); }

Vector ColoramaScene::wallBox(int i, int j, float t) {
  const float u = 10.0f * static_cast<float>(i) / kWallSide;
  const float v = 10.0f * static_cast<float>(j) / kWallSide;
  const float w = fastSin(fastSin(1.3f * u + 2.1f * v + 3.1f * t) + u + v + t);
  const float s = kSpacing;
  // Centres are 160 apart and each box reaches 80 to either side, so neighbours touch. Across, i =
  // 0 lies at -1920 and i = 23 at 1760; the wave moves a box at most 240 along z.
  return Vector(2 * s * static_cast<float>(i - kWallSide / 2), 2 * s * static_cast<float>(j - kWallSide / 2),
                3 * s * w);
}

void ColoramaScene::placeWallBoxes() {
  const float t = static_cast<float>(time);
  for (int j = 0; j < kWallSide; ++j) {
    for (int i = 0; i < kWallSide; ++i) {
      if (wallsBuilt) {
        // The index repeats the order of adding, with i running fastest: box (5, 2) is number 53.
        // Swapping the loops would break this match.
        boxes->setBox(kWallSide * j + i, wallBox(i, j, t), kSpacing);
      } else {
        boxes->addBox(wallBox(i, j, t), kSpacing);
      }
    }
  }
  wallsBuilt = true;
}

// The rocked field, pushed out along z, turned onto each face of a cube.
void ColoramaScene::drawWalls(Renderable* requester, int passFlags) {
  const float t = static_cast<float>(time);
  Matrix rockX, rockY;
  rockX.setRotationX(0.2f * fastSin(1.3f * t));
  rockY.setRotationY(0.2f * fastCos(1.4f * t));
  // Rocking comes before the push, so the field tilts about its own middle by up to 0.2 radians,
  // about 11 degrees. The other way round it would swing about the centre of the room.
  const Matrix pushedOut = rockX * rockY * Matrix(Vector(0, 0, kWallDistance));
  Matrix faces[6];
  // Face 0 keeps its default and is not turned; the others are turned about y or x to make up the
  // six sides.
  faces[1].setRotationY(kHalfPi);
  faces[2].setRotationY(kPi);
  faces[3].setRotationY(3 * kHalfPi);
  faces[4].setRotationX(kHalfPi);
  faces[5].setRotationX(-kHalfPi);
  for (const Matrix& face : faces) {
    boxes->setTransform(pushedOut * face);
    boxes->render(requester, passFlags);
  }
}

void ColoramaScene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (isMainPass(passFlags)) lookAtCentre(cameraEye(camera.getIndex(), static_cast<float>(time)));
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  // Clearing to the fog's colour lets distant boxes fade into the background without an edge.
  renderer->clear(7, fog->getFogColor(), 0, 1.0f);
  placeWallBoxes();
  fog->setActive(true);
  fog->setFogRange(kWallDistance, kFogEnd);
  fog->render(requester, passFlags);
  drawWalls(requester, passFlags);
  if (isNoteOn(kColoramaNote) != 0) {
    coloramaMirror->render(requester, passFlags);
  } else {
    figureMirror->render(requester, passFlags);
  }
  if (isNoteOn(kStrandsOffNote) == 0) strands->render(requester, passFlags);
  // The fog effect is rendered a second time, now inactive, to end the fog begun before the walls.
  fog->setActive(false);
  fog->render(requester, passFlags);
}

void ColoramaScene::update(double dt) {
  time += dt;
  // Both objects advance even while only one is shown, so switching by note does not reveal one
  // that stood still.
  figureMirror->update(dt);
  coloramaMirror->update(dt);
  boxes->update(dt);
  strands->update(dt);
}
