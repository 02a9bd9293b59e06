#pragma once
// The effects on the real device layer, headless: the 64 x 64 renderer of
// the texture tests, a data directory of the test's own (pictures, misc
// files and objects are looked up there), the resource managers on the
// renderer, squares of one colour to draw a scene with, and pixel probes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "rendering/TextureDeviceFixture.h"
#include "scene/RM_Object.h"
#include "support/TempDir.h"

// One cell of a test font page: the character it shows and its ink columns
// (first and last, inclusive; -1: no ink).
struct FontCell {
  char code;
  int inkFrom, inkTo;
};

class EffectDeviceTest : public TextureDeviceTest {
 protected:
  void SetUp() override {
    useSettings();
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
    ::useSettings("");
  }

  // The settings become the data directory for pictures, misc files and
  // objects, followed by `more`.
  void useSettings(const std::string& more = "") {
    const std::string directory = " \"" + data.path() + "\" ";
    const std::string text =
        "texturePath" + directory + "miscPath" + directory + "objectPath" + directory + "vrmlPath" + directory + more;
    ::useSettings(text.c_str());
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

  // A font page picture of `side` x `side` pixels cut into cells of `cell`
  // pixels: white ink on black in the colour picture, the same shape in the
  // alpha picture; its glyph table names the cells' characters in order.
  void saveFontPage(const std::string& name, int side, int cell, const std::vector<FontCell>& cells) {
    Image colour, alpha;
    colour.create(side, side);
    alpha.create(side, side);
    colour.clear(Color(0, 0, 0, 1));
    alpha.clear(Color(0, 0, 0, 1));
    std::string table;
    const int columns = side / cell;
    for (size_t i = 0; i < cells.size(); ++i) {
      table += cells[i].code;
      if (cells[i].inkFrom < 0) continue;
      const int x = static_cast<int>(i) % columns * cell + cells[i].inkFrom;
      const int y = static_cast<int>(i) / columns * cell;
      const int width = cells[i].inkTo - cells[i].inkFrom + 1;
      colour.fillRect(x, y, width, cell, Color(1, 1, 1, 1));
      alpha.fillRect(x, y, width, cell, Color(1, 1, 1, 1));
    }
    savePicture(name, colour);
    savePicture(name + "Alpha", alpha);
    saveFile(name + ".rlc", table);
  }
  // The two pages of the font kind every part prints with: FONT1 holds five
  // of its sixteen 32-pixel cells, FONT2 names six characters for its four.
  void saveStandardFontPages() {
    saveFontPage("FONT1", 128, 32, {{'A', 8, 23}, {'I', 14, 17}, {' ', 0, 31}, {'E', -1, -1}, {'W', 0, 31}});
    saveFontPage("FONT2", 64, 32, {{'Z', 4, 27}, {'a', 4, 27}, {'b', 4, 27}, {'c', 4, 27}, {'d', 4, 27}, {'e', 4, 27}});
  }

  static int red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
  static int green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
  static int blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

  TempDir data;
};
