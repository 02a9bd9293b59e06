// The settings files of the default data: one for each mode of the parts'
// factory and for no other number, and each defines every key that the
// start-up and its mode read, each once (a second definition would be
// ignored, so editing it would change nothing), keeps to the syntax (no '=',
// strings quoted), and every name it gives is a file of the data. That
// "fileCount" is what the mode's loading screen counts, a run of the player
// tells (DefaultDataPlayerTest).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/ScriptTokenizer.h"
#include "parts/PartFactory.h"
#include "support/DefaultData.h"

namespace {

// clang-format off
const char* const kEveryKey[] = {
    "mode", "objectPath", "vrmlPath", "demoPath", "levelPath", "miscPath", "musicPath", "texturePath",
    "generateContainer", "containerFileName", "useContainer", "extractContainer", "fullScreen", "softwareVertex",
    "createMidi", "16BitTarget", "isGlow", "isStencil", "16BitTextures", "screenWidth", "screenHeight", "fastStart",
    "musicOn", "stencilShadows", "stencilSelfShadow", "stencilDirectional", "demoFileName", "saveDemo",
    "midiInputPort", "waitForSyncSignal", "musicFileName", "noRender", "vrmlEveryTime", "generateVYN",
    "ConvVYNWithShadowInformation", "checkVYN", "waitForFader", "loadedObject", "skyBoxFileName",
    "ObjectBright", "useFirstFileCam", "RGBDirLights", "mouseScaleX", "mouseScaleY", "mouseScaleZ"};
// clang-format on

// A settings file per mode of the parts' factory, and the container's three.
std::vector<std::string> settingsFiles() {
  std::vector<std::string> names;
  for (int mode : modePartFactory().modes) names.push_back("mode" + std::to_string(mode));
  for (const char* container : {"container-record", "container-use", "container-extract"}) names.push_back(container);
  return names;
}

// The value a file gives a key (the first definition), as text.
struct Expected {
  const char* file;
  const char* key;
  const char* value;
};
const Expected kValues[] = {
    {"mode1", "mode", "1"},
    {"mode1", "demoFileName", "demo"},
    {"mode1", "musicOn", "true"},
    {"mode1", "createMidi", "false"},
    {"mode2", "mode", "2"},
    {"mode2", "loadedObject", "viewertest"},
    {"mode2", "demoFileName", "idle"},
    {"mode4", "mode", "4"},
    {"mode4", "loadedObject", "raumstation"},
    {"mode4", "skyBoxFileName", "nachthimmel"},
    {"mode4", "isStencil", "true"},
    {"mode4", "stencilShadows", "true"},
    {"mode4", "mouseScaleZ", "10"},
    {"mode5", "mode", "5"},
    {"mode5", "loadedObject", "testscene"},
    {"mode6", "mode", "6"},
    {"mode6", "loadedObject", "scriptscene"},
    {"mode6", "useFirstFileCam", "true"},
    {"mode2", "skyBoxFileName", "himmel"},
    {"mode2", "texturePath", "data/textures/"},
    {"container-record", "generateContainer", "true"},
    {"container-record", "mode", "1"},
    {"container-use", "useContainer", "true"},
    {"container-use", "extractContainer", "false"},
    {"container-extract", "useContainer", "true"},
    {"container-extract", "extractContainer", "true"},
};

std::string valueText(const IniEntry& e) {
  if (e.type == IniEntry::StringType) return e.stringValue.getChars();
  if (e.type == IniEntry::Bool) return e.boolValue ? "true" : "false";
  return std::to_string(static_cast<int>(e.floatValue));
}

const IniEntry* first(const IniFile& settings, const char* key) {
  for (int32_t i = 0; i < settings.getEntryCount(); ++i) {
    if (settings.getEntry(i).name == key) return &settings.getEntry(i);
  }
  return nullptr;
}

TEST(DefaultDataSettings, EveryFileDefinesEveryKeyWithoutEqualsSigns) {
  for (const std::string& name : settingsFiles()) {
    SCOPED_TRACE(name);
    const std::string text = defaultDataSettings(name);
    ASSERT_FALSE(text.empty());
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    for (const char* key : kEveryKey) EXPECT_NE(nullptr, first(settings, key)) << key;
    ScriptTokenizer tokens;
    tokens.loadText(text.data(), static_cast<int32_t>(text.size()));
    for (int32_t pos = 0; pos < tokens.getSize();) EXPECT_FALSE(tokens.nextToken(pos) == "=");
    // Directories and names are strings (an unquoted one would read as "").
    for (const char* key : {"texturePath", "vrmlPath", "loadedObject", "skyBoxFileName", "demoFileName"}) {
      const IniEntry* entry = first(settings, key);
      ASSERT_NE(nullptr, entry) << key;
      EXPECT_EQ(IniEntry::StringType, entry->type) << key;
    }
  }
}

// Every settings file the build writes, whatever its name.
TEST(DefaultDataSettings, EveryGeneratedFileDefinesEachKeyOnce) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(defaultDataPath("cfg"))) {
    if (entry.path().extension() == ".cfg") files.push_back(entry.path());
  }
  EXPECT_GE(files.size(), settingsFiles().size());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = defaultDataSettings(file.stem().string());
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    std::map<std::string, int> definitions;
    for (int32_t i = 0; i < settings.getEntryCount(); ++i) ++definitions[settings.getEntry(i).name.getChars()];
    for (const auto& [key, count] : definitions) EXPECT_EQ(1, count) << key;
  }
}

TEST(DefaultDataSettings, EachFileGivesItsModeItsOwnValues) {
  for (const Expected& e : kValues) {
    const std::string text = defaultDataSettings(e.file);
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    const IniEntry* entry = first(settings, e.key);
    ASSERT_NE(nullptr, entry) << e.file << " " << e.key;
    EXPECT_EQ(e.value, valueText(*entry)) << e.file << " " << e.key;
  }
}

TEST(DefaultDataSettings, EveryNameTheFilesGiveIsAFileOfTheData) {
  DefaultDataScope data;
  for (const std::string& name : settingsFiles()) {
    SCOPED_TRACE(name);
    const std::string text = defaultDataSettings(name);
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    String path;
    const String object = first(settings, "loadedObject")->stringValue;
    EXPECT_TRUE(buildFilePath(path, object, "wrl", "vrml") || buildFilePath(path, object, "vyn", "vyn"));
    EXPECT_TRUE(buildFilePath(path, first(settings, "skyBoxFileName")->stringValue, "jpg", "textures"));
    EXPECT_TRUE(buildFilePath(path, first(settings, "demoFileName")->stringValue, "dmo", "demo"));
    EXPECT_TRUE(buildFilePath(path, first(settings, "musicFileName")->stringValue, "mp3", "music"));
  }
}

// The data tool writes cfg/modeN.cfg, saying "mode N", for each mode of the
// factory and for no other number: the files run-player.sh offers.
TEST(DefaultDataSettings, TheToolsModesAreTheFactorysModes) {
  std::ifstream manifest(defaultDataPath("data/MANIFEST.txt"));
  ASSERT_TRUE(manifest.good());
  const std::regex modeFile("cfg/mode([0-9]+)\\.cfg");
  std::set<int> written;
  for (std::string line; std::getline(manifest, line);) {
    std::smatch match;
    const std::string path = line.substr(0, line.find('\t'));
    if (!std::regex_match(path, match, modeFile)) continue;
    const int mode = std::stoi(match[1]);
    written.insert(mode);
    const std::string text = defaultDataSettings("mode" + std::to_string(mode));
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    const IniEntry* entry = first(settings, "mode");
    ASSERT_NE(nullptr, entry) << path;
    EXPECT_EQ(std::to_string(mode), valueText(*entry)) << path;
  }
  const std::vector<int>& modes = modePartFactory().modes;
  EXPECT_EQ(std::set<int>(modes.begin(), modes.end()), written);
}

TEST(DefaultDataSettings, ThePlayerHasADemoCfgBesideIt) { EXPECT_FALSE(defaultDataSettings("../demo").empty()); }

}  // namespace
