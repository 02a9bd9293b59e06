#pragma once
// What the readers of the scripted scene part's text files tell a user about
// a damaged file, each as one console line (consoleWarning) naming the file:
// a file of zero bytes; a file that ends inside an event or a block; and, for
// the faults a file may hold many of, one line for all of them with the line
// of the first and how many there were. None of these lines is a trace: the
// debug channel holds only what the readers trace themselves.
#include <cstdint>

#include "foundation/String.h"

class TextFileWarnings {
 public:
  // `method` names the file's reader ("Class::method"), `path` the file.
  TextFileWarnings(const char* reader, const String& file) : method(reader), path(file) {}

  // "<method> - empty file:<path>"
  void emptyFile() const;
  // "<method> - <what> (<path> line <line>)"
  void atLine(const char* what, int32_t line) const;
  // "<text> (<path> line <line>)": where a reader's trace of a fault says
  // where it is.
  String located(const String& text, int32_t line) const;

  // One of the many, met at `line`: counted, told by tellFaults.
  void fault(int32_t line);
  bool hasFaults() const { return faults > 0; }
  // Those faults as atLine of the first, with ", and <n> more" when there
  // were more; nothing when there were none.
  void tellFaults(const char* what) const;

 private:
  const char* method;
  String path;
  int faults = 0;
  int32_t firstFault = 0;
};
