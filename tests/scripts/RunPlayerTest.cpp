// scripts/run-player.sh as a newcomer runs it: a number that is no mode is
// refused before anything is installed or built; an object path is read
// from where it was typed; and the show folder of docs/recording.md (a
// copy of the player, the container and its settings, no data directory)
// plays the demo. The last two run the player of this build through
// "--show", which builds nothing; the build step itself is the player's
// own build, which every other test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "parts/PartFactory.h"
#include "support/DefaultData.h"
#include "support/PlayerRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(ZD_SOURCE_DIR) + "/scripts/run-player.sh";

// The script run with `arguments` in `directory`, to its end; its stderr
// is kept in `logs`.
PlayerRun runScript(const TempDir& logs, const std::string& script, const std::vector<std::string>& arguments,
                    const std::string& directory, const PlayerEnvironment& environment = {}) {
  PlayerCommand command{{"/bin/bash", script}, directory};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  PlayerProcess process(logs, command, environment);
  PlayerRun run;
  run.exitCode = process.exitStatus();
  run.output = process.output();
  return run;
}

// A folder laid out as build/bin: the player of this build, and the default
// data's directory and settings files.
void makePlayerFolder(const std::string& folder) {
  fs::create_directories(folder);
  placePlayer(folder + "/player");
  fs::create_directory_symlink(fs::path(defaultDataPath("data")), folder + "/data");
  fs::create_directory_symlink(fs::path(defaultDataPath("cfg")), folder + "/cfg");
}

// In a fresh clone, before any build has written the settings files, the
// script knows the modes from the parts' factory: a number that is none is
// refused at once, naming them all, and a mode goes on to the install step
// (which this stand-in clone, holding only the script and the factory's
// table, lacks).
TEST(RunPlayer, ANumberThatIsNoModeIsRefusedBeforeAnythingIsBuilt) {
  TempDir clone;
  fs::create_directories(clone.file("scripts"));
  fs::create_directories(clone.file("src/parts"));
  fs::copy_file(kScript, clone.file("scripts/run-player.sh"));
  fs::copy_file(std::string(ZD_SOURCE_DIR) + "/src/parts/PartFactory.cpp", clone.file("src/parts/PartFactory.cpp"));
  std::vector<int> modes = modePartFactory().modes;
  std::sort(modes.begin(), modes.end());
  std::string list;
  for (int mode : modes) list += (list.empty() ? "" : ", ") + std::to_string(mode);

  // The first numbers that are no mode, from 0 up.
  std::vector<int> none;
  for (int n = 0; none.size() < 2; ++n) {
    if (std::find(modes.begin(), modes.end(), n) == modes.end()) none.push_back(n);
  }
  struct Case {
    std::string argument;
    bool refused;
  };
  const Case cases[] = {{std::to_string(none[0]), true},
                        {std::to_string(none[1]), true},
                        {std::to_string(modes.back() + 1), true},
                        {std::to_string(modes.back()), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("run-player.sh " + c.argument);
    TempDir logs;
    const PlayerRun run = runScript(logs, clone.file("scripts/run-player.sh"), {c.argument}, clone.path());
    EXPECT_EQ(run.exitCode, c.refused ? 2 : 127) << run.output;
    EXPECT_EQ(run.says("run-player: there is no mode " + c.argument + "; the modes are " + list + "\n"), c.refused)
        << run.output;
    EXPECT_EQ(run.says("install-deps.sh"), !c.refused) << run.output;
    EXPECT_FALSE(fs::exists(clone.file("build")));
  }
}

// "run-player.sh 2 some/folder/object.wrl" typed in one folder shows the
// object of that folder, not of one below the player's; the mode's other
// objects are looked for beside it, so the folder holds those too.
TEST(RunPlayer, AnObjectPathIsReadFromWhereItWasTyped) {
  TempDir clone;
  makePlayerFolder(clone.file("bin"));
  fs::create_directories(clone.file("objects"));
  for (const char* name : {"hakenbogen.wrl", "dorinobj1.wrl"}) {
    fs::copy_file(defaultDataPath(std::string("data/vrml/") + name), clone.file(std::string("objects/") + name));
  }
  TempDir logs;
  const PlayerRun run =
      runScript(logs, kScript, {"--show", "bin", "2", "objects/hakenbogen.wrl"}, clone.path(), {{"ZD_FRAME_LIMIT", "3"}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(run.says("not found")) << run.output;
  EXPECT_TRUE(run.says(clone.file("objects/hakenbogen.wrl"))) << "the object typed is the one read\n" << run.output;
}

// The show folder: the container recorded by a demo run stopped after its
// first frames (it holds every file the demo loads), then a folder with
// only a copy of the player, that container and the container-use
// settings as its demo.cfg plays the demo with no data directory.
TEST(RunPlayer, TheShowFolderPlaysTheDemoFromTheContainerAlone) {
  TempDir clone;
  makePlayerFolder(clone.file("bin"));
  TempDir recordLogs;
  const PlayerRun recording = runScript(recordLogs, kScript, {"--show", "bin", "container-record"}, clone.path(),
                                        {{"ZD_FRAME_LIMIT", "2"}});
  ASSERT_EQ(recording.exitCode, 0) << recording.output;
  ASSERT_TRUE(fs::exists(clone.file("bin/sample.pkd"))) << recording.output;

  TempDir show;
  placePlayer(show.file("player"));
  fs::copy_file(clone.file("bin/sample.pkd"), show.file("sample.pkd"));
  fs::copy_file(clone.file("bin/cfg/container-use.cfg"), show.file("demo.cfg"));
  TempDir logs;
  const PlayerRun run = runScript(logs, kScript, {"--show", show.path()}, clone.path(), {{"ZD_FRAME_LIMIT", "30"}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(run.says("not found")) << run.output;
  EXPECT_FALSE(run.says("fatal")) << run.output;
  EXPECT_TRUE(run.says("FileCount:")) << "the demo loaded\n" << run.output;
  EXPECT_FALSE(fs::exists(show.file("data"))) << "nothing written back";
}

}  // namespace
