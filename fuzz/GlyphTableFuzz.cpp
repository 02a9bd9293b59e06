// The bitmap font's glyph tables (".rlc") on any bytes: whatever a table
// holds, every glyph it defines lies in a cell of its page's picture with
// its ink inside that cell, no more glyphs are defined than the table has
// bytes, printing any character keeps every quad finite and on its page,
// and the font draws and clears.
//
// The first input byte chooses the font: kind (bits 0-1: 0 two pages of
// 32-pixel cells, 1 and 2 one page of 5-pixel cells), proportional widths
// (bit 3) and whether the second page of kind 0 has a table (bit 2, else
// its table is missing). The rest is the table, for every page of the kind.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "effects/Effect13.h"
#include "foundation/Image.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "support/FuzzDevice.h"
#include "support/FuzzSupport.h"

namespace {

struct PageFile {
  const char* name;
  int side;
};
const PageFile kPages[] = {{"FONT1", 128}, {"FONT2", 64}, {"FONTB32x32", 32}, {"FONTA32x32", 32}};

// Pictures with ink of every kind the measuring meets: none, a stripe, ink
// in the last column only, ink everywhere.
void writePictures() {
  for (const PageFile& page : kPages) {
    Image colour;
    colour.create(page.side, page.side);
    colour.clear(Color(0, 0, 0, 1));
    for (int x = 0; x < page.side; ++x) {
      if (x % 7 == 3 || x % 11 == 10 || (x / 16) % 3 == 2) colour.fillRect(x, 0, 1, page.side, Color(1, 1, 1, 1));
    }
    colour.saveJPG((fuzzScratch() + page.name).c_str(), 90);
    colour.saveJPG((fuzzScratch() + page.name + "Alpha").c_str(), 90);
  }
}

void writeTable(const char* page, const uint8_t* table, size_t size, bool present) {
  const std::string path = fuzzScratch() + page + ".rlc";
  if (present) {
    fuzzWriteFile(path, table, size);
  } else {
    std::remove(path.c_str());
  }
}

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void checkGlyphs(const Effect13& font, size_t tableSize) {
  int defined = 0;
  for (int code = 0; code < Effect13::kGlyphCount; ++code) {
    const Glyph& glyph = font.getGlyph(static_cast<char>(code));
    if (!glyph.defined) continue;
    ++defined;
    bool known = false;
    for (int p = 0; p < font.getPageCount(); ++p) known = known || glyph.page == font.getPage(p);
    FUZZ_CHECK(known);
    const FontPage& page = *glyph.page;
    FUZZ_CHECK(glyph.column >= 0 && glyph.column < page.pictureWidth() / page.cellWidth);
    FUZZ_CHECK(glyph.row >= 0 && glyph.row < page.pictureHeight() / page.cellHeight);
    FUZZ_CHECK(glyph.offsetX >= 0.0f && glyph.offsetX < 1.0f);
    FUZZ_CHECK(glyph.width >= 0.0f && glyph.width <= 1.0f && glyph.offsetX + glyph.width <= 1.0f);
    FUZZ_CHECK(glyph.height == 1.0f && glyph.offsetY == 0.0f);
  }
  FUZZ_CHECK(static_cast<size_t>(defined) <= tableSize);
}

void printEverything(Effect13& font, Renderer& renderer) {
  char codes[Effect13::kGlyphCount];
  for (int i = 1; i < Effect13::kGlyphCount; ++i) codes[i - 1] = static_cast<char>(i);
  codes[Effect13::kGlyphCount - 1] = '\0';
  const String text(codes);
  font.clearText();
  font.printText(0.1f, 0.2f, text, Color(1, 0.5f, 0, 1), 0.05f);
  font.printTextRotated(0.3f, -0.2f, 0.7f, 0.02f, 0.1f, 0.1f, Color(1, 1, 1, 0), text);
  int quads = 0;
  for (int p = 0; p < font.getPageCount(); ++p) {
    const FontPage& page = *font.getPage(p);
    if (page.mesh.isNull()) continue;
    quads += page.quadCount();
    FUZZ_CHECK(page.mesh->vertices.getCount() == 4 * page.quadCount());
    for (int v = 0; v < page.mesh->vertices.getCount(); ++v) FUZZ_CHECK(finite(page.mesh->vertices[v]));
  }
  FUZZ_CHECK(quads <= 2 * (Effect13::kGlyphCount - 1));
  FUZZ_CHECK(std::isfinite(font.getTextWidth(text)));
  renderer.beginScene();
  font.render(nullptr, 1);
  renderer.endScene();
  font.clearText();
  for (int p = 0; p < font.getPageCount(); ++p) FUZZ_CHECK(font.getPage(p)->quadCount() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  setResourceManagerRenderer(&fuzzRenderer());
  writePictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  FuzzInput input(data, size);
  const uint8_t choice = input.byte();
  const int kind = choice & 3;
  const uint8_t* table = input.rest();
  const size_t tableSize = input.restSize();
  writeTable("FONT1", table, tableSize, true);
  writeTable("FONT2", table, tableSize, (choice & 4) != 0);
  writeTable("FONTB32x32", table, tableSize, true);
  writeTable("FONTA32x32", table, tableSize, true);

  Renderer& renderer = fuzzRenderer();
  Effect13 font(&renderer);
  font.init((choice & 8) != 0, kind);
  FUZZ_CHECK(font.getPageCount() == (kind == 0 ? 2 : 1));
  checkGlyphs(font, kind == 0 ? 2 * tableSize : tableSize);
  printEverything(font, renderer);
  fuzzClearDeviceLog();
  fuzzResetState();
  return 0;
}
