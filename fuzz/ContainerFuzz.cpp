// The container on any content: it loads whole or empty, every file read
// from it holds exactly the stored bytes (packed ones inflated or damaged),
// and extracting it writes nothing outside the base directory.
//
// The input is the container's content; the target packs it, so mutations
// reach the entries instead of breaking the zlib stream (PackedFileFuzz
// covers the packing itself).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "foundation/Packing.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"
#include "support/FuzzSupport.h"

namespace {

std::string root;  // scratch/root/: everything the run may touch lies below
std::string base;  // root/base/: the only place extraction may write

bool isBelow(const std::string& path, const std::string& directory) {
  return path.compare(0, directory.size(), directory) == 0;
}

// Every name the file system holds below root must lie below base.
void checkNothingOutsideBase() {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::string path = it->path().string();
    if (it->is_directory()) path += "/";
    FUZZ_CHECK(isBelow(path, base) || path + "/" == base || path == base);
  }
}

bool existsOnDisk(const String& path) {
  FILE* file = sysOpenFile(path.getChars(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// A file served from the container holds the first loaded entry of its
// name: its bytes as stored, or for the packed extensions what they inflate to.
void checkReadsFromContainer() {
  int32_t count = fileContainer.getEntryCount();
  for (int32_t i = 0; i < count && i < 64; ++i) {
    String path = baseDirectory + fileContainer.getEntry(i).getName();
    wContainerFileEntry* first = fileContainer.findFile(path);
    FUZZ_CHECK(first != nullptr);
    if (existsOnDisk(path)) continue;
    std::vector<char> stored(first->getData(), first->getData() + first->getSize());
    wFile file(path, false);
    FUZZ_CHECK(file.isOpened());
    std::vector<char> content(static_cast<size_t>(file.size(true)));
    file.read(content.data(), static_cast<int>(content.size()));
    if (!wFile::isPackedName(path)) {
      FUZZ_CHECK(!file.isDamaged() && content == stored);
      continue;
    }
    std::vector<char> expected;
    bool whole = uncompressMemory(stored.data(), static_cast<int32_t>(stored.size()), expected);
    FUZZ_CHECK(file.isDamaged() == !whole);
    FUZZ_CHECK(content == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  root = fuzzScratch() + "root/";
  base = root + "base/";
  std::filesystem::create_directories(base);
  const char settings[] = "useContainer true\nextractContainer false\n";
  iniFile.parseText(settings, sizeof settings - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  std::vector<char> packed;
  FUZZ_CHECK(compressMemory(data, static_cast<int32_t>(size), packed));
  fuzzWriteFile(base + "data.pkd", packed.data(), packed.size());
  fuzzResetState();
  baseDirectory = String(base.c_str());

  fileContainer.setup("data", false);
  FUZZ_CHECK(readFromContainer && !recordUsedFiles);
  checkReadsFromContainer();
  fileContainer.extractContainer();
  checkNothingOutsideBase();
  fileContainer.removeDuplicates();
  fileContainer.debugOutput();

  fuzzEmptyDirectory(root);
  std::filesystem::create_directories(base);
  fuzzResetState();
  return 0;
}
