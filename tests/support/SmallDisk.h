#pragma once
// A small file system of a test's own, for the writes that must fail as on
// a full or read-only disk: a tmpfs of 64 KiB (or a size given) mounted at an empty directory,
// in a mount namespace of this process's own, so nothing outside the test
// sees it. Mounting needs the right to make mounts; where it is not given,
// mountSmallDisk says false and the test leaves that case to an injected
// fault. Header-only.
//
//   if (mountSmallDisk(dir)) { fillDisk(dir + "/filler"); ...; unmountSmallDisk(dir); }
#include <sched.h>
#include <sys/mount.h>

#include <cstdio>
#include <string>
#include <vector>

// False where mounting is not allowed. `bytes`: the disk's size, rounded
// up to whole pages.
inline bool mountSmallDisk(const std::string& path, size_t bytes = 64 * 1024) {
  static const bool privateMounts =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  const std::string size = "size=" + std::to_string(bytes);
  return privateMounts && mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

// The disk made read-only, its files kept.
inline bool makeSmallDiskReadOnly(const std::string& path) {
  return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Fills the disk with the file `path` until no block more fits.
inline void fillDisk(const std::string& path) {
  FILE* filler = std::fopen(path.c_str(), "wb");
  std::vector<char> block(4096, 'x');
  while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
         std::fflush(filler) == 0) {
  }
  if (filler != nullptr) std::fclose(filler);
}

inline void unmountSmallDisk(const std::string& path) { umount2(path.c_str(), MNT_DETACH); }
