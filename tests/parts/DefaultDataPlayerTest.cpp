// The player on the default data, as a user starts it: every mode on its
// own settings file, its loading bar ending full, its console quiet (and a
// fault's line on it), and the container round trip (a recording run, a run
// that uses the container with the data directory moved away, a run that
// extracts it). Each run is the player copied into a base directory of the
// test's own whose data directory is the default data's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/IniFile.h"
#include "parts/PartFactory.h"
#include "support/ModeApplication.h"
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

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The data file a line of the file layer says was opened, below "data/"
// ("" for another line): it traces every open that the container does not
// serve ("NotFoundContainerFile1" and, for a packed kind, "...2", then the
// path) and every one it serves ("wFile::open - loaded file from
// container:[path]", or "loaded packed file").
std::string fileOpened(const std::string& line) {
  const bool opened = line.rfind("NotFoundContainerFile", 0) == 0 || line.find("from container:[") != std::string::npos;
  const size_t data = line.find("data/");
  if (!opened || data == std::string::npos) return "";
  std::string file = line.substr(data);
  if (!file.empty() && file.back() == ']') file.pop_back();
  return file;
}

// The files a run opened behind its loading screen, each drawing one of its
// frames: those after the screen's own picture, up to its "FileCount:";
// each once, in the order first opened, with how often it was ("x3").
struct LoadingFiles {
  int opens = 0;
  std::string list;
};
LoadingFiles filesBehindLoadingScreen(const std::string& output) {
  std::vector<std::pair<std::string, int>> files;
  bool behind = false;
  LoadingFiles found;
  for (const std::string& line : linesOf(output)) {
    if (line.rfind("FileCount:", 0) == 0) break;
    const std::string file = fileOpened(line);
    if (file.empty()) continue;
    if (!behind) {
      behind = file == "data/textures/loadingscreen.jpg";
      continue;
    }
    ++found.opens;
    auto known = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == file; });
    if (known != files.end()) {
      ++known->second;
    } else {
      files.emplace_back(file, 1);
    }
  }
  for (const auto& [file, times] : files) {
    found.list += "  " + file + (times > 1 ? " x" + std::to_string(times) : "") + "\n";
  }
  return found;
}

// The loading bar ends full: a mode's "fileCount" is the number of loading
// frames it draws, which the loading screen reports when it goes
// ("FileCount:"). A mode without a loading screen has no "fileCount". The
// count is held by hand in the generator's settings, so a file that a mode
// starts or stops loading behind its loading screen changes it: the failure
// gives the new count and the files that drew the frames.
void expectFullLoadingBar(const PlayerRun& run, const std::string& settingsText) {
  IniFile settings;
  settings.parseText(settingsText.data(), static_cast<int32_t>(settingsText.size()));
  const IniEntry* fileCount = nullptr;
  for (int32_t i = settings.getEntryCount() - 1; i >= 0; --i) {
    if (settings.getEntry(i).name == "fileCount") fileCount = &settings.getEntry(i);
  }
  const size_t at = run.output.find("FileCount:");
  if (at == std::string::npos) {
    EXPECT_EQ(nullptr, fileCount) << "no loading screen was shown\n" << run.output;
    return;
  }
  ASSERT_NE(nullptr, fileCount) << "the loading screen counts against \"fileCount\"";
  const int drawn = std::atoi(run.output.c_str() + at + 10);
  const int held = static_cast<int>(fileCount->floatValue);
  if (drawn == held) return;
  const LoadingFiles files = filesBehindLoadingScreen(run.output);
  ADD_FAILURE() << "\"fileCount\" is " << held << " (tools/sampledata/Settings.cpp), but the loading screen drew "
                << drawn << " frames: make it \"fileCount " << drawn << "\". " << files.opens
                << " frames were the files opened behind the loading screen (the other " << drawn - files.opens
                << " the parts' own loading steps); each file in the order first opened:\n"
                << files.list;
}

// A mode's test name: mode1 for mode 1.
std::string modeName(int mode) { return "mode" + std::to_string(mode); }

class DefaultDataModes : public ::testing::TestWithParam<int> {};

TEST_P(DefaultDataModes, StartsOnItsSettingsAndPresentsFrames) {
  const int mode = GetParam();
  const std::string settings = defaultDataSettings(modeName(mode));
  ASSERT_FALSE(settings.empty());
  TempDir base;
  linkData(base);
  PlayerRun run = runPlayer(base, kHeadless + settings, 5, withSound(base));
  expectCleanRun(run);
  expectFullLoadingBar(run, settings);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DefaultDataModes, ::testing::ValuesIn(modePartFactory().modes),
                         [](const ::testing::TestParamInfo<int>& mode) { return modeName(mode.param); });

// What a user reads on the console, with the debug channel not shown:
// nothing after a clean start of any mode, and after a fault its own line,
// once, however many loads meet it.
struct ConsoleCase {
  std::string name;
  int mode;
  std::string firstLines;  // before the mode's settings, so they win
  int exitCode;
  std::vector<std::string> lines;  // "{base}" stands for the base directory
  const char* removed = nullptr;   // a file of the data left out
  const char* added = nullptr;     // a file added to the data, as "<path>\n<text>"
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

// The default data's tree with links to its files, but for `removed`. The
// top folder first: a listing may name a file of it before any folder (a
// tmpfs lists the newest first, the manifest).
void linkDataFiles(const TempDir& base, const char* removed) {
  const fs::path from = defaultDataPath("data");
  fs::create_directories(fs::path(base.file("data")));
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    const fs::path to = fs::path(base.file("data")) / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(to);
    } else if (removed == nullptr || fs::relative(entry.path(), from) != removed) {
      fs::create_symlink(entry.path(), to);
    }
  }
}

std::string withBase(std::string line, const TempDir& base) {
  for (size_t at = line.find("{base}"); at != std::string::npos; at = line.find("{base}")) {
    line.replace(at, 6, base.path());
  }
  return line;
}

class DefaultDataConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(DefaultDataConsole, ShowsOnlyWhatAUserMustKnow) {
  const ConsoleCase& c = GetParam();
  TempDir base;
  if (c.removed == nullptr && c.added == nullptr) {
    linkData(base);
  } else {
    linkDataFiles(base, c.removed);
  }
  if (c.added != nullptr) {
    const std::string added = c.added;
    std::ofstream(base.file("data/" + added.substr(0, added.find('\n')))) << added.substr(added.find('\n') + 1);
  }
  // The test's dummy audio driver: SDL's disk driver would print a notice of its own.
  const std::string settings = defaultDataSettings(modeName(c.mode));
  PlayerRun run =
      runPlayer(base, kHeadless + c.firstLines + settings, 5, {{"ZD_DEBUG_OUTPUT", "0"}});
  EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
  std::vector<std::string> expected;
  for (const std::string& line : c.lines) expected.push_back(withBase(line, base));
  EXPECT_EQ(expected, linesOf(run.output));
}

const ConsoleCase kFaultCases[] = {
    // A fatal error: its message box's text, headless too.
    {"missingObject", 2, "loadedObject \"nosuchobject\"\n", 1,
     {"RM_Object::loadObjectIntern - Object not found:nosuchobject in {base}data/vrml/ or {base}data/objects/"}},
    // A refused setting the show survives.
    {"refusedSkyBox", 2, "skyBoxFileName \"../himmel\"\n", 0,
     {"SettingsReader::readPlainName - setting skyBoxFileName is not a plain file name (no directory, no \"..\"), "
      "refused:../himmel"}},
    // A picture that several effects load, each load a fatal error.
    {"missingPictureOfSixEffects", 5, "", 1, {"Image::loadJPG - file not found:FARBVERL2"},
     "textures/FARBVERL2.jpg"},
    {"missingPictureOfTwoLayers", 1, "", 1, {"Image::loadJPG - file not found:lyricwhite"},
     "textures/lyricwhite.jpg"},
    {"missingSkyBoxFace", 5, "", 1,
     {"Image::loadJPG - file not found:spheres_LF",
      "RM_Texture::loadCubeTextureIntern - cubeTextureSize must be both powers of two best is 256:spheres"},
     "textures/spheres_LF.jpg"},
    // The object shown is only what the effects take for markers.
    {"onlySphereMarkersShown", 2, "loadedObject \"markers\"\n", 0,
     {"RM_Object::getShownObject - nothing to draw, the file holds only sphere markers:{base}data/vrml/markers.wrl"},
     nullptr,
     "vrml/markers.wrl\n#VRML V2.0 utf8\n"
     "Transform { children [ Shape { geometry Sphere { radius 2 } } ] }\n"},
};

// A clean start of every mode, then the faults.
std::vector<ConsoleCase> consoleCases() {
  std::vector<ConsoleCase> cases;
  for (int mode : modePartFactory().modes) cases.push_back({modeName(mode), mode, "", 0, {}});
  cases.insert(cases.end(), std::begin(kFaultCases), std::end(kFaultCases));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CleanAndFaulty, DefaultDataConsole, ::testing::ValuesIn(consoleCases()),
                         [](const ::testing::TestParamInfo<ConsoleCase>& c) { return c.param.name; });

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
  expectFullLoadingBar(use, defaultDataSettings("container-use"));
  EXPECT_FALSE(use.says("NotFoundContainerFile1" + base.file("data/"))) << use.output;
  EXPECT_FALSE(use.says("NotFoundContainerFile2" + base.file("data/"))) << use.output;
  for (const char* file : {"data/demo/demo.dmo", "data/music/track.mp3"}) {
    EXPECT_TRUE(use.says(std::string("Name:[") + file + "]")) << "the container holds " << file << "\n" << use.output;
  }

  // Extracted, the files are back on disk as they were, under their own
  // names (the demo asks for "tronic" in two letter cases).
  PlayerRun extract = runPlayer(base, kHeadless + defaultDataSettings("container-extract"), 5, withSound(base));
  expectCleanRun(extract);
  for (const char* file : {"data/demo/demo.dmo", "data/music/track.mp3", "data/textures/tronic.jpg"}) {
    ASSERT_TRUE(fs::exists(base.file(file))) << file;
    EXPECT_EQ(bytesOf(defaultDataPath(file)), bytesOf(base.file(file))) << file;
  }
}

bool threadNamed(const std::string& prefix) {
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Whether the GL driver here draws in rasteriser threads of its own, the
// threads ("llvmpipe-N") whose fence signals the preloaded delay holds
// back: looked for among this process's threads once a context of its own
// has drawn and finished. The driver reads the thread count when the
// process first loads it, so it is the run's below unless a test before
// this one in the process loaded the driver already.
bool driverDrawsInRasteriserThreads() {
  const char* kept = std::getenv("LP_NUM_THREADS");
  const std::string keptCount = kept != nullptr ? kept : "";
  setenv("LP_NUM_THREADS", "2", 1);
  bool found = false;
  if (ModeApplication::videoReady()) {
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context != nullptr) {
      using Clear = void (*)(unsigned);
      using Finish = void (*)();
      reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"))(0x4000);  // GL_COLOR_BUFFER_BIT
      reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"))();
      found = threadNamed("llvmpipe-");
      SDL_GL_DeleteContext(context);
    }
    if (window != nullptr) SDL_DestroyWindow(window);
  }
  if (kept != nullptr) {
    setenv("LP_NUM_THREADS", keptCount.c_str(), 1);
  } else {
    unsetenv("LP_NUM_THREADS");
  }
  return found;
}

// The software GL driver's rasteriser threads, each preempted inside every
// fence signal it gives (support/FenceSignalDelay.c, preloaded): the main
// thread then always reaches the fence's free first, and without the wait
// in the process's mutex destroy (platform/sys/MutexDestroy.h) the signal's
// last writes land in freed memory, which the preloaded delay reports.
TEST(DefaultDataDriverThreads, FencesOutliveTheirSignalsWhenTheRasteriserIsPreempted) {
  if (!driverDrawsInRasteriserThreads()) {
    GTEST_SKIP() << "the GL driver here draws without rasteriser threads (\"llvmpipe-N\"), "
                    "so the preloaded delay of their fence signals cannot engage";
  }
  TempDir base;
  linkData(base);
  PlayerRun run = runPlayer(base, kHeadless + defaultDataSettings("mode2"), 30,
                            {{"LD_PRELOAD", defaultDataPath("zd_fence_signal_delay.so")},
                             {"LP_NUM_THREADS", "2"},
                             {"ASAN_OPTIONS", std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                                                  ":verify_asan_link_order=0"}});
  EXPECT_TRUE(run.says("FenceSignalDelay: delaying the rasteriser threads' fence signals")) << run.output;
  EXPECT_FALSE(run.says("FenceSignalDelay: the fence was freed")) << run.output;
  expectCleanRun(run);
}

}  // namespace
