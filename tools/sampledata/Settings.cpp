#include "Settings.h"

#include "DataSet.h"

namespace {

// A mode's settings file, cfg/modeN.cfg: its lines after "mode N".
struct ModeLines {
  int mode;
  const char* title;
  std::vector<std::string> lines;  // "key value"
};

// A line of the shared block, with the comment that opens its group.
struct SharedSetting {
  std::string comment;
  std::string key;
  std::string value;
};

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

std::string keyOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// Every key that the modes share, with the value they use unless their own
// lines give another.
std::vector<SharedSetting> sharedSettings() {
  std::vector<SharedSetting> list;
  std::string comment = "Data directories, below the directory of the player.";
  for (const Category& c : categories()) {
    if (c.settingsKey[0] == '\0') continue;
    list.push_back({comment, c.settingsKey, quoted(c.directory)});
    comment.clear();
  }
  const std::vector<SharedSetting> rest = {
      {"The container of the data files (\"containerFileName\".pkd beside the player).", "generateContainer",
       "false"},
      {"", "containerFileName", quoted(dataNames::container)},
      {"", "useContainer", "false"},
      {"", "extractContainer", "false"},
      {"Start dialog: its presets; \"fastStart\" presses start at once.", "fullScreen", "false"},
      {"", "softwareVertex", "false"},
      {"", "16BitTarget", "false"},
      {"", "16BitTextures", "false"},
      {"", "isGlow", "true"},
      {"", "isStencil", "false"},
      {"", "screenWidth", "640"},
      {"", "screenHeight", "480"},
      {"", "fastStart", "true"},
      {"", "musicOn", "false"},
      {"MIDI: false replays the recorded stream \"demoFileName\", true reads the keyboard.", "createMidi", "false"},
      {"", "demoFileName", quoted(dataNames::idleStream)},
      {"", "saveDemo", "false"},
      {"", "midiInputPort", quoted("MIDI keyboard")},
      {"", "waitForSyncSignal", "false"},
      {"", "musicFileName", quoted(dataNames::music)},
      {"Rendering.", "noRender", "false"},
      {"", "stencilShadows", "false"},
      {"", "stencilSelfShadow", "false"},
      {"", "stencilDirectional", "false"},
      {"Objects: VRML files may be converted to VYN files as they are loaded.", "vrmlEveryTime", "false"},
      {"", "generateVYN", "false"},
      {"", "ConvVYNWithShadowInformation", "false"},
      {"", "checkVYN", "false"},
      {"The parts.", "waitForFader", "false"},
      {"", "loadedObject", quoted(dataNames::viewerObject)},
      {"", "skyBoxFileName", quoted(dataNames::skyBox)},
      {"", "ObjectBright", "0.3"},
      {"", "useFirstFileCam", "false"},
      {"", "RGBDirLights", "true"},
      {"", "mouseScaleX", "6.2832"},
      {"", "mouseScaleY", "3.1416"},
      {"", "mouseScaleZ", "4"},
  };
  list.insert(list.end(), rest.begin(), rest.end());
  return list;
}

// The shared lines without the keys the mode's own lines give: every key
// is defined once. A group's comment stays with the group's first line left.
std::string sharedBlock(const std::vector<std::string>& own) {
  std::string text = "\n# The other keys, as every mode has them.\n";
  std::string comment;
  for (const SharedSetting& s : sharedSettings()) {
    if (!s.comment.empty()) comment = s.comment;
    bool given = false;
    for (const std::string& line : own) given = given || keyOf(line) == s.key;
    if (given) continue;
    if (!comment.empty()) text += "# " + comment + "\n";
    comment.clear();
    text += s.key + " " + s.value + "\n";
  }
  return text;
}

const std::vector<ModeLines>& modes() {
  // "fileCount" is the loading screen's bar length, in the modes that show
  // it: the number of loading frames the mode draws, which its "FileCount:"
  // debug line reports at the end of loading.
  static const std::vector<ModeLines> list = {
      {1, "the demo", {"musicOn true", "demoFileName " + quoted(dataNames::demoStream), "fileCount 188"}},
      {2, "the object viewer", {"loadedObject " + quoted(dataNames::viewerObject)}},
      {4,
       "the particle viewer",
       {"loadedObject " + quoted(dataNames::particleObject), "skyBoxFileName " + quoted(dataNames::particleSky),
        "isStencil true", "stencilShadows true", "mouseScaleZ 10"}},
      {5, "the effect test", {"loadedObject " + quoted(dataNames::effectTestObject), "fileCount 96", "mouseScaleZ 10"}},
      {6,
       "the scripted scene",
       {"loadedObject " + quoted(dataNames::scriptedObject), "useFirstFileCam true", "musicOn true", "fileCount 13"}},
  };
  return list;
}

// The mode's own lines, "mode N" first.
std::vector<std::string> ownLines(const ModeLines& mode) {
  std::vector<std::string> lines = {"mode " + std::to_string(mode.mode)};
  lines.insert(lines.end(), mode.lines.begin(), mode.lines.end());
  return lines;
}

std::string fileText(const std::string& title, const std::vector<std::string>& lines) {
  std::string text = "# Settings of " + title + ".\n# No '=' between key and value; strings in double quotes.\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + sharedBlock(lines);
}

}  // namespace

std::vector<SettingsFile> settingsFiles() {
  std::vector<SettingsFile> files;
  for (const ModeLines& mode : modes()) {
    files.push_back({"mode" + std::to_string(mode.mode), fileText(mode.title, ownLines(mode))});
  }
  // The container round trip, on the demo: a run that records every file it
  // reads into the container, one that reads what the data directory lacks
  // from it, and one that writes its files back to disk first.
  const std::vector<std::string> demo = ownLines(modes()[0]);
  auto withDemo = [&](std::vector<std::string> lines) {
    lines.insert(lines.end(), demo.begin(), demo.end());
    return lines;
  };
  files.push_back({"container-record",
                   fileText("the demo, recording its files into the container", withDemo({"generateContainer true"}))});
  files.push_back({"container-use",
                   fileText("the demo, reading missing files from the container", withDemo({"useContainer true"}))});
  files.push_back({"container-extract", fileText("the demo, writing the container's files back to disk",
                                                 withDemo({"useContainer true", "extractContainer true"}))});
  return files;
}

std::string defaultSettingsName() { return "mode1"; }
