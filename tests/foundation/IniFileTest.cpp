// The settings file: values and their types, numbers that are not finite,
// wrong types, where it is loaded from, and a missing file.
#include "foundation/IniFile.h"

#include <cmath>
#include <string>
#include <vector>

#include "foundation/FileLayerFixture.h"

namespace {

void parse(IniFile& settings, const std::string& text) {
  settings.parseText(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

using IniFileTest = FileLayerTest;

TEST_F(IniFileTest, ValuesAndTheirTypes) {
  IniFile settings;
  parse(settings,
        "mode 2\nmode 4\n"
        "width 640\nw2 width\nearly later\nlater 5\n"
        "on true\noff FALSE\nodd True\n"
        "text \"a # b\n c\"\nempty \"\"\n"
        "half -0.5\nmore 2.9\nless -2.9\nsci 1.5e2\n"
        "# a comment line\n"
        "copyText text\n"
        "key = 1\nnext 7\n"
        "dangling");
  EXPECT_EQ(settings.getInt("mode"), 2) << "the first definition wins";
  EXPECT_EQ(settings.getFloat("w2"), 640.0f);
  EXPECT_EQ(settings.getFloat("early"), 0.0f) << "a later key is no reference";
  EXPECT_TRUE(settings.getBool("on"));
  EXPECT_FALSE(settings.getBool("off"));
  EXPECT_FALSE(settings.getBool("odd"));
  EXPECT_EQ(settings.getFloat("odd"), 0.0f);
  EXPECT_EQ(settings.getString("text"), "a # b\n c");
  EXPECT_EQ(settings.searchEntry("empty") >= 0, true);
  EXPECT_EQ(settings.getString("empty"), "");
  EXPECT_EQ(settings.getInt("half"), 0);
  EXPECT_EQ(settings.getInt("more"), 2);
  EXPECT_EQ(settings.getInt("less"), -2);
  EXPECT_EQ(settings.getFloat("sci"), 150.0f);
  EXPECT_EQ(settings.getString("copyText"), "a # b\n c");
  // No '=' in the syntax: "key" takes '=' as its value, and the rest shifts.
  EXPECT_EQ(settings.getFloat("key"), 0.0f);
  EXPECT_EQ(settings.getFloat("1"), 0.0f);  // its value is the token "next"
  EXPECT_EQ(settings.getFloat("7"), 0.0f);  // its value is the token "dangling"
  EXPECT_EQ(settings.searchEntry("next"), -1);
  int last = settings.searchEntry("7");
  ASSERT_GE(last, 0);
  EXPECT_EQ(last, settings.getEntryCount() - 1) << "nothing is made of the end of the text";
}

// A number that is not finite is reported naming its key, which then reads
// as a missing key does: 0 from every getter, and it still holds its place
// as the first definition. Words that merely look alike stay numbers 0.
TEST_F(IniFileTest, NumbersThatAreNotFiniteAreReportedAndReadAsMissing) {
  const std::string beyondFloats(40, '9');
  const struct {
    std::string value;
    bool reported;
    float read;
  } cases[] = {
      {"nan", true, 0.0f},       {"NaN", true, 0.0f},       {"-nan", true, 0.0f},          {"nan(1)", true, 0.0f},
      {"inf", true, 0.0f},       {"+INF", true, 0.0f},      {"-infinity", true, 0.0f},     {"Infinity", true, 0.0f},
      {beyondFloats, true, 0.0f}, {"-" + beyondFloats, true, 0.0f},
      {"nano", false, 0.0f},     {"info", false, 0.0f},     {"3.5", false, 3.5f},
      // An exponent past the number reader's 9 is taken as written: past
      // the float range it is reported, within it it is the value.
      {"1e39", true, 0.0f},      {"-1e39", true, 0.0f},     {"9e38", true, 0.0f},          {"2.5e100", true, 0.0f},
      {"1e99999999999", true, 0.0f}, {"1e9", false, 1e9f},  {"1e12", false, 1e12f},        {"-1.5e20", false, -1.5e20f},
      {"1e-12", false, 1e-12f},  {"1e-99", false, 0.0f},
  };
  const std::vector<std::string> warning{"IniFile::readValue - setting ObjectBright is not a finite number, read as missing"};
  for (const auto& c : cases) {
    IniFile settings;
    debug.clear();
    parse(settings, "ObjectBright " + c.value + "\nObjectBright 2\ncopy ObjectBright\n");
    EXPECT_FLOAT_EQ(settings.getFloat("ObjectBright"), c.read) << c.value;
    if (std::fabs(c.read) < 2147483648.0f) EXPECT_EQ(settings.getInt("ObjectBright"), static_cast<int>(c.read)) << c.value;
    EXPECT_FLOAT_EQ(settings.getFloat("copy"), c.read) << c.value;
    EXPECT_EQ(debug.consoleLines(), c.reported ? warning : std::vector<std::string>{}) << c.value;
  }
}

// A value names only keys defined before its own line, the one just
// before included, and never its own key: a chain of copies where each
// key copies the one above, and keys that name themselves.
TEST_F(IniFileTest, AValueNamesTheKeysAboveIt) {
  std::string text = "k0 \"start\"\n";
  for (int i = 1; i < 300; ++i) text += "k" + std::to_string(i) + " k" + std::to_string(i - 1) + "\n";
  text += "self self\nflag true\nflag2 flag\nflag flag2\n";
  IniFile settings;
  parse(settings, text);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(settings.getString(("k" + std::to_string(i)).c_str()), "start") << i;
  EXPECT_EQ(settings.getEntry(settings.searchEntry("self")).type, IniEntry::Float);
  EXPECT_EQ(settings.getFloat("self"), 0.0f);
  EXPECT_TRUE(settings.getBool("flag2"));
  EXPECT_EQ(settings.searchEntry("flag"), 301) << "the first line of a key is its entry";
}

TEST_F(IniFileTest, KeyAtTheEndIsAnEmptyString) {
  IniFile settings;
  parse(settings, "a 1\nlast");
  ASSERT_EQ(settings.getEntryCount(), 2);
  EXPECT_EQ(settings.getEntry(1).type, IniEntry::StringType);
  EXPECT_EQ(settings.getString("last"), "");
}

TEST_F(IniFileTest, WrongTypesReadAsNeutralValuesWithoutMessage) {
  IniFile settings;
  parse(settings, "number 1\nflag true\nname \"x\"");
  debug.clear();
  EXPECT_FALSE(settings.getBool("number"));
  EXPECT_EQ(settings.getFloat("flag"), 0.0f);
  EXPECT_EQ(settings.getString("number"), "");
  EXPECT_EQ(settings.getInt("name"), 0);
  EXPECT_TRUE(debug.lines().empty());
  EXPECT_EQ(settings.getInt("missing"), 0);
  EXPECT_TRUE(debug.contains("IniFile::searchEntry - IniFile variable not found:missing"));
}

TEST_F(IniFileTest, SetString) {
  IniFile settings;
  parse(settings, "path \"old\\\"\nnumber 3");
  settings.setString("path", "new/");
  EXPECT_EQ(settings.getString("path"), "new/");
  settings.setString("added", "value");
  EXPECT_TRUE(debug.contains("IniFile::setString - var not found so adding new"));
  EXPECT_EQ(settings.getString("added"), "value");
  settings.setString("number", "text");
  EXPECT_TRUE(debug.contains("IniFile::setString - var is not string:number"));
  EXPECT_TRUE(sysTakeQuitRequest());
  EXPECT_EQ(settings.getFloat("number"), 3.0f);
}

TEST_F(IniFileTest, DebugOutputListsEveryEntry) {
  IniFile settings;
  parse(settings, "fps 60\nfull true\nname \"demo\"");
  debug.clear();
  settings.debugOutput();
  std::vector<std::string> expected{"-----------------------", "- IniFile debugOutput -", "-----------------------",
                                    "Float: fps:60.0000",      "Bool: full:1",            "String:  name:demo"};
  EXPECT_EQ(debug.lines(), expected);
}

TEST_F(IniFileTest, LoadsFromTheBaseDirectoryAndNeverFromTheContainer) {
  writeBytes(path("demo.cfg"), "mode 6\ntexturePath \"data\\tex\\\"\n");
  recordUsedFiles = true;
  IniFile settings;
  settings.loadIniFile("demo");
  EXPECT_EQ(settings.getInt("mode"), 6);
  EXPECT_EQ(settings.getString("texturePath"), "data\\tex\\");
  EXPECT_EQ(fileContainer.getEntryCount(), 0) << "the settings are not recorded";
  EXPECT_TRUE(recordUsedFiles) << "the switches are restored";
  EXPECT_TRUE(readFromContainer);
}

TEST_F(IniFileTest, MissingFileIsFatalAndGivesNoEntries) {
  IniFile settings;
  settings.loadIniFile("absent");
  EXPECT_TRUE(debug.contains("IniFile::loadIniFile - file not found:absent"));
  EXPECT_TRUE(sysTakeQuitRequest());
  EXPECT_EQ(settings.getEntryCount(), 0);
}

// A settings file of a megabyte: every kind of line many times over, each
// key defined twice (the first wins) and referring to earlier keys, both
// near and far back; every value as the small file's rules give it, and
// the same trace for a missing key.
TEST_F(IniFileTest, AMegabyteFileReadsEveryValue) {
  constexpr int kKeys = 20000;
  std::string text = "# a megabyte of settings\n";
  for (int i = 0; i < kKeys; ++i) {
    const std::string n = std::to_string(i);
    text += "number" + n + " " + n + ".5\n";
    text += "flag" + n + (i % 2 == 0 ? " true\n" : " FALSE\n");
    text += "name" + n + " \"text " + n + "\"  # a comment\n";
    text += "copy" + n + " number" + std::to_string(i / 2) + "\n";
    text += "number" + n + " 7\n";
  }
  ASSERT_GT(text.size(), 1000000u);
  writeBytes(path("demo.cfg"), text);
  IniFile settings;
  settings.loadIniFile("demo");
  ASSERT_EQ(settings.getEntryCount(), 5 * kKeys);
  for (int i = 0; i < kKeys; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_FLOAT_EQ(settings.getFloat(("number" + n).c_str()), static_cast<float>(i) + 0.5f) << n;
    ASSERT_EQ(settings.getBool(("flag" + n).c_str()), i % 2 == 0) << n;
    ASSERT_EQ(settings.getString(("name" + n).c_str()), ("text " + n).c_str()) << n;
    ASSERT_FLOAT_EQ(settings.getFloat(("copy" + n).c_str()), static_cast<float>(i / 2) + 0.5f) << n;
  }
  debug.clear();
  EXPECT_EQ(settings.searchEntry("number20000"), -1);
  EXPECT_TRUE(debug.contains("IniFile::searchEntry - IniFile variable not found:number20000"));
  settings.setString("added", "value");
  EXPECT_EQ(settings.searchEntry("added"), 5 * kKeys) << "an entry added later is found too";
}
