// The command line as an object to show.
#include <gtest/gtest.h>

#include <string>

#include "app/AppTestSupport.h"
#include "app/WinMain.h"

namespace {

TEST(CommandLine, TheObjectPathSetsTheLoadedObjectAndItsDirectory) {
  struct Case {
    const char* line;
    const char* loadedObject;
    const char* objectPath;
    const char* vrmlPath;
  };
  // The directory keeps its trailing separator, of either kind, and goes to objectPath for .vyn
  // but to vrmlPath for .wrl, whatever the case of the extension. "data/park.Wrl" gives "park" and
  // "data/".
  const Case cases[] = {
      {"C:\\objects\\ship.VYN", "ship", "C:\\objects\\", ""},
      {"/home/me/scenes/ship.vyn", "ship", "/home/me/scenes/", ""},
      {"scene.wrl", "scene", "", ""},
      {"data/park.Wrl", "park", "", "data/"},
      {"notes.txt", "notes", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The settings are global, so each row starts from empty ones; otherwise a path from the row
    // before could pass for this row's result.
    useSettings("");
    takeCommandLine(c.line);
    EXPECT_EQ(std::string(iniFile.getString("loadedObject").getChars()), c.loadedObject);
    EXPECT_EQ(std::string(iniFile.getString("objectPath").getChars()), c.objectPath);
    EXPECT_EQ(std::string(iniFile.getString("vrmlPath").getChars()), c.vrmlPath);
  }
  useSettings("");
}

}  // namespace
