/*
 * Builds a sphere mesh once and draws it at several matrices, each time with a cube map freshly
 * rendered from that place. init makes the meshes, textures and the four sub-effects and has to
 * run before update or render. update advances the clock, fixes the sphere matrices the first time
 * and moves the light; render then reads both. In a normal pass drawSpheres renders the reflection
 * before each sphere, while a reflection pass draws the spheres with the cube as it stands, which
 * keeps the two from calling each other without end.
 */
#include "effects/SphereTestEffect.h"

#include <cmath>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/CubeFaces.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"

bool SphereTestEffect::placeSpheresPending = true;
bool SphereTestEffect::saveFacesPending = true;
// Lowered once per rendered cube while saveFacesPending is set. Starting at 1, it reaches 0 at the
// first cube, so that is the one saved.
int SphereTestEffect::saveCountdown = 1;

namespace {
constexpr float kHalfTurn = kTwoPi / 2.0f;
}  // namespace

void SphereTestEffect::resetRunFlags() {
  placeSpheresPending = true;
  saveFacesPending = true;
  saveCountdown = 1;
}

void SphereTestEffect::init() {
  time = 0.0;
  buildSphere();
  buildPlane();
  landscape = rmObject.getObject("landscape");
  landscape->startTimers(time);

  bump = renderer->createBumpEnvTexture();
  RefPtr<Image> picture = loadImage("BUMP", nullptr, -1, -1);
  // Without the picture the bump texture becomes 1 x 1 and receives no pixels here, but it still
  // exists for drawSpheres to bind.
  const int width = picture.isNull() ? 1 : picture->getWidth();
  const int height = picture.isNull() ? 1 : picture->getHeight();
  bump->create(width, height, true);
  RefPtr<Image> level = bump->getImage(0);
  if (!picture.isNull() && !level.isNull()) level->blit(*picture, 0, 0);
  // Has to follow the blit, because the smaller levels are made from the top one.
  bump->generateMipLevelsFromTop();
  bump->finalize();

  tunnelTexture = rmTexture.getTexture("TUNNEL");
  glowTexture = rmTexture.getTexture("BUMPGLOW");
  waterTexture = rmTexture.getTexture("WATER");
  reflection = renderer->createCubeRenderTarget();
  reflection->resize(512);
  reflection->setWorldSpace(true);
  target = renderer->createRenderTarget();
  target->resize(512, 512);

  water = new Effect17(renderer);
  water->init();
  lightning = new Effect18(renderer);
  lightning->init();
  burst = new Effect19(renderer);
  burst->init();
  fog = new Effect20(renderer);
  fog->init();
  water->setActive(true);
  lightning->setActive(true);
  burst->setActive(true);
  fog->setActive(false);
}

// A 20 x 20 sphere of radius 30 with three texture channels; its pole rings
// collapse to points.
void SphereTestEffect::buildSphere() {
  // The loops below use these members, but several index formulas spell the sizes out as 20, 21
  // and 22. A change of resolution has to change both. buildPlane later overwrites the members, so
  // they describe the sphere only while this method runs.
  rows = columns = 20;
  const float radius = 30.0f;
  sphere = new Mesh;
  sphere->setMaterialCount(1);
  sphere->getMaterial(0).twoSided = false;
  sphere->setTextureChannelCount(3);
  Vector* vertices = sphere->addVertices(rows * columns, false);
  Vector* normals = sphere->addNormals(rows * columns, false);
  sphere->addColors(1, false)->set(1.0f, 1.0f, 1.0f, 1.0f);
  for (int e = 0; e < rows; ++e) {
    // Dividing by rows - 1 makes the last ring land on the half turn: ring 0 lies at y = -30 and
    // ring 19 at y = +30.
    const float a = kHalfTurn * static_cast<float>(e) / static_cast<float>(rows - 1);
    const float ring = radius * std::sin(a);
    for (int f = 0; f < columns; ++f) {
      // Dividing by columns leaves out the full turn: column 19 stands at 342 degrees, and the
      // triangles close the gap by going back to column 0.
      const float b = kTwoPi * static_cast<float>(f) / static_cast<float>(columns);
      vertices[columns * e + f].set(ring * std::sin(b), -radius * std::cos(a), ring * std::cos(b));
      normals[columns * e + f].set(vertices[columns * e + f].x / radius, vertices[columns * e + f].y / radius,
                                   vertices[columns * e + f].z / radius);
    }
  }
  const int triangleCount = 2 * (rows - 1) * columns;
  Triangle* triangles = sphere->addTriangles(triangleCount, false);
  for (int channel = 0; channel < 3; ++channel) {
    sphere->getTextureFaceChannel(channel)->addFaces(triangleCount, false);
    TextureCoordChannel* coords = sphere->getTextureCoordChannel(channel);
    // The coordinates have one column more than the vertices. The seam needs it: column 0's
    // vertices are used with u = 0 on one side and with the full u on the other.
    coords->addCoords((rows + 1) * (columns + 1), false, 2);
    const float scale = channel == 1 ? 2.0f : 1.0f;
    for (int e = 0; e <= rows; ++e) {
      for (int f = 0; f <= columns; ++f) {
        coords->getCoord(21 * e + f).set(scale * static_cast<float>(f) / 20.0f, scale * static_cast<float>(e) / 20.0f,
                                         0.0f, 0.0f);
      }
    }
  }
  for (int e = 0; e < rows - 1; ++e) {
    for (int f = 0; f < columns; ++f) {
      // At the seam the vertex column wraps but the texture column does not. For e = 1, f = 19, t
      // is 78 and n is 0: the first triangle takes vertices 39, 20, 40 but coordinates 40, 41, 62.
      // Wrapping the coordinates too would squeeze the whole picture backwards into the last
      // strip.
      const int t = 2 * (columns * e + f);
      const int n = (f + 1) % columns;
      triangles[t].setVertices(20 * e + f, 20 * e + n, 20 * (e + 1) + n).setNormalsFromVertices().setColors(0, 0, 0)
          .setMaterial(0);
      triangles[t + 1].setVertices(20 * (e + 1) + n, 20 * (e + 1) + f, 20 * e + f).setNormalsFromVertices()
          .setColors(0, 0, 0).setMaterial(0);
      const int u = 21 * e + f;
      for (int channel = 0; channel < 3; ++channel) {
        TextureFaceChannel* faces = sphere->getTextureFaceChannel(channel);
        faces->faces[t].set(u, u + 1, u + 22);
        faces->faces[t + 1].set(u + 22, u + 21, u);
      }
    }
  }
  sphere->createMeshDisplay(renderer, false);
}

// The 5000 x 5000 square: built, never drawn.
void SphereTestEffect::buildPlane() {
  rows = columns = 1;
  plane = new Mesh;
  plane->setMaterialCount(1);
  plane->getMaterial(0).twoSided = false;
  plane->setTextureChannelCount(3);
  Vector* vertices = plane->addVertices(4, false);
  plane->addNormals(4, false);
  plane->addColors(1, false)->set(0.3f, 0.3f, 0.3f, 1.0f);
  for (int e = 0; e < 2; ++e) {
    for (int f = 0; f < 2; ++f) {
      vertices[2 * e + f].set((static_cast<float>(f) - 0.5f) * 2.0f * planeHalfSize,
                              (static_cast<float>(e) - 0.5f) * 2.0f * planeHalfSize, 0.0f);
    }
  }
  Triangle* triangles = plane->addTriangles(2, false);
  triangles[0].setVertices(0, 1, 3).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
  triangles[1].setVertices(3, 2, 0).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
  for (int channel = 0; channel < 3; ++channel) {
    TextureFace* faces = plane->getTextureFaceChannel(channel)->addFaces(2, false);
    faces[0].set(0, 1, 3);
    faces[1].set(3, 2, 0);
    TextureCoordChannel* coords = plane->getTextureCoordChannel(channel);
    coords->addCoords(4, false, 2);
    // Channel 1 runs to 60 across the 5000 units, one repeat about every 83 units; the other
    // channels span the square once.
    const float scale = channel == 1 ? 60.0f : 1.0f;
    for (int e = 0; e < 2; ++e) {
      for (int f = 0; f < 2; ++f) coords->getCoord(2 * e + f).set(scale * f, -scale * e, 0.0f, 0.0f);
    }
  }
  // The normals were only allocated above. They are computed here, after vertices and triangles
  // are in place and before the display is built from them.
  plane->calculateVertexNormals();
  plane->createMeshDisplay(renderer, true);
}

// Uses the time of the update that calls it. Sphere 0 sits at the origin and the others 70 units
// from it; with a radius of 30 this leaves a gap of 10 between sphere 0 and each of them.
void SphereTestEffect::placeSpheres() {
  const float t = static_cast<float>(time);
  Matrix b;
  for (int c = 0; c < kSpherePlaces; ++c) {
    Matrix aboutX, aboutY;
    aboutX.setRotationX(-77.0f * t / 89.0f);
    aboutY.setRotationY(-99.0f * t / 77.0f);
    // The turn accumulates, so each sphere is rotated one step further than the one before. The
    // product also turns the previous position, which does no harm because setPosition replaces it
    // below.
    b = b * aboutX * aboutY;
    Vector v = c == 0 ? Vector(0, 0, 0) : Vector(0, 70, 0);
    Matrix turnX, turnY;
    // Each place adds an eighth of a turn about both axes to the common angle: 45 degrees for
    // place 1, 90 for place 2.
    turnX.setRotationX(-55.0f * t / 89.0f + kTwoPi * c / 8.0f);
    turnY.setRotationY(-88.0f * t / 77.0f + kTwoPi * c / 8.0f);
    v.transformCoord(turnX);
    v.transformCoord(turnY);
    b.setPosition(v);
    sphereMatrices[c] = b;
  }
}

void SphereTestEffect::update(double dt) {
  if (!advance(dt)) return;
  water->update(dt);
  lightning->update(dt);
  burst->update(dt);
  fog->update(dt);
  if (placeSpheresPending) {
    placeSpheresPending = false;
    placeSpheres();
  }
  const float t = static_cast<float>(time);
  Matrix aboutX, aboutY;
  aboutX.setRotationX(-67.0f * t / 89.0f);
  aboutY.setRotationY(-45.0f * t / 77.0f);
  // Starts from the same point at each update and turns by the total time, so rounding errors do
  // not build up and the light stays 100 units from the origin.
  lightPosition.set(0.0f, 0.0f, 100.0f);
  lightPosition.transformCoord(aboutX * aboutY);
}

int SphereTestEffect::saveFacesKeepingExisting(const String& name, int quality) {
  int written = 0;
  for (int face = 0; face < cubeFaceCount; ++face) {
    // The path is built with its extension first because the existence test needs the full file
    // name; the four characters erased afterwards are ".jpg". A face without an image is passed
    // over and not counted.
    String path;
    buildFilePath(path, name + cubeFace(face).suffix, "jpg", "Textures");
    if (fileExists(path)) {
      consoleWarning(String("SphereTestEffect::saveFaces - not overwriting ") + quotedInput(path));
      continue;
    }
    // saveJPG adds the extension itself.
    path.erase(path.length() - 4, 4);
    RefPtr<Image> picture = reflection->getImage(face);
    if (picture.isNull()) continue;
    picture->saveJPG(path.getChars(), quality);
    ++written;
  }
  return written;
}

void SphereTestEffect::unbindStages() {
  for (int stage = 0; stage < 3; ++stage) renderer->setTexture(stage, nullptr);
}

// With forEachReflection the cube is rendered again before each sphere, so one cube map serves
// them all in turn. This works only because each sphere is drawn before the next one's cube
// replaces the contents.
void SphereTestEffect::drawSpheres(bool forEachReflection) {
  for (int i = 0; i < kSpheresDrawn; ++i) {
    renderer->setObjectTransform(sphereMatrices[i], 0);
    if (forEachReflection) {
      reflection->renderScene(this, -1);
      if (saveFacesPending && --saveCountdown <= 0) {
        // Cleared before the attempt, so pictures that are skipped or missing do not lead to
        // another try at the next sphere.
        saveFacesPending = false;
        saveFacesKeepingExisting("Spheres", 25);
      }
      unbindStages();
      bump->setBumpMatrix(0, 2.0f);
      bump->setBumpMatrix(3, 2.0f);
      // Set a second time because rendering the scene can come back through render, where
      // drawSpheres leaves the transform of the last sphere it drew.
      renderer->setObjectTransform(sphereMatrices[i], 0);
    }
    renderer->setTexture(0, tunnelTexture.get());
    BumpEnvTexture::setupStages(renderer, 1, bump.get(), reflection.get());
    sphere->renderMeshDisplay();
  }
}

void SphereTestEffect::render(Renderable* requester, int passFlags) {
  if (!active) return;
  fog->render(requester, passFlags);
  // An equality test, so flags that combine one of these passes with other bits do not draw the
  // landscape. At -150 its origin lies below the spheres, which reach down to 70 + 30 = 100 at
  // most.
  if (passFlags == PassFlag::normal || passFlags == PassFlag::reflection) {
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
    renderer->setRenderStateEnabled(RenderStateId::cullMode, false);
    landscape->render(Matrix(Vector(0.0f, -150.0f, 0.0f)));
    renderer->setRenderStateEnabled(RenderStateId::cullMode, true);
  }
  if (passFlags == PassFlag::normal) {
    // The glow picture's matrix faces the light as the camera sees it.
    Matrix view = renderer->getCameraMatrix();
    // Inverting the camera's matrix gives world to camera space, in which the sphere and the light
    // are compared. Sphere 0 stands for all of them: the glow matrix is set once, before the loop.
    view.invert();
    Vector p = sphereMatrices[0].getPosition();
    Vector light = lightPosition;
    p.transformCoord(view);
    light.transformCoord(view);
    Vector d = p - light;
    d.normalize();
    // After normalizing, floor gives 0 for a component below 1, so this picks out a direction
    // along an axis. (0.6, 0.8, 0) gives three zeros and keeps up at x; (1, 0, 0) switches up to
    // y, since a look-at needs an up vector that is not parallel to its direction.
    const float ax = std::floor(std::fabs(d.x)), ay = std::floor(std::fabs(d.y)), az = std::floor(std::fabs(d.z));
    Vector up(1, 0, 0);
    if (ax > ay && ax > az) {
      up.set(0, 1, 0);
    } else if (ay > ax && ay > az) {
      up.set(0, 0, 1);
    }
    Matrix facing;
    facing.setLookAt(Vector(0, 0, 0), d, up);
    facing.invert();
    glowTexture->setTextureMatrix(facing);
    drawSpheres(true);
    unbindStages();
  } else if (passFlags & PassFlag::reflection) {
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
    drawSpheres(false);
  }
  water->render(requester, passFlags);
}
