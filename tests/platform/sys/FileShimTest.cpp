// The file shim: path separators and drive letters, names found in another
// letter case, directories, and replacing writes, also those the process's
// end cuts off.
#include "platform/sys/FileShim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/FaultInjection.h"
#include "platform/sys/Signals.h"
#include "support/TempDir.h"

namespace {

void put(const std::string& file, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string get(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string readThroughShim(const std::string& path) {
  FILE* file = sysOpenFile(path.c_str(), "rb");
  if (file == nullptr) return "<none>";
  char buffer[64];
  size_t n = std::fread(buffer, 1, sizeof(buffer), file);
  std::fclose(file);
  return std::string(buffer, n);
}

}  // namespace

TEST(FileShim, SeparatorsAndDriveLetters) {
  const struct {
    const char* path;
    const char* native;
    bool absolute;
  } cases[] = {
      {"data\\tex\\wall.jpg", "data/tex/wall.jpg", false},
      {"data/tex\\wall.jpg", "data/tex/wall.jpg", false},
      {"/opt/demo/a.cfg", "/opt/demo/a.cfg", true},
      {"\\rooted\\a", "/rooted/a", true},
      {"C:\\demo\\a.cfg", "/demo/a.cfg", true},
      {"d:data", "/data", true},
      {"a:", "/", true},
      {"", "", false},
      {"1:x", "1:x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sysNativePath(c.path), c.native) << c.path;
    EXPECT_EQ(sysIsAbsolutePath(c.path), c.absolute) << c.path;
  }
}

TEST(FileShim, MissingNamesAreFoundInAnotherLetterCase) {
  TempDir dir;
  put(dir.file("Data/Tex/Wall.JPG"), "wall");
  put(dir.file("Data/exact.txt"), "lower");
  put(dir.file("Data/EXACT.txt"), "upper");
  const struct {
    std::string path;
    const char* content;
  } cases[] = {
      {dir.file("Data/Tex/Wall.JPG"), "wall"},
      {dir.file("data\\tex\\wall.jpg"), "wall"},
      {dir.file("DATA/TEX/WALL.jpg"), "wall"},
      {dir.file("data/exact.txt"), "lower"},  // the name as written wins
      {dir.file("Data/EXACT.txt"), "upper"},
      {dir.file("data/Exact.TXT"), "upper"},  // ambiguous: the smallest name
      {dir.file("data/tex/other.jpg"), "<none>"},
      {dir.file("nowhere/wall.jpg"), "<none>"},
      {dir.file("Data"), "<none>"},  // a directory is not a file
  };
  for (const auto& c : cases) EXPECT_EQ(readThroughShim(c.path), c.content) << c.path;
  EXPECT_EQ(sysResolvePath(dir.file("data/tex/new.jpg").c_str()), dir.file("Data/Tex/new.jpg"));
}

TEST(FileShim, DirectoriesAreCreatedOnce) {
  TempDir dir;
  EXPECT_TRUE(sysCreateDirectory(dir.file("made").c_str()));
  EXPECT_TRUE(sysCreateDirectory(dir.file("made").c_str())) << "an existing directory is fine";
  EXPECT_TRUE(sysCreateDirectory(dir.file("MADE\\sub").c_str())) << "the parent found in another case";
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("made/sub")));
  put(dir.file("file"), "x");
  EXPECT_FALSE(sysCreateDirectory(dir.file("file").c_str())) << "a file is in the way";
  EXPECT_FALSE(sysCreateDirectory(dir.file("no/such/parent").c_str()));
}

TEST(FileShim, ReplacingWritesLeaveTheOldFileUntilCommitted) {
  TempDir dir;
  std::string target = dir.file("out.bin");
  put(target, "old");

  SysReplaceFile file;
  ASSERT_TRUE(sysBeginReplace(target.c_str(), file));
  std::fwrite("new", 1, 3, file.stream);
  EXPECT_EQ(get(target), "old");
  const std::string mark = dir.file(".out.bin.zd-tmp-" + std::to_string(getpid()) + "-");
  EXPECT_EQ(file.temp.compare(0, mark.size(), mark), 0) << file.temp << ": hidden, and marked as the program's own";
  EXPECT_TRUE(sysCommitReplace(file));
  EXPECT_EQ(get(target), "new");

  ASSERT_TRUE(sysBeginReplace(target.c_str(), file));
  std::fwrite("abandoned", 1, 9, file.stream);
  sysAbandonReplace(file);
  EXPECT_EQ(get(target), "new");

  // A commit that fails before the rename: the bytes could not be synced to
  // the disk, or the rename itself.
  for (const char* fault : {"sysSyncFile", "sysCommitReplace"}) {
    ASSERT_TRUE(sysBeginReplace(target.c_str(), file));
    std::fwrite("failed", 1, 6, file.stream);
    sysInjectFault(fault);
    EXPECT_FALSE(sysCommitReplace(file)) << fault;
    EXPECT_EQ(get(target), "new") << fault;
  }

  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

  EXPECT_FALSE(sysBeginReplace(dir.file("missing/out.bin").c_str(), file));
  EXPECT_FALSE(sysBeginReplace(dir.path().c_str(), file)) << "a directory is not replaced";
  sysInjectFault("sysOpenFile");
  EXPECT_FALSE(sysBeginReplace(target.c_str(), file));
  sysClearFaults();
}

// A write killed before its commit leaves its temporary file; a later run
// removes those whose writer is gone, and nothing else: no file of a
// user's, whatever its name looks like.
TEST(FileShim, StaleTemporaryFilesOfWritersThatAreGoneAreRemoved) {
  TempDir dir;
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string dead = std::to_string(gone);
  std::string alive = std::to_string(getpid());
  const std::vector<std::string> kept = {
      "run.pkd",
      ".run.pkd.zd-tmp-" + alive + "-1",  // this process's own, still being written
      ".run.pkd.zd-tmp-1-0",              // a writer that still runs
      "notes.tmp-3999999-1",              // a user's names, not marked as the program's
      "run.pkd.tmp-" + dead + "-0",
      "run.pkd.zd-tmp-" + dead + "-0",
      ".zd-tmp-" + dead + "-0",
      ".run.pkd.zd-tmp-" + dead + "-0x",
  };
  const std::vector<std::string> stale = {".run.pkd.zd-tmp-" + dead + "-0", ".take.dmo.zd-tmp-" + dead + "-12"};
  for (const auto& name : kept) put(dir.file(name), "");
  for (const auto& name : stale) put(dir.file(name), "");
  EXPECT_EQ(sysRemoveStaleReplaceFiles(dir.path().c_str()), 2);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// A replacing write that the process's end cuts off keeps the old file and
// leaves no temporary file: the program's own ends remove it at once, and
// what a killed write left goes with the next write of the same file.
TEST(FileShim, AWriteCutOffByTheProcessEndLeavesTheOldFileAndNoTemporaryFile) {
  enum class End { Exit, SecondStopSignal, Kill };
  const struct {
    const char* what;
    End end;
  } cases[] = {
      {"the process ended from inside the write (a stop routine)", End::Exit},
      {"a second stop signal inside the write", End::SecondStopSignal},
      {"killed inside the write, then the file written again", End::Kill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string target = dir.file("take.dmo");
    put(target, "old");
    pid_t writer = fork();
    if (writer == 0) {
      if (c.end == End::SecondStopSignal) {
        sysCatchStopSignals();
        raise(SIGTERM);  // the first asks to end and is only recorded
      }
      SysReplaceFile file;
      if (!sysBeginReplace(target.c_str(), file)) _exit(2);
      std::fwrite("cut", 1, 3, file.stream);
      std::fflush(file.stream);
      if (c.end == End::Exit) sysEndProcess(3);
      raise(c.end == End::Kill ? SIGKILL : SIGINT);
      _exit(4);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    if (c.end == End::Exit) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (c.end == End::Kill ? SIGKILL : SIGINT)) << status;
    }
    EXPECT_EQ(get(target), "old");
    if (c.end == End::Kill) {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "the killed write's file";
      SysReplaceFile again;
      ASSERT_TRUE(sysBeginReplace(target.c_str(), again));
      std::fwrite("new", 1, 3, again.stream);
      ASSERT_TRUE(sysCommitReplace(again));
      EXPECT_EQ(get(target), "new");
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"take.dmo"});
  }
}
