#pragma once
// The default data set: one table of every file the generator writes. An
// entry names the file as it lies on disk (category, name, extension),
// every other spelling the program asks for it by (the file layer finds
// those through its case-insensitive lookup), the classes that load it, and
// the recipe that writes it; the settings files of the modes are entries
// too. Everything else (the manifest, the settings' directory values, the
// tests' expectations of the tree) follows from this table and from the
// categories below.
#include <functional>
#include <string>
#include <vector>

#include "foundation/SettingsTable.h"

// The names the settings files give as values.
namespace dataNames {
constexpr const char* skyBox = "himmel";
// The particle viewer's darker sky, on which its glowing particles show.
constexpr const char* particleSky = "nachthimmel";
constexpr const char* music = "track";
constexpr const char* demoStream = "demo";
constexpr const char* idleStream = "idle";
constexpr const char* viewerObject = "viewertest";
constexpr const char* particleObject = "raumstation";
constexpr const char* effectTestObject = "testscene";
constexpr const char* scriptedObject = "scriptscene";
constexpr const char* container = "sample";
}  // namespace dataNames

// A data category of the file layer, the settings key holding its
// directory, and the directory the default data uses for it; and the
// folder of the settings files, which has no key.
struct Category {
  const char* name;
  const DirectorySetting* settingsKey;  // null: none
  const char* directory;
};
const std::vector<Category>& categories();
// The directory of a category ("data/textures/"), "" for an unknown one.
std::string directoryOf(const std::string& category);

struct DataFile {
  std::string category;
  std::string name;
  std::string extension;
  // Other spellings the program requests (letter case only).
  std::vector<std::string> alsoRequestedAs;
  // The classes that load the file, for the manifest.
  std::string users;
  // Writes the file at the path, whole or not at all; false (with a
  // message) on failure.
  std::function<bool(const std::string& path)> write;
  // A file slow to write from what it is made of (the music, which lame
  // encodes from its wave) gives that material and writes itself from it
  // instead: a new build of the generator writes it again only when the
  // material changed.
  std::function<std::string()> material;
  std::function<bool(const std::string& path, const std::string& material)> writeFrom;

  std::string relativePath() const { return directoryOf(category) + name + "." + extension; }
};

// Every file the generator writes below the base directory, the settings
// files of the modes last, in the order they are written.
std::vector<DataFile> dataSet();
