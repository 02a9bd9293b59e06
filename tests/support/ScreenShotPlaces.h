#pragma once
// Where a screenshot lands: it is taken while the base directory is a
// directory of the test's own and the working directory another, so that a
// shot written anywhere but beside the player's other files shows. Restores
// both afterwards. Header-only.
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/FilePaths.h"
#include "foundation/String.h"
#include "support/TempDir.h"

class ScreenShotPlaces {
 public:
  void take(const std::function<void()>& shoot) {
    const String savedBase = baseDirectory;
    const std::filesystem::path savedWorking = std::filesystem::current_path();
    baseDirectory = base.path().c_str();
    std::filesystem::current_path(working.path());
    shoot();
    std::filesystem::current_path(savedWorking);
    baseDirectory = savedBase;
  }
  // Where the shot belongs.
  std::string shot() const { return base.file("screenShot.jpg"); }
  // Nothing else was written: one file in the base directory at most, none
  // in the working directory (no temporary file left either).
  bool nothingElseWritten() const {
    for (const auto& entry : std::filesystem::directory_iterator(base.path())) {
      if (entry.path().filename() != "screenShot.jpg") return false;
    }
    return std::filesystem::is_empty(working.path());
  }

 private:
  TempDir base;
  TempDir working;
};
