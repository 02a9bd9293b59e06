// The font pages with their glyph tables, the timing script and the text
// objects of the default data: the pages' cells show the glyphs their
// tables name, and the program's own readers (the bitmap font, the timing
// script, the text objects, the mesh font) read them to the entries the
// parts rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/Effect13.h"
#include "effects/MeshFont.h"
#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "parts/TextObjects.h"
#include "parts/TimingScriptFile.h"
#include "platform/sys/Quit.h"
#include "rendering/RendererFixture.h"
#include "scene/RM_Object.h"
#include "support/DebugCapture.h"
#include "support/DefaultData.h"

namespace {

// Reads the whole file through the program's own path lookup. A file that cannot be opened gives
// an empty string, which then fails the caller's size or search check.
std::string fileText(const char* category, const char* name, const char* extension) {
  String path;
  buildFilePath(path, name, extension, category);
  // Binary mode keeps each byte as it is: the glyph tables contain zero bytes and their length is
  // compared with the cell count.
  std::ifstream in(path.getChars(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A page of the bitmap font: its picture, its cells and its glyph table.
struct Page {
  const char* table;    // glyph table name
  const char* picture;  // colour picture (the texture name lower-cased)
  // Cells are square, and a row holds side / cell of them, rounded down.
  int cell;
  int side;
};
// 256 / 32 gives 8 x 8 = 64 cells. 32 / 5 gives 6 x 6 = 36 cells and leaves two pixel columns and
// rows unused.
const Page kPages[] = {{"FONT1", "font1", 32, 256},
                       {"FONT2", "font2", 32, 256},
                       {"FONTA32x32", "fonta32x32", 5, 32},
                       {"FONTB32x32", "fontb32x32", 5, 32}};

// The ink of a cell as the font measures it: a pixel is ink when its
// brightness is above 50.
struct Ink {
  // Positions count from the cell's own top left corner, not from the page's.
  int left = -1, right = -1, top = -1, bottom = -1;  // -1: none
  bool lastColumn = false;                           // the cell's last pixel column has ink
};

// Cells are numbered row by row from the top left. Cell 33 of an 8-column page is column 1, row 4,
// so with 32-pixel cells its corner is at (32, 128).
Ink inkOf(const Image& page, int cell, int index) {
  const int columns = page.getWidth() / cell;
  const int x0 = (index % columns) * cell, y0 = (index / columns) * cell;
  Ink ink;
  for (int y = y0; y < y0 + cell; ++y) {
    for (int x = x0; x < x0 + cell; ++x) {
      uint32_t p = page.getPixels()[y * page.getWidth() + x];
      // The mean of red, green and blue, rounded down, without alpha. A sum of 152 gives 50 and is
      // still blank; 153 gives 51 and is ink. The threshold also swallows faint JPEG noise on a
      // black ground.
      int brightness = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      if (brightness <= 50) continue;
      // The -1 start value has to be tested apart, because no real position is smaller than it.
      if (ink.left < 0 || x - x0 < ink.left) ink.left = x - x0;
      if (x - x0 > ink.right) ink.right = x - x0;
      if (ink.top < 0 || y - y0 < ink.top) ink.top = y - y0;
      if (y - y0 > ink.bottom) ink.bottom = y - y0;
      if (x == x0 + cell - 1) ink.lastColumn = true;
    }
  }
  return ink;
}

// A glyph table lists characters in cell order, so the position of a character's first occurrence
// is its cell. A character that is not in the table gives -1.
int cellOf(const std::string& table, char c) {
  size_t at = table.find(c);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

TEST(DefaultFonts, EveryTableHasOneByteForEachCellOfItsPage) {
  DefaultDataScope data;
  struct Cell {
    const char* table;
    char character;
    int index;
  };
  // FONT1 follows ASCII from the space, so 'A' is 65 - 32 = 33. FONT2 goes on from '`', so 'a' is
  // 97 - 96 = 1. The two small pages start with the letters and put the digits after them, '0' at
  // 26 and '9' at 35.
  const Cell cells[] = {{"FONT1", ' ', 0},       {"FONT1", 'A', 33},     {"FONT1", '0', 16},
                        {"FONT1", ':', 26},      {"FONT1", '_', 63},     {"FONT2", 'a', 1},
                        {"FONT2", '~', 30},      {"FONTA32x32", 'A', 0}, {"FONTA32x32", '9', 35},
                        {"FONTB32x32", 'Z', 25}, {"FONTB32x32", '0', 26}};
  for (const Page& page : kPages) {
    const std::string table = fileText("misc", page.table, "rlc");
    const int columns = page.side / page.cell;
    // A table that is too short would leave cells without a character; one that is too long would
    // name cells outside the picture.
    EXPECT_EQ(static_cast<size_t>(columns * columns), table.size()) << page.table;
    Image picture;
    picture.loadJPG(page.picture);
    EXPECT_EQ(page.side, picture.getWidth()) << page.table;
    EXPECT_EQ(page.side, picture.getHeight()) << page.table;
  }
  for (const Cell& c : cells) {
    const std::string table = fileText("misc", c.table, "rlc");
    EXPECT_EQ(c.index, cellOf(table, c.character)) << c.table << " '" << c.character << "'";
  }
  // The second page holds '`' to '~' and nothing after them.
  const std::string second = fileText("misc", "FONT2", "rlc");
  // '`' to '~' are 31 characters, so 64 - 31 = 33 zero bytes must follow.
  EXPECT_EQ(std::string(33, '\0'), second.substr(31));
}

TEST(DefaultFonts, EachCellShowsTheGlyphItsTableNames) {
  DefaultDataScope data;
  struct Shape {
    const char* table;
    char character;
    bool empty;    // no ink at all
    // Equal to minWidth in these rows, so the two together demand an exact width; 'I' at three
    // glyph pixels of 4 is 12.
    int maxWidth;  // of the ink, pixels
    int minWidth;
    int topAtMost;   // ink starts this high or higher (-1: any)
    int topAtLeast;  // ink starts this low or lower
  };
  // On the 32-pixel pages glyph pixels are 4 x 4: 'I' three wide, 'W' five,
  // '.' only at the bottom, '-' only in the middle, '^' only at the top; on
  // the 5-pixel pages one pixel each.
  const Shape shapes[] = {{"FONT1", ' ', true, 0, 0, -1, 0},       {"FONT1", 'I', false, 12, 12, -1, 0},
                          {"FONT1", 'W', false, 20, 20, -1, 0},    {"FONT1", '.', false, 8, 8, -1, 22},
                          {"FONT1", '-', false, 20, 20, -1, 14},   {"FONT1", '^', false, 20, 20, 2, 0},
                          {"FONT2", 'i', false, 12, 12, -1, 0},    {"FONT2", '|', false, 4, 4, -1, 0},
                          {"FONTA32x32", 'I', false, 5, 5, -1, 0}, {"FONTB32x32", '1', false, 3, 3, -1, 0}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::string(s.table) + " '" + s.character + "'");
    const Page* page = nullptr;
    for (const Page& p : kPages) {
      // One side is made a std::string so that the text is compared and not the two pointers.
      if (std::string(p.table) == s.table) page = &p;
    }
    ASSERT_NE(nullptr, page);
    Image picture;
    picture.loadJPG(page->picture);
    const int cell = cellOf(fileText("misc", s.table, "rlc"), s.character);
    // A missing character would be cell -1, and inkOf would read before the start of the picture.
    ASSERT_GE(cell, 0);
    const Ink ink = inkOf(picture, page->cell, cell);
    if (s.empty) {
      // A blank cell has no edges, so the width checks are skipped: with left and right both -1
      // they would measure a width of 1.
      EXPECT_EQ(-1, ink.left);
      continue;
    }
    ASSERT_GE(ink.left, 0);
    // Both edge columns belong to the ink, hence the + 1.
    EXPECT_LE(ink.right - ink.left + 1, s.maxWidth);
    EXPECT_GE(ink.right - ink.left + 1, s.minWidth);
    // Only '^' sets an upper limit: its ink must begin in the top three pixel rows.
    if (s.topAtMost >= 0) {
      EXPECT_LE(ink.top, s.topAtMost);
    }
    EXPECT_GE(ink.top, s.topAtLeast);
  }
  // Proportional widths are measured from the left up to the cell's last
  // column but one: that column stays blank on the measured pages.
  for (const char* name : {"font1", "font2"}) {
    Image picture;
    picture.loadJPG(name);
    // The small pages are left out because their glyphs may fill the cell: 'I' on FONTA32x32 is 5
    // pixels wide in a 5-pixel cell.
    for (int i = 0; i < 64; ++i) EXPECT_FALSE(inkOf(picture, 32, i).lastColumn) << name << " cell " << i;
  }
}

// The left and bottom edges are compared cell by cell. A blank cell gives -1 on both sides, so a
// glyph present in only one of the two pictures is noticed too.
TEST(DefaultFonts, AlphaPicturesHoldTheSameGlyphs) {
  DefaultDataScope data;
  for (const Page& page : kPages) {
    Image colour, alpha;
    colour.loadJPG(page.picture);
    alpha.loadJPG((std::string(page.picture) + "alpha").c_str());
    const int cells = (page.side / page.cell) * (page.side / page.cell);
    for (int i = 0; i < cells; ++i) {
      const Ink a = inkOf(colour, page.cell, i), b = inkOf(alpha, page.cell, i);
      EXPECT_EQ(a.left, b.left) << page.picture << " cell " << i;
      EXPECT_EQ(a.bottom, b.bottom) << page.picture << " cell " << i;
    }
  }
}

// ---------------------------------------------------------------------------
// The program's readers on the files.

class DefaultFontReaders : public RendererFixture {
 protected:
  // The base set-up runs first, then start() supplies the renderer that the resource manager is
  // pointed at. Fonts load their pictures after this, in the test bodies.
  void SetUp() override {
    RendererFixture::SetUp();
    setResourceManagerRenderer(&start());
    rmObject.setSettings(&switches);
  }
  // The globals outlive the fixture, so their pointers are cleared before the base class takes its
  // own set-up down and before switches is destroyed.
  void TearDown() override {
    rmObject.setSettings(nullptr);
    setResourceManagerRenderer(nullptr);
    RendererFixture::TearDown();
  }
  // Built before SetUp runs and destroyed after TearDown, so the default data directories are in
  // force for the whole test.
  DefaultDataScope data;
  IniFile switches;
};

TEST_F(DefaultFontReaders, TheBitmapFontReadsEveryPageAndMeasuresItsGlyphs) {
  struct Row {
    int kind;
    char code;
    int page, column, row;
    float offsetX, width;  // in cell widths; a glyph pixel is 4/32 on the kind 0 pages
  };
  // Column and row follow from the table: 'I' is cell 73 - 32 = 41, which is 41 % 8 = 1 and 41 / 8
  // = 5. On the 6-column pages 'Z' is cell 25, so column 1, row 4. Kind 0 measures its glyphs,
  // with 0.7 as the width of the inkless space; the rows of kinds 1 and 2 expect the full cell
  // width.
  const Row rows[] = {
      {0, 'A', 0, 1, 4, 6 / 32.0f, 20 / 32.0f},
      {0, 'I', 0, 1, 5, 10 / 32.0f, 12 / 32.0f},
      {0, ' ', 0, 0, 0, 0, 0.7f},
      {0, '.', 0, 6, 1, 10 / 32.0f, 8 / 32.0f},
      {0, 'a', 1, 1, 0, 6 / 32.0f, 20 / 32.0f},
      {0, '~', 1, 6, 3, 6 / 32.0f, 20 / 32.0f},
      {1, 'Z', 0, 1, 4, 0, 1},
      {2, 'A', 0, 0, 0, 0, 1},
      {2, '9', 0, 5, 5, 0, 1},
  };
  for (int kind = 0; kind <= 2; ++kind) {
    Effect13 font(renderer.get());
    font.init(true, kind);
    // Kind 0 needs two pages because one has 64 cells and it covers 95 characters; the other kinds
    // fit on one.
    ASSERT_EQ(kind == 0 ? 2 : 1, font.getPageCount()) << kind;
    for (int p = 0; p < font.getPageCount(); ++p) {
      EXPECT_EQ(kind == 0 ? 256 : 32, font.getPage(p)->pictureWidth()) << kind << " page " << p;
    }
    for (const Row& r : rows) {
      if (r.kind != kind) continue;
      SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + " '" + r.code + "'");
      const Glyph& g = font.getGlyph(r.code);
      ASSERT_TRUE(g.defined);
      // The same page object is expected, not an equal one, so the check is on the pointer.
      EXPECT_EQ(font.getPage(r.page), g.page);
      EXPECT_EQ(r.column, g.column);
      EXPECT_EQ(r.row, g.row);
      // One pixel of a 32-pixel cell is allowed, since JPEG edges can move the measured ink
      // slightly.
      EXPECT_NEAR(r.offsetX, g.offsetX, 1 / 32.0f);
      EXPECT_NEAR(r.width, g.width, 1 / 32.0f);
    }
    // Every character the parts print is there: the loading screen and the
    // statistics on kind 0, the greetings' capitals and digits on 1 and 2.
    std::string needed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (kind == 0) {
      needed.clear();
      // The 95 printable ASCII characters. The loop ends at 126, so c reaches 127 at most and
      // stays within a signed char.
      for (char c = ' '; c <= '~'; ++c) needed += c;
    }
    for (char c : needed) EXPECT_TRUE(font.getGlyph(c).defined) << kind << " '" << c << "'";
  }
  EXPECT_FALSE(sysTakeQuitRequest()) << "no fatal error";
}

TEST_F(DefaultFontReaders, TheMeshFontDrawsEveryCharacterOfTheMorphAlphabet) {
  // Created before the load so that messages from loading are caught as well as those from
  // drawing.
  DebugCapture lines;
  MeshFont font(renderer.get());
  font.load("norvikFont");
  ASSERT_NE(nullptr, font.getScene());
  renderer->beginScene();
  // The same characters as the alphabet in the text objects test below; a character added to one
  // belongs in the other too.
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ()!?.,0123456789 +-")) font.renderChar(c);
  renderer->endScene();
  // Any debug line that names MeshFont counts as a complaint about a letter or the scene.
  for (const std::string& line : lines.lines()) EXPECT_EQ(std::string::npos, line.find("MeshFont")) << line;
  EXPECT_FALSE(sysTakeQuitRequest());
}

TEST(DefaultScripts, TheTimingScriptReadsToItsEvents) {
  DefaultDataScope data;
  DebugCapture lines;
  TimingScriptFile script;
  script.read("script");
  struct Event {
    float time;
    int type;
    const char* name;  // camera or mesh
    float fade;
  };
  // Rows stand in the order the script is read, which matters where several share one time, such
  // as the four at 0. Only types 0 and 5 carry a name.
  const Event expected[] = {
      {0, 0, "camStart", 0},  {0, 4, "", 0},          {0, 6, "", 0},  {0, 3, "", 2},  {1, 5, "pillar1", 2},
      {3, 5, "pillar2", 2},   {4, 0, "camOrbit", 0},  {4, 1, "", 0},  {6, 2, "", 0},  {8, 4, "", 3},
      {8, 6, "", 3},          {10, 0, "camClose", 0}, {10, 2, "", 0}, {12, 3, "", 1}, {12, 5, "pillar1", 1},
      {14, 0, "camStart", 0}, {14, 2, "", 0},         {16, 6, "", 2}, {18, 7, "", 0},
  };
  // Has to stop the test on a mismatch, as the loop below uses the script's own count to index the
  // expected rows.
  ASSERT_EQ(static_cast<int>(std::size(expected)), script.getEventCount());
  for (int i = 0; i < script.getEventCount(); ++i) {
    const TimeStamp& e = *script.getEvent(i);
    const Event& x = expected[i];
    EXPECT_FLOAT_EQ(x.time, e.time) << i;
    EXPECT_EQ(x.type, e.type) << i;
    if (x.type == TimeStamp::switchCamera) {
      EXPECT_STREQ(x.name, e.cameraName.getChars()) << i;
    }
    if (x.type == TimeStamp::fadeAmbientLight) {
      EXPECT_STREQ(x.name, e.meshName.getChars()) << i;
    }
    // The table has one fade column, but an event keeps a separate time for each kind of fade. The
    // type picks the one to compare; types without a fade count as 0, so their rows must say 0.
    const float fade = x.type == TimeStamp::fadeTextColor      ? e.textColorTime
                       : x.type == TimeStamp::fadeFogColor     ? e.fogColorTime
                       : x.type == TimeStamp::fadeAmbientLight ? e.ambientTime
                       : x.type == TimeStamp::fadeFogPlane     ? e.fogPlaneTime
                                                               : 0.0f;
    EXPECT_FLOAT_EQ(x.fade, fade) << i;
  }
  // Event 2 is the third row, type 6 at time 0.
  EXPECT_FLOAT_EQ(6, script.getEvent(2)->fogPlane) << "\"fog plane 60\": the fog ends 6 units away";
  for (const std::string& line : lines.lines()) EXPECT_EQ(std::string::npos, line.find("TimeStamp")) << line;
  EXPECT_FALSE(sysTakeQuitRequest());
  // The cameras and meshes it names are the scripted scene's.
  const std::string scene = fileText("vrml", "scriptscene", "wrl");
  for (const Event& x : expected) {
    if (x.type == TimeStamp::switchCamera) {
      // The node type after the name closes the match: a longer name that merely begins with
      // camStart would not be accepted.
      EXPECT_NE(std::string::npos, scene.find(std::string("DEF ") + x.name + " Viewpoint")) << x.name;
    }
    if (x.type == TimeStamp::fadeAmbientLight) {
      EXPECT_NE(std::string::npos, scene.find(std::string("DEF ") + x.name + " Transform")) << x.name;
    }
  }
}

TEST(DefaultScripts, TheTextObjectsReadToTheirLines) {
  DefaultDataScope data;
  DebugCapture lines;
  TextObjects texts;
  texts.read("texte");
  struct Line {
    const char* object;
    const char* text;
    float start, duration;
  };
  const Line expected[] = {
      {"title", "SAMPLE DATA", 0, 0},     {"title", "EVERY MODE RUNS", 4, 1.5f},  {"title", "THE END", 15, 2},
      {"subtitle", "TEXT OBJECTS", 0, 0}, {"subtitle", "TEXT MORPH (1+1)", 6, 2}, {"subtitle", "BYE!", 16, 1}};
  // Flattens the objects into one list, object by object and line by line, to match the expected
  // order. The entries only point at strings held by texts, so texts must stay alive and unchanged
  // while they are used.
  std::vector<Line> read;
  for (int o = 0; o < texts.getObjectCount(); ++o) {
    const TextObject& object = *texts.getObject(o);
    for (int l = 0; l < object.getLineCount(); ++l) {
      const TextObjectLine& line = *object.getLine(l);
      read.push_back({object.name.getChars(), line.text.getChars(), line.start, line.duration});
    }
  }
  // The list is indexed in step with the expected rows below, so a different length has to end the
  // test here.
  ASSERT_EQ(std::size(expected), read.size());
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ()!?.,0123456789 +-";
  const std::string scene = fileText("vrml", "scriptscene", "wrl");
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_STREQ(expected[i].object, read[i].object) << i;
    EXPECT_STREQ(expected[i].text, read[i].text) << i;
    EXPECT_FLOAT_EQ(expected[i].start, read[i].start) << i;
    EXPECT_FLOAT_EQ(expected[i].duration, read[i].duration) << i;
    // No character outside the alphabet may be found. "TEXT MORPH (1+1)" passes because brackets,
    // plus and digits are in it; a lower-case letter would fail.
    EXPECT_EQ(std::string::npos, std::string(read[i].text).find_first_not_of(alphabet))
        << "the mesh font draws it: " << i;
    // Each text object shares its name with a Transform in the scripted scene, so renaming one
    // side alone fails here.
    EXPECT_NE(std::string::npos, scene.find(std::string("DEF ") + read[i].object + " Transform")) << read[i].object;
  }
  for (const std::string& line : lines.lines()) EXPECT_EQ(std::string::npos, line.find("TextObject")) << line;
  EXPECT_FALSE(sysTakeQuitRequest());
}

}  // namespace
