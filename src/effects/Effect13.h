#pragma once
// Effect13: the bitmap font every part prints its text with. A font is one
// or more pages; a page is one picture (colour picture `name`, alpha picture
// `name` + "Alpha") cut into equal cells, and a glyph table `name`.rlc in
// the misc directory whose byte i names the character shown by cell i (row
// by row). Printing appends one textured quad per character to the mesh of
// the page holding it; users empty the pages once a frame (clearText), print
// what they need, and render the font after the scene with pass 1 or 16:
// one draw per page that shows text, in the full-screen view.
//
// Text coordinates run from (0, 0) at the top left to (1, 1) at the bottom
// right; the size is the character height as a fraction of the screen
// height, the cell size x 480 / 640 of the screen width wide. Widths and
// offsets are in cell widths. With proportional widths every glyph's ink is
// measured once from its cell's brightness (a space is 0.7 wide); the
// advance of a character is its width plus the spacing (0.0625 after init).
//
// Each page keeps its quads in its mesh and draws them from device buffers
// of its own, rewritten only in frames whose text changed and grown only
// when a frame holds more characters than any frame before.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/Matrix.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/IndexBuffer.h"
#include "rendering/Texture.h"
#include "rendering/VertexBuffer.h"
#include "scene/Mesh.h"

class FontPage : public Object {
 public:
  // The largest number of characters one page draws in a frame (16-bit
  // indices); characters beyond it are not drawn.
  static constexpr int kMaxQuads = 16384;

  RefPtr<Texture> texture;
  // The quads printed since the last clearText: one material, one texture
  // channel.
  RefPtr<Mesh> mesh;
  // The mesh changed since the device buffers were last written.
  bool displayDirty = false;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;

  // Size of the page picture (the texture's top level); 0 without one.
  int pictureWidth() const;
  int pictureHeight() const;

  int quadCount() const { return mesh.isNull() ? 0 : mesh->vertices.getCount() / 4; }
  // Writes the quads into the device buffers when they changed and draws
  // them with the states in force.
  void draw(Renderer* renderer);

 private:
  void reserve(Renderer* renderer, int quads);
  void writeQuads();

  RefPtr<VertexBuffer> vertices;
  RefPtr<IndexBuffer> indices;
  int capacity = 0;
};

class Glyph : public Object {
 public:
  bool defined = false;
  int32_t column = 0;
  int32_t row = 0;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  // Not counted: the font's page array owns the page.
  FontPage* page = nullptr;
};

class Effect13 : public Effect {
 public:
  explicit Effect13(Renderer* renderer);

  // Kind 0: pages "FONT1" and "FONT2" of 32 x 32 cells, proportional as
  // asked; kind 1: "FONTB32x32" of 5 x 5 cells; any other kind "FONTA32x32"
  // of 5 x 5 cells; the 5 x 5 kinds are never proportional.
  void init(bool proportionalWidths, int fontKind);
  // Adds one page and reads its glyph table; a table that is empty or does
  // not hold one byte per cell of the picture is reported on the console.
  void addTextureAndRelocAndCharSize(const String& name, int cellWidth, int cellHeight);

  void printText(float x, float y, const String& text, const Color& color, float size);
  // In the font's own centred space (x grows to the left, y upwards),
  // rotated by `angle` about the screen normal at (centreX, -centreY);
  // characters whose centre lies off the screen are left out.
  void printTextRotated(float x, float y, float angle, float size, float centreX, float centreY, const Color& color,
                        const String& text);
  void clearText();
  void addChar(const Matrix& placement, char c, const Color& color);

  float getCharWidth(char c) const;
  float getCharOffset(char c) const;
  float getTextWidth(const String& text) const;
  void setCharSpacing(float spacing) { charSpacing = spacing; }

  const Glyph& getGlyph(char c) const { return glyphs[static_cast<unsigned char>(c)]; }
  int getPageCount() const { return pages.getCount(); }
  FontPage* getPage(int i) const { return pages[i].get(); }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override { advance(dt); }

  static constexpr int kGlyphCount = 256;

 private:
  static void reportTableSize(const String& path, int size, int cells);
  void readGlyphTable(FontPage* page, const Array<unsigned char>& table);
  void measure(Glyph& glyph, const FontPage& page) const;

  Array<RefPtr<FontPage>> pages;
  Array<Glyph> glyphs;
  bool proportional = false;
  float charSpacing = 0.0f;
  bool overflowReported = false;
};
