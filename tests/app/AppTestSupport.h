#pragma once
// Shared by the application's tests: fresh settings from a text, and the
// start dialog's list contents.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "platform/dialog/Dialog.h"

// The global settings become exactly `text`.
inline void useSettings(const char* text) {
  iniFile.~IniFile();
  new (&iniFile) IniFile();
  iniFile.parseText(text, static_cast<int32_t>(std::strlen(text)));
}

inline std::vector<std::string> entriesOf(HWND dialog, int id, bool combo) {
  std::vector<std::string> texts;
  LRESULT count = SendDlgItemMessageA(dialog, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}
