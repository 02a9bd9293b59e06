#include "foundation/Diagnostics.h"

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
