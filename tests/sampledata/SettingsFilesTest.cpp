// The settings files of the default data: one for each mode of the parts'
// factory and for no other number, and each defines every key that the
// start-up and its mode read, each once (a second definition would be
// ignored, so editing it would change nothing), keeps to the syntax (no '=',
// strings quoted), and every name it gives is a file of the data. That
// "fileCount" is what the mode's loading screen counts, a run of the player
// tells (DefaultDataPlayerTest). The settings table of docs/settings.md
// gives every key of the mode files, its type and the value each file
// gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/ScriptTokenizer.h"
#include "foundation/SettingsReader.h"
#include "parts/PartFactory.h"
#include "support/DefaultData.h"
#include "support/SettingText.h"
#include "support/SourceIndex.h"

namespace {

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

std::string typeName(const IniEntry& e) {
  return e.type == IniEntry::StringType ? "string" : e.type == IniEntry::Bool ? "bool" : "number";
}

// Each file defines every key of the table that its mode reads, each with
// the table's type (an unquoted name would read as "").
TEST(DefaultDataSettings, EveryFileDefinesEveryKeyItsModeReadsWithoutEqualsSigns) {
  for (const std::string& name : settingsFiles()) {
    SCOPED_TRACE(name);
    const std::string text = defaultDataSettings(name);
    ASSERT_FALSE(text.empty());
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    const int mode = settings.getInt("mode");
    for (const SettingRow& row : kSettingsTable) {
      const IniEntry* entry = first(settings, row.name);
      if (entry == nullptr) {
        EXPECT_FALSE(settingReadInMode(row, mode)) << row.name << " is read in mode " << mode;
        continue;
      }
      EXPECT_EQ(settingFileType(row.type), typeName(*entry)) << row.name;
    }
    ScriptTokenizer tokens;
    tokens.loadText(text.data(), static_cast<int32_t>(text.size()));
    for (int32_t pos = 0; pos < tokens.getSize();) EXPECT_FALSE(tokens.nextToken(pos) == "=");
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

// Each key's definition in a settings file as written: the value's text
// (a string with its quotes) and its type as the settings file reads it.
struct Written {
  std::string text;
  std::string type;
};

std::map<std::string, Written> writtenValues(const std::string& name) {
  const std::string text = defaultDataSettings(name);
  IniFile settings;
  settings.parseText(text.data(), static_cast<int32_t>(text.size()));
  std::map<std::string, Written> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::string key = line.substr(0, line.find(' '));
    const IniEntry* entry = first(settings, key.c_str());
    const char* type = entry == nullptr                        ? "none"
                       : entry->type == IniEntry::StringType ? "string"
                       : entry->type == IniEntry::Bool       ? "bool"
                                                             : "number";
    values.emplace(key, Written{line.substr(line.find(' ') + 1), type});
  }
  return values;
}

// The value a row's "Default data" cell gives each mode: items separated
// by ';', each "`value`" (the modes the others do not name) or
// "mode N: `value`". A mode the cell gives no value has no such key.
std::map<int, std::string> tableValues(const std::string& cell, const std::vector<int>& modes) {
  std::map<int, std::string> values;
  std::string plain;
  bool hasPlain = false;
  std::istringstream items(cell);
  for (std::string item; std::getline(items, item, ';');) {
    item = trimmed(item);
    const size_t open = item.find('`');
    const std::string value = item.substr(open + 1, item.rfind('`') - open - 1);
    if (item.rfind("mode ", 0) == 0) {
      values[std::atoi(item.c_str() + 5)] = value;
    } else {
      plain = value;
      hasPlain = true;
    }
  }
  if (hasPlain) {
    for (int mode : modes) values.emplace(mode, plain);
  }
  return values;
}

TEST(DefaultDataSettings, TheSettingsTableGivesEveryKeyItsTypeAndValues) {
  const auto rows = indexRows(sourceText("docs/settings.md"), "Every key");
  ASSERT_GT(rows.size(), 40u) << "the table under \"## Every key\" of docs/settings.md";
  const std::vector<int>& modes = modePartFactory().modes;
  std::map<int, std::map<std::string, Written>> files;
  std::set<std::string> keys;
  for (int mode : modes) {
    files[mode] = writtenValues("mode" + std::to_string(mode));
    for (const auto& [key, written] : files[mode]) keys.insert(key);
  }
  std::set<std::string> tableKeys;
  for (const std::vector<std::string>& row : rows) {
    SCOPED_TRACE(row[0]);
    ASSERT_EQ(row.size(), 5u) << "key, type, what it does, read in, default data";
    tableKeys.insert(row[0]);
    const std::map<int, std::string> values = tableValues(row[4], modes);
    for (int mode : modes) {
      const auto written = files[mode].find(row[0]);
      const auto given = values.find(mode);
      if (written == files[mode].end()) {
        EXPECT_EQ(given, values.end()) << "mode " << mode << "'s file has no such key";
        continue;
      }
      ASSERT_NE(given, values.end()) << "the table gives mode " << mode << " no value";
      EXPECT_EQ(given->second, written->second.text) << "mode " << mode;
      EXPECT_EQ(row[1], written->second.type) << "mode " << mode;
    }
  }
  for (const std::string& key : keys) EXPECT_EQ(tableKeys.count(key), 1u) << key << ": a key of the files, no row";
  for (const std::string& key : tableKeys) EXPECT_EQ(keys.count(key), 1u) << key << ": a row, in no mode's file";
}

TEST(DefaultDataSettings, ThePlayerHasADemoCfgBesideIt) { EXPECT_FALSE(defaultDataSettings("../demo").empty()); }

// docs/settings.md's table has a row for each key of the code's table and
// for no other, each with the table's type and "Read in".
TEST(DefaultDataSettings, TheDocsTableHasTheCodesRows) {
  std::map<std::string, std::vector<std::string>> docs;
  for (const std::vector<std::string>& row : indexRows(sourceText("docs/settings.md"), "Every key")) docs[row[0]] = row;
  for (const SettingRow& row : kSettingsTable) {
    const auto doc = docs.find(row.name);
    if (doc == docs.end()) {
      ADD_FAILURE() << row.name << ": no row in docs/settings.md";
      continue;
    }
    ASSERT_EQ(doc->second.size(), 5u) << row.name;
    EXPECT_EQ(doc->second[1], settingFileType(row.type)) << row.name << ": its type";
    EXPECT_EQ(doc->second[3], row.readIn) << row.name << ": \"Read in\"";
    docs.erase(doc);
  }
  for (const auto& [key, row] : docs) ADD_FAILURE() << key << ": a row of docs/settings.md the code has no key for";
}

// How each key was read before the table, at its call site.
enum class Getter { Bool, Float, Int, String, PlainName };
const struct {
  const char* key;
  Getter getter;
} kFormerReads[] = {
    {"mode", Getter::Int},
    {"objectPath", Getter::String},
    {"vrmlPath", Getter::String},
    {"demoPath", Getter::String},
    {"levelPath", Getter::String},
    {"miscPath", Getter::String},
    {"musicPath", Getter::String},
    {"texturePath", Getter::String},
    {"generateContainer", Getter::Bool},
    {"containerFileName", Getter::PlainName},
    {"useContainer", Getter::Bool},
    {"extractContainer", Getter::Bool},
    {"fullScreen", Getter::Bool},
    {"softwareVertex", Getter::Bool},
    {"16BitTarget", Getter::Bool},
    {"16BitTextures", Getter::Bool},
    {"isGlow", Getter::Bool},
    {"isStencil", Getter::Bool},
    {"screenWidth", Getter::Int},
    {"screenHeight", Getter::Int},
    {"fastStart", Getter::Bool},
    {"musicOn", Getter::Bool},
    {"createMidi", Getter::Bool},
    {"demoFileName", Getter::PlainName},
    {"saveDemo", Getter::Bool},
    {"midiInputPort", Getter::String},
    {"waitForSyncSignal", Getter::Bool},
    {"musicFileName", Getter::PlainName},
    {"noRender", Getter::Bool},
    {"stencilShadows", Getter::Bool},
    {"stencilSelfShadow", Getter::Bool},
    {"stencilDirectional", Getter::Bool},
    {"vrmlEveryTime", Getter::Bool},
    {"generateVYN", Getter::Bool},
    {"ConvVYNWithShadowInformation", Getter::Bool},
    {"checkVYN", Getter::Bool},
    {"waitForFader", Getter::Bool},
    {"fileCount", Getter::Int},
    {"loadedObject", Getter::PlainName},
    {"skyBoxFileName", Getter::PlainName},
    {"ObjectBright", Getter::Float},
    {"useFirstFileCam", Getter::Bool},
    {"RGBDirLights", Getter::Bool},
    {"mouseScaleX", Getter::Float},
    {"mouseScaleY", Getter::Float},
    {"mouseScaleZ", Getter::Float},
};

std::string formerRead(IniFile& file, const char* key, Getter getter) {
  switch (getter) {
    case Getter::Bool: return file.getBool(key) ? "true" : "false";
    case Getter::Float: return std::to_string(file.getFloat(key));
    case Getter::Int: return std::to_string(file.getInt(key));
    case Getter::PlainName: return isPlainName(file.getString(key)) ? file.getString(key).getChars() : "";
    default: return file.getString(key).getChars();
  }
}

const SettingRow* rowNamed(const char* key) {
  for (const SettingRow& row : kSettingsTable) {
    if (std::string(row.name) == key) return &row;
  }
  return nullptr;
}

// Every mode's file, and a file without a single key, read through the
// table's readers give each key what its former getter gave.
TEST(DefaultDataSettings, TheTablesReadersReadWhatTheFormerGettersRead) {
  std::vector<std::string> texts = {"# every key missing\n"};
  for (const std::string& name : settingsFiles()) texts.push_back(defaultDataSettings(name));
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, text.find('\n')));
    IniFile file;
    file.parseText(text.data(), static_cast<int32_t>(text.size()));
    SettingsReader reader(file, "demo.cfg");
    for (const auto& former : kFormerReads) {
      const SettingRow* row = rowNamed(former.key);
      ASSERT_NE(row, nullptr) << former.key << " has no row";
      EXPECT_EQ(settingText(reader, row->key), formerRead(file, former.key, former.getter)) << former.key;
    }
  }
}

}  // namespace
