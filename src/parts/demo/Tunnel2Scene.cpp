/*
 * Draws a water room, strand bundles and, on a note, a small picture of a second scene, in that
 * order. create builds everything the other methods use and ends with a first render. update
 * passes half the frame time to all parts; render then draws the single water effect and the
 * single strand effect several times under different transforms. The picture's statics are shared
 * by all instances and are stepped in drawPicture, not in update.
 */
#include "parts/demo/Tunnel2Scene.h"

#include "effects/FlatQuad.h"
#include "effects/FullScreenDrawing.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

float Tunnel2Scene::pictureX = 0.0f;
float Tunnel2Scene::pictureSeed = 0.0f;
bool Tunnel2Scene::pictureShown = false;
double Tunnel2Scene::pictureLastTime = 0.0;
bool Tunnel2Scene::pictureClockStarted = false;

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalvesPi = 4.712389f;
// The moving camera paths reach at most 400 sideways and 250 up or down, so the eye stays inside
// the walls.
constexpr float kRoomHalfSize = 500.0f;
constexpr float kStrandScale = 1.5f;

Matrix rotatedThenMoved(int axis, float angle, const Vector& to) {
  Matrix turn;
  if (axis == 0) turn.setRotationX(angle);
  if (axis == 2) turn.setRotationZ(angle);
  return turn * Matrix(to);
}
}  // namespace

// Masking with 3 wraps the index, so 4 gives position 0 again.
Vector Tunnel2Scene::cameraEye(int i, double t) {
  const float s = static_cast<float>(t);
  switch (i & 3) {
    case 0:
      return Vector(-400.0f * fastSin(1.5f * s), 250.0f * fastSin(s), -400.0f * fastCos(1.5f * s));
    case 1:
      return Vector(-400.0f * fastSin(1.5f * s), -250.0f * fastSin(s), -400.0f * fastCos(1.5f * s));
    case 2:
      return Vector(-200.0f, -250.0f, -400.0f);
    default:
      return Vector(-400.0f * fastSin(-1.5f * s), -250.0f * fastSin(s), -400.0f * fastCos(1.5f * s));
  }
}

// The surface is modelled about the origin: it is turned first and moved out to its wall second.
// In the other order the turn would swing the offset round as well.
Matrix Tunnel2Scene::waterFace(int f) {
  const float d = kRoomHalfSize;
  switch (f) {
    case 0:
      return Matrix(Vector(0, -d, 0));
    case 1:
      return rotatedThenMoved(0, kPi, Vector(0, d, 0));
    case 2:
      return rotatedThenMoved(2, kHalfPi, Vector(-d, 0, 0));
    case 3:
      return rotatedThenMoved(2, kThreeHalvesPi, Vector(d, 0, 0));
    case 4:
      return rotatedThenMoved(0, kHalfPi, Vector(0, 0, -d));
    default:
      return rotatedThenMoved(0, kThreeHalvesPi, Vector(0, 0, d));
  }
}

float Tunnel2Scene::pictureY() { return 0.2f * fastSin(pictureSeed); }

void Tunnel2Scene::create() {
  time = 0.0;
  chromeWater = new Effect15(getRenderer());
  chromeWater->init(Vector(0, 0, 0));
  chromeWater->setActive(true);
  spikes = new Effect25(getRenderer());
  spikes->init();
  spikes->setActive(true);
  // The private bubble scene is a child of the demo part, like this one.
  innerScene = new BubbleScene(parent);
  innerScene->create();
  innerTarget = getRenderer()->createRenderTarget();
  innerTarget->resize(kInnerTargetSize, kInnerTargetSize);
  frameTexture = rmTexture.getTexture("tunnel2");
  buildScreenQuad();
  camera.setIndex(0);
  // A first picture, drawn inside a frame bracket of its own: create runs
  // outside any frame, where the device refuses every draw.
  getRenderer()->beginScene();
  render(nullptr, PassFlag::normal);
  getRenderer()->endScene();
}

// A 0.6 x 0.48 quad at depth 0 showing the whole texture bound on stage 0.
void Tunnel2Scene::buildScreenQuad() {
  screenQuad = new Mesh;
  screenQuad->setMaterialCount(1);
  screenQuad->getMaterial(0).twoSided = true;
  screenQuad->setTextureChannelCount(1);
  const Vector corners[4] = {Vector(-0.3f, 0.24f, 0.0f), Vector(0.3f, 0.24f, 0.0f), Vector(0.3f, -0.24f, 0.0f),
                             Vector(-0.3f, -0.24f, 0.0f)};
  FlatQuad::append(*screenQuad, corners, Color(1.0f, 1.0f, 1.0f, 1.0f));
  screenQuad->createMeshDisplay(getRenderer(), false);
}

// Covers the five statics that drawPicture steps; another static stepped there belongs in this
// list too.
void Tunnel2Scene::keepSteppedState(KeptState& kept) {
  kept.keep(pictureX);
  kept.keep(pictureSeed);
  kept.keep(pictureShown);
  kept.keep(pictureLastTime);
  kept.keep(pictureClockStarted);
}

void Tunnel2Scene::load() {
  update(0.0);
  // Drawn directly, because render reaches the inner scene only while kPictureNote is on.
  innerScene->render(nullptr, PassFlag::normal);
  render(nullptr, PassFlag::normal);
}

// Slow motion: everything advances by half the frame time.
void Tunnel2Scene::update(double dt) {
  const double half = dt / 2.0;
  time += half;
  chromeWater->update(half);
  spikes->update(half);
  innerScene->update(half);
}

void Tunnel2Scene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  // Followed before the pass test, so the note is seen in passes that draw nothing as well.
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (!isMainPass(passFlags)) return;
  Matrix placement;
  placement.setLookAt(cameraEye(camera.getIndex(), time), Vector(0, 0, 0), Vector(0, 1, 0));
  renderer->setCameraMatrix(placement);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->clear(7, Color(0.15f, 0.16f, 0.17f, 1.0f), 0, 1.0f);
  drawWaterRoom(requester, passFlags);
  drawStrands(requester, passFlags);
  drawPicture(requester, passFlags);
}

void Tunnel2Scene::drawWaterRoom(Renderable* requester, int passFlags) {
  for (int f = 0; f < 6; ++f) {
    chromeWater->setTransform(waterFace(f));
    chromeWater->render(requester, passFlags);
  }
}

// The offset is applied before the scale, so it is divided by kStrandScale to end up within 300
// units. For i = 1, x is about 283 / 1.5 = 189, and the scale brings it back to 283. The effect
// keeps its last transform, which is why the centre bundle sets its own.
void Tunnel2Scene::drawStrands(Renderable* requester, int passFlags) {
  Matrix scaled;
  scaled.scale(kStrandScale);
  if (isNoteOn(kBundlesNote) != 0) {
    for (int i = 0; i < 6; ++i) {
      const float n = static_cast<float>(i);
      const Vector offset(300.0f * fastSin(1.23456f * n) / kStrandScale, 300.0f * fastSin(2.34567f * n) / kStrandScale,
                          300.0f * fastSin(3.45678f * n) / kStrandScale);
      spikes->setTransform(Matrix(offset) * scaled);
      spikes->render(requester, passFlags);
    }
  }
  spikes->setTransform(scaled);
  spikes->render(requester, passFlags);
}

void Tunnel2Scene::drawPicture(Renderable* requester, int passFlags) {
  // The first call takes the current time as its start, so the first step is zero.
  if (!pictureClockStarted) {
    pictureClockStarted = true;
    pictureLastTime = time;
  }
  if (isNoteOn(kPictureNote) == 0) {
    pictureShown = false;
    return;
  }
  // The clock stands still while the note is off, so the first step after a press can be large. It
  // does no harm to the start position, because the block below overwrites pictureX on a new
  // press.
  pictureX += static_cast<float>((time - pictureLastTime) / 3.0);
  pictureLastTime = time;
  if (!pictureShown) {
    // The new seed sets both the start and the height, and the height then holds for the whole
    // press. With a sine of 0.5 the picture starts at x = -0.1 and y = 0.1.
    pictureSeed += 1234.5677f;
    pictureX = 0.2f * fastSin(pictureSeed) - 0.2f;
    pictureShown = true;
  }
  Matrix place;
  place.setPosition(pictureX, pictureY(), 0.0f);

  Renderer* renderer = getRenderer();
  // Holds the current target so that it can be put back once the inner scene has been drawn.
  RefPtr<RenderTarget> frame = renderer->getTarget();
  renderer->setTarget(innerTarget.get());
  innerScene->render(requester, passFlags);
  renderer->setTarget(frame.get());

  // Read after the inner scene has rendered, so a camera set there is already in force.
  // Multiplying by it makes the quad ride with the camera.
  const Matrix cam = renderer->getCameraMatrix();
  FullScreenDrawing view(renderer);
  Matrix framing;
  // Scaled before it is placed, so the frame grows about the quad's own centre: 0.6 becomes 0.612,
  // a rim of 0.006 at each side. The picture is drawn second and leaves just this rim visible.
  framing.scaleBasis(1.02f);
  renderer->setObjectTransform(framing * place * cam, 0);
  renderer->setTexture(0, frameTexture.get());
  screenQuad->renderMeshDisplay();
  renderer->setObjectTransform(place * cam, 0);
  renderer->setTexture(0, innerTarget.get());
  screenQuad->renderMeshDisplay();
}
