/*
 * Writes raw bytes through a begun replace that is then committed or abandoned, and objects
 * through a wFile they serialize into. Both report failure through cannotWrite, which also sets
 * the shared disk flag.
 */
#include "WholeFile.h"

#include <atomic>
#include <cstdio>

#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"

const char* const kDiskFailed = "writing to the disk failed";

namespace {

std::atomic<bool> diskFailed{false};

}  // namespace

bool writesStopped() { return diskFailed.load(); }

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  SysReplaceFile file;
  if (!sysBeginReplace(path.c_str(), file)) {
    sysAbandonReplace(file);
    return cannotWrite(path, "the file could not be created");
  }
  // A failed commit removes the temporary file; so does the abandon.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.stream) == bytes.size();
  // A short write skips the commit, so truncated bytes never replace the previous file.
  if (written && sysCommitReplace(file)) return true;
  sysAbandonReplace(file);
  return cannotWrite(path, kDiskFailed);
}

bool writeStoredForm(const std::string& path, Object& object) {
  wFile file(String(path.c_str()), true);
  const bool opened = file.isOpened();
  if (opened) {
    object.serialize(file);
    file.close();
  }
  // Damage is checked after close, so a failure recorded while closing counts too.
  if (opened && !file.isDamaged()) return true;
  return cannotWrite(path, file.getDamage().getChars());
}

bool cannotWrite(const std::string& path, const std::string& why) {
  // Compares text, not pointers; exchange returns the old flag, so only the first disk failure
  // prints, even across threads.
  if (why == kDiskFailed && diskFailed.exchange(true)) return false;
  std::fprintf(stderr, "sampledata: cannot write %s (%s)\n", path.c_str(), why.c_str());
  return false;
}

void removeStaleWrites(const std::string& directory) { sysRemoveStaleReplaceFiles(directory.c_str()); }
