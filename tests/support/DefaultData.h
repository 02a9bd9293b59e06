#pragma once
// The default data set as the build writes it next to the player (the
// program's base directory, build*/bin/): the data tree, the settings files
// of every mode in cfg/ and the manifest data/MANIFEST.txt. Every test
// executable depends on the generator's output, so a fresh build directory
// has it. Header-only.
//
//   DefaultDataScope data;            // the file layer now works on it
//   RefPtr<Image> sky = loadImage("HIMMEL", nullptr, -1, -1);
//   rmObject.getObject("viewertest");  // with a renderer set
//
// Settings of a mode for a player run: defaultDataSettings("mode2").
//
// No test writes into the default data set, which every other test reads:
// a test whose run may write (a recording, a screenshot, a picture saved,
// a converted object, a container) works on `DefaultDataLinks`, a base
// directory of its own laid out as the set, each file a link to the set's:
//
//   DefaultDataLinks links;            // data/, cfg/ and demo.cfg
//   DefaultDataScope data(links.root());
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/FilePaths.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "support/TempDir.h"

#ifndef ZD_DEFAULT_DATA_ROOT
#error "ZD_DEFAULT_DATA_ROOT names the build's bin directory; tests/CMakeLists.txt sets it for zd_test_support"
#endif

// The base directory that holds the data, with its trailing '/'.
inline std::string defaultDataRoot() { return ZD_DEFAULT_DATA_ROOT; }
// A file below it: defaultDataPath("data/textures/tronic.jpg").
inline std::string defaultDataPath(const std::string& relative) { return defaultDataRoot() + relative; }

// The text of a settings file of the data ("modeN" for each mode,
// "container-record", "container-use", "container-extract"); "" when
// there is none.
inline std::string defaultDataSettings(const std::string& name) {
  std::ifstream in(defaultDataPath("cfg/" + name + ".cfg"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A base directory of the test's own holding the default data set as
// links: its folders made afresh below it, each file a link to the set's
// file (demo.cfg a copy, since a run may write it). What a run writes there
// stays there: a new file is the folder's own, and the file layer's
// replacing write puts a file of its own in a link's place instead of
// writing through it.
class DefaultDataLinks {
 public:
  DefaultDataLinks() {
    namespace fs = std::filesystem;
    const fs::path from = defaultDataRoot();
    for (const char* top : {"data", "cfg"}) {
      fs::create_directories(fs::path(dir.file(top)));
      for (const auto& entry : fs::recursive_directory_iterator(from / top)) {
        const fs::path there = fs::path(dir.path()) / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
          fs::create_directories(there);
        } else {
          fs::create_symlink(entry.path(), there);
        }
      }
    }
    fs::copy_file(from / "demo.cfg", dir.file("demo.cfg"));
  }
  DefaultDataLinks(const DefaultDataLinks&) = delete;
  DefaultDataLinks& operator=(const DefaultDataLinks&) = delete;

  // The base directory, with its trailing '/'.
  const std::string& root() const { return dir.path(); }
  std::string file(const std::string& relative) const { return dir.file(relative); }

 private:
  TempDir dir;
};

// While it lives, the file layer works on the default data (or the links
// to it at `root`) as the player does: the base directory is the data's root, the directory settings are
// those of its settings files, pictures come from its texture directory,
// and nothing is recorded for a container. Everything is put back at the
// end (the picture locator to the default one).
class DefaultDataScope {
 public:
  explicit DefaultDataScope(const std::string& root = defaultDataRoot())
      : savedBase(baseDirectory), savedRecord(recordUsedFiles) {
    const std::string text = defaultDataSettings("mode2");
    IniFile settings;
    settings.parseText(text.data(), static_cast<int32_t>(text.size()));
    for (int i = 0; i < kKeyCount; ++i) {
      saved[i] = currentValue(kKeys[i]);
      iniFile.setString(kKeys[i], settings.getString(kKeys[i]));
    }
    baseDirectory = root.c_str();
    recordUsedFiles = false;
    const String textures = baseDirectory + settings.getString("texturePath");
    setPictureLocator([textures](String& path, const String& name) {
      path = textures + name + ".jpg";
      return fileExists(path);
    });
  }
  ~DefaultDataScope() {
    setPictureLocator(nullptr);
    for (int i = 0; i < kKeyCount; ++i) iniFile.setString(kKeys[i], saved[i]);
    baseDirectory = savedBase;
    recordUsedFiles = savedRecord;
  }
  DefaultDataScope(const DefaultDataScope&) = delete;
  DefaultDataScope& operator=(const DefaultDataScope&) = delete;

 private:
  static constexpr int kKeyCount = 7;
  static constexpr const char* kKeys[kKeyCount] = {"objectPath", "vrmlPath",  "demoPath",   "levelPath",
                                                   "miscPath",   "musicPath", "texturePath"};
  // A key's value, read without the trace of a missing key.
  static String currentValue(const char* key) {
    for (int32_t i = 0; i < iniFile.getEntryCount(); ++i) {
      if (iniFile.getEntry(i).name == key) return iniFile.getEntry(i).stringValue;
    }
    return String();
  }

  String saved[kKeyCount];
  String savedBase;
  bool savedRecord;
};
