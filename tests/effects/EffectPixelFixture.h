#pragma once
// Pixel tests of the effects on the real device layer, headless: a renderer,
// pictures and objects in directories of the test's own, a stand-in active
// part that draws whatever scene the test gives it (so the effects that draw
// the scene again reach it, and every pass they ask for is recorded), and
// boxes of one colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/BoxLayout.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/Quit.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderable.h"
#include "rendering/Renderer.h"
#include "scene/Mesh.h"
#include "scene/RM_Object.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"
#include "support/TempDir.h"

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

class EffectPixelTest : public ::testing::Test {
 protected:
  EffectPixelTest()
      : savedTexturePath(iniFile.getString("texturePath")), savedVrmlPath(iniFile.getString("vrmlPath")) {
    iniFile.setString("texturePath", data.path().c_str());
    iniFile.setString("vrmlPath", data.path().c_str());
  }
  ~EffectPixelTest() override {
    iniFile.setString("texturePath", savedTexturePath);
    iniFile.setString("vrmlPath", savedVrmlPath);
  }

  void start(int targetSize = 64, bool stencil = false) {
    size = targetSize;
    // What was made on an earlier renderer must be gone before it goes.
    setResourceManagerRenderer(nullptr);
    renderer.reset();
    renderer = startHeadlessRenderer(size, thirtyTwoBitFormat(), stencil);
    ASSERT_NE(renderer, nullptr) << "no hidden window or Direct3D interface";
    ASSERT_NE(renderer->getDevice(), nullptr);
    // A windowed device takes the hidden window's size; other sizes by reset.
    if (size != 64) {
      renderer->resize(size, size);
      setHeadlessView(*renderer, size);
    }
    setResourceManagerRenderer(renderer.get());
  }

  void TearDown() override {
    setResourceManagerRenderer(nullptr);
    renderer.reset();
    d3d8ClearTestSeam();
    EXPECT_FALSE(sysTakeQuitRequest()) << "a fatal error was raised";
  }

  // A 16 x 16 picture of one colour in the texture directory.
  void picture(const char* name, const Color& colour) {
    Image image;
    image.create(16, 16);
    image.fillRect(0, 0, 16, 16, colour);
    image.saveJPG(data.file(name).c_str(), 95);
  }
  void vrmlObject(const char* name, const std::string& text) {
    std::ofstream(data.file(std::string(name) + ".wrl"), std::ios::binary) << text;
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

  // A frame bracket around `body`, the target and depth cleared first.
  void frame(const Color& background, const std::function<void()>& body) {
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

  uint32_t pixel(int x, int y) { return readTargetPixel(renderer->getDevice(), x, y); }
  // The pixel where a world point lands under the current camera and frustum.
  uint32_t pixelAt(const Vector& world) {
    Matrix projection;
    projection.setProjection(renderer->getFrustum(), renderer->getAspect());
    Vector p = world;
    p.project(projection, renderer->getCameraMatrix(), Matrix());
    const int x = static_cast<int>(p.x * static_cast<float>(size));
    const int y = static_cast<int>(p.y * static_cast<float>(size));
    EXPECT_TRUE(x >= 0 && x < size && y >= 0 && y < size) << "off the target: " << x << ", " << y;
    return pixel(x < 0 ? 0 : (x >= size ? size - 1 : x), y < 0 ? 0 : (y >= size ? size - 1 : y));
  }
  static int red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
  static int green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
  static int blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

  TempDir data;
  String savedTexturePath;
  String savedVrmlPath;
  std::unique_ptr<Renderer> renderer;
  int size = 64;
};
