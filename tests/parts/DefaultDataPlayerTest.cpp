// The player on the default data, as a user starts it: every mode on its
// own settings file, and the container round trip (a recording run, a run
// that uses the container with the data directory moved away, a run that
// extracts it). Each run is the player copied into a base directory of the
// test's own whose data directory is the default data's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "parts/BasicPart.h"
#include "parts/PartFactory.h"
#include "support/DebugCapture.h"
#include "support/PlayerRun.h"

namespace {

namespace fs = std::filesystem;

// The lines before a settings file win: a small window, no start dialog.
const std::string kHeadless = "fullScreen false\nscreenWidth 64\nscreenHeight 48\nfastStart true\n";

void linkData(const TempDir& base) {
  fs::create_directory_symlink(fs::path(defaultDataPath("data")), base.file("data"));
}

// SDL's disk audio driver: a sound driver to choose, so the modes with
// "musicOn" load and play the music (into a file of the base directory).
std::vector<std::pair<std::string, std::string>> withSound(const TempDir& base) {
  return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", base.file("audio.raw")}};
}

// What a clean start must not print.
void expectCleanRun(const PlayerRun& run) {
  EXPECT_EQ(0, run.exitCode) << run.output;
  EXPECT_TRUE(run.says("Application - frame limit reached")) << run.output;
  EXPECT_FALSE(run.says("variable not found")) << run.output;
  EXPECT_FALSE(run.says("not found:")) << run.output;
  EXPECT_FALSE(run.says("fatal")) << run.output;
}

// A mode whose part still only clears the screen loads nothing of its own.
bool partIsBuilt(int mode) {
  DebugCapture quiet;  // a part's constructor may read settings this process lacks
  std::unique_ptr<MainPart> part(createModePart(mode, nullptr));
  return dynamic_cast<BasicPart*>(part.get()) == nullptr;
}

class DefaultDataModes : public ::testing::TestWithParam<int> {};

TEST_P(DefaultDataModes, StartsOnItsSettingsAndPresentsFrames) {
  const int mode = GetParam();
  const std::string settings = defaultDataSettings("mode" + std::to_string(mode));
  ASSERT_FALSE(settings.empty());
  TempDir base;
  linkData(base);
  PlayerRun run = runPlayer(base, kHeadless + settings, 5, withSound(base));
  expectCleanRun(run);
  if (!partIsBuilt(mode)) {
    GTEST_SKIP() << "mode " << mode << ": its part is not built yet (it only clears the screen); "
                 << "the start-up on its settings ran clean";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DefaultDataModes, ::testing::Values(1, 2, 4, 5, 6),
                         [](const ::testing::TestParamInfo<int>& mode) { return "mode" + std::to_string(mode.param); });

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(DefaultDataContainer, RecordedByThePlayerThenUsedAndExtractedWithoutTheDataDirectory) {
  TempDir base;
  linkData(base);
  PlayerRun record = runPlayer(base, kHeadless + defaultDataSettings("container-record"), 5, withSound(base));
  expectCleanRun(record);
  ASSERT_TRUE(fs::exists(base.file("sample.pkd"))) << record.output;

  // Every data file the run reads now comes from the container: none is
  // missing from it (the file layer says so for each file it does not hold;
  // the settings and the container itself are always read from disk).
  fs::remove(base.file("data"));
  PlayerRun use = runPlayer(base, kHeadless + defaultDataSettings("container-use"), 5, withSound(base));
  expectCleanRun(use);
  EXPECT_FALSE(use.says("NotFoundContainerFile1" + base.file("data/"))) << use.output;
  EXPECT_FALSE(use.says("NotFoundContainerFile2" + base.file("data/"))) << use.output;
  for (const char* file : {"data/demo/demo.dmo", "data/music/track.mp3"}) {
    EXPECT_TRUE(use.says(std::string("Name:[") + file + "]")) << "the container holds " << file << "\n" << use.output;
  }

  // Extracted, the files are back on disk as they were.
  PlayerRun extract = runPlayer(base, kHeadless + defaultDataSettings("container-extract"), 5, withSound(base));
  expectCleanRun(extract);
  for (const char* file : {"data/demo/demo.dmo", "data/music/track.mp3"}) {
    ASSERT_TRUE(fs::exists(base.file(file))) << file;
    EXPECT_EQ(bytesOf(defaultDataPath(file)), bytesOf(base.file(file))) << file;
  }
}

}  // namespace
