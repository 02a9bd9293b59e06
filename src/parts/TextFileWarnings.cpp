/*
 * Words the console lines about a damaged text file; repeated faults are only counted during
 * reading and told afterwards in one line.
 */
#include "parts/TextFileWarnings.h"

#include "foundation/Diagnostics.h"

String TextFileWarnings::located(const String& text, int32_t line) const {
  return text + " (" + quotedInput(path) + " line " + static_cast<int>(line) + ")";
}

void TextFileWarnings::emptyFile() const { consoleWarning(String(method) + " - empty file:" + quotedInput(path)); }

void TextFileWarnings::atLine(const char* what, int32_t line) const {
  consoleWarning(located(String(method) + " - " + what, line));
}

void TextFileWarnings::fault(int32_t line) {
  if (faults++ == 0) firstFault = line;
}

void TextFileWarnings::tellFaults(const char* what) const {
  if (faults == 0) return;
  String text = String(method) + " - " + what + " (" + quotedInput(path) + " line " + static_cast<int>(firstFault);
  if (faults > 1) text += String(", and ") + (faults - 1) + " more";
  consoleWarning(text + ")");
}
