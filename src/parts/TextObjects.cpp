/*
 * Turns a caption file into text objects, block by block and line by line. One tokenizer and one
 * position, passed by reference, run through the whole file, so each block's reader must leave the
 * position where the next block begins. Missing quotes are counted in the shared warnings and told
 * after the last block.
 */
#include "parts/TextObjects.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

namespace {

// Passes over tokens and quoted texts up to and including the next "}".
void skipPastBlockEnd(ScriptTokenizer* tokenizer, int32_t& position) {
  while (!tokenizer->atEnd(position)) {
    position = tokenizer->nextTokenAt(position);
    // A quoted text is consumed whole, so a "}" inside it does not end the skip.
    if (tokenizer->isQuoteAt(position)) {
      tokenizer->nextQuotedString(position);
    } else if (tokenizer->nextToken(position) == "}") {
      return;
    }
  }
}

}  // namespace

bool TextObjectLine::read(ScriptTokenizer* tokenizer, int32_t& position) {
  position = tokenizer->nextTokenAt(position);
  if (!tokenizer->isQuoteAt(position)) return false;
  text = tokenizer->nextQuotedString(position);
  start = tokenizer->nextToken(position).getFloat();
  duration = tokenizer->nextToken(position).getFloat();
  extra = tokenizer->nextToken(position).getFloat();
  return true;
}

void TextObject::read(ScriptTokenizer* tokenizer, int32_t& position, TextFileWarnings& warnings) {
  // Taken before the name is consumed, so a warning points to the block's beginning, not the end
  // of the file.
  const int32_t firstLine = tokenizer->lineAt(tokenizer->nextTokenAt(position));
  name = tokenizer->nextToken(position);
  String current = tokenizer->nextToken(position);  // the "{", whatever it says
  while (!(current == "}")) {
    if (tokenizer->atEnd(position)) {
      warnings.atLine("file ends inside a block", firstLine);
      return;
    }
    RefPtr<TextObjectLine> line(new TextObjectLine);
    if (!line->read(tokenizer, position)) {
      warnings.fault(tokenizer->lineAt(position));
      // This consumes the block's "}" as well, so the return must bypass the final nextToken,
      // which would swallow the next block's name.
      skipPastBlockEnd(tokenizer, position);
      return;
    }
    lines.add(line);
    // Only a look ahead: the position is put back so that the next read still finds its opening
    // quote.
    int32_t before = position;
    current = tokenizer->nextToken(position);
    position = before;
  }
  tokenizer->nextToken(position);  // the "}"
}

void TextObjects::read(const String& name) {
  String path;
  if (!buildFilePath(path, name, "txt", "misc")) {
    fatalError(String("TextObjects::read - file not found:") + quotedInput(name));
    return;
  }
  ScriptTokenizer tokenizer;
  tokenizer.loadFile(path);
  TextFileWarnings warnings("TextObjects::read", path);
  if (tokenizer.getSize() == 0) warnings.emptyFile();
  int32_t position = 0;
  // Nothing but blanks and comments left: nothing more to read.
  while (!tokenizer.atEnd(position)) {
    RefPtr<TextObject> object(new TextObject);
    object->read(&tokenizer, position, warnings);
    objects.add(object);
  }
  warnings.tellFaults("line without its opening quote, its block cut short there");
}
