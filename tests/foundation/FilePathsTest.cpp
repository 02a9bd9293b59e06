// File paths: the executable's base directory, the categories' directories,
// files on disk or in the container, and settings that take plain names only.
#include "foundation/FilePaths.h"

#include "foundation/IniFile.h"
#include "foundation/SettingsReader.h"
#include "foundation/FileLayerFixture.h"
#include "platform/sys/Process.h"

// Checks how paths are derived from the executable's location and the ini settings, and how files
// are then found, cleaned up or refused. Several tests walk a table of inputs and print the input
// when a row fails. They share global state, such as the ini settings, the base directory, the
// container switch and the quit request, so a test must set what it relies on, and some put values
// back before they end.
TEST(FilePaths, BaseDirectoryOfTheExecutable) {
  const struct {
    const char* executable;
    // The trailing separator stays in the result. A last folder named exactly Release or Debug is
    // dropped, and then the one before it too: /x/Release/Debug/player loses Debug, then Release,
    // and gives /x/. Names that merely contain those words, such as Releases or MyDebug, stay.
    const char* base;
  } cases[] = {
      {"C:\\demo\\Release\\player.exe", "C:\\demo\\"},
      {"C:\\demo\\Debug\\player.exe", "C:\\demo\\"},
      {"/opt/zd/Release/player", "/opt/zd/"},
      {"/opt/zd/bin/player", "/opt/zd/bin/"},
      {"C:\\MyDebug\\demo\\player.exe", "C:\\MyDebug\\demo\\"},
      {"/x/Releases/player", "/x/Releases/"},
      {"/x/Release/Debug/player", "/x/"},
      {"Release/player", ""},
      {"player", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(baseDirectoryOf(c.executable), c.base) << c.executable;
}

using FilePathsTest = FileLayerTest;

TEST_F(FilePathsTest, InitFileIOTakesTheExecutablesDirectory) {
  sysOverrideExecutablePath("/srv/demo/Release/player");
  readFromContainer = false;
  initFileIO();
  // The empty override brings back the real path, which the second initFileIO call below needs.
  sysOverrideExecutablePath("");
  EXPECT_EQ(baseDirectory, "/srv/demo/");
  EXPECT_TRUE(readFromContainer);
  EXPECT_TRUE(recordUsedFiles);
  EXPECT_FALSE(sysIsQuitRequested());

  initFileIO();
  std::string real = sysExecutablePath();
  // The + 1 keeps the slash. The equality needs a test binary whose own folder is not named
  // Release or Debug, as that folder would be dropped.
  EXPECT_EQ(baseDirectory, real.substr(0, real.rfind('/') + 1).c_str());

  sysInjectFault("zlibVersion");
  initFileIO();
  EXPECT_TRUE(debug.contains("initFileIO - inkompatible zLib version"));
  EXPECT_TRUE(sysTakeQuitRequest());
}

TEST_F(FilePathsTest, CategoriesChooseTheDirectory) {
  iniFile.setString("texturePath", "data\\tex\\");
  iniFile.setString("objectPath", "D:\\objects\\");
  iniFile.setString("musicPath", "/srv/music/");
  iniFile.setString("miscPath", "m");
  iniFile.setString("levelPath", "");
  const struct {
    const char* category;
    // A setting that starts with a slash or a drive is used as it stands; the others are appended
    // to base. An empty setting and an unknown category both end at base itself.
    std::string expected;
  } cases[] = {
      {"main", base + "wall.jpg"},
      {"MAIN", base + "wall.jpg"},
      {"Textures", base + "data\\tex\\wall.jpg"},
      {"vyn", "D:\\objects\\wall.jpg"},
      {"music", "/srv/music/wall.jpg"},
      {"misc", base + "mwall.jpg"},  // one character: relative, and nothing is inserted
      {"level", base + "wall.jpg"},
      {"somethingElse", base + "wall.jpg"},
  };
  for (const auto& c : cases) {
    String out;
    // No wall.jpg has been written yet, so the result is false, but out still receives the full
    // path.
    EXPECT_FALSE(buildFilePath(out, "wall", "jpg", c.category)) << c.category;
    EXPECT_EQ(out, c.expected.c_str()) << c.category;
  }
  // Written with slashes while texturePath holds backslashes, so finding it shows that the lookup
  // copes with both.
  writeBytes(path("data/tex/wall.jpg"), "x");
  String out;
  EXPECT_TRUE(buildFilePath(out, "wall", "jpg", "textures"));
}

TEST_F(FilePathsTest, FileExistsOnDiskOrInTheContainer) {
  writeBytes(path("disk.txt"), "d");
  writeBytes(path("kept.txt"), "k");
  fileContainer.addFile(String(path("kept.txt").c_str()));
  fileContainer.addFile(String(path("recorded.txt").c_str()));
  fileContainer.loadFiles();
  // Removed after loadFiles has read it, so the container alone can answer for kept.txt. The file
  // recorded.txt was never on disk, so its entry has no content to offer.
  std::filesystem::remove(path("kept.txt"));
  readFromContainer = false;  // the container is asked all the same
  EXPECT_TRUE(fileExists(String(path("disk.txt").c_str())));
  EXPECT_TRUE(fileExists(String(path("kept.txt").c_str())));
  EXPECT_FALSE(fileExists(String(path("recorded.txt").c_str())));
  EXPECT_FALSE(fileExists(String(base.c_str())));
}

// What writes killed before their end left, in each folder the player
// writes into, goes at the next start; a user's file named much like it
// stays, and so does what lies in a folder the player only reads.
TEST_F(FilePathsTest, StaleWritesGoFromEveryFolderThePlayerWritesInto) {
  const std::string objects = dir.path() + "objects/";
  iniFile.setString("demoPath", "data/demo/");
  iniFile.setString("objectPath", objects.c_str());
  iniFile.setString("texturePath", "data/textures/");
  iniFile.setString("vrmlPath", "data/vrml/");
  const struct {
    std::string file;
    bool stays;
  } cases[] = {
      {path(".sample.pkd.zd-tmp-999999999-0"), false},  // beyond any process id
      {path("data/demo/.take.dmo.zd-tmp-999999999-3"), false},
      {objects + ".ship.vyn.zd-tmp-999999999-1", false},  // an absolute "objectPath"
      {path("data/textures/.SpheresA.jpg.zd-tmp-999999999-2"), false},
      {path("data/demo/notes.tmp-3999999-1"), true},
      {path("data/demo/take.dmo.tmp-999999999-0"), true},
      {path("data/vrml/.ship.wrl.zd-tmp-999999999-0"), true},
  };
  for (const auto& c : cases) writeBytes(c.file, "x");
  removeStaleWrites();
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.file), c.stays) << c.file;
  // The count for data/demo/ is 1: the two other files there lack the leading dot and the zd-
  // mark.
  EXPECT_TRUE(debug.contains("removeStaleWrites - removed stale temporary files: 1:" + path("data/demo/")));
  for (const char* key : {"demoPath", "objectPath", "texturePath", "vrmlPath"}) iniFile.setString(key, "");
}

TEST(FilePaths, FileNameSettingsTakePlainNamesOnly) {
  const struct {
    const char* value;
    bool plain;
  } cases[] = {
      {"dorinobj1", true},     {"DPT - hochglanzlackweiss1", true}, {"sky.box", true},  {"", true},
      {"../secret", false},    {"objects/../../etc", false},         {"..", false},       {"a..b", false},
      {"sub/sky", false},      {"sub\\sky", false},                  {"/etc/passwd", false},
      {"C:sky", false},        {"c:\\sky", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isPlainName(c.value), c.plain) << c.value;
    // A new capture for each value, so consoleLines holds no warning from an earlier row.
    DebugCapture debug;
    iniFile.setString("containerFileName", c.value);
    String read;
    EXPECT_EQ(runSettings().readPlainName(SettingKey::containerFileName, read), c.plain) << c.value;
    // A refused value leaves read empty; the empty value itself is accepted without a warning.
    EXPECT_STREQ(read.getChars(), c.plain ? c.value : "") << c.value;
    const std::string warning = std::string("SettingsReader::readPlainName - setting containerFileName is not a "
                                            "plain file name (no directory, no \"..\"), refused:") +
                                c.value;
    // A user sees it: on the console too.
    EXPECT_EQ(debug.consoleLines(), c.plain ? std::vector<std::string>{} : std::vector<std::string>{warning})
        << c.value;
  }
  iniFile.setString("containerFileName", "");
}
