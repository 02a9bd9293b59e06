/*
 * Answers the program's own path: a stored override when that is not empty, otherwise the target
 * of the /proc/self/exe link.
 */
#include "platform/sys/Process.h"

#include <climits>
#include <unistd.h>

namespace {
std::string& overridePath() {
  static std::string path;
  return path;
}
}  // namespace

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

std::string sysExecutablePath() {
  if (!overridePath().empty()) return overridePath();
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

void sysOverrideExecutablePath(const std::string& path) { overridePath() = path; }
