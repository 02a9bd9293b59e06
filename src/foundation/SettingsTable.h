#pragma once
// SettingsTable: every key of the settings file, once, in ZD_SETTINGS. A
// line gives the key's code name, its name in the file, its type and the
// modes that read it ("all": the start-up's or the application's, for every
// mode; "none": nothing reads it). A missing key reads as its type's neutral
// value (0, false or ""): the settings have no defaults of their own. What
// a key does is said in docs/settings.md, whose rows the tests hold to these.
//
// From the one list come the keys (SettingKey::mode, SettingKey::fullScreen,
// ...) and the rows of kSettingsTable. Each key is a Setting of its own
// type, so that code reads it through the SettingsReader reader of that type
// or does not compile, and a key that is not in the list (misspelt, or
// gone) is a build error naming it. The data tool writes the default data's
// files from the rows, and the tests hold docs/settings.md and the fuzz
// dictionary to them.
#include <cstddef>

enum class SettingType {
  Bool,
  Number,     // a float
  Integer,    // a number truncated towards zero
  String,
  Directory,  // a string ending in a separator, relative to the base directory
  PlainName,  // a string naming a file: no directory, no ".."
};

// KEY(code name, name in the file, SettingType, "Read in")
// clang-format off
#define ZD_SETTINGS(KEY) \
  KEY(mode,                         "mode",                         Integer,   "all")        \
  KEY(objectPath,                   "objectPath",                   Directory, "all")        \
  KEY(vrmlPath,                     "vrmlPath",                     Directory, "all")        \
  KEY(demoPath,                     "demoPath",                     Directory, "all")        \
  KEY(levelPath,                    "levelPath",                    Directory, "none")       \
  KEY(miscPath,                     "miscPath",                     Directory, "all")        \
  KEY(musicPath,                    "musicPath",                    Directory, "all")        \
  KEY(texturePath,                  "texturePath",                  Directory, "all")        \
  KEY(generateContainer,            "generateContainer",            Bool,      "all")        \
  KEY(containerFileName,            "containerFileName",            PlainName, "all")        \
  KEY(useContainer,                 "useContainer",                 Bool,      "all")        \
  KEY(extractContainer,             "extractContainer",             Bool,      "all")        \
  KEY(fullScreen,                   "fullScreen",                   Bool,      "all")        \
  KEY(softwareVertex,               "softwareVertex",               Bool,      "all")        \
  KEY(target16Bit,                  "16BitTarget",                  Bool,      "all")        \
  KEY(textures16Bit,                "16BitTextures",                Bool,      "all")        \
  KEY(isGlow,                       "isGlow",                       Bool,      "all")        \
  KEY(isStencil,                    "isStencil",                    Bool,      "all")        \
  KEY(screenWidth,                  "screenWidth",                  Integer,   "all")        \
  KEY(screenHeight,                 "screenHeight",                 Integer,   "all")        \
  KEY(fastStart,                    "fastStart",                    Bool,      "all")        \
  KEY(musicOn,                      "musicOn",                      Bool,      "all")        \
  KEY(createMidi,                   "createMidi",                   Bool,      "all")        \
  KEY(demoFileName,                 "demoFileName",                 PlainName, "all")        \
  KEY(saveDemo,                     "saveDemo",                     Bool,      "all")        \
  KEY(midiInputPort,                "midiInputPort",                String,    "all")        \
  KEY(waitForSyncSignal,            "waitForSyncSignal",            Bool,      "all")        \
  KEY(musicFileName,                "musicFileName",                PlainName, "all")        \
  KEY(noRender,                     "noRender",                     Bool,      "all")        \
  KEY(stencilShadows,               "stencilShadows",               Bool,      "all")        \
  KEY(stencilSelfShadow,            "stencilSelfShadow",            Bool,      "all")        \
  KEY(stencilDirectional,           "stencilDirectional",           Bool,      "all")        \
  KEY(vrmlEveryTime,                "vrmlEveryTime",                Bool,      "all")        \
  KEY(generateVYN,                  "generateVYN",                  Bool,      "all")        \
  KEY(convVYNWithShadowInformation, "ConvVYNWithShadowInformation", Bool,      "all")        \
  KEY(checkVYN,                     "checkVYN",                     Bool,      "all")        \
  KEY(waitForFader,                 "waitForFader",                 Bool,      "1")          \
  KEY(fileCount,                    "fileCount",                    Integer,   "1, 5, 6")    \
  KEY(loadedObject,                 "loadedObject",                 PlainName, "2, 4, 5, 6") \
  KEY(skyBoxFileName,               "skyBoxFileName",               PlainName, "2, 4, 5, 6") \
  KEY(objectBright,                 "ObjectBright",                 Number,    "2, 4, 5, 6") \
  KEY(useFirstFileCam,              "useFirstFileCam",              Bool,      "2, 4, 5, 6") \
  KEY(rgbDirLights,                 "RGBDirLights",                 Bool,      "2, 4, 5")    \
  KEY(mouseScaleX,                  "mouseScaleX",                  Number,    "2, 4, 5")    \
  KEY(mouseScaleY,                  "mouseScaleY",                  Number,    "2, 4, 5")    \
  KEY(mouseScaleZ,                  "mouseScaleZ",                  Number,    "2, 4, 5")

// clang-format on

template <SettingType type>
class Setting;

// A key of the settings file, of any type: its place in kSettingsTable.
class SettingKey {
 public:
#define ZD_SETTING_DECLARATION(id, name, type, readIn) static const Setting<SettingType::type> id;
  ZD_SETTINGS(ZD_SETTING_DECLARATION)
#undef ZD_SETTING_DECLARATION

  constexpr std::size_t index() const { return place; }
  friend constexpr bool operator==(SettingKey a, SettingKey b) { return a.place == b.place; }
  friend constexpr bool operator!=(SettingKey a, SettingKey b) { return a.place != b.place; }

 protected:
  constexpr explicit SettingKey(std::size_t row) : place(row) {}

 private:
  std::size_t place;
};

// A key of one type. Only the list makes them, each of its row's type.
template <SettingType settingType>
class Setting : public SettingKey {
 public:
  static constexpr SettingType type = settingType;

 private:
  friend class SettingKey;
  constexpr explicit Setting(std::size_t row) : SettingKey(row) {}
};

using BoolSetting = Setting<SettingType::Bool>;
using NumberSetting = Setting<SettingType::Number>;
using IntegerSetting = Setting<SettingType::Integer>;
using StringSetting = Setting<SettingType::String>;
using DirectorySetting = Setting<SettingType::Directory>;
using PlainNameSetting = Setting<SettingType::PlainName>;

namespace settingsTable {
// Each key's place in the list.
enum Place : std::size_t {
#define ZD_SETTING_PLACE(id, name, type, readIn) id,
  ZD_SETTINGS(ZD_SETTING_PLACE)
#undef ZD_SETTING_PLACE
  keyCount
};
}  // namespace settingsTable

#define ZD_SETTING_DEFINITION(id, name, type, readIn) \
  inline constexpr Setting<SettingType::type> SettingKey::id{settingsTable::id};
ZD_SETTINGS(ZD_SETTING_DEFINITION)
#undef ZD_SETTING_DEFINITION

struct SettingRow {
  SettingKey key;
  const char* name;
  SettingType type;
  const char* readIn;  // "all", "none", or the modes: "2, 4, 5, 6"
};

inline constexpr SettingRow kSettingsTable[] = {
#define ZD_SETTING_ROW(id, name, type, readIn) {SettingKey::id, name, SettingType::type, readIn},
    ZD_SETTINGS(ZD_SETTING_ROW)
#undef ZD_SETTING_ROW
};

constexpr std::size_t kSettingCount = settingsTable::keyCount;

constexpr const SettingRow& settingRow(SettingKey key) { return kSettingsTable[key.index()]; }
constexpr const char* settingName(SettingKey key) { return settingRow(key).name; }

// How the settings file holds the type: "bool", "number" or "string".
constexpr const char* settingFileType(SettingType type) {
  return type == SettingType::Bool ? "bool" : type == SettingType::Number || type == SettingType::Integer ? "number" : "string";
}
// The value a missing key reads as, as the settings file writes it.
constexpr const char* settingMissingValue(SettingType type) {
  return type == SettingType::Bool ? "false" : type == SettingType::Number || type == SettingType::Integer ? "0" : "\"\"";
}
// True when `mode` reads the key: "all", or the mode in the row's list.
bool settingReadInMode(const SettingRow& row, int mode);
