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
      {"nothing between the braces: one line read from what follows",
       "Bare { } 3 4",
       {{"Bare", {{"-empty-", 0, 3, 4}}}}},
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

TEST_F(TextObjectsTest, ALineWithoutItsOpeningQuoteIsReportedWithItsLine) {
  read("Sign {\n  \"GOOD\" 1 2 3\n  BAD\" 4 5 6\n}\n");
  // The reading stays as it is: "-empty-", its numbers from the tokens that
  // follow ("BAD\"" reads as 0), and the block goes on from there.
  expectObjects({{"Sign", {{"GOOD", 1, 2, 3}, {"-empty-", 0, 4, 5}, {"-empty-", 6, 0, 0}}}});
  EXPECT_EQ(reportsOfLine(3), 2);
  EXPECT_FALSE(sysIsQuitRequested());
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
