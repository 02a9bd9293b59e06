/*
 * Arming stores a count under a name, and queries spend a positive one until its entry is gone.
 */
#include "platform/sys/FaultInjection.h"

#include <map>

namespace {
std::map<std::string, int>& armed() {
  static std::map<std::string, int> faults;
  return faults;
}
}  // namespace

void sysInjectFault(const std::string& name, int times) { armed()[name] = times; }

bool sysShouldFail(const std::string& name) {
  auto& faults = armed();
  if (faults.empty()) return false;
  auto it = faults.find(name);
  if (it == faults.end() || it->second == 0) return false;
  // With 2 armed, two calls fail and the second erases the entry; a negative count stays.
  if (it->second > 0 && --it->second == 0) faults.erase(it);
  return true;
}

bool sysShouldFail(const char* name) { return !armed().empty() && sysShouldFail(std::string(name)); }

void sysClearFaults() { armed().clear(); }
