#pragma once
// The settings files of the default data: one per mode (modeN.cfg for
// "mode" N, each mode of parts/PartFactory.cpp) and three for the container
// (record it, use it, extract it). Each is its own lines first and then the
// block every mode shares without the keys its own lines gave, so it
// defines every key the start-up and its mode read once, with the mode's
// value. The player reads only "demo.cfg" beside it: a copy of one of these.
#include <string>
#include <vector>

struct SettingsFile {
  std::string name;  // without ".cfg"
  std::string text;
};

std::vector<SettingsFile> settingsFiles();
// The settings copied to "demo.cfg" when there is none yet.
std::string defaultSettingsName();
