// The default data in a container: a recording run that asks for every
// name in every spelling the program uses stores each spelling, and a later
// run without the data directory gets every one of them from the container,
// byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "RequestedNames.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/DefaultData.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string read(const String& path) {
  wFile file(path, false);
  std::string bytes(static_cast<size_t>(file.size(true)), '\0');
  file.read(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

std::string relative(const RequestedFile& f) {
  String path;
  buildFilePath(path, f.name, f.extension, f.category);
  std::string text = path.getChars();
  return text.substr(std::string(baseDirectory.getChars()).size());
}

// The file layer on a base directory of the test's own whose data
// directory is the default data's, until the test moves it away.
class DefaultDataContainer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory_symlink(fs::path(defaultDataPath("data")), base.file("data"));
    baseDirectory = String(base.path().c_str());
    fileContainer.reset();
  }
  void TearDown() override {
    fileContainer.reset();
    readFromContainer = savedRead;
    recordUsedFiles = savedRecord;
    sysTakeQuitRequest();
  }

  DefaultDataScope data;  // the directory settings; its base directory is replaced
  TempDir base;
  DebugCapture debug;
  bool savedRead = readFromContainer;
  bool savedRecord = recordUsedFiles;
};

TEST_F(DefaultDataContainer, EveryRequestedSpellingIsServedFromTheContainerAlone) {
  // Recording: every name read as the program reads it.
  fileContainer.setup("sample", true);
  std::set<std::string> spellings;
  std::map<std::string, std::string> onDisk;
  for (const RequestedFile& f : requestedFiles()) {
    String path;
    ASSERT_TRUE(buildFilePath(path, f.name, f.extension, f.category)) << f.name;
    onDisk[relative(f)] = read(path);
    spellings.insert(relative(f));
  }
  fileContainer.save();
  ASSERT_TRUE(fs::exists(base.file("sample.pkd")));
  std::set<std::string> stored;
  for (int32_t i = 0; i < fileContainer.getEntryCount(); ++i)
    stored.insert(fileContainer.getEntry(i).getName().getChars());
  EXPECT_EQ(spellings, stored) << "one entry per spelling asked for";
  EXPECT_EQ(1u, stored.count("data/textures/TRONIC.jpg"));
  EXPECT_EQ(1u, stored.count("data/textures/tronic.jpg"));
  EXPECT_LT(fs::file_size(base.file("sample.pkd")), 8u << 20);

  // Using: the data directory moved away, the container loaded.
  fs::rename(base.file("data"), base.file("data-away"));
  fileContainer.reset();
  fileContainer.setup("sample", false);
  readFromContainer = true;
  fileContainer.load();
  debug.clear();
  for (const RequestedFile& f : requestedFiles()) {
    SCOPED_TRACE(std::string(f.name) + "." + f.extension);
    String path;
    ASSERT_TRUE(buildFilePath(path, f.name, f.extension, f.category));
    ASSERT_EQ(nullptr, sysOpenFile(path.getChars(), "rb")) << "not on disk";
    EXPECT_EQ(onDisk[relative(f)], read(path));
  }
  for (const std::string& line : debug.lines())
    EXPECT_EQ(std::string::npos, line.find("NotFoundContainerFile")) << line;
  EXPECT_FALSE(sysIsQuitRequested());
}

}  // namespace
