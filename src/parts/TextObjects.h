#pragma once
// The captions of the scripted scene part: the text file `name`.txt of the
// misc directory, a list of blocks
//
//   <mesh node name> {
//     "TEXT" start duration extra
//     ...
//   }
//
// Each block names a mesh node of the loaded scene whose place its text
// takes and lists timed lines: the text (everything between two double
// quotes, blanks, '#' and line breaks included) shown from `start` on,
// morphed in from the previous line over `duration` seconds; the third
// number is kept unused. The token after the name is taken for the "{"
// whatever it is; a block runs to its "}" (or the end of the file, which is
// reported).
//
// A line whose text has no opening quote (a missing quote, or a block with
// no line at all) ends its block there: the block keeps the lines read
// before it, the rest up to the next "}" (quoted texts passed over whole) is
// skipped, so the block after it is read whole; the console gets one line
// for the file, naming the line of the first and counting the rest. A file
// of zero bytes is reported as empty; a file of nothing but blanks and
// comments holds no text object and is no fault.
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/ScriptTokenizer.h"
#include "foundation/String.h"
#include "parts/TextFileWarnings.h"

class TextObjectLine : public Object {
 public:
  // Reads one line; false, with nothing consumed but blanks and comments,
  // when its text has no opening quote.
  bool read(ScriptTokenizer* tokenizer, int32_t& position);

  String text;
  float start = 0.0f;
  float duration = 0.0f;
  float extra = 0.0f;
};

class TextObject : public Object {
 public:
  // Reads one block; a line without its opening quote and the end of the
  // text inside the block go to `warnings`.
  void read(ScriptTokenizer* tokenizer, int32_t& position, TextFileWarnings& warnings);

  int getLineCount() const { return lines.getCount(); }
  TextObjectLine* getLine(int i) const { return lines[i].get(); }

  // The mesh node whose place the text takes, matched exactly.
  String name;
  Array<RefPtr<TextObjectLine>> lines;
  // The line shown now; the part advances it.
  int32_t currentLine = 0;
};

class TextObjects : public Object {
 public:
  // Appends the blocks of the file `name` in the misc directory; a missing
  // file is a fatal error and adds none.
  void read(const String& name);

  int getObjectCount() const { return objects.getCount(); }
  TextObject* getObject(int i) const { return objects[i].get(); }

  Array<RefPtr<TextObject>> objects;
};
