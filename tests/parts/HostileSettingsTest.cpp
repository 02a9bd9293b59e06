// Hostile settings, each a settings file of its own run as a user runs the
// player, with the debug channel off as a user has it: file names that
// reach out of their directory, numbers that are not finite, a recorded
// stream that would unpack to 1 GiB, music asked for without an audio
// device. Each says what is wrong on the console, naming the setting or the
// file, and the run goes on or ends with status 1 as the file's use needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/PackedZeros.h"
#include "support/PlayerRun.h"

namespace {

namespace fs = std::filesystem;

// A small window, no start dialog, no part, the live MIDI input: a run
// that needs no data of its own.
const std::string kBareRun = "fullScreen false screenWidth 64 screenHeight 48 fastStart true createMidi true mode 0 ";

std::string refusal(const std::string& key, const std::string& value) {
  return "SettingsReader::readPlainName - setting " + key +
         " is not a plain file name (no directory, no \"..\"), refused:" + value;
}

std::string notFinite(const std::string& key) {
  return "IniFile::readValue - setting " + key + " is not a finite number, read as missing";
}

int linesStartingWith(const std::string& output, const std::string& start) {
  int count = 0;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    if (output.compare(at, start.size(), start) == 0) ++count;
    at = end + 1;
  }
  return count;
}

void linkData(const TempDir& base) {
  fs::create_directory_symlink(fs::path(defaultDataPath("data")), base.file("data"));
}

// Directories of the base with a file of the default data copied in.
void copyDataFile(const TempDir& base, const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(base.file(to)).parent_path());
  fs::copy_file(defaultDataPath(from), base.file(to));
}

std::string int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

TEST(HostileSettings, EachIsReportedOnTheConsoleAndTheRunGoesOnOrFails) {
  struct Case {
    const char* what;
    std::string settings;  // before the lines of `mode`'s own settings, if any
    const char* mode;      // "" for a bare run
    std::function<void(const TempDir&)> prepare;
    std::vector<std::pair<std::string, std::string>> environment;
    int status;
    std::string says;                     // once, at the start of a console line
    std::vector<std::string> notWritten;  // files of the base that must not be there
    std::string later;                    // once, a later line that says which setting left no file
    std::string neverSaid = "";           // in no line: a look-up under the empty name the refusal left
  };
  const auto nothing = [](const TempDir&) {};
  const auto outsideDirectory = [](const TempDir& base) {
    fs::create_directories(base.file("data/demo"));
    fs::create_directories(base.file("outside"));
  };
  const Case cases[] = {
      {"a generated container named up and out", kBareRun + "generateContainer true "
                                                             "containerFileName \"data/../outside/evil\"",
       "", outsideDirectory, {}, 0,
       refusal("containerFileName", "data/../outside/evil"), {"outside/evil.pkd", ".pkd"}, ""},
      {"a recording named up and out", kBareRun + "saveDemo true demoPath \"data/demo/\" "
                                                   "demoFileName \"../../outside/evil\"",
       "", outsideDirectory, {}, 1, refusal("demoFileName", "../../outside/evil"),
       {"outside/evil.dmo", "data/demo/.dmo"},
       "Midi::saveDemo - couldn't write the recording: no file, the setting \"demoFileName\" names none that may be "
       "used"},
      {"a replayed stream named up and out",
       "fullScreen false screenWidth 64 screenHeight 48 fastStart true mode 0 demoPath \"data/demo/\" "
       "demoFileName \"../../outside/evil\"",
       "",
       [](const TempDir& base) {
         fs::create_directories(base.file("data/demo"));
         copyDataFile(base, "data/demo/idle.dmo", "outside/evil.dmo");
       },
       {}, 1,
       refusal("demoFileName", "../../outside/evil"), {},
       "Midi::loadDemo - no recorded stream to replay: no file, the setting \"demoFileName\" names none that may be "
       "used"},
      {"music named up and out",
       kBareRun + "musicOn true musicPath \"data/music/\" musicFileName \"../../outside/evil\"", "",
       [](const TempDir& base) {
         fs::create_directories(base.file("data/music"));
         copyDataFile(base, "data/music/track.mp3", "outside/evil.mp3");
       },
       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}}, 1,
       refusal("musicFileName", "../../outside/evil"), {},
       "Application::createPart - no music: the setting \"musicFileName\" was refused", "setMP3Source"},
      {"the object viewer's object named up and out", "loadedObject \"../../outside/evil\"", "mode2", linkData, {}, 0,
       refusal("loadedObject", "../../outside/evil"), {}, ""},
      {"a progress count that is not a number", kBareRun + "fileCount nan", "", nothing, {}, 0, notFinite("fileCount"),
       {}, ""},
      {"a brightness that is infinite", kBareRun + "ObjectBright inf", "", nothing, {}, 0, notFinite("ObjectBright"),
       {}, ""},
      {"a recorded stream that unpacks to 1 GiB",
       "fullScreen false screenWidth 64 screenHeight 48 fastStart true mode 0 demoPath \"data/demo/\" "
       "demoFileName \"bomb\"",
       "",
       [](const TempDir& base) {
         fs::create_directories(base.file("data/demo"));
         writePackedZeros(base.file("data/demo/bomb.dmo"), int32Bytes(67108863), size_t(1) << 30);
       },
       {}, 1,
       "MidiDemo::import - damaged stream (refused, it unpacks to more than 64 MiB, the most a .dmo file may "
       "hold):[",
       {}, ""},
      {"music asked for without an audio device", "", "mode6", linkData, {{"SDL_AUDIODRIVER", "nosuch"}}, 0,
       "no audio device: playing without music", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir base;
    c.prepare(base);
    std::string settings = c.settings + "\n";
    if (c.mode[0] != '\0') {
      settings = "fullScreen false\nscreenWidth 64\nscreenHeight 48\nfastStart true\n" + settings +
                 defaultDataSettings(c.mode);
    }
    auto environment = c.environment;
    environment.emplace_back("ZD_DEBUG_OUTPUT", "0");  // as a user sees it
    // A run may take its time: the modes load their data first, and the
    // test command runs several players at once.
    PlayerRun run = runPlayer(base, settings, 3, environment, nullptr, 240);
    EXPECT_EQ(run.exitCode, c.status) << run.output;
    EXPECT_EQ(linesStartingWith(run.output, c.says), 1) << c.says << "\n" << run.output;
    if (!c.later.empty()) EXPECT_EQ(linesStartingWith(run.output, c.later), 1) << c.later << "\n" << run.output;
    if (!c.neverSaid.empty()) EXPECT_EQ(run.output.find(c.neverSaid), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(":[]"), std::string::npos) << "a message quoting no name\n" << run.output;
    for (const std::string& file : c.notWritten) EXPECT_FALSE(fs::exists(base.file(file))) << file;
  }
}

}  // namespace
