#include "parts/TextObjects.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"

void TextObjectLine::read(ScriptTokenizer* tokenizer, int32_t& position, const String& source) {
  text = tokenizer->nextQuotedString(position);
  if (text == "-empty-") {
    // Nothing but the blanks before the token was consumed: the token's line.
    userWarning(String("TextObjectLine::read - text without opening quote (") + source + " line " +
                static_cast<int>(tokenizer->lineAt(position)) + ")");
  }
  start = tokenizer->nextToken(position).getFloat();
  duration = tokenizer->nextToken(position).getFloat();
  extra = tokenizer->nextToken(position).getFloat();
}

void TextObject::read(ScriptTokenizer* tokenizer, int32_t& position, const String& source) {
  name = tokenizer->nextToken(position);
  String current = tokenizer->nextToken(position);  // the "{", whatever it says
  while (position < tokenizer->getSize() && !(current == "}")) {
    RefPtr<TextObjectLine> line(new TextObjectLine);
    line->read(tokenizer, position, source);
    lines.add(line);
    int32_t before = position;
    current = tokenizer->nextToken(position);
    position = before;
  }
  tokenizer->nextToken(position);  // the "}"
}

void TextObjects::read(const String& name) {
  String path;
  if (!buildFilePath(path, name, "txt", "misc")) {
    fatalError(String("TextObjects::read - file not found:") + name);
    return;
  }
  ScriptTokenizer tokenizer;
  tokenizer.loadFile(path);
  int32_t position = 0;
  // Nothing but blanks and comments left: nothing more to read.
  while (!tokenizer.atEnd(position)) {
    RefPtr<TextObject> object(new TextObject);
    object->read(&tokenizer, position, path);
    objects.add(object);
  }
}
