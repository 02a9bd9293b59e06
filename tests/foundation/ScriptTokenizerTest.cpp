// The script tokenizer: words, punctuation, comments and quoted strings, saved
// positions and their lines, and plain and packed files.
#include "foundation/ScriptTokenizer.h"

#include <string>
#include <vector>

#include "foundation/FileLayerFixture.h"
#include "support/StopLooks.h"

namespace {

void load(ScriptTokenizer& tokenizer, const std::string& text) {
  // The size is passed along with the pointer, so zero bytes inside the text are loaded as well.
  tokenizer.loadText(text.data(), static_cast<int32_t>(text.size()));
}

// nextToken moves pos forward itself, and the loop ends once pos reaches the size. Blanks or a
// comment at the end still cost one more read, which gives an empty token; those are dropped here,
// so the lists hold real tokens only.
std::vector<std::string> allTokens(const std::string& text) {
  ScriptTokenizer tokenizer;
  load(tokenizer, text);
  std::vector<std::string> tokens;
  int32_t pos = 0;
  while (pos < tokenizer.getSize()) {
    String token = tokenizer.nextToken(pos);
    if (token.length() > 0) tokens.push_back(token.getChars());
  }
  return tokens;
}

}  // namespace

TEST(ScriptTokenizer, SplitsWordsPunctuationAndComments) {
  using Tokens = std::vector<std::string>;
  // A # or a quote has its special meaning only where a token starts: key#x and say"hi" stay
  // whole, while a # after a blank opens a comment. A comment ends at \r as well as at \n.
  const struct {
    std::string text;
    Tokens tokens;
  } cases[] = {
      {"", {}},
      {" \t\r\n # only a comment\n# another", {}},
      {"a=b", {"a", "=", "b"}},
      {"a{b}", {"a", "{", "b", "}"}},
      {"f(x,y)[z]", {"f", "(", "x", ",", "y", ")", "[", "z", "]"}},
      {"key#x", {"key#x"}},
      {"say\"hi\"", {"say\"hi\""}},
      {"# comment\r\nkey", {"key"}},
      {"a # comment\rb", {"a", "b"}},
      {"last # comment without line end", {"last"}},
      {"  mode 2\nwidth\t640  ", {"mode", "2", "width", "640"}},
  };
  for (const auto& c : cases) EXPECT_EQ(allTokens(c.text), c.tokens) << c.text;
}

// A token read in place is where it lies in the text, with the length and
// the end position nextToken gives it: a zero byte ends the token it lies in.
TEST(ScriptTokenizer, TokensReadInPlaceAreTheTokensOfTheText) {
  const char bytes[] = "key 1.5 {x}\n# note\nna\0me \"q\" \0";
  // The -1 drops the terminator the compiler adds but keeps the written \0 at the end, which is
  // what yields the empty last token.
  const std::string text(bytes, sizeof bytes - 1);
  ScriptTokenizer inPlace;
  ScriptTokenizer copied;
  load(inPlace, text);
  load(copied, text);
  int32_t pos = 0;
  int32_t copiedPos = 0;
  const char* first = nullptr;
  std::vector<std::string> tokens;
  while (pos < inPlace.getSize()) {
    // Asked before the read, because nextTokenInPlace moves pos past the token.
    const int32_t at = inPlace.nextTokenAt(pos);
    int32_t length = -1;
    const char* token = inPlace.nextTokenInPlace(pos, length);
    // The text starts with "key" at position 0, so the first token's pointer is also the start of
    // the buffer, and later pointers minus it are positions.
    if (first == nullptr) first = token;
    EXPECT_EQ(token - first, at) << "the token lies at its place in the text";
    const String copy = copied.nextToken(copiedPos);
    EXPECT_EQ(pos, copiedPos);
    ASSERT_EQ(length, copy.length()) << copy.getChars();
    tokens.emplace_back(token, static_cast<size_t>(length));
  }
  // "me" is missing because the zero byte cuts the token to "na" while the position still moves
  // past the whole word.
  EXPECT_EQ(tokens, (std::vector<std::string>{"key", "1.5", "{", "x", "}", "na", "\"q\"", ""}));
  int32_t length = -1;
  // length goes in as -1 and must come back as 0. The returned pointer has to be a valid empty
  // text even here, since std::string reads it up to its terminator.
  EXPECT_EQ(std::string(inPlace.nextTokenInPlace(pos, length)), "");
  EXPECT_EQ(length, 0) << "past the end";
}

TEST(ScriptTokenizer, ReadsAtTheEndGiveTheEmptyText) {
  ScriptTokenizer tokenizer;
  int32_t pos = 0;
  EXPECT_EQ(tokenizer.nextToken(pos), "");
  EXPECT_EQ(tokenizer.nextQuotedString(pos), "");
  load(tokenizer, "x # c");
  // Position 1 is the blank after x, with nothing but a comment behind it. The read must still
  // move pos to the end, or a loop over the tokens would never finish.
  pos = 1;
  EXPECT_EQ(tokenizer.nextToken(pos), "");
  EXPECT_GE(pos, tokenizer.getSize());
  pos = 100;
  EXPECT_EQ(tokenizer.nextQuotedString(pos), "");
}

TEST(ScriptTokenizer, QuotedStrings) {
  // Text without an opening quote gives "-empty-" and leaves pos on that text, so it can be read
  // as a word; a quoted "" gives a truly empty string. An unclosed string steps over the quote
  // that isn't there: "open has 5 characters and ends at 6, so loops must test pos < size, not pos
  // != size.
  const struct {
    std::string text;
    const char* result;
    int32_t endPos;
  } cases[] = {
      {"  \"two words\" x", "two words", 13},  // on the blank before x
      {"  x", "-empty-", 2},                   // stays on x
      {"\"open", "open", 6},                   // past the size
      {"\"\"", "", 2},
      {"\"a #b\r\nc{}=\"", "a #b\r\nc{}=", 12},
      {"# c\n\"after comment\"", "after comment", 19},
  };
  for (const auto& c : cases) {
    ScriptTokenizer tokenizer;
    load(tokenizer, c.text);
    int32_t pos = 0;
    EXPECT_EQ(tokenizer.nextQuotedString(pos), c.result) << c.text;
    EXPECT_EQ(pos, c.endPos) << c.text;
  }
}

TEST(ScriptTokenizer, PositionsCanBeSavedAndRestored) {
  ScriptTokenizer tokenizer;
  load(tokenizer, "first second");
  int32_t pos = 0;
  EXPECT_EQ(tokenizer.nextToken(pos), "first");
  int32_t saved = pos;
  EXPECT_EQ(tokenizer.nextToken(pos), "second");
  // The caller's integer is all there is to restore: the same position gives the same token again.
  pos = saved;
  EXPECT_EQ(tokenizer.nextToken(pos), "second");
}

TEST(ScriptTokenizer, PositionsTellTheirLine) {
  ScriptTokenizer tokenizer;
  load(tokenizer, "a\nbb\r\n\nc");
  const struct {
    int32_t pos, line;
  } rows[] = {{0, 1}, {1, 1}, {2, 2}, {5, 2}, {6, 3}, {7, 4}, {100, 4}, {3, 2}, {0, 1}};
  for (const auto& row : rows) EXPECT_EQ(tokenizer.lineAt(row.pos), row.line) << "position " << row.pos;
}

TEST(ScriptTokenizer, TokensOfAnyLength) {
  std::string word(100000, 'w');
  std::string quoted(70000, 'q');
  ScriptTokenizer tokenizer;
  load(tokenizer, word + " \"" + quoted + "\" end");
  int32_t pos = 0;
  // Compared inside EXPECT_TRUE, so a failure prints the expression and not 100000 characters.
  EXPECT_TRUE(tokenizer.nextToken(pos) == String(word.c_str()));
  EXPECT_TRUE(tokenizer.nextQuotedString(pos) == String(quoted.c_str()));
  EXPECT_EQ(tokenizer.nextToken(pos), "end");
}

// A huge text is a long step a stop signal can end: its reads, words or
// quoted strings, look at the stop request at least every
// tokensPerStopLook tokens.
TEST(ScriptTokenizer, ReadingLooksAtTheStopRequestEverySoManyTokens) {
  const long period = ScriptTokenizer::tokensPerStopLook;
  // The 17 tokens beyond five full periods make the text end between two looks.
  const long count = 5 * period + 17;
  for (bool quoted : {false, true}) {
    SCOPED_TRACE(quoted ? "quoted strings" : "words");
    std::string text;
    for (long i = 0; i < count; ++i) text += quoted ? "\"q\" " : "w ";
    ScriptTokenizer tokenizer;
    load(tokenizer, text);
    long read = 0;
    // The lambda reads the running counter by reference, so each look can be matched to the number
    // of tokens read by then. read is declared first and so outlives looks.
    StopLooks looks([&read] { return read; });
    for (int32_t pos = 0; read < count; ++read) {
      String token = quoted ? tokenizer.nextQuotedString(pos) : tokenizer.nextToken(pos);
      ASSERT_EQ(token, quoted ? "q" : "w");
    }
    EXPECT_EQ(looks.count(), count / period);
    // The count alone would also accept looks bunched together, so the widest gap between them is
    // checked too.
    EXPECT_LE(looks.widestGap(read), period);
  }
}

using ScriptTokenizerFileTest = FileLayerTest;

TEST_F(ScriptTokenizerFileTest, LoadsPlainAndPackedFiles) {
  writeBytes(path("script.txt"), "a b");
  // The packed file is loaded by the same call as the plain one, and its tokens come out unpacked.
  // One tokenizer serves both: the second load replaces the first text, so pos starts at 0 again.
  writeBytes(path("script.pkd"), zlibPack("packed words"));
  ScriptTokenizer tokenizer;
  tokenizer.loadFile(String(path("script.txt").c_str()));
  EXPECT_EQ(tokenizer.getSize(), 3);
  tokenizer.loadFile(String(path("script.pkd").c_str()));
  int32_t pos = 0;
  EXPECT_EQ(tokenizer.nextToken(pos), "packed");
  tokenizer.freeBuffer();
  EXPECT_EQ(tokenizer.getSize(), 0);

  tokenizer.loadFile(String(path("missing.txt").c_str()));
  // A missing file leaves an empty text, so a loop bounded by getSize reads nothing; the trace
  // line is what tells this apart from an empty script.
  EXPECT_EQ(tokenizer.getSize(), 0);
  EXPECT_TRUE(debug.contains("wFile::size - file not opened:[" + path("missing.txt") + "]"));
}
