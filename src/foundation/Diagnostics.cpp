#include "foundation/Diagnostics.h"

#include <cstring>

#include "foundation/String.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"

void trace(const char* text) {
  OutputDebugStringA(text);
  OutputDebugStringA("\n");
}

void trace(const String& text) { trace(text.getChars()); }

void fatalError(const char* text) {
  trace(text);
  MessageBoxA(nullptr, text, text, MB_OK);
  PostQuitMessage(fatalErrorExitStatus);
}

void fatalError(const String& text) { fatalError(text.getChars()); }

void userWarning(const char* text) {
  trace(text);
  // A debug channel on the console has just written the same line.
  if (!sysDebugLinesReachConsole()) sysWriteConsoleLine(text);
}

void userWarning(const String& text) { userWarning(text.getChars()); }

void warningBox(const char* text) { MessageBoxA(nullptr, text, "ZirivIzozedu", MB_OK | MB_ICONWARNING); }

String quotedInput(const String& text) { return quotedInput(text.getChars(), text.length()); }

String quotedInput(const char* text, int length) {
  char start[quotedInputLength + 1];
  const int kept = length < quotedInputLength ? length : quotedInputLength;
  std::memcpy(start, text, static_cast<size_t>(kept));
  start[kept] = '\0';
  if (length <= quotedInputLength) return String(start);
  return String(start) + "... (" + String(length) + " characters)";
}
