#pragma once
// Message boxes. A real SDL box when a display is there, over the window it
// belongs to; the text always goes to the console (sysWriteConsoleLine). Headless, while a quit request is pending or after a stop
// signal, the log line is all there is, so a run of fatal errors never
// stacks up modal boxes.
#include <functional>
#include <string>

#include "platform/sys/WinTypes.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr int IDOK = 1;

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Test seam: every box shown (or only logged) is reported here first.
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type;
  bool shown;  // a real box was put on screen
};
using MessageBoxHook = std::function<void(const MessageBoxRecord&)>;
void sysSetMessageBoxHook(MessageBoxHook hook);

// The window a box with no owner is shown over: the win layer names its
// shown window here (null: none, or none on this thread).
using MessageBoxParentFinder = HWND (*)();
void sysSetMessageBoxParentFinder(MessageBoxParentFinder finder);

// Whether real boxes may be shown at all (default: when a display is set and
// ZD_NO_MESSAGE_BOXES is not).
void sysSetMessageBoxesEnabled(bool enabled);
