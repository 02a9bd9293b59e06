// The default data set mends itself: the build's step (the check, and the
// generator it starts), run on a copy of the set in a directory of the
// test's own, brings back every generated file that was deleted or changed,
// byte for byte, keeping a changed one's bytes beside it (they may be a
// user's recording), rewrites none of the others, removes what a stopped run
// left and leaves the files a user added alone; after a new build of the
// generator it writes what that build makes otherwise, without encoding the
// music again. A user's file at a listed name is never lost: without a
// manifest that vouches for it, in a folder it cannot write, or as a link.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/DefaultData.h"
#include "support/LeakSuppressions.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::string& path) {
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int occurrencesOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Compares without printing the bytes (the music is most of a megabyte).
::testing::AssertionResult sameBytes(const std::string& expectedPath, const std::string& actualPath) {
  const std::string expected = bytesOf(expectedPath), actual = bytesOf(actualPath);
  if (fs::exists(actualPath) && expected == actual) return ::testing::AssertionSuccess();
  if (!fs::exists(actualPath)) return ::testing::AssertionFailure() << actualPath << " is missing";
  return ::testing::AssertionFailure() << actualPath << " (" << actual.size() << " bytes) differs from "
                                       << expectedPath << " (" << expected.size() << " bytes)";
}

// Every file below the base, with its inode: a file written again (renamed
// over) has another.
std::map<std::string, ino_t> filesBelow(const std::string& base) {
  std::map<std::string, ino_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    struct stat status {};
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &status) == 0) {
      files[fs::relative(entry.path(), base).generic_string()] = status.st_ino;
    }
  }
  return files;
}

// The longest run of the step on a quiet machine: writing every picture and
// synthesising and encoding the music under the sanitizers, about twenty
// seconds. The hang guard is ten times that.
constexpr double kStepQuietLimitSeconds = 10 * 20;

// The user a step runs as when a folder must be one it cannot write: root
// writes into any.
constexpr uid_t kNobody = 65534;

class DefaultDataRestore : public ::testing::Test {
 protected:
  void SetUp() override { copyTheSet(); }

  void copyTheSet() {
    fs::remove_all(base);
    fs::create_directories(base);
    for (const char* folder : {"data", "cfg"}) {
      fs::copy(defaultDataPath(folder), base + folder, fs::copy_options::recursive);
    }
    fs::copy_file(defaultDataPath("demo.cfg"), base + "demo.cfg");
  }

  // Runs the build's step on the copy as the build runs it on the set beside
  // the player; `withoutLame` leaves the lame command out of reach, and
  // `unprivileged` runs it as a user that folder permissions hold (the
  // copy is then that user's).
  ::testing::AssertionResult runBuildStep(bool withoutLame, bool unprivileged = false) {
    const std::string log = scratch.file("step.txt");
    const bool dropRoot = unprivileged && geteuid() == 0;
    std::string check = ZD_SAMPLEDATA_CHECK, generator = ZD_SAMPLEDATA;
    if (dropRoot) {
      giveTheCopyTo(kNobody);
      giveTheStepTo(check, generator);
    }
    const pid_t child = fork();
    if (child == 0) {
      if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
      if (withoutLame) setenv("PATH", scratch.path().c_str(), 1);
      if (dropRoot) setenv("LSAN_OPTIONS", ("suppressions=" + scratch.file("step/lsan.supp")).c_str(), 1);
      if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(125);
      execl(check.c_str(), check.c_str(), generator.c_str(), base.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    const TimeLimit limit(kStepQuietLimitSeconds);
    const ::testing::AssertionResult ended =
        waitUntil(limit, "the data step", [&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return ended;
    }
    stepOutput = bytesOf(log);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the data step failed:\n" << stepOutput;
  }

  // The build tree may lie in a folder only its owner may enter (a home
  // folder, a `mktemp -d`), so the other user runs copies of the two
  // programs, with the leak suppressions they read, from the scratch folder.
  void giveTheStepTo(std::string& check, std::string& generator) {
    const std::string folder = scratch.file("step/");
    fs::create_directories(folder);
    for (std::string* program : {&check, &generator}) {
      const std::string copy = folder + fs::path(*program).filename().string();
      fs::copy_file(*program, copy, fs::copy_options::overwrite_existing);
      *program = copy;
    }
    writeBytes(folder + "lsan.supp", kLeakSuppressions);
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(folder)) {
      fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
  }

  void giveTheCopyTo(uid_t user) {
    fs::permissions(scratch.path(), fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(lchown(base.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
    }
  }

  TempDir scratch;
  const std::string base = scratch.file("base/");
  std::string stepOutput;  // what the last step printed
};

enum class Damage { removed, overwrittenSameLength, cutShort };
struct DamagedFile {
  const char* path;
  Damage damage;
};
const DamagedFile kDamagedFiles[] = {
    {"data/textures/kreis.jpg", Damage::removed},
    {"data/demo/demo.dmo", Damage::overwrittenSameLength},
    {"data/vrml/flag.wrl", Damage::cutShort},
    {"cfg/mode4.cfg", Damage::overwrittenSameLength},
    {"data/music/track.mp3", Damage::removed},
};

struct UsersFile {
  const char* path;
  const char* text;
};
const UsersFile kUsersFiles[] = {
    {"data/textures/mine.jpg", "not even a picture"},
    {"data/level/notes.txt", "my level"},
    {"data/demo/notes.tmp-3999999-1", "named like a temporary file, but not marked as the generator's"},
    {"demo.cfg", "# my own settings\nmode 2\n"},
};

// What a stopped run leaves: half-written files beside their place, under
// the temporary names of a writer that no longer runs.
const char* const kStoppedRunsFiles[] = {"data/textures/.kreis.jpg.zd-tmp-999999999-0",
                                         "data/music/.track.mp3.wav.zd-tmp-999999999-1",
                                         "cfg/.mode4.cfg.zd-tmp-999999999-2"};

TEST_F(DefaultDataRestore, BringsBackEveryDamagedFileAndLeavesTheOthersAndTheUsersAlone) {
  std::map<std::string, ino_t> untouched = filesBelow(base);
  for (const char* path : kStoppedRunsFiles) writeBytes(base + path, "half");
  for (const DamagedFile& f : kDamagedFiles) {
    const std::string path = base + f.path;
    const std::string original = bytesOf(path);
    ASSERT_FALSE(original.empty()) << f.path;
    untouched.erase(f.path);
    if (f.damage == Damage::removed) fs::remove(path);
    if (f.damage == Damage::overwrittenSameLength) writeBytes(path, std::string(original.size(), 'x'));
    if (f.damage == Damage::cutShort) writeBytes(path, original.substr(0, original.size() / 2));
  }
  std::map<std::string, std::string> changed;  // the bytes a changed file held, by the name it is kept as
  for (const DamagedFile& f : kDamagedFiles) {
    if (f.damage != Damage::removed) changed[f.path + std::string(".changed")] = bytesOf(base + f.path);
  }
  for (const UsersFile& f : kUsersFiles) {
    writeBytes(base + f.path, f.text);
    untouched.erase(f.path);
  }

  ASSERT_TRUE(runBuildStep(false));
  for (const DamagedFile& f : kDamagedFiles) EXPECT_TRUE(sameBytes(defaultDataPath(f.path), base + f.path));
  for (const auto& [path, bytes] : changed) EXPECT_TRUE(bytes == bytesOf(base + path)) << path << " does not hold the changed bytes";
  for (const UsersFile& f : kUsersFiles) EXPECT_EQ(f.text, bytesOf(base + f.path)) << f.path;
  // The rest was only read, and nothing else is left (no temporary file).
  std::map<std::string, ino_t> after = filesBelow(base);
  for (const auto& [path, inode] : untouched) {
    EXPECT_EQ(inode, after[path]) << path << " was written again";
    after.erase(path);
  }
  for (const DamagedFile& f : kDamagedFiles) after.erase(f.path);
  for (const UsersFile& f : kUsersFiles) after.erase(f.path);
  for (const auto& [path, bytes] : changed) after.erase(path);
  for (const auto& [path, inode] : after) ADD_FAILURE() << path << " was left below the base directory";
}

// The manifest as a former build of the generator would have left it: its
// build named otherwise, and the line of `path` (when given) listing `text`
// instead.
std::string formerManifest(const std::string& manifest, const std::string& path, const std::string& text) {
  std::stringstream lines(manifest);
  std::string former, line;
  while (std::getline(lines, line)) {
    if (line.rfind("# generator ", 0) == 0) line = "# generator 1:0000002a";
    if (!path.empty() && line.rfind(path + '\t', 0) == 0) {
      char fields[32];
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
      std::snprintf(fields, sizeof fields, "%zu\t%08lx", text.size(), crc);
      const size_t from = line.find('\t', path.size() + 1) + 1, to = line.find('\t', line.find('\t', from) + 1);
      line.replace(from, to - from, fields);
    }
    former += line + '\n';
  }
  return former;
}

// The traps a user's recording over the set's "demo.dmo" met, and a user's
// file at the manifest's name in another letter case, each ending with the
// user's bytes where the build said it kept them, the set's own in their
// place, and no other copy made.
TEST_F(DefaultDataRestore, AUsersFileAtAListedNameIsKeptWhereTheBuildSays) {
  enum class Trap { noManifest, cutManifest, unwritableFolder, link, otherCaseFile, otherCaseFolder, fifo };
  const struct {
    const char* what;
    Trap trap;
    const char* mine = nullptr;  // what the player opens under the listed name, when not spelt as listed
    const char* name = "data/demo/demo.dmo";  // the listed name
    const char* second = nullptr;  // another spelling of the user's, reached once `mine` is moved aside
  } rows[] = {
      {"no manifest", Trap::noManifest},
      {"a manifest cut short before the file's line", Trap::cutManifest},
      {"a folder the step cannot write, then a new build of the generator", Trap::unwritableFolder},
      {"a link to a file outside the set", Trap::link},
      {"a file spelt in another letter case", Trap::otherCaseFile, "data/demo/DEMO.DMO"},
      {"a folder spelt in another letter case", Trap::otherCaseFolder, "data/demo/Demo.dmo"},
      {"a FIFO, which no one writes into", Trap::fifo},
      {"a manifest of the user's spelt in lower case, none as listed", Trap::otherCaseFile, "data/manifest.txt",
       "data/MANIFEST.txt"},
      {"two files at the manifest's name in other letter cases", Trap::otherCaseFile, "data/MANIFEST.TXT",
       "data/MANIFEST.txt", "data/Manifest.TXT"},
  };
  const std::string recording = "a recording of my own";
  const std::string manifestPath = base + "data/MANIFEST.txt", outside = scratch.file("outside/victim.dmo");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    copyTheSet();
    const std::string listed = row.name;
    const std::string manifest = bytesOf(manifestPath), mine = row.mine != nullptr ? row.mine : listed;
    const bool folder = row.trap == Trap::otherCaseFolder;
    if (row.trap == Trap::link) {
      fs::create_directories(fs::path(outside).parent_path());
      writeBytes(outside, recording);
      fs::remove(base + listed);
      fs::create_symlink("../../../outside/victim.dmo", base + listed);
    } else if (row.trap == Trap::fifo) {
      fs::remove(base + listed);
      ASSERT_EQ(mkfifo((base + listed).c_str(), 0644), 0);
    } else {
      fs::remove(base + listed);
      if (folder) fs::create_directory(base + mine);
      writeBytes(base + mine + (folder ? "/notes.txt" : ""), recording);
      if (row.second != nullptr) writeBytes(base + row.second, recording + " too");
    }
    if (row.trap == Trap::noManifest) fs::remove(manifestPath);
    if (row.trap == Trap::cutManifest) writeBytes(manifestPath, manifest.substr(0, manifest.find(listed) + 5));
    if (row.trap == Trap::unwritableFolder) {
      // The recording can neither be moved aside nor written over.
      fs::permissions(base + "data/demo", fs::perms::owner_write, fs::perm_options::remove);
      EXPECT_FALSE(runBuildStep(true, true));
      EXPECT_NE(stepOutput.find("cannot keep " + listed), std::string::npos) << stepOutput;
      EXPECT_EQ(bytesOf(base + listed), recording) << "left where it was";
      EXPECT_TRUE(bytesOf(manifestPath) == manifest) << "the recording was recorded as the set's own";
      fs::permissions(base + "data/demo", fs::perms::owner_write, fs::perm_options::add);
      writeBytes(manifestPath, formerManifest(bytesOf(manifestPath), "", ""));
    }
    const bool encodesTheMusic =
        row.trap == Trap::noManifest || row.trap == Trap::cutManifest || listed == "data/MANIFEST.txt";
    const ::testing::AssertionResult built = runBuildStep(!encodesTheMusic);
    EXPECT_TRUE(built);
    const std::string said = mine + " differed from the default data set, kept as ";
    const size_t at = stepOutput.find(said);
    EXPECT_NE(at, std::string::npos) << stepOutput;
    if (!built || at == std::string::npos) continue;
    const std::string kept = stepOutput.substr(at + said.size(), stepOutput.find('\n', at) - at - said.size());
    EXPECT_EQ(kept, mine + ".changed");
    if (row.trap == Trap::fifo) {
      EXPECT_TRUE(fs::is_fifo(base + kept));
    } else {
      EXPECT_EQ(bytesOf(base + kept + (folder ? "/notes.txt" : "")), recording);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(base + mine)) && mine != listed) << mine << " stayed";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(base + listed)));
    if (fs::is_regular_file(base + listed)) EXPECT_TRUE(sameBytes(defaultDataPath(listed), base + listed));
    if (row.trap == Trap::link) EXPECT_TRUE(fs::is_symlink(base + kept)) << "the link itself kept";
    std::string secondKept = kept;
    if (row.second != nullptr) {
      secondKept = std::string(row.second) + ".changed";
      EXPECT_NE(stepOutput.find(std::string(row.second) + " differed from the default data set, kept as " + secondKept),
                std::string::npos)
          << stepOutput;
      EXPECT_EQ(bytesOf(base + secondKept), recording + " too");
    }
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      const std::string name = entry.path().string().substr(base.size());  // a link not followed
      if (name.find(".changed") != std::string::npos && name.rfind(kept, 0) != 0 && name != secondKept) {
        ADD_FAILURE() << name << " was kept too";
      }
    }
  }
}

// A manifest line naming a path outside the base directory names nothing
// of the set: the step reads nothing there (a device is read for ever, a
// FIFO waited on), says so on the debug channel and, the set being intact,
// starts no generator.
TEST_F(DefaultDataRestore, AManifestLineNamingAPathOutsideTheBaseIsIgnored) {
  const std::string fifo = scratch.file("outside.fifo"), manifestPath = base + "data/MANIFEST.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const char* path : {"/dev/zero", "../outside.fifo", "data/../../outside.fifo"}) {
    SCOPED_TRACE(path);
    copyTheSet();
    std::string manifest = bytesOf(manifestPath);
    manifest.insert(manifest.find("# generator "), std::string(path) + "\tmisc\t1\t00000000\t-\t-\tnobody\n");
    writeBytes(manifestPath, manifest);
    setenv("ZD_DEBUG_OUTPUT", "1", 1);
    EXPECT_TRUE(runBuildStep(true));
    unsetenv("ZD_DEBUG_OUTPUT");
    EXPECT_NE(stepOutput.find(std::string("a manifest line names a path outside the base directory, ignored: ") + path),
              std::string::npos)
        << stepOutput;
    EXPECT_TRUE(bytesOf(manifestPath) == manifest) << "the generator ran";
  }
}

// A full disk while the set is mended, for each kind of writer: each file
// that cannot be written is named with the reason, the step itself ends
// failed, and no temporary file is left beside the files.
TEST_F(DefaultDataRestore, AFullDiskFailsTheStepNamingEachFileAndLeavesNoTemporaryFile) {
  const struct {
    const char* folder;
    const char* file;
  } rows[] = {
      {"data/textures/", "data/textures/font1alpha.jpg"},  // a picture, encoded on a thread of the pool
      {"data/misc/", "data/misc/FONT1.rlc"},               // a text
      {"data/demo/", "data/demo/demo.dmo"},                // a packed file of the program's file layer
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    copyTheSet();
    const std::string folder = base + row.folder;
    const std::string manifest = bytesOf(base + "data/MANIFEST.txt");
    if (!mountSmallDisk(folder)) GTEST_SKIP() << "this process may not mount a small disk";
    fillDisk(folder + "filler");
    EXPECT_FALSE(runBuildStep(true));
    // One cause, one line: the first file that met it (the pool's threads
    // take the folder's files in any order), then the step's end with the
    // count of files not written, every file of the folder.
    const std::string said = "sampledata: cannot write " + base + row.folder;
    EXPECT_EQ(occurrencesOf(stepOutput, "sampledata: cannot write "), 1) << stepOutput;
    const size_t at = stepOutput.find(said);
    ASSERT_NE(at, std::string::npos) << stepOutput;
    EXPECT_EQ(stepOutput.substr(stepOutput.find(" (", at), stepOutput.find('\n', at) - stepOutput.find(" (", at)),
              " (writing to the disk failed)");
    const int listedInFolder = occurrencesOf(manifest, "\n" + std::string(row.folder));
    const std::string stopped = "the default data set in " + base +
                                " is incomplete: writing to the disk failed, so the step stopped, and " +
                                std::to_string(listedInFolder) + (listedInFolder == 1 ? " file was" : " files were") +
                                " not written\n";
    EXPECT_NE(stepOutput.find(stopped), std::string::npos) << stepOutput;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename() != "filler") ADD_FAILURE() << entry.path() << " was left on the full disk";
    }
    unmountSmallDisk(folder);
  }
}

// The music on a disk with room for the wave lame encodes, not for the
// music: the disk is said, as for every other file, not lame's failure.
TEST_F(DefaultDataRestore, TheMusicOnAFullDiskSaysTheDisk) {
  const std::string manifest = bytesOf(base + "data/MANIFEST.txt");
  const std::string line = manifest.substr(manifest.find("\ndata/music/track.mp3\t") + 1);
  std::vector<std::string> fields;
  for (size_t from = 0, tab = 0; fields.size() < 5; from = tab + 1) {
    tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab - from));
  }
  const size_t waveBytes = std::stoul(fields[4].substr(0, fields[4].find(':')));
  const std::string folder = base + "data/music/";
  if (!mountSmallDisk(folder, waveBytes + 16 * 1024)) GTEST_SKIP() << "this process may not mount a small disk";
  EXPECT_FALSE(runBuildStep(false));
  EXPECT_NE(stepOutput.find("sampledata: cannot write " + folder + "track.mp3 (writing to the disk failed)\n"),
            std::string::npos)
      << stepOutput;
  EXPECT_EQ(stepOutput.find("lame"), std::string::npos) << stepOutput;
  EXPECT_EQ(occurrencesOf(stepOutput, "\n"), 2) << "the file's line and the step's end:\n" << stepOutput;
  unmountSmallDisk(folder);
}

// A run killed between moving a file aside and writing the set's own in its
// place (the music's encoding takes seconds) left the set's own bytes as
// "<name>.changed", a copy the user did not make: the next run writes the
// file again and removes that copy, whether the last manifest vouches for
// those bytes or there is none. A user's copy of other bytes stays.
TEST_F(DefaultDataRestore, ACopyOfTheSetsOwnFileThatAKilledRunLeftGoes) {
  const struct {
    const char* what;
    const char* path;
    bool manifest;
  } rows[] = {
      {"a picture, the manifest vouching for its bytes", "data/textures/kreis.jpg", true},
      {"the music, no manifest", "data/music/track.mp3", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    copyTheSet();
    fs::rename(base + row.path, base + row.path + ".changed");
    writeBytes(base + "data/demo/demo.dmo.changed", "a recording of my own");
    if (!row.manifest) fs::remove(base + "data/MANIFEST.txt");
    ASSERT_TRUE(runBuildStep(row.manifest));
    EXPECT_TRUE(sameBytes(defaultDataPath(row.path), base + row.path));
    EXPECT_FALSE(fs::exists(base + row.path + ".changed")) << stepOutput;
    EXPECT_EQ(bytesOf(base + "data/demo/demo.dmo.changed"), "a recording of my own");
    EXPECT_EQ(stepOutput.find("kept as"), std::string::npos) << stepOutput;
  }
}

TEST_F(DefaultDataRestore, WritesTheDemosSettingsAsTheCurrentOnesWhenThereAreNone) {
  fs::remove(base + "demo.cfg");
  ASSERT_TRUE(runBuildStep(true));
  EXPECT_TRUE(sameBytes(base + "cfg/mode1.cfg", base + "demo.cfg"));
  // Those the player opens in another letter case are the current ones.
  const std::string mine = "# my own settings\nmode 2\n";
  fs::remove(base + "demo.cfg");
  writeBytes(base + "DEMO.CFG", mine);
  ASSERT_TRUE(runBuildStep(true));
  EXPECT_EQ(bytesOf(base + "DEMO.CFG"), mine);
  EXPECT_FALSE(fs::exists(base + "demo.cfg"));
}

TEST_F(DefaultDataRestore, ANewBuildOfTheGeneratorWritesWhatItMakesOtherwiseAndKeepsTheMusic) {
  const std::string manifestPath = base + "data/MANIFEST.txt", textsPath = "data/misc/texte.txt";
  const std::string manifest = bytesOf(manifestPath), formerTexts = "title {\n  \"FORMER TEXT\" 0 0 0\n}\n";
  writeBytes(base + textsPath, formerTexts);
  writeBytes(manifestPath, formerManifest(manifest, textsPath, formerTexts));
  ASSERT_NE(manifest, bytesOf(manifestPath));
  const ino_t music = filesBelow(base)["data/music/track.mp3"];

  // Without lame: encoding the music again would fail the step.
  ASSERT_TRUE(runBuildStep(true));
  EXPECT_TRUE(sameBytes(defaultDataPath(textsPath), base + textsPath));
  EXPECT_EQ(music, filesBelow(base)["data/music/track.mp3"]);
  EXPECT_TRUE(sameBytes(defaultDataPath("data/MANIFEST.txt"), manifestPath));
}

}  // namespace
