#include "WholeFile.h"

#include <cstdio>

#include "platform/sys/FileShim.h"

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  SysReplaceFile file;
  const bool good = sysBeginReplace(path.c_str(), file) &&
                    std::fwrite(bytes.data(), 1, bytes.size(), file.stream) == bytes.size() && sysCommitReplace(file);
  if (!good) {
    sysAbandonReplace(file);
    std::fprintf(stderr, "sampledata: cannot write %s\n", path.c_str());
  }
  return good;
}

void removeStaleWrites(const std::string& directory) { sysRemoveStaleReplaceFiles(directory.c_str()); }
