/*
 * Restarts the program through execv with the tunable added to the environment; the restarted
 * program finds it named there, gets an empty text back and goes on without another restart.
 */
#include "platform/sys/HeapPages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/sys/Process.h"

namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";
}

std::string sysHugePageTunables(const char* current) {
  std::string tunables = current != nullptr ? current : "";
  if (tunables.find(kTunable) != std::string::npos) return "";
  // Colons separate the settings: "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
  if (!tunables.empty()) tunables += ':';
  return tunables + kTunable + "=1";
}

void sysStartWithHugePageHeap(char** argv) {
  std::string tunables = sysHugePageTunables(std::getenv("GLIBC_TUNABLES"));
  std::string self = sysExecutablePath();
  if (tunables.empty() || self.empty()) return;
  setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
  execv(self.c_str(), argv);
}
