// The bitmap font on small font pages of the test's own: glyph tables, the
// measured widths, the line layout, and a printed glyph on the screen.
#include "effects/Effect13.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/DrawerFixture.h"
#include "effects/LoadingScreen.h"
#include "support/DefaultData.h"
#include "support/GarbageBytes.h"

namespace {

class FontTest : public PlainViewFixture {
 protected:
  void page(const std::string& name, int side, int cell, const std::vector<FontCell>& cells) {
    saveFontPage(name, side, cell, cells);
  }
  void standardPages() { saveStandardFontPages(); }

  // Left edges of the quads of page 0, in the font's own space.
  static std::vector<float> inkLefts(const Effect13& font) {
    std::vector<float> lefts;
    const Mesh& mesh = *font.getPage(0)->mesh;
    for (int v = 0; v < mesh.vertices.getCount(); v += 4) lefts.push_back(mesh.vertices[v].x);
    return lefts;
  }
};

TEST_F(FontTest, GlyphTablesDefineWhatTheirCellsShow) {
  standardPages();
  Effect13 font(renderer.get());
  font.init(true, 0);
  ASSERT_EQ(font.getPageCount(), 2);
  const struct {
    char code;
    bool defined;
    int page, column, row;
    float offsetX, width;
    const char* what;
  } rows[] = {
      {'A', true, 0, 0, 0, 0.25f, 0.5f, "ink measured from the cell"},
      {'I', true, 0, 1, 0, 0.4375f, 0.125f, "a narrow glyph"},
      {' ', true, 0, 2, 0, 0.0f, 0.7f, "a space is 0.7 wide, unmeasured"},
      {'E', true, 0, 3, 0, 0.0f, 31.0f / 32.0f, "no ink: the whole cell but its last column"},
      {'W', true, 0, 0, 1, 0.0f, 31.0f / 32.0f, "the last column is never seen from the right"},
      {'B', false, 0, 0, 0, 0.0f, 0.0f, "a short table defines only what it holds"},
      {'Z', true, 1, 0, 0, 0.125f, 0.75f, "the second page"},
      {'c', true, 1, 1, 1, 0.125f, 0.75f, "its last cell"},
      {'d', false, 0, 0, 0, 0.0f, 0.0f, "bytes beyond the cells are ignored"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Glyph& glyph = font.getGlyph(row.code);
    ASSERT_EQ(glyph.defined, row.defined);
    if (!row.defined) continue;
    EXPECT_EQ(glyph.page, font.getPage(row.page));
    EXPECT_EQ(glyph.column, row.column);
    EXPECT_EQ(glyph.row, row.row);
    EXPECT_NEAR(glyph.offsetX, row.offsetX, 1e-6f);
    EXPECT_NEAR(glyph.width, row.width, 1e-6f);
    EXPECT_EQ(glyph.height, 1.0f);
  }
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("file not found"), std::string::npos) << line;
}

TEST_F(FontTest, AMissingGlyphTableIsReportedAndThatPageStaysEmpty) {
  standardPages();
  std::remove(data.file("FONT2.rlc").c_str());
  debug.expectOnConsole("file not found:" + data.file("FONT2.rlc"), "this test removes FONT2's glyph table");
  Effect13 font(renderer.get());
  font.init(true, 0);
  EXPECT_TRUE(debug.contains("Effect13::addTextureAndRelocAndCharSize - file not found:" + data.file("FONT2.rlc")));
  EXPECT_EQ(font.getPageCount(), 2);
  EXPECT_FALSE(font.getGlyph('Z').defined);
  EXPECT_TRUE(font.getGlyph('A').defined);
}

TEST_F(FontTest, CharactersFollowEachOtherByTheirWidthsAndTheSpacing) {
  standardPages();
  Effect13 font(renderer.get());
  font.init(true, 0);
  const float height = 0.1f, cell = height * 0.75f;
  // Each glyph's ink starts one advance (its width plus 0.0625) after the
  // previous character's: 'A' 0.5625, 'I' 0.1875, ' ' 0.7625; a character
  // without glyph takes the advance of 'A'.
  const struct {
    const char* text;
    std::vector<float> lefts;  // in cell widths from the first ink
    float textWidth;
  } rows[] = {{"AI", {0.0f, 0.5625f}, 0.75f},
              {"IA", {0.0f, 0.1875f}, 0.75f},
              {"A I", {0.0f, 1.325f}, 1.5125f},
              {"A?I", {0.0f, 1.125f}, 1.3125f},
              {"", {}, 0.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    font.clearText();
    font.printText(0.2f, 0.3f, row.text, Color(1, 1, 1, 1), height);
    std::vector<float> lefts = inkLefts(font);
    ASSERT_EQ(lefts.size(), row.lefts.size());
    for (size_t i = 0; i < lefts.size(); ++i) {
      EXPECT_NEAR((lefts[i] - lefts[0]) / cell, row.lefts[i], 1e-4f) << "character " << i;
    }
    if (!lefts.empty()) {
      EXPECT_NEAR(lefts[0], 0.2f + height / 8.0f - 0.5f, 1e-6f) << "the first ink at x + size / 8";
    }
    EXPECT_NEAR(font.getTextWidth(row.text), row.textWidth, 1e-5f);
  }
  // The line's top is y, its bottom y + size (the font's space runs upwards).
  font.clearText();
  font.printText(0.2f, 0.3f, "A", Color(1, 1, 1, 1), height);
  const Mesh& mesh = *font.getPage(0)->mesh;
  EXPECT_NEAR(mesh.vertices[0].y, 0.5f - 0.3f, 1e-6f);
  EXPECT_NEAR(mesh.vertices[2].y, 0.5f - 0.3f - height, 1e-6f);
}

TEST_F(FontTest, FixedWidthsAndFontsWithoutAnA) {
  // Kind 2: 5 x 5 cells, never proportional, whatever init is asked.
  page("FONTA32x32", 32, 5, {{'H', 1, 2}, {'i', 2, 2}, {' ', 0, 4}});
  debug.expectOnConsole("(3 of 36)", "this test's FONTA32x32 table names 3 of its 36 cells");
  Effect13 font(renderer.get());
  font.init(true, 2);
  ASSERT_EQ(font.getPageCount(), 1);
  for (char c : {'H', 'i', ' '}) {
    EXPECT_FLOAT_EQ(font.getCharWidth(c), 1.0625f) << c;
    EXPECT_FLOAT_EQ(font.getCharOffset(c), 0.0f) << c;
  }
  // Neither the character nor an 'A': no advance at all.
  EXPECT_FLOAT_EQ(font.getCharWidth('Q'), 0.0f);
  EXPECT_FLOAT_EQ(font.getTextWidth("HQi"), 2.125f);
}

TEST_F(FontTest, APrintedGlyphLandsOnItsPixelsOverTheFrame) {
  standardPages();
  Effect13 font(renderer.get());
  font.init(true, 0);
  // 'A' at (0.25, 0.25), half the screen high: its cell is 24 pixels wide
  // and its ink, half the cell, covers columns 20 to 31 and rows 16 to 47.
  const struct {
    int passFlags;
    bool drawn;
  } rows[] = {{PassFlag::normal, true},
              {PassFlag::secondMain, true},
              {PassFlag::normal | PassFlag::secondMain, false},
              {PassFlag::glow, false},
              {PassFlag::mirrored, false},
              {PassFlag::normal | PassFlag::cubeFace(0), false}};
  font.clearText();
  font.printText(0.25f, 0.25f, "A", Color(1, 0, 0, 0), 0.5f);  // the colour's alpha is not used
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "pass " << row.passFlags);
    renderer->beginScene();
    renderer->clear(3, Color(0, 0, 1, 1), 0, 1.0f);
    font.render(nullptr, row.passFlags);
    renderer->endScene();
    if (row.drawn) {
      EXPECT_GE(red(pixel(26, 32)), 0xE0) << "the ink in the text colour";
      EXPECT_LE(blue(pixel(26, 32)), 0x20) << "opaque where the alpha picture is white";
      EXPECT_GE(red(pixel(21, 17)), 0xE0);
      EXPECT_GE(red(pixel(30, 46)), 0xE0);
    } else {
      EXPECT_EQ(pixel(26, 32), 0x0000FFu);
    }
    for (const auto& outside : {std::make_pair(17, 32), std::make_pair(35, 32), std::make_pair(26, 12),
                                std::make_pair(26, 51)}) {
      EXPECT_EQ(pixel(outside.first, outside.second), 0x0000FFu) << outside.first << ", " << outside.second;
    }
  }
  EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), RenderStateValue::off);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::zWrite), RenderStateValue::on);
  EXPECT_EQ(renderer->getDeferredMode(), 1);
  EXPECT_FALSE(renderer->getFrustum().isOrthographic());
}

TEST_F(FontTest, TextStaysUntilItIsClearedAndPagesDrawOnlyWhatTheyHold) {
  standardPages();
  Effect13 font(renderer.get());
  font.init(true, 0);
  font.clearText();
  EXPECT_TRUE(font.getPage(0)->displayDirty) << "clearing marks every page";
  font.printText(0.25f, 0.25f, "A", Color(0, 1, 0, 1), 0.5f);
  font.printText(0.0f, 0.9f, "Z", Color(0, 1, 0, 1), 0.1f);
  EXPECT_EQ(font.getPage(0)->quadCount(), 1);
  EXPECT_EQ(font.getPage(1)->quadCount(), 1);
  for (int frame = 0; frame < 2; ++frame) {
    d3d8ResetStatistics();
    renderer->beginScene();
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    font.render(nullptr, PassFlag::normal);
    renderer->endScene();
    EXPECT_GE(green(pixel(26, 32)), 0xE0) << "frame " << frame;
    EXPECT_EQ(d3d8GetStatistics().drawCalls, 2u) << "one draw per page that shows text";
  }
  font.clearText();
  EXPECT_EQ(font.getPage(0)->quadCount(), 0);
  renderer->beginScene();
  renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
  font.render(nullptr, PassFlag::normal);
  renderer->endScene();
  EXPECT_EQ(pixel(26, 32), 0u);
}

TEST_F(FontTest, RotatedTextIsPlacedAboutItsCentreAndClippedAtTheBorder) {
  standardPages();
  Effect13 font(renderer.get());
  font.init(true, 0);
  font.clearText();
  // A quarter turn: the 'I' at the centre stands on its side; the second,
  // pushed 30 sizes along, lies off the screen and is left out.
  font.printTextRotated(0.0f, 0.0f, 1.5707964f, 0.2f, 0.0f, 0.0f, Color(1, 1, 1, 1), "I");
  font.printTextRotated(-30.0f, 0.0f, 0.0f, 0.2f, 0.0f, 0.0f, Color(1, 1, 1, 1), "I");
  const Mesh& mesh = *font.getPage(0)->mesh;
  ASSERT_EQ(mesh.vertices.getCount(), 4);
  const Vector topLeft = mesh.vertices[0], topRight = mesh.vertices[1];
  EXPECT_NEAR(topLeft.x, topRight.x, 1e-5f) << "the glyph's top edge now runs vertically";
  EXPECT_NEAR(std::abs(topRight.y - topLeft.y), 0.2f * 0.125f, 1e-5f);
}

}  // namespace

namespace {

// A glyph table holds one byte for each cell of its picture. An empty table,
// a shorter one (the characters of the cells it lacks are never drawn) and
// a longer one (the rest ignored) are told once a run on the console,
// naming the file; the glyphs are what the table defines.
TEST_F(FontTest, AGlyphTableThatDoesNotFitItsPictureIsToldOnce) {
  // The default data's pages: FONT1 of 8 x 8 cells of 32 pixels, FONTA32x32
  // of 6 x 6 cells of 5 pixels.
  std::string first, second = "abcd";
  for (int code = 32; code < 96; ++code) first += static_cast<char>(code);
  const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto inkEverywhere = [](const std::string& table) {
    std::vector<FontCell> cells;
    for (char code : table) cells.push_back({code, 0, 3});
    return cells;
  };
  struct Row {
    std::string what;
    const char* page;
    int kind;
    std::string table;
    std::string told;  // the console line before the file's path, "" for none
    char lost;         // a character of the whole table the damaged one leaves undefined
  };
  std::vector<Row> rows;
  const struct {
    const char* page;
    int kind;
    std::string table;  // one byte for each cell
    char lost;          // in the second half of the table
  } pages[] = {{"FONT1", 0, first, 'A'}, {"FONTA32x32", 2, capitals, 'Z'}};
  for (const auto& p : pages) {
    const std::string cells = std::to_string(p.table.size());
    const std::string half = p.table.substr(0, p.table.size() / 2);
    rows.push_back({std::string(p.page) + " whole", p.page, p.kind, p.table, "", 0});
    rows.push_back({std::string(p.page) + " of zero bytes", p.page, p.kind, "", "empty glyph table:", p.lost});
    rows.push_back({std::string(p.page) + " cut in half", p.page, p.kind, half,
                    "glyph table shorter than the picture's cells (" + std::to_string(half.size()) + " of " + cells +
                        "), the characters of the others missing:",
                    p.lost});
    rows.push_back({std::string(p.page) + " as garbage", p.page, p.kind, garbageBytes(1000),
                    "glyph table longer than the picture's cells (1000 for " + cells + "), the rest ignored:", 0});
  }
  page("FONT1", 256, 32, inkEverywhere(first));
  page("FONT2", 64, 32, inkEverywhere(second));
  page("FONTA32x32", 32, 5, inkEverywhere(capitals));
  debug.expectOnConsole("Effect13::addTextureAndRelocAndCharSize - ", "this test's glyph tables that do not fit");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    saveFile(std::string(row.page) + ".rlc", row.table);
    debug.clear();
    Effect13 font(renderer.get());
    font.init(false, row.kind);
    if (row.lost != 0) {
      EXPECT_FALSE(font.getGlyph(row.lost).defined);
    }
    if (row.told.empty()) {
      EXPECT_TRUE(debug.consoleLines().empty());
      continue;
    }
    ASSERT_EQ(debug.consoleLines().size(), 1u);
    EXPECT_EQ(debug.consoleLines()[0],
              "Effect13::addTextureAndRelocAndCharSize - " + row.told + data.file(row.page) + ".rlc");
    // A second font of the kind (the loading screen's and a part's) reads
    // the table again but tells it no more.
    debug.clear();
    Effect13 again(renderer.get());
    again.init(false, row.kind);
    EXPECT_TRUE(debug.consoleLines().empty());
  }
}

TEST_F(FontTest, TheDefaultFontHoldsEveryCharacterTheLoadingScreenPrints) {
  DefaultDataScope defaultData;
  Effect13 font(renderer.get());
  font.init(true, 0);
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("file not found"), std::string::npos) << line;
  EXPECT_TRUE(debug.consoleLines().empty()) << "every table fits its picture";
  for (const char* line : LoadingScreen::kMessage) {
    for (const char* c = line; *c != '\0'; ++c) {
      const Glyph& glyph = font.getGlyph(*c);
      EXPECT_TRUE(glyph.defined) << "'" << *c << "'";
      EXPECT_GT(glyph.width, 0.0f) << "'" << *c << "'";
      EXPECT_LE(glyph.offsetX + glyph.width, 1.0f) << "'" << *c << "'";
    }
  }
}

}  // namespace
