#pragma once
// Effects that draw the scene again (the mirror floor, the waters, the
// depth-map shadow), tested on the drawer fixture: a stand-in active part
// draws whatever scene the test gives it, so the effects' extra passes
// reach it and every pass asked for is recorded; boxes of one colour to
// build a scene from; pixels probed at points of the world (on renderers
// of any size, see DrawerFixture::restart).
#include <functional>
#include <vector>

#include "effects/BoxLayout.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderable.h"
#include "scene/Mesh.h"
#include "support/DrawerFixture.h"

// The active part while it lives: its render records the pass and draws the
// test's scene.
class StandInPart : public Renderable {
 public:
  StandInPart() { setActivePart(); }
  void render(Renderable* requester, int passFlags) override {
    passes.push_back(passFlags);
    if (scene) scene(requester, passFlags);
  }

  std::function<void(Renderable* requester, int passFlags)> scene;
  std::vector<int> passes;
};

class EffectSceneTest : public DrawerFixture {
 protected:
  void TearDown() override {
    EXPECT_FALSE(sysIsQuitRequested()) << "a fatal error was raised";
    DrawerFixture::TearDown();
  }

  // An unlit, untextured box of one colour between two corners, displayed.
  RefPtr<Mesh> box(const Vector& lo, const Vector& hi, const Color& colour) {
    RefPtr<Mesh> mesh(new Mesh);
    mesh->setMaterialCount(1);
    mesh->getMaterial(0).unbindTexture = true;
    mesh->setTextureChannelCount(1);
    mesh->addColors(1, false)->set(colour.r, colour.g, colour.b, colour.a);
    Vector centre = lo + hi;
    centre.scale(0.5f);
    Vector half = hi - lo;
    half.scale(0.5f);
    BoxLayout::append(*mesh, centre, half);
    mesh->resetOffsets();
    mesh->createMeshDisplay(renderer.get(), false);
    return mesh;
  }
  void draw(const RefPtr<Mesh>& mesh, const Matrix& world = Matrix()) {
    renderer->setObjectTransform(world, 0);
    mesh->renderMeshDisplay();
  }

  // A frame bracket around `body`, target and depth cleared (any depth
  // format); the pixels are then read with pixel and pixelAt.
  void drawFrame(const Color& background, const std::function<void()>& body) {
    renderer->beginScene();
    renderer->clear(1 | 2, background, 0, 1.0f);
    body();
    renderer->endScene();
  }

  void look(const Vector& eye, const Vector& at, const Vector& up = Vector(0, 1, 0)) {
    Matrix camera;
    camera.setLookAt(eye, at, up);
    renderer->setCameraMatrix(camera);
  }

  // The pixel where a world point lands under the current camera and frustum.
  uint32_t pixelAt(const Vector& world) {
    Matrix projection;
    projection.setProjection(renderer->getFrustum(), renderer->getAspect());
    Vector p = world;
    p.project(projection, renderer->getCameraMatrix(), Matrix());
    const int x = static_cast<int>(p.x * static_cast<float>(targetSide));
    const int y = static_cast<int>(p.y * static_cast<float>(targetSide));
    EXPECT_TRUE(x >= 0 && x < targetSide && y >= 0 && y < targetSide) << "off the target: " << x << ", " << y;
    return pixel(std::min(std::max(x, 0), targetSide - 1), std::min(std::max(y, 0), targetSide - 1));
  }
};
