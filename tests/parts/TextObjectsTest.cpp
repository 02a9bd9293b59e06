// The text objects: blocks to objects, quoted lines to timed text lines,
// and what a file without a block or a line without its quote gives.
#include "parts/TextObjects.h"

#include <memory>
#include <string>
#include <vector>

#include "ScriptFileFixture.h"
#include "support/DefaultData.h"

namespace {

struct ExpectedLine {
  std::string text;
  float start, duration, extra;
};
struct ExpectedObject {
  std::string name;
  std::vector<ExpectedLine> lines;
};

class TextObjectsTest : public ScriptFileTest {
 protected:
  void read(const std::string& text) {
    write("texte", text);
    made = std::make_unique<TextObjects>();
    made->read("texte");
  }
  void expectObjects(const std::vector<ExpectedObject>& expected) {
    ASSERT_EQ(made->getObjectCount(), static_cast<int>(expected.size()));
    for (size_t o = 0; o < expected.size(); ++o) {
      const TextObject& object = *made->getObject(static_cast<int>(o));
      EXPECT_EQ(object.name, expected[o].name.c_str()) << "object " << o;
      EXPECT_EQ(object.currentLine, 0);
      ASSERT_EQ(object.getLineCount(), static_cast<int>(expected[o].lines.size())) << "object " << o;
      for (size_t l = 0; l < expected[o].lines.size(); ++l) {
        const TextObjectLine& line = *object.getLine(static_cast<int>(l));
        const ExpectedLine& want = expected[o].lines[l];
        EXPECT_EQ(line.text, want.text.c_str()) << "object " << o << " line " << l;
        EXPECT_FLOAT_EQ(line.start, want.start);
        EXPECT_FLOAT_EQ(line.duration, want.duration);
        EXPECT_FLOAT_EQ(line.extra, want.extra);
      }
    }
  }
  std::unique_ptr<TextObjects> made;
};

TEST_F(TextObjectsTest, BlocksBecomeTextObjectsAndQuotedLinesTheirLines) {
  const struct {
    const char* what;
    const char* text;
    std::vector<ExpectedObject> objects;
  } rows[] = {
      {"two blocks, comments between",
       "# captions\nSign01 # the door\n{\n  \"HELLO WORLD\" 1.5 2 0\n  # next\n  \"AGAIN\" 4 0.5 7\n}\n"
       "Sign02 { \"(1+2)?\" 6 1 0 }\n",
       {{"Sign01", {{"HELLO WORLD", 1.5f, 2, 0}, {"AGAIN", 4, 0.5f, 7}}}, {"Sign02", {{"(1+2)?", 6, 1, 0}}}}},
      {"a text holds blanks, '#' and line breaks",
       "Sign { \"A # B\nC\" 1 2 3 }",
       {{"Sign", {{"A # B\nC", 1, 2, 3}}}}},
      {"the same name twice: both stay",
       "Sign { \"ONE\" 0 1 0 } Sign { \"TWO\" 5 1 0 }",
       {{"Sign", {{"ONE", 0, 1, 0}}}, {"Sign", {{"TWO", 5, 1, 0}}}}},
      {"'}' right after the name: no lines, the next token is its end",
       "Empty } dropped Next { \"X\" 1 1 1 }",
       {{"Empty", {}}, {"Next", {{"X", 1, 1, 1}}}}},
      {"a block without its end runs to the end of the file",
       "Open { \"A\" 1 2 3 \"B\" 4 5 6",
       {{"Open", {{"A", 1, 2, 3}, {"B", 4, 5, 6}}}}},
      {"any token stands for the opening brace", "Sign ( \"A\" 1 2 3 }", {{"Sign", {{"A", 1, 2, 3}}}}},
      {"an empty file", "", {}},
      {"only blanks and comments: no text object, not one without a name", "\n  # nothing here\n\t\n", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    read(row.text);
    expectObjects(row.objects);
  }
}

// A line without its opening quote (or a block without a line) ends its
// block there: the lines before it stay, the rest up to the next "}" is
// skipped, and the next block is read whole. The user reads one line for
// the file, naming the first and counting the rest; nothing is traced.
TEST_F(TextObjectsTest, ALineWithoutItsOpeningQuoteEndsItsBlockAndTheNextIsReadWhole) {
  const struct {
    const char* what;
    const char* text;
    std::vector<ExpectedObject> objects;
    std::vector<int> faultLines;
  } rows[] = {
      {"a block without a line", "E { }\nF { \"Y\" 1 2 3 }\n", {{"E", {}}, {"F", {{"Y", 1, 2, 3}}}}, {1}},
      {"a line without its quote between two good ones",
       "G { \"A\" 1 1 1 B 2 2 2 \"C\" 3 3 3 }\nH { \"D\" 4 4 4 }\n",
       {{"G", {{"A", 1, 1, 1}}}, {"H", {{"D", 4, 4, 4}}}},
       {1}},
      {"only the closing quote", "Sign {\n  \"GOOD\" 1 2 3\n  BAD\" 4 5 6\n}\nNext { \"X\" 1 1 1 }",
       {{"Sign", {{"GOOD", 1, 2, 3}}}, {"Next", {{"X", 1, 1, 1}}}},
       {3}},
      {"a \"}\" inside a skipped quoted text does not end the block",
       "G { \"A\" 1 1 1 B \"X } Y\" 2 2 2 }\nH { \"D\" 4 4 4 }",
       {{"G", {{"A", 1, 1, 1}}}, {"H", {{"D", 4, 4, 4}}}},
       {1}},
      {"two damaged blocks", "A { 1 2 3 }\nB { \"B\" 1 1 1 }\n\nC {\n x }\n",
       {{"A", {}}, {"B", {{"B", 1, 1, 1}}}, {"C", {}}},
       {1, 5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    debug.clear();
    read(row.text);
    expectObjects(row.objects);
    // Not a trace the reader makes: the console line is all there is.
    for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("opening quote"), std::string::npos) << line;
    ASSERT_EQ(debug.consoleLines().size(), 1u);
    EXPECT_EQ(debug.consoleLines()[0],
              told("TextObjects::read - line without its opening quote, its block cut short there", "texte",
                   row.faultLines[0], static_cast<int>(row.faultLines.size()) - 1));
    EXPECT_FALSE(sysIsQuitRequested());
  }
}

// Damaged files are read as far as they go and told once on the console,
// naming the file and what is wrong; blanks and comments alone are no fault.
TEST_F(TextObjectsTest, DamagedFilesAreToldOnceNamingTheFile) {
  const struct {
    const char* what;
    std::string text;
    std::vector<ExpectedObject> objects;
    const char* told;  // the console line without the file, null for none
    int line;          // the line it names, 0 for none
  } rows[] = {
      {"zero bytes", "", {}, "TextObjects::read - empty file:", 0},
      {"only blanks and comments", "\n  # nothing here\n\t\n", {}, nullptr, 0},
      {"cut inside the numbers of a line", "Sign { \"A\" 1 2 3\n  \"B\" 4",
       {{"Sign", {{"A", 1, 2, 3}, {"B", 4, 0, 0}}}}, "TextObjects::read - file ends inside a block", 1},
      {"cut inside a text", "One { \"A\" 1 2 3 }\n\nTwo { \"HEL",
       {{"One", {{"A", 1, 2, 3}}}, {"Two", {{"HEL", 0, 0, 0}}}},
       "TextObjects::read - file ends inside a block", 3},
      {"cut after a line, trailing blanks", "Open {\n \"A\" 1 2 3\n", {{"Open", {{"A", 1, 2, 3}}}},
       "TextObjects::read - file ends inside a block", 1},
      {"cut after the name", "One { \"A\" 1 2 3 }\nTwo", {{"One", {{"A", 1, 2, 3}}}, {"Two", {}}},
       "TextObjects::read - file ends inside a block", 2},
      {"garbage", "this is not a text objects file\n", {{"this", {}}},
       "TextObjects::read - line without its opening quote, its block cut short there", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    debug.clear();
    read(row.text);
    expectObjects(row.objects);
    if (row.told == nullptr) {
      EXPECT_TRUE(debug.consoleLines().empty());
      continue;
    }
    ASSERT_EQ(debug.consoleLines().size(), 1u);
    EXPECT_EQ(debug.consoleLines()[0], told(row.told, "texte", row.line));
  }
}

TEST_F(TextObjectsTest, AMissingFileIsFatalAndGivesNoTextObjects) {
  TextObjects objects;
  objects.read("nothing");
  EXPECT_EQ(objects.getObjectCount(), 0);
  EXPECT_TRUE(debug.contains("TextObjects::read - file not found:nothing"));
}

}  // namespace

namespace {

TEST(DefaultTextObjects, ReadWithoutAReportAndEveryObjectHasLines) {
  DefaultDataScope data;
  DebugCapture debug;
  TextObjects objects;
  objects.read("texte");
  ASSERT_GT(objects.getObjectCount(), 0);
  for (int o = 0; o < objects.getObjectCount(); ++o) {
    EXPECT_GT(objects.getObject(o)->name.length(), 0);
    EXPECT_GT(objects.getObject(o)->getLineCount(), 0);
  }
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("TextObjectLine::read"), std::string::npos) << line;
}

}  // namespace
