#include "Settings.h"

#include "DataSet.h"

namespace {

struct ModeLines {
  const char* name;
  const char* title;
  std::vector<std::string> lines;
};

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

// Every key that is the same in all files, with the value the modes use
// unless their own lines say otherwise.
std::string sharedBlock() {
  std::string text = "\n# Shared by every mode.\n# Data directories, below the directory of the player.\n";
  for (const Category& c : categories()) {
    if (c.settingsKey[0] != '\0') text += std::string(c.settingsKey) + " " + quoted(c.directory) + "\n";
  }
  text +=
      "# The container of the data files (\"containerFileName\".pkd beside the player).\n"
      "generateContainer false\n"
      "containerFileName " +
      quoted(dataNames::container) +
      "\n"
      "useContainer false\n"
      "extractContainer false\n"
      "# Start dialog: its presets; \"fastStart\" presses start at once.\n"
      "fullScreen false\n"
      "softwareVertex false\n"
      "16BitTarget false\n"
      "16BitTextures false\n"
      "isGlow true\n"
      "isStencil false\n"
      "screenWidth 640\n"
      "screenHeight 480\n"
      "fastStart true\n"
      "musicOn false\n"
      "# MIDI: false replays the recorded stream \"demoFileName\", true reads the keyboard.\n"
      "createMidi false\n"
      "demoFileName " +
      quoted(dataNames::idleStream) +
      "\n"
      "saveDemo false\n"
      "midiInputPort \"MIDI keyboard\"\n"
      "waitForSyncSignal false\n"
      "musicFileName " +
      quoted(dataNames::music) +
      "\n"
      "# Rendering.\n"
      "noRender false\n"
      "stencilShadows false\n"
      "stencilSelfShadow false\n"
      "stencilDirectional false\n"
      "# Objects: VRML files may be converted to VYN files as they are loaded.\n"
      "vrmlEveryTime false\n"
      "generateVYN false\n"
      "ConvVYNWithShadowInformation false\n"
      "checkVYN false\n"
      "# The parts.\n"
      "waitForFader false\n"
      "fileCount 100\n"
      "loadedObject " +
      quoted(dataNames::viewerObject) +
      "\n"
      "skyBoxFileName " +
      quoted(dataNames::skyBox) +
      "\n"
      "ObjectBright 0.3\n"
      "useFirstFileCam false\n"
      "RGBDirLights true\n"
      "mouseScaleX 6.2832\n"
      "mouseScaleY 3.1416\n"
      "mouseScaleZ 4\n";
  return text;
}

const std::vector<ModeLines>& modes() {
  // "fileCount" is the loading screen's bar length: the "FileCount:" line
  // a first run writes gives the exact value.
  static const std::vector<ModeLines> list = {
      {"mode1",
       "the demo",
       {"mode 1", "musicOn true", "demoFileName " + quoted(dataNames::demoStream), "fileCount 210"}},
      {"mode2", "the object viewer", {"mode 2", "loadedObject " + quoted(dataNames::viewerObject)}},
      {"mode4",
       "the particle viewer",
       {"mode 4", "loadedObject " + quoted(dataNames::particleObject),
        "skyBoxFileName " + quoted(dataNames::particleSky), "isStencil true", "stencilShadows true",
        "mouseScaleZ 10"}},
      {"mode5",
       "the effect test",
       {"mode 5", "loadedObject " + quoted(dataNames::effectTestObject), "fileCount 140", "mouseScaleZ 10"}},
      {"mode6",
       "the scripted scene",
       {"mode 6", "loadedObject " + quoted(dataNames::scriptedObject), "useFirstFileCam true", "musicOn true",
        "fileCount 13"}},
  };
  return list;
}

std::string fileText(const std::string& title, const std::vector<std::string>& lines) {
  std::string text = "# Settings of " + title + ".\n# No '=' between key and value; strings in double quotes.\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + sharedBlock();
}

}  // namespace

std::vector<SettingsFile> settingsFiles() {
  std::vector<SettingsFile> files;
  for (const ModeLines& mode : modes()) files.push_back({mode.name, fileText(mode.title, mode.lines)});
  // The container round trip, on the demo: a run that records every file it
  // reads into the container, one that reads what the data directory lacks
  // from it, and one that writes its files back to disk first.
  const std::vector<std::string>& demo = modes()[0].lines;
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
