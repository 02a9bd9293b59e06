// String: number conversions both ways, editing, case, file-name splitting,
// comparisons, and the stored form with damaged lengths.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Array.h"
#include "foundation/String.h"
#include "foundation/wFile.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int. That
// value has no positive counterpart in an int, so a conversion that first negates its argument
// would overflow on this row.
TEST(StringTest, IntegerToText) {
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"}, {1234, "1234"}, {-56, "-56"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(String(c.value), c.text) << c.value;
}

// Digits past the fourth are cut off, not rounded: 3.14159 gives "3.1415" and 0.99999 gives
// "0.9999", where rounding would give "3.1416" and "1.0000". Minus zero is written without its
// sign.
TEST(StringTest, FloatToTextTruncatesToFourDigits) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{1.5f, "1.5000"},   {-0.25f, "-0.2500"},  {3.14159f, "3.1415"}, {0.0f, "0.0000"},
               {100.0f, "100.0000"}, {-0.0f, "0.0000"}, {0.99999f, "0.9999"}, {60.0f, "60.0000"}};
  for (const auto& c : cases) EXPECT_EQ(String(c.value), c.text) << c.value;
}

// Reading stops at the first character that does not fit and keeps what it has so far, so "1.2.3"
// gives 1.2 and "7abc" gives 7. A leading space is not skipped, only a small e starts an exponent,
// and an e without digits after it leaves the value as it is.
TEST(StringTest, FloatParsing) {
  const struct {
    const char* text;
    float value;
  } cases[] = {{"12.5", 12.5f}, {"-.5", -0.5f}, {"1e3", 1000.0f}, {"2.5e-1", 0.25f}, {"1.2.3", 1.2f},
               {"7abc", 7.0f},  {"abc", 0.0f},  {"", 0.0f},       {" 3", 0.0f},      {"1E3", 1.0f},
               {"+4", 4.0f},    {"1e", 1.0f},   {"5e+2", 500.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(String(c.text).getFloat(), c.value) << c.text;
  // Exponents past the 32-bit power saturate instead of overflowing.
  EXPECT_TRUE(std::isfinite(String("1e99").getFloat()));
}

// The fraction is dropped towards zero and an exponent is not read, so "1e3" gives 1. A number too
// long for 32 bits wraps: 99999999999 less 23 times 4294967296 is 1215752191.
TEST(StringTest, IntegerParsing) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"-12.7", -12}, {"1e3", 1}, {"", 0}, {"+42", 42}, {"x1", 0}, {"99999999999", 1215752191}};
  for (const auto& c : cases) EXPECT_EQ(String(c.text).getInt(), c.value) << c.text;
}

// The reading digit by digit in float, as getFloat has always defined it
// (without an exponent): the faster reading must give the same values.
float floatDigitByDigit(const char* p) {
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // The sum is kept in float at each step, so its rounding is part of the expected value. Summing
  // in double and rounding once at the end could differ in the last bit.
  float v = 0.0f;
  while (*p >= '0' && *p <= '9') v = v * 10.0f + static_cast<float>(*p++ - '0');
  if (*p == '.') {
    ++p;
    float scale = 1.0f;
    while (*p >= '0' && *p <= '9') {
      // The scale is divided again for each digit and carries its own rounding error along. With
      // 70 or 80 digits it falls below the smallest float and becomes zero, after which further
      // digits add nothing.
      scale = scale / 10.0f;
      v = v + static_cast<float>(*p++ - '0') * scale;
    }
  }
  return negative ? -v : v;
}

TEST(StringTest, ParsingCharactersGivesTheValuesOfTheDigitByDigitReading) {
  // Above 16777216 a float can no longer hold each whole number, so the first texts lie around
  // that point, where a shortcut through integers would round differently. The last two have far
  // more digits than a 64-bit integer can hold.
  std::vector<std::string> texts = {"16777215", "16777216", "16777217", "16777219", "167772161", "1677721",
                                    "99999999999.5", "-0.1", "3.14159265358979", "0.000001", "123456.789",
                                    "-49.9985", "1." + std::string(70, '3'), "0." + std::string(80, '9')};
  // The fixed seed gives the same 199 texts on each run, and unsigned arithmetic wraps by
  // definition. The part before the point has at most five digits, the part after it at most
  // eight.
  for (uint32_t n = 1, seed = 7; n < 200; ++n) {
    seed = seed * 1664525u + 1013904223u;
    texts.push_back(std::to_string(seed % 100000) + "." + std::to_string(seed >> 8));
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(String(text.c_str()).getFloat(), floatDigitByDigit(text.c_str())) << text;
    // The characters need not end in a zero byte: digits after them are not read.
    std::string followed = text + "7e5";
    EXPECT_EQ(String::parseFloat(followed.data(), static_cast<int>(text.size())), floatDigitByDigit(text.c_str()))
        << text;
    // getInt serves as the reference here, so this shows that the counted and the zero-terminated
    // reading agree, not that either value is right.
    EXPECT_EQ(String::parseInt(followed.data(), static_cast<int>(text.size())), String(text.c_str()).getInt()) << text;
  }
  EXPECT_EQ(String::parseFloat("2.5e1", 5), 25.0f);
  // Four characters end at "2.5e", an exponent mark without digits, which leaves 2.5. The fifth
  // character turns the same text into 25.
  EXPECT_EQ(String::parseFloat("2.5e1", 4), 2.5f);
  EXPECT_EQ(String::parseFloat("-", 1), 0.0f);
  // A length of zero means that no character is read, although digits stand at the pointer.
  EXPECT_EQ(String::parseInt("-12", 0), 0);
}

TEST(StringTest, EmptyStringsStayEmptyWhateverIsDoneToThem) {
  // Every empty string shares one zero byte: nothing done to one may write it.
  String a;
  String b("");
  a = a.toUpper();
  b.erase(0, 3);
  a.insert("", 1);
  a.replace("x", "y");
  b = String() + "";
  String c("abc");
  // Erasing all three characters leaves an empty string that must still be able to grow: the
  // append after it needs room of its own.
  c.erase(0, 3);
  EXPECT_EQ(c.length(), 0);
  c.append('d');
  EXPECT_EQ(c, "d");
  String fresh;
  // The string that was not edited is checked too, since a write through a or b into the shared
  // byte would show up there.
  for (const String* s : {&a, &b, &fresh}) {
    EXPECT_EQ(s->length(), 0);
    EXPECT_EQ(s->getChars()[0], '\0');
  }
  String self("same");
  const String& same = self;
  // Source and target are one object, so the text must not be released or overwritten before it
  // has been read. The append after it doubles "same" to "samesame" from its own buffer.
  self = same;
  self += same;
  EXPECT_EQ(self, "samesame");
  self = self.getChars() + 4;  // text inside the string's own buffer
  EXPECT_EQ(self, "same");
}

// A string of the bytes at a pointer takes exactly as many as it is given,
// up to a zero byte among them; a string moved from leaves its characters
// to the other and is an empty string that can be used again.
TEST(StringTest, MadeOfCountedBytesAndMoved) {
  // The zero byte is at index 9. Twelve bytes from index 4 therefore stop after "value", and a
  // start at index 9 gives an empty string. A negative length counts as none.
  const char text[] = "key value\0hidden";
  const struct {
    int from, length;
    const char* expected;
  } rows[] = {{0, 3, "key"}, {4, 5, "value"}, {4, 12, "value"}, {9, 4, ""}, {0, 0, ""}, {0, -2, ""}};
  for (const auto& row : rows) {
    const String made(text + row.from, row.length);
    EXPECT_EQ(made, row.expected) << row.from << " " << row.length;
    EXPECT_EQ(made.length(), static_cast<int>(std::strlen(row.expected)));
  }
  const char* const longText = "a text longer than a string holds in itself";
  String source(longText);
  // The address is noted before the move. Finding it again in the target proves that the block
  // itself was handed over, which works only for a text too long to be held in the string.
  const char* characters = source.getChars();
  String target(std::move(source));
  EXPECT_EQ(target.getChars(), characters) << "a heap block changes hands without a copy";
  EXPECT_EQ(source.length(), 0);  // NOLINT: a moved-from string is empty and usable
  EXPECT_EQ(source.getChars()[0], '\0');
  source = "again";
  EXPECT_EQ(source, "again");
  // Five characters fit into the string itself, so there is no block to hand over: the bytes have
  // to be copied and the source emptied. No address is compared here for that reason.
  String shortMoved(std::move(source));
  EXPECT_EQ(shortMoved, "again");
  EXPECT_EQ(source.length(), 0);  // NOLINT
  String assigned("old");
  assigned = std::move(target);
  EXPECT_EQ(assigned, longText);
  assigned = std::move(shortMoved);
  EXPECT_EQ(assigned, "again") << "a short text moved over a long one";
  assigned = String(longText);
  // The target was moved from when assigned still held "old". A move done as a plain swap would
  // have left "old" in it.
  EXPECT_EQ(target.length(), 0);  // NOLINT
  String& same = assigned;
  // A move assignment that frees its own block before taking the source's would lose the text
  // here, as both are the same block.
  assigned = std::move(same);
  EXPECT_EQ(assigned, longText) << "a move into itself keeps the text";
  String empty;
  assigned = std::move(empty);
  EXPECT_EQ(assigned.length(), 0);
  assigned.append("x");
  EXPECT_EQ(assigned, "x");
}

// A text that is neither true nor false, such as "yes" or the empty one, reads as false and leaves
// a trace. The caller gets a usable value either way, and only the trace tells it from a real
// "false".
TEST(StringTest, BooleanFromTheFirstCharacter) {
  const struct {
    const char* text;
    bool value;
    bool warns;
  } cases[] = {{"true", true, false},   {"TRUE", true, false}, {"1", true, false}, {"false", false, false},
               {"FALSE", false, false}, {"0", false, false},   {"yes", false, true}, {"", false, true}};
  for (const auto& c : cases) {
    // The capture lives for one row, so a trace left by an earlier row does not count for a later
    // one.
    DebugCapture capture;
    EXPECT_EQ(String(c.text).getBool(), c.value) << c.text;
    EXPECT_EQ(capture.contains("String::getBool - fq"), c.warns) << c.text;
  }
}

TEST(StringTest, FindInsertReplaceErase) {
  String s("abcabc");
  EXPECT_EQ(s.find("bc"), 1);
  EXPECT_EQ(s.find('c'), 2);
  EXPECT_EQ(s.find("abcabcd"), -1);
  // The empty text is found at the start, not reported as absent.
  EXPECT_EQ(s.find(""), 0);
  EXPECT_EQ(s.find("x"), -1);

  String t("bc");
  // Insert positions count from 1: position 1 is before the first character and length() + 1 is
  // after the last. Position 0 is out of range and changes nothing, as the "z" shows.
  t.insert("a", 1);
  EXPECT_EQ(t, "abc");
  t.insert('d', t.length() + 1);
  EXPECT_EQ(t, "abcd");
  t.insert("z", 0);
  EXPECT_EQ(t, "abcd");
  // The inserted text is the buffer being shifted. "abcd" goes in before its third character:
  // "ab", "abcd", "cd".
  t.insert(t, 3);  // inserting itself
  EXPECT_EQ(t, "ababcdcd");

  String r("one two two");
  // Only the first occurrence is replaced.
  r.replace("two", "2");
  EXPECT_EQ(r, "one 2 two");
  r.replace("absent", "x");
  EXPECT_EQ(r, "one 2 two");

  String e("abcdef");
  // Erase positions count from 0, unlike those of insert. A count past the end is cut to what is
  // there, and a start at the length removes nothing.
  e.erase(2, 100);
  EXPECT_EQ(e, "ab");
  String f("abcdef");
  f.erase(6, 1);
  EXPECT_EQ(f, "abcdef");
  f.erase(1, 2);
  EXPECT_EQ(f, "adef");
}

// Short texts live in the string itself and long ones on the heap: every
// edit that takes a text from one side of that length to the other keeps
// each byte (checked against std::string), and strings of both kinds keep
// their texts when an Array moves them to a larger block.
TEST(StringTest, EditsAcrossTheLengthKeptInPlaceKeepEveryByte) {
  String s;
  std::string model;
  // Comparing the characters alone would miss a wrong stored length, so the length is checked as
  // well.
  const auto same = [&](const char* step) {
    EXPECT_EQ(std::string(s.getChars()), model) << step;
    EXPECT_EQ(s.length(), static_cast<int>(model.size())) << step;
  };
  // 25 letters pass the in-place limit of 19 on the way, one character at a time.
  for (char c = 'a'; c < 'a' + 25; ++c) {
    s.append(c);
    model += c;
    same("append");
  }
  s.erase(3, 10);
  model.erase(3, 10);
  same("erase from 25 to 15");
  // Position 2 here is index 1 in the model, because String counts insert positions from 1 and
  // std::string from 0.
  s.insert("0123456789", 2);
  model.insert(1, "0123456789");
  same("insert from 15 to 25");
  s = s.toUpper();
  for (char& c : model) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  same("toUpper");
  s.replace("0123456789", "-");
  model.replace(model.find("0123456789"), 10, "-");
  same("replace from 25 to 16");
  // 16 characters become 32, so the buffer must move to the heap while it is also the source of
  // the append.
  s.append(s);
  model += model;
  same("append itself past 19");
  // The text has no separator and no dot, so its path is empty and its extension is the whole
  // text. The string is assigned its own content again.
  s = s.getPath() + s.getExtension();
  same("assigned its own length");
  String copy(s);
  // 19 is the longest length kept in place. The next append makes it 20 and sends the text back to
  // the heap.
  s.erase(0, s.length() - 19);
  model.erase(0, model.size() - 19);
  same("erase to 19");
  s.append('!');
  model += '!';
  same("append to 20");
  EXPECT_EQ(copy.length(), 32) << "a copy keeps its own text";

  Array<String> many;
  // Short and long texts alternate, so each enlargement of the array moves both kinds. A short
  // text lives inside its element, and a pointer kept to the old place would dangle after the
  // move.
  for (int i = 0; i < 300; ++i) many.add(i % 2 == 0 ? String(i) : String(i) + " a text kept on the heap");
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(many[i], i % 2 == 0 ? String(i) : String(i) + " a text kept on the heap");
  }
}

TEST(StringTest, AStoredTextCutShortByAZeroByteIsKeptWhole) {
  TempDir dir;
  const std::string file = dir.file("cut.bin");
  const std::string text = std::string("short") + '\0' + "and then a longer tail";
  const int32_t length = static_cast<int32_t>(text.size());
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(&length, 4, 1, f);
  // One byte more than the size writes the closing zero byte that c_str() supplies. The stored
  // length of 28 does not count it.
  std::fwrite(text.c_str(), 1, text.size() + 1, f);
  std::fclose(f);
  wFile in(String(file.c_str()), false);
  String s("junk");
  s.import(in);
  EXPECT_EQ(s, "short");
  // The new text must follow "short" directly. Had the string kept the stored length of 28, the
  // append would land behind the inner zero byte and not be seen.
  s.append(" grown past the length kept in place");
  EXPECT_EQ(s, "short grown past the length kept in place");
}

TEST(StringTest, CaseConversionTouchesOnlyAsciiLetters) {
  // The byte C4 lies outside ASCII and passes unchanged. The exclamation mark after it also ends
  // the hex escape, which would swallow a following digit or a letter from a to f.
  String s("AbZ\xC4!9");
  EXPECT_EQ(s.toLower(), "abz\xC4!9");
  EXPECT_EQ(s.toUpper(), "ABZ\xC4!9");
}

// The name runs from the last separator to the first dot after it, but the extension starts after
// the last dot of the whole text. So "a.tar.gz" gives "a" and "gz", and "a.b/c" gives "b/c".
// Without a dot the extension is the whole text. The path keeps its closing separator, which may
// be either slash.
TEST(StringTest, FileNameSplitters) {
  const struct {
    const char* text;
    const char* name;
    const char* extension;
    const char* path;
  } cases[] = {
      {"data\\objects\\ship.vyn", "ship", "vyn", "data\\objects\\"},
      {"ship", "ship", "ship", ""},
      {"dir/", "", "dir/", "dir/"},
      {"a/.b", "", "b", "a/"},
      {"a.tar.gz", "a", "gz", ""},
      {"a.b/c", "c", "b/c", "a.b/"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    String s(c.text);
    EXPECT_EQ(s.getFileName(), c.name) << c.text;
    EXPECT_EQ(s.getExtension(), c.extension) << c.text;
    EXPECT_EQ(s.getPath(), c.path) << c.text;
  }
}

TEST(StringTest, OperatorsConvertEachOperandKind) {
  String s("x");
  s += 1.5f;
  EXPECT_EQ(s, "x1.5000");
  s = 3;
  EXPECT_EQ(s, "3");
  // The sum is built from left to right, starting with a String, so 'b' is added as a character
  // and 12 as its decimal digits.
  EXPECT_EQ(String("a") + 'b' + 12 + "c", "ab12c");
  const String& same = s;
  s = same;
  EXPECT_EQ(s, "3");
}

TEST(StringTest, ComparisonsWithCStrings) {
  // One text is the beginning of the other, tried both ways round: a comparison that stops at the
  // end of the shorter one would call them equal.
  EXPECT_TRUE(String("abc") != "ab");
  EXPECT_TRUE(String("ab") != "abc");
  EXPECT_FALSE(String("") != "");
  EXPECT_TRUE(String("") != "a");
  EXPECT_TRUE(String("ab") == String("ab"));
  EXPECT_FALSE(String("ab") == String("abc"));
  EXPECT_TRUE(String(static_cast<const char*>(nullptr)) == "");
}

TEST(StringTest, SerializedFormRoundTrips) {
  TempDir dir;
  String path(dir.file("s.bin").c_str());
  {
    // The writer is closed at the end of this block, before the same file is opened for reading.
    wFile out(path, true);
    String("hello").serialize(out);
    String().serialize(out);
  }
  wFile in(path, false);
  // A string is stored as a four-byte length, its characters and a zero byte: 10 bytes for "hello"
  // and 5 for the empty string.
  EXPECT_EQ(in.size(true), 4 + 5 + 1 + 5);
  String a("junk"), b("junk");
  a.import(in);
  b.import(in);
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(b.length(), 0);
  EXPECT_FALSE(in.isDamaged());
}

// The first row's length is -16 as a little-endian integer, the second claims ten characters where
// three bytes follow, and the third has both its characters but no zero byte behind them.
TEST(StringTest, DamagedLengthsGiveAnEmptyString) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"negative length", {0xF0, 0xFF, 0xFF, 0xFF, 'a', 0}},
      {"length past the end", {10, 0, 0, 0, 'a', 'b', 0}},
      {"no zero byte", {2, 0, 0, 0, 'a', 'b'}},
  };
  for (const auto& c : cases) {
    std::string file = dir.file("bad.bin");
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    DebugCapture capture;
    wFile in(String(file.c_str()), false);
    // The string starts with a text, so an import that fails without clearing it would be noticed.
    String s("junk");
    s.import(in);
    EXPECT_EQ(s.length(), 0) << c.name;
    EXPECT_TRUE(in.isDamaged()) << c.name;
  }
}

}  // namespace
