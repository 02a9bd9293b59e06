#pragma once
// The effects on the real device layer, headless: the 64 x 64 renderer of
// the texture tests, a data directory of the test's own (pictures, misc
// files and objects are looked up there), the resource managers on the
// renderer, squares of one colour to draw a scene with, and pixel probes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "rendering/TextureDeviceFixture.h"
#include "scene/RM_Object.h"
#include "support/TempDir.h"

class EffectDeviceTest : public TextureDeviceTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < kPathKeys; ++i) saved[i] = iniFile.getString(kPathKey[i]);
    for (const char* key : kPathKey) iniFile.setString(key, data.path().c_str());
    TextureDeviceTest::SetUp();
    setResourceManagerRenderer(renderer.get());
    // The sine table the effects read, and a generator that repeats.
    initMath();
    seedRandom(1);
    debug.clear();
  }
  void TearDown() override {
    setResourceManagerRenderer(nullptr);
    TextureDeviceTest::TearDown();
    for (int i = 0; i < kPathKeys; ++i) iniFile.setString(kPathKey[i], saved[i]);
  }

  // A square of one colour at view depth z over x0..x1, y0..y1; the camera
  // is the identity and the frustum +-1 at distance 1, so at z = 10 the view
  // spans -10..10.
  DeviceQuad solid(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    struct Vertex {
      float x, y, z;
      uint32_t colour;
    };
    const Vertex corners[4] = {{x0, y1, z, argb}, {x1, y1, z, argb}, {x1, y0, z, argb}, {x0, y0, z, argb}};
    VertexFormat format;
    format.useNormal(false);
    format.setTexCoordSetCount(0);
    return makeDeviceQuad(*renderer, corners, format);
  }
  // Draws it with its vertex colour, unlit and unculled, under whatever
  // blend, depth and fog states are set; the stage and cull states go back
  // to their defaults, as every drawer leaves them.
  void draw(const DeviceQuad& quad) {
    renderer->setObjectTransform(Matrix(), 0);
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
    renderer->setTextureState(0, TextureStateId::colorOp, TextureStateValue::opSelectArg2);
    renderer->setTextureState(0, TextureStateId::alphaOp, TextureStateValue::opSelectArg2);
    renderer->drawIndexedTriangles(quad.vb, quad.ib, 0, -1);
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
    renderer->setTextureState(0, TextureStateId::colorOp, TextureStateValue::opModulate);
    renderer->setTextureState(0, TextureStateId::alphaOp, TextureStateValue::opSelectArg1);
  }

  // A JPEG picture in the data directory.
  void savePicture(const std::string& name, Image& picture) { picture.saveJPG(data.file(name).c_str(), 100); }
  // A file of the data directory with exactly these bytes.
  void saveFile(const std::string& name, const std::string& bytes) {
    FILE* file = std::fopen(data.file(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  static int red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
  static int green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
  static int blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

  TempDir data;

 private:
  static constexpr int kPathKeys = 3;
  static constexpr const char* kPathKey[kPathKeys] = {"texturePath", "miscPath", "objectPath"};
  String saved[kPathKeys];
};
