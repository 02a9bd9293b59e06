#include "WholeFile.h"

#include <cstdio>

#include "foundation/wFile.h"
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

bool writeStoredForm(const std::string& path, Object& object) {
  wFile file(String(path.c_str()), true);
  const bool opened = file.isOpened();
  if (opened) {
    object.serialize(file);
    file.close();
  }
  if (opened && !file.isDamaged()) return true;
  std::fprintf(stderr, "sampledata: cannot write %s (%s)\n", path.c_str(), file.getDamage().getChars());
  return false;
}

void removeStaleWrites(const std::string& directory) { sysRemoveStaleReplaceFiles(directory.c_str()); }
