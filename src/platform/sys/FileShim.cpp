#include "platform/sys/FileShim.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sys/FaultInjection.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasDriveLetter(const char* path) {
  char c = path[0];
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter && path[1] == ':';
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `directory` whose name equals `name` ignoring letter case;
// among several, the smallest name, so the choice does not depend on the
// order the directory lists them in.
bool findCaseInsensitive(const std::string& directory, const std::string& name, std::string& found) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool matched = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (!matched || found.compare(entry->d_name) > 0) found = entry->d_name;
    matched = true;
  }
  ::closedir(dir);
  return matched;
}

std::vector<std::string> splitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A temporary file is named ".<target's name>.zd-tmp-<pid>-<n>": hidden,
// and with a mark no user gives a file, so that the sweeps below remove
// nothing of a user's.
constexpr const char* kTempMark = ".zd-tmp-";

std::string tempNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  size_t slash = target.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, nameStart) + "." + target.substr(nameStart) + kTempMark + std::to_string(::getpid()) +
         "-" + std::to_string(counter++);
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The writer's process id of a name made by tempNameFor, 0 for other names.
pid_t writerOf(const std::string& name) {
  size_t mark = name.rfind(kTempMark);
  if (name[0] != '.' || mark == std::string::npos || mark <= 1) return 0;
  std::string rest = name.substr(mark + std::strlen(kTempMark));
  size_t dash = rest.find('-');
  if (dash == std::string::npos || !allDigits(rest.substr(0, dash)) || !allDigits(rest.substr(dash + 1))) return 0;
  return static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
}

bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Whether `name`, a name made by tempNameFor, is that of a replacing write
// of `targetName` (of any target when that is empty).
bool isTempOf(const std::string& name, const std::string& targetName) {
  if (targetName.empty()) return true;
  return name.size() > targetName.size() + 1 && name.compare(1, targetName.size(), targetName) == 0 &&
         name.rfind(kTempMark) == targetName.size() + 1;
}

// Removes the temporary files of `targetName` (of any target when empty) in
// `directory` whose writer is no longer running; the count removed.
int removeStaleIn(const std::string& directory, const std::string& targetName) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    pid_t writer = writerOf(entry->d_name);
    if (writer > 0 && writer != ::getpid() && isTempOf(entry->d_name, targetName) && !isRunning(writer)) {
      stale.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  int removed = 0;
  std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  for (const std::string& name : stale) removed += ::unlink((prefix + name).c_str()) == 0 ? 1 : 0;
  return removed;
}

void removeStaleTempsOf(const std::string& target) {
  size_t slash = target.rfind('/');
  if (slash == std::string::npos) {
    removeStaleIn(std::string(), target);
  } else {
    removeStaleIn(target.substr(0, slash + 1), target.substr(slash + 1));
  }
}

// The temporary files of the replacing writes under way, for an end of the
// process that cuts them off: fixed slots that a signal handler can walk.
// A slot is free, being filled or held; a write finds no free slot only
// when more than kUnfinishedSlots are under way at once, and then its
// temporary file is left to the next write of its target.
constexpr int kUnfinishedSlots = 16;
enum SlotState : int { kSlotFree, kSlotFilling, kSlotHeld };
struct UnfinishedWrite {
  std::atomic<int> state{kSlotFree};
  char temp[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
UnfinishedWrite unfinishedWrites[kUnfinishedSlots];

int holdUnfinished(const std::string& temp) {
  if (temp.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kUnfinishedSlots; ++i) {
    int expected = kSlotFree;
    if (!unfinishedWrites[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(unfinishedWrites[i].temp, temp.c_str(), temp.size() + 1);
    unfinishedWrites[i].state.store(kSlotHeld);
    return i;
  }
  return -1;
}

void releaseUnfinished(SysReplaceFile& file) {
  if (file.unfinished >= 0) unfinishedWrites[file.unfinished].state.store(kSlotFree);
  file.unfinished = -1;
}

// Syncs the directory of `path`, so that the rename that put the file there
// outlasts a power loss. Best effort: the file is in place already, and on a
// file system that cannot sync a directory the rename lasts as any other.
void syncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string sysNativePath(const char* path) {
  if (path == nullptr) return std::string();
  const char* rest = path;
  std::string native;
  if (hasDriveLetter(path)) {
    rest = path + 2;
    if (!isSeparator(*rest)) native = "/";
  }
  for (const char* p = rest; *p != '\0'; ++p) native += isSeparator(*p) ? '/' : *p;
  return native;
}

std::string sysResolvePath(const char* path) {
  std::string native = sysNativePath(path);
  if (native.empty() || exists(native)) return native;
  std::vector<std::string> parts = splitComponents(native);
  std::string resolved;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string written = resolved + part;
    std::string match;
    if (part.empty() || part == "." || part == ".." || exists(written)) {
      resolved = written;
    } else if (findCaseInsensitive(resolved, part, match)) {
      resolved += match;
    } else {
      // Nothing to match: the rest stays as written.
      for (size_t j = i; j < parts.size(); ++j) resolved += parts[j] + (j + 1 < parts.size() ? "/" : "");
      return resolved;
    }
    if (!last) resolved += '/';
  }
  return resolved;
}

bool sysIsAbsolutePath(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  return isSeparator(path[0]) || hasDriveLetter(path);
}

bool sysStaysBelow(const char* path) {
  if (path == nullptr || path[0] == '\0' || sysIsAbsolutePath(path)) return false;
  const char* start = path;
  for (const char* p = path;; ++p) {
    if (*p != '\0' && !isSeparator(*p)) continue;
    if (p - start == 2 && start[0] == '.' && start[1] == '.') return false;
    if (*p == '\0') return true;
    start = p + 1;
  }
}

FILE* sysOpenFile(const char* path, const char* mode) {
  if (sysShouldFail("sysOpenFile")) return nullptr;
  std::string resolved = sysResolvePath(path);
  // A directory is not a file, though fopen would open it for reading.
  if (resolved.empty() || sysIsDirectory(resolved.c_str())) return nullptr;
  return std::fopen(resolved.c_str(), mode);
}

bool sysIsDirectory(const char* path) {
  struct stat info {};
  return ::stat(sysResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool sysCreateDirectory(const char* path) {
  std::string resolved = sysResolvePath(path);
  if (resolved.empty()) return false;
  if (::mkdir(resolved.c_str(), 0777) == 0) return true;
  return errno == EEXIST && sysIsDirectory(resolved.c_str());
}

bool sysRemoveFile(const char* path) { return ::unlink(sysResolvePath(path).c_str()) == 0; }

bool sysBeginReplace(const char* path, SysReplaceFile& file) {
  file = SysReplaceFile();
  if (sysShouldFail("sysOpenFile")) return false;
  file.target = sysResolvePath(path);
  if (file.target.empty() || sysIsDirectory(file.target.c_str())) return false;
  removeStaleTempsOf(file.target);
  file.temp = tempNameFor(file.target);
  // "x": never reuse a file that happens to carry the temporary name.
  file.stream = std::fopen(file.temp.c_str(), "wbx");
  if (file.stream == nullptr) return false;
  file.unfinished = holdUnfinished(file.temp);
  return true;
}

bool sysCommitReplace(SysReplaceFile& file) {
  if (file.stream == nullptr) return false;
  // The bytes reach the disk before the name does: a power loss after the
  // rename must not leave an empty target.
  bool good = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
  good = good && !sysShouldFail("sysSyncFile") && ::fsync(::fileno(file.stream)) == 0;
  good = std::fclose(file.stream) == 0 && good;
  file.stream = nullptr;
  if (good && sysShouldFail("sysCommitReplace")) good = false;
  if (good) good = std::rename(file.temp.c_str(), file.target.c_str()) == 0;
  if (!good) ::unlink(file.temp.c_str());
  releaseUnfinished(file);
  if (good) syncDirectoryOf(file.target);
  return good;
}

int sysRemoveStaleReplaceFiles(const char* directory) {
  return removeStaleIn(sysResolvePath(directory), std::string());
}

void sysAbandonReplace(SysReplaceFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  if (!file.temp.empty()) ::unlink(file.temp.c_str());
  releaseUnfinished(file);
}

void sysRemoveUnfinishedReplaceFiles() {
  for (UnfinishedWrite& write : unfinishedWrites) {
    if (write.state.load() == kSlotHeld) ::unlink(write.temp);
  }
}
