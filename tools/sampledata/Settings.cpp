#include "Settings.h"

#include "DataSet.h"

namespace {

// A key's value as the settings file writes it (a string with its quotes).
struct Value {
  SettingKey key;
  std::string text;
};

// A mode's settings file, cfg/modeN.cfg: its values after "mode N".
struct ModeLines {
  int mode;
  const char* title;
  std::vector<Value> values;
};

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

// The value every mode gives a key unless its own values give another; the
// keys without one ("mode", "fileCount") are written only by the modes that
// give them.
std::vector<Value> sharedValues() {
  std::vector<Value> list;
  for (const Category& c : categories()) {
    if (c.settingsKey != nullptr) list.push_back({*c.settingsKey, quoted(c.directory)});
  }
  const std::vector<Value> rest = {
      {SettingKey::generateContainer, "false"},
      {SettingKey::containerFileName, quoted(dataNames::container)},
      {SettingKey::useContainer, "false"},
      {SettingKey::extractContainer, "false"},
      {SettingKey::fullScreen, "false"},
      {SettingKey::softwareVertex, "false"},
      {SettingKey::target16Bit, "false"},
      {SettingKey::textures16Bit, "false"},
      {SettingKey::isGlow, "true"},
      {SettingKey::isStencil, "false"},
      {SettingKey::screenWidth, "640"},
      {SettingKey::screenHeight, "480"},
      {SettingKey::fastStart, "true"},
      {SettingKey::musicOn, "false"},
      {SettingKey::createMidi, "false"},
      {SettingKey::demoFileName, quoted(dataNames::idleStream)},
      {SettingKey::saveDemo, "false"},
      {SettingKey::midiInputPort, quoted("MIDI keyboard")},
      {SettingKey::waitForSyncSignal, "false"},
      {SettingKey::musicFileName, quoted(dataNames::music)},
      {SettingKey::noRender, "false"},
      {SettingKey::stencilShadows, "false"},
      {SettingKey::stencilSelfShadow, "false"},
      {SettingKey::stencilDirectional, "false"},
      {SettingKey::vrmlEveryTime, "false"},
      {SettingKey::generateVYN, "false"},
      {SettingKey::convVYNWithShadowInformation, "false"},
      {SettingKey::checkVYN, "false"},
      {SettingKey::waitForFader, "false"},
      {SettingKey::loadedObject, quoted(dataNames::viewerObject)},
      {SettingKey::skyBoxFileName, quoted(dataNames::skyBox)},
      {SettingKey::objectBright, "0.3"},
      {SettingKey::useFirstFileCam, "false"},
      {SettingKey::rgbDirLights, "true"},
      {SettingKey::mouseScaleX, "6.2832"},
      {SettingKey::mouseScaleY, "3.1416"},
      {SettingKey::mouseScaleZ, "4"},
  };
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

// The comment that opens a group of the shared block, at its first key.
const char* groupComment(SettingKey key) {
  static const struct {
    SettingKey first;
    const char* comment;
  } groups[] = {
      {SettingKey::objectPath, "Data directories, below the directory of the player."},
      {SettingKey::generateContainer, "The container of the data files (\"containerFileName\".pkd beside the player)."},
      {SettingKey::fullScreen, "Start dialog: its presets; \"fastStart\" presses start at once."},
      {SettingKey::createMidi, "MIDI: false replays the recorded stream \"demoFileName\", true reads the keyboard."},
      {SettingKey::noRender, "Rendering."},
      {SettingKey::vrmlEveryTime, "Objects: VRML files may be converted to VYN files as they are loaded."},
      {SettingKey::waitForFader, "The parts."},
  };
  for (const auto& group : groups) {
    if (group.first == key) return group.comment;
  }
  return "";
}

const Value* valueOf(const std::vector<Value>& values, SettingKey key) {
  for (const Value& v : values) {
    if (v.key == key) return &v;
  }
  return nullptr;
}

std::string line(const Value& value) { return std::string(settingName(value.key)) + " " + value.text; }

// The shared values, in the table's order, without the keys the mode's own
// values give: every key is defined once. A group's comment stays with the
// group's first line left.
std::string sharedBlock(const std::vector<Value>& own) {
  const std::vector<Value> shared = sharedValues();
  std::string text = "\n# The other keys, as every mode has them.\n";
  std::string comment;
  for (const SettingRow& row : kSettingsTable) {
    if (groupComment(row.key)[0] != '\0') comment = groupComment(row.key);
    const Value* value = valueOf(shared, row.key);
    if (value == nullptr || valueOf(own, row.key) != nullptr) continue;
    if (!comment.empty()) text += "# " + comment + "\n";
    comment.clear();
    text += line(*value) + "\n";
  }
  return text;
}

const std::vector<ModeLines>& modes() {
  // "fileCount" is the loading screen's bar length, in the modes that show
  // it: the number of loading frames the mode draws, which its "FileCount:"
  // debug line reports at the end of loading.
  static const std::vector<ModeLines> list = {
      {1,
       "the demo",
       {{SettingKey::musicOn, "true"},
        {SettingKey::demoFileName, quoted(dataNames::demoStream)},
        {SettingKey::fileCount, "188"}}},
      {2, "the object viewer", {{SettingKey::loadedObject, quoted(dataNames::viewerObject)}}},
      {4,
       "the particle viewer",
       {{SettingKey::loadedObject, quoted(dataNames::particleObject)},
        {SettingKey::skyBoxFileName, quoted(dataNames::particleSky)},
        {SettingKey::isStencil, "true"},
        {SettingKey::stencilShadows, "true"},
        {SettingKey::mouseScaleZ, "10"}}},
      {5,
       "the effect test",
       {{SettingKey::loadedObject, quoted(dataNames::effectTestObject)},
        {SettingKey::fileCount, "96"},
        {SettingKey::mouseScaleZ, "10"}}},
      {6,
       "the scripted scene",
       {{SettingKey::loadedObject, quoted(dataNames::scriptedObject)},
        {SettingKey::useFirstFileCam, "true"},
        {SettingKey::musicOn, "true"},
        {SettingKey::fileCount, "13"}}},
  };
  return list;
}

// The mode's own values, "mode N" first.
std::vector<Value> ownValues(const ModeLines& mode) {
  std::vector<Value> values = {{SettingKey::mode, std::to_string(mode.mode)}};
  values.insert(values.end(), mode.values.begin(), mode.values.end());
  return values;
}

std::string fileText(const std::string& title, const std::vector<Value>& own) {
  std::string text = "# Settings of " + title + ".\n# No '=' between key and value; strings in double quotes.\n";
  for (const Value& value : own) text += line(value) + "\n";
  return text + sharedBlock(own);
}

}  // namespace

std::vector<SettingsFile> settingsFiles() {
  std::vector<SettingsFile> files;
  for (const ModeLines& mode : modes()) {
    files.push_back({"mode" + std::to_string(mode.mode), fileText(mode.title, ownValues(mode))});
  }
  // The container round trip, on the demo: a run that records every file it
  // reads into the container, one that reads what the data directory lacks
  // from it, and one that writes its files back to disk first.
  const std::vector<Value> demo = ownValues(modes()[0]);
  auto withDemo = [&](std::vector<Value> values) {
    values.insert(values.end(), demo.begin(), demo.end());
    return values;
  };
  const Value record = {SettingKey::generateContainer, "true"};
  const Value use = {SettingKey::useContainer, "true"};
  const Value extract = {SettingKey::extractContainer, "true"};
  files.push_back({"container-record", fileText("the demo, recording its files into the container", withDemo({record}))});
  files.push_back({"container-use", fileText("the demo, reading missing files from the container", withDemo({use}))});
  files.push_back(
      {"container-extract", fileText("the demo, writing the container's files back to disk", withDemo({use, extract}))});
  return files;
}

std::string defaultSettingsName() { return "mode1"; }
