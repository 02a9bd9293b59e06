// The font pages with their glyph tables, the timing script and the text
// objects of the default data, read by their formats: one byte per cell of
// the page's texture, row-major; script events and text blocks in the
// tokens of the settings tokenizer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "foundation/ScriptTokenizer.h"
#include "support/DefaultData.h"

namespace {

std::string fileText(const char* category, const char* name, const char* extension) {
  String path;
  buildFilePath(path, name, extension, category);
  std::ifstream in(path.getChars(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A page of the bitmap font: its picture, its cells and its glyph table.
struct Page {
  const char* table;    // glyph table name
  const char* picture;  // colour picture (the texture name lower-cased)
  int cell;
  int side;
};
const Page kPages[] = {{"FONT1", "font1", 32, 256},
                       {"FONT2", "font2", 32, 256},
                       {"FONTA32x32", "fonta32x32", 5, 32},
                       {"FONTB32x32", "fontb32x32", 5, 32}};

// The ink of a cell as the font measures it: a pixel is ink when its
// brightness is above 50.
struct Ink {
  int left = -1, right = -1, top = -1, bottom = -1;  // -1: none
  bool lastColumn = false;                            // the cell's last pixel column has ink
};

Ink inkOf(const Image& page, int cell, int index) {
  const int columns = page.getWidth() / cell;
  const int x0 = (index % columns) * cell, y0 = (index / columns) * cell;
  Ink ink;
  for (int y = y0; y < y0 + cell; ++y) {
    for (int x = x0; x < x0 + cell; ++x) {
      uint32_t p = page.getPixels()[y * page.getWidth() + x];
      int brightness = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      if (brightness <= 50) continue;
      if (ink.left < 0 || x - x0 < ink.left) ink.left = x - x0;
      if (x - x0 > ink.right) ink.right = x - x0;
      if (ink.top < 0 || y - y0 < ink.top) ink.top = y - y0;
      if (y - y0 > ink.bottom) ink.bottom = y - y0;
      if (x == x0 + cell - 1) ink.lastColumn = true;
    }
  }
  return ink;
}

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
  const Cell cells[] = {{"FONT1", ' ', 0},       {"FONT1", 'A', 33},      {"FONT1", '0', 16},
                        {"FONT1", ':', 26},      {"FONT1", '_', 63},      {"FONT2", 'a', 1},
                        {"FONT2", '~', 30},      {"FONTA32x32", 'A', 0},  {"FONTA32x32", '9', 35},
                        {"FONTB32x32", 'Z', 25}, {"FONTB32x32", '0', 26}};
  for (const Page& page : kPages) {
    const std::string table = fileText("misc", page.table, "rlc");
    const int columns = page.side / page.cell;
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
  EXPECT_EQ(std::string(33, '\0'), second.substr(31));
}

TEST(DefaultFonts, EachCellShowsTheGlyphItsTableNames) {
  DefaultDataScope data;
  struct Shape {
    const char* table;
    char character;
    bool empty;     // no ink at all
    int maxWidth;   // of the ink, pixels
    int minWidth;
    int topAtMost;  // ink starts this high or higher (-1: any)
    int topAtLeast; // ink starts this low or lower
  };
  // On the 32-pixel pages glyph pixels are 4 x 4: 'I' three wide, 'W' five,
  // '.' only at the bottom, '-' only in the middle, '^' only at the top; on
  // the 5-pixel pages one pixel each.
  const Shape shapes[] = {{"FONT1", ' ', true, 0, 0, -1, 0},   {"FONT1", 'I', false, 12, 12, -1, 0},
                          {"FONT1", 'W', false, 20, 20, -1, 0}, {"FONT1", '.', false, 8, 8, -1, 22},
                          {"FONT1", '-', false, 20, 20, -1, 14}, {"FONT1", '^', false, 20, 20, 2, 0},
                          {"FONT2", 'i', false, 12, 12, -1, 0},  {"FONT2", '|', false, 4, 4, -1, 0},
                          {"FONTA32x32", 'I', false, 5, 5, -1, 0}, {"FONTB32x32", '1', false, 3, 3, -1, 0}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::string(s.table) + " '" + s.character + "'");
    const Page* page = nullptr;
    for (const Page& p : kPages) {
      if (std::string(p.table) == s.table) page = &p;
    }
    ASSERT_NE(nullptr, page);
    Image picture;
    picture.loadJPG(page->picture);
    const int cell = cellOf(fileText("misc", s.table, "rlc"), s.character);
    ASSERT_GE(cell, 0);
    const Ink ink = inkOf(picture, page->cell, cell);
    if (s.empty) {
      EXPECT_EQ(-1, ink.left);
      continue;
    }
    ASSERT_GE(ink.left, 0);
    EXPECT_LE(ink.right - ink.left + 1, s.maxWidth);
    EXPECT_GE(ink.right - ink.left + 1, s.minWidth);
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
    for (int i = 0; i < 64; ++i) EXPECT_FALSE(inkOf(picture, 32, i).lastColumn) << name << " cell " << i;
  }
}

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
// The timing script and the text objects.

std::vector<std::string> tokensOf(const std::string& text) {
  ScriptTokenizer tokenizer;
  tokenizer.loadText(text.data(), static_cast<int32_t>(text.size()));
  std::vector<std::string> tokens;
  for (int32_t pos = 0;;) {
    String token = tokenizer.nextToken(pos);
    if (token.length() == 0) break;
    tokens.emplace_back(token.getChars());
  }
  return tokens;
}

// One script event as the grammar reads it: its time, its type (0 to 7)
// and the name it carries (camera or mesh), with a fade time.
struct Event {
  float time;
  int type;
  std::string name;
  float fade;
};

std::vector<Event> readScript(const std::vector<std::string>& t) {
  std::vector<Event> events;
  size_t i = 0;
  auto number = [&] { return String(t[i++].c_str()).getFloat(); };
  auto fade = [&] {
    if (i < t.size() && t[i] == "time") {
      ++i;
      return number();
    }
    return 0.0f;
  };
  while (i < t.size()) {
    Event e{number(), -1, "", 0};
    const std::string command = t[i++];
    if (command == "cam") {
      const std::string what = t[i++];
      e.type = what == "=" ? 0 : what == "time" ? 1 : what == "scaling" ? 2 : -1;
      if (e.type == 0) {
        e.name = t[i++];
      } else {
        number();
      }
    } else if (command == "text" || command == "fog") {
      const std::string what = t[i++];
      e.type = what == "color" ? (command == "text" ? 3 : 4) : (what == "plane" && command == "fog" ? 6 : -1);
      for (int k = 0; k < (e.type == 6 ? 1 : 3); ++k) number();
      e.fade = fade();
    } else if (command == "ambientLight") {
      e.type = 5;
      for (int k = 0; k < 3; ++k) number();
      e.fade = fade();
      e.name = t[i++];
    } else if (command == "end") {
      e.type = 7;
    }
    events.push_back(e);
    if (e.type < 0) break;
  }
  return events;
}

TEST(DefaultScripts, TheTimingScriptReadsToItsEvents) {
  DefaultDataScope data;
  const std::vector<Event> events = readScript(tokensOf(fileText("misc", "script", "txt")));
  const Event expected[] = {
      {0, 0, "camStart", 0},  {0, 4, "", 0},         {0, 6, "", 0},          {0, 3, "", 2},
      {1, 5, "pillar1", 2},   {3, 5, "pillar2", 2},  {4, 0, "camOrbit", 0},  {4, 1, "", 0},
      {6, 2, "", 0},          {8, 4, "", 3},         {8, 6, "", 3},          {10, 0, "camClose", 0},
      {10, 2, "", 0},         {12, 3, "", 1},        {12, 5, "pillar1", 1},  {14, 0, "camStart", 0},
      {14, 2, "", 0},         {16, 6, "", 2},        {18, 7, "", 0},
  };
  ASSERT_EQ(std::size(expected), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_FLOAT_EQ(expected[i].time, events[i].time) << i;
    EXPECT_EQ(expected[i].type, events[i].type) << i;
    EXPECT_EQ(expected[i].name, events[i].name) << i;
    EXPECT_FLOAT_EQ(expected[i].fade, events[i].fade) << i;
  }
  // The cameras and meshes it names are the scripted scene's.
  const std::string scene = fileText("vrml", "scriptscene", "wrl");
  for (const Event& e : events) {
    if (e.type == 0) {
      EXPECT_NE(std::string::npos, scene.find("DEF " + e.name + " Viewpoint")) << e.name;
    }
    if (e.type == 5) {
      EXPECT_NE(std::string::npos, scene.find("DEF " + e.name + " Transform")) << e.name;
    }
  }
}

TEST(DefaultScripts, TheTextObjectsReadToTheirLines) {
  DefaultDataScope data;
  const std::string text = fileText("misc", "texte", "txt");
  ScriptTokenizer tokenizer;
  tokenizer.loadText(text.data(), static_cast<int32_t>(text.size()));
  struct Line {
    std::string object, text;
    float start, duration;
  };
  std::vector<Line> lines;
  for (int32_t pos = 0; pos < tokenizer.getSize();) {
    const std::string name = tokenizer.nextToken(pos).getChars();
    if (name.empty()) break;
    EXPECT_EQ("{", std::string(tokenizer.nextToken(pos).getChars())) << name;
    for (;;) {
      int32_t peek = pos;
      if (std::string(tokenizer.nextToken(peek).getChars()) == "}") {
        pos = peek;
        break;
      }
      Line line{name, tokenizer.nextQuotedString(pos).getChars(), 0, 0};
      line.start = tokenizer.nextToken(pos).getFloat();
      line.duration = tokenizer.nextToken(pos).getFloat();
      tokenizer.nextToken(pos);
      lines.push_back(line);
    }
  }
  const Line expected[] = {{"title", "SAMPLE DATA", 0, 0},     {"title", "EVERY MODE RUNS", 4, 1.5f},
                           {"title", "THE END", 15, 2},         {"subtitle", "TEXT OBJECTS", 0, 0},
                           {"subtitle", "TEXT MORPH (1+1)", 6, 2}, {"subtitle", "BYE!", 16, 1}};
  ASSERT_EQ(std::size(expected), lines.size());
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ()!?.,0123456789 +-";
  const std::string scene = fileText("vrml", "scriptscene", "wrl");
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(expected[i].object, lines[i].object) << i;
    EXPECT_EQ(expected[i].text, lines[i].text) << i;
    EXPECT_FLOAT_EQ(expected[i].start, lines[i].start) << i;
    EXPECT_FLOAT_EQ(expected[i].duration, lines[i].duration) << i;
    EXPECT_EQ(std::string::npos, lines[i].text.find_first_not_of(alphabet)) << "the mesh font draws it: " << i;
    EXPECT_NE(std::string::npos, scene.find("DEF " + lines[i].object + " Transform")) << lines[i].object;
  }
}

}  // namespace
