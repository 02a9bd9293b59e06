// The typed readers of the settings: each gives what the IniFile getter of
// its key's type gives; a value of another type is reported once, naming the
// key, the file and the value; a missing key only leaves the getter's trace.
// The table's "Read in" lists read as the modes they name.
#include "foundation/SettingsReader.h"

#include <string>
#include <vector>

#include "foundation/FileLayerFixture.h"
#include "support/SettingText.h"

namespace {

using SettingsReaderTest = FileLayerTest;

TEST_F(SettingsReaderTest, AValueOfAnotherTypeIsReportedOnceNamingKeyFileAndValue) {
  const std::string prefix = "SettingsReader::read - setting ";
  const struct {
    const char* text;
    SettingKey key;
    std::string read;
    std::string warning;  // "" for none
  } cases[] = {
      {"fullScreen true", SettingKey::fullScreen, "true", ""},
      {"fullScreen 1", SettingKey::fullScreen, "false", "fullScreen in demo.cfg is not a bool, read as false:1.0000"},
      {"screenWidth \"wide\"", SettingKey::screenWidth, "0",
       "screenWidth in demo.cfg is not a number, read as 0:\"wide\""},
      {"ObjectBright true", SettingKey::objectBright, std::to_string(0.0f),
       "ObjectBright in demo.cfg is not a number, read as 0:true"},
      {"texturePath 5", SettingKey::texturePath, "", "texturePath in demo.cfg is not a string, read as \"\":5.0000"},
      {"loadedObject false", SettingKey::loadedObject, "",
       "loadedObject in demo.cfg is not a string, read as \"\":false"},
      {"ObjectBright nan", SettingKey::objectBright, std::to_string(0.0f), ""},  // the file's own report
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile file;
    file.parseText(c.text, static_cast<int32_t>(std::string(c.text).size()));
    debug.clear();
    SettingsReader reader(file, "demo.cfg");
    EXPECT_EQ(settingText(reader, c.key), c.read);
    EXPECT_EQ(settingText(reader, c.key), c.read);
    const std::vector<std::string> once = {prefix + c.warning};
    EXPECT_EQ(debug.consoleLines(), c.warning.empty() ? std::vector<std::string>{} : once);
  }
}

TEST_F(SettingsReaderTest, AMissingKeyLeavesTheGettersTraceAndNothingOnTheConsole) {
  IniFile file;
  SettingsReader reader(file, "demo.cfg");
  debug.clear();
  EXPECT_FALSE(reader.readBool(SettingKey::fullScreen));
  EXPECT_EQ(debug.count("IniFile::searchEntry - IniFile variable not found:fullScreen"), 1);
  EXPECT_TRUE(debug.consoleLines().empty());
}

TEST(SettingsTable, ReadInNamesTheModes) {
  const struct {
    SettingKey key;
    int mode;
    bool reads;
  } cases[] = {
      {SettingKey::mode, 3, true},           {SettingKey::levelPath, 1, false},
      {SettingKey::waitForFader, 1, true},   {SettingKey::waitForFader, 2, false},
      {SettingKey::fileCount, 5, true},      {SettingKey::fileCount, 4, false},
      {SettingKey::loadedObject, 6, true},   {SettingKey::rgbDirLights, 6, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingReadInMode(settingRow(c.key), c.mode), c.reads) << settingName(c.key) << " " << c.mode;
  }
}

}  // namespace
