/*
 * Walks the row's list with strtol and compares whole numbers, so "2, 4, 5, 6" matches 5 and
 * "none" matches nothing.
 */
#include "foundation/SettingsTable.h"

#include <cstdlib>
#include <cstring>

bool settingReadInMode(const SettingRow& row, int mode) {
  if (std::strcmp(row.readIn, "all") == 0) return true;
  for (const char* c = row.readIn; *c != '\0';) {
    char* end = nullptr;
    const long listed = std::strtol(c, &end, 10);
    if (end == c) {
      ++c;
      continue;
    }
    if (listed == mode) return true;
    c = end;
  }
  return false;
}
