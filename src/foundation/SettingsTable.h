#pragma once
// SettingsTable: every key of the settings file, once. A row gives the key's
// name, its type, the modes that read it ("all": the start-up's or the
// application's, for every mode; "none": nothing reads it), the classes that
// read it and a line of what it does. A missing key reads as its type's
// neutral value (0, false or ""): the settings have no defaults of their own.
//
// Code reads a key through SettingsReader by its SettingKey; the data tool
// writes the default data's files from these rows, and the tests hold
// docs/settings.md and the fuzz dictionary to them.
#include <cstddef>

enum class SettingType {
  Bool,
  Number,     // a float
  Integer,    // a number truncated towards zero
  String,
  Directory,  // a string ending in a separator, relative to the base directory
  PlainName,  // a string naming a file: no directory, no ".."
};

enum class SettingKey {
  mode,
  objectPath,
  vrmlPath,
  demoPath,
  levelPath,
  miscPath,
  musicPath,
  texturePath,
  generateContainer,
  containerFileName,
  useContainer,
  extractContainer,
  fullScreen,
  softwareVertex,
  target16Bit,
  textures16Bit,
  isGlow,
  isStencil,
  screenWidth,
  screenHeight,
  fastStart,
  musicOn,
  createMidi,
  demoFileName,
  saveDemo,
  midiInputPort,
  waitForSyncSignal,
  musicFileName,
  noRender,
  stencilShadows,
  stencilSelfShadow,
  stencilDirectional,
  vrmlEveryTime,
  generateVYN,
  convVYNWithShadowInformation,
  checkVYN,
  waitForFader,
  fileCount,
  loadedObject,
  skyBoxFileName,
  objectBright,
  useFirstFileCam,
  rgbDirLights,
  mouseScaleX,
  mouseScaleY,
  mouseScaleZ,
  count
};

struct SettingRow {
  SettingKey key;
  const char* name;
  SettingType type;
  const char* readIn;  // "all", "none", or the modes: "2, 4, 5, 6"
  const char* readBy;
  const char* meaning;
};

// clang-format off
inline constexpr SettingRow kSettingsTable[] = {
    {SettingKey::mode, "mode", SettingType::Integer, "all", "Application", "which part runs"},
    {SettingKey::objectPath, "objectPath", SettingType::Directory, "all", "FilePaths, WinMain", "the folder of the VYN objects"},
    {SettingKey::vrmlPath, "vrmlPath", SettingType::Directory, "all", "FilePaths, WinMain", "the folder of the VRML objects"},
    {SettingKey::demoPath, "demoPath", SettingType::Directory, "all", "FilePaths", "the folder of the recorded MIDI streams"},
    {SettingKey::levelPath, "levelPath", SettingType::Directory, "none", "FilePaths", "a data folder no file lies in"},
    {SettingKey::miscPath, "miscPath", SettingType::Directory, "all", "FilePaths", "the folder of the glyph tables, the script and the texts"},
    {SettingKey::musicPath, "musicPath", SettingType::Directory, "all", "FilePaths", "the folder of the music"},
    {SettingKey::texturePath, "texturePath", SettingType::Directory, "all", "FilePaths", "the folder of every picture"},
    {SettingKey::generateContainer, "generateContainer", SettingType::Bool, "all", "WinMain", "records the files read into the container"},
    {SettingKey::containerFileName, "containerFileName", SettingType::PlainName, "all", "WinMain", "the container's name, without .pkd"},
    {SettingKey::useContainer, "useContainer", SettingType::Bool, "all", "wContainer", "loads the container"},
    {SettingKey::extractContainer, "extractContainer", SettingType::Bool, "all", "wContainer", "writes the container's files back to disk"},
    {SettingKey::fullScreen, "fullScreen", SettingType::Bool, "all", "StartDialog", "the full-screen box"},
    {SettingKey::softwareVertex, "softwareVertex", SettingType::Bool, "all", "StartDialog", "software vertex processing"},
    {SettingKey::target16Bit, "16BitTarget", SettingType::Bool, "all", "StartDialog", "the 16-bit back buffer box"},
    {SettingKey::textures16Bit, "16BitTextures", SettingType::Bool, "all", "StartDialog", "the 16-bit textures box"},
    {SettingKey::isGlow, "isGlow", SettingType::Bool, "all", "StartDialog", "the glow option handed to the part"},
    {SettingKey::isStencil, "isStencil", SettingType::Bool, "all", "StartDialog", "a depth buffer with stencil"},
    {SettingKey::screenWidth, "screenWidth", SettingType::Integer, "all", "StartDialog", "the window's width"},
    {SettingKey::screenHeight, "screenHeight", SettingType::Integer, "all", "StartDialog", "the window's height"},
    {SettingKey::fastStart, "fastStart", SettingType::Bool, "all", "StartDialog, WinMain", "presses start at once"},
    {SettingKey::musicOn, "musicOn", SettingType::Bool, "all", "StartDialog", "chooses the first sound driver"},
    {SettingKey::createMidi, "createMidi", SettingType::Bool, "all", "StartDialog", "live MIDI input instead of the replay"},
    {SettingKey::demoFileName, "demoFileName", SettingType::PlainName, "all", "Application", "the recorded stream, without .dmo"},
    {SettingKey::saveDemo, "saveDemo", SettingType::Bool, "all", "Midi", "writes the recording at the end"},
    {SettingKey::midiInputPort, "midiInputPort", SettingType::String, "all", "Midi", "the live input port's name"},
    {SettingKey::waitForSyncSignal, "waitForSyncSignal", SettingType::Bool, "all", "Application", "waits for the first note"},
    {SettingKey::musicFileName, "musicFileName", SettingType::PlainName, "all", "Application", "the music, without .mp3"},
    {SettingKey::noRender, "noRender", SettingType::Bool, "all", "Application", "random clear colours instead of the part"},
    {SettingKey::stencilShadows, "stencilShadows", SettingType::Bool, "all", "Application", "makes the stencil shadows"},
    {SettingKey::stencilSelfShadow, "stencilSelfShadow", SettingType::Bool, "all", "StencilShadow", "self-shadowing"},
    {SettingKey::stencilDirectional, "stencilDirectional", SettingType::Bool, "all", "StencilShadow", "one extrusion direction per caster"},
    {SettingKey::vrmlEveryTime, "vrmlEveryTime", SettingType::Bool, "all", "RM_Object", "reads the VRML object even beside its VYN file"},
    {SettingKey::generateVYN, "generateVYN", SettingType::Bool, "all", "RM_Object", "writes a VYN file after each VRML object"},
    {SettingKey::convVYNWithShadowInformation, "ConvVYNWithShadowInformation", SettingType::Bool, "all", "RM_Object", "prepares the shadow data before that write"},
    {SettingKey::checkVYN, "checkVYN", SettingType::Bool, "all", "RM_Object", "reads the VYN file just written back in"},
    {SettingKey::waitForFader, "waitForFader", SettingType::Bool, "1", "DemoPart", "a black screen until the fade-glow controller rises"},
    {SettingKey::fileCount, "fileCount", SettingType::Integer, "1, 5, 6", "LoadingScreen", "the loading bar's length"},
    {SettingKey::loadedObject, "loadedObject", SettingType::PlainName, "2, 4, 5, 6", "ObjectScenePart, WinMain", "the object shown"},
    {SettingKey::skyBoxFileName, "skyBoxFileName", SettingType::PlainName, "2, 4, 5, 6", "ObjectScenePart", "the sky box's picture"},
    {SettingKey::objectBright, "ObjectBright", SettingType::Number, "2, 4, 5, 6", "ViewerPart, ScriptedScenePart", "the ambient grey"},
    {SettingKey::useFirstFileCam, "useFirstFileCam", SettingType::Bool, "2, 4, 5, 6", "ViewerPart, ScriptedScenePart", "looks through the object's first camera"},
    {SettingKey::rgbDirLights, "RGBDirLights", SettingType::Bool, "2, 4, 5", "ViewerPart", "three coloured directional lights"},
    {SettingKey::mouseScaleX, "mouseScaleX", SettingType::Number, "2, 4, 5", "MouseNavigation", "radians of a move across the window"},
    {SettingKey::mouseScaleY, "mouseScaleY", SettingType::Number, "2, 4, 5", "MouseNavigation", "radians of a move down the window"},
    {SettingKey::mouseScaleZ, "mouseScaleZ", SettingType::Number, "2, 4, 5", "MouseNavigation", "object radii of a zoom down the window"},
};
// clang-format on

constexpr std::size_t kSettingCount = static_cast<std::size_t>(SettingKey::count);

namespace settingsTableCheck {
constexpr bool rowsInKeyOrder() {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (static_cast<std::size_t>(kSettingsTable[i].key) != i) return false;
  }
  return true;
}
}  // namespace settingsTableCheck
static_assert(sizeof(kSettingsTable) / sizeof(kSettingsTable[0]) == kSettingCount, "a row for every SettingKey");
static_assert(settingsTableCheck::rowsInKeyOrder(), "the rows in the order of SettingKey");

constexpr const SettingRow& settingRow(SettingKey key) { return kSettingsTable[static_cast<std::size_t>(key)]; }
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
