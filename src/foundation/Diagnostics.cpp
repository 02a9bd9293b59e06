/*
 * Sends messages to the debug output, the console or a message box, and makes foreign text fit to
 * show in them. The String overloads forward to the character versions, so each channel is chosen
 * in one place.
 */
#include "foundation/Diagnostics.h"

#include <string>

#include "foundation/String.h"
#include "platform/sys/Console.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"

void trace(const char* text) {
  OutputDebugStringA(text);
  OutputDebugStringA("\n");
}

void trace(const String& text) { trace(text.getChars()); }

// Returns to its caller: PostQuitMessage only queues the quit, which takes effect when the message
// loop reads it, so callers must be able to carry on until then.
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

void consoleWarning(const char* text) { sysWriteConsoleLine(text); }

void consoleWarning(const String& text) { consoleWarning(text.getChars()); }

void warningBox(const char* text) { MessageBoxA(nullptr, text, "ZirivIzozedu", MB_OK | MB_ICONWARNING); }

// Gives a suffix to append to a message: "disk full" becomes " (disk full)", and an empty reason
// adds nothing.
String because(const String& why) { return why.length() == 0 ? String() : String(" (") + why + ")"; }

String quotedInput(const String& text) { return quotedInput(text.getChars(), text.length()); }

namespace {

// One character as a message shows it: control characters escaped.
void appendShown(std::string& out, char c) {
  // Unsigned, because where char is signed a byte such as 0xE9 would be negative and pass the test
  // for control characters.
  const auto byte = static_cast<unsigned char>(c);
  if (c == '\n') {
    out += "\\n";
  } else if (c == '\t') {
    out += "\\t";
  } else if (c == '\r') {
    out += "\\r";
  } else if (byte < 0x20 || byte == 0x7F) {
    static const char digits[] = "0123456789ABCDEF";
    // Two hex digits, high half first: 0x1B is shown as \x1B.
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
  } else {
    out += c;
  }
}

}  // namespace

String quotedInput(const char* text, int length) {
  const int kept = length < quotedInputLength ? length : quotedInputLength;
  std::string shown;
  // A zero byte inside the text is escaped like other control characters, so it cannot cut the
  // result short at c_str. The limit counts input characters, so escapes can make the shown text
  // longer.
  for (int i = 0; i < kept; ++i) appendShown(shown, text[i]);
  if (length <= quotedInputLength) return String(shown.c_str());
  return String(shown.c_str()) + "... (" + String(length) + " characters)";
}
