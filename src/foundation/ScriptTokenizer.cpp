#include "foundation/ScriptTokenizer.h"

#include <cstring>
#include <string>

#include "foundation/wFile.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isPunctuation(char c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == '=' || c == ',';
}

}  // namespace

ScriptTokenizer::~ScriptTokenizer() { freeBuffer(); }

void ScriptTokenizer::freeBuffer() {
  delete[] buffer;
  buffer = nullptr;
  size = 0;
  lineStart = 0;
  lineNumber = 1;
  stopCheck = StopCheck{tokensPerStopLook};  // each text counts its reads afresh
}

int32_t ScriptTokenizer::lineAt(int32_t pos) const {
  if (pos > size) pos = size;
  if (pos < lineStart) {
    lineStart = 0;
    lineNumber = 1;
  }
  for (; lineStart < pos; ++lineStart) {
    if (buffer[lineStart] == '\n') ++lineNumber;
  }
  return lineNumber;
}

void ScriptTokenizer::loadText(const char* text, int32_t count) {
  freeBuffer();
  if (count <= 0) return;
  buffer = new char[static_cast<size_t>(count)];
  std::memcpy(buffer, text, static_cast<size_t>(count));
  size = count;
}

void ScriptTokenizer::loadFile(const String& path) {
  freeBuffer();
  wFile file(path, false);
  int length = file.size(true);
  if (length > 0) {
    buffer = new char[static_cast<size_t>(length)];
    file.read(buffer, length);
    size = length;
  }
  file.close();
}

bool ScriptTokenizer::skipToToken(int32_t& pos) const {
  while (true) {
    while (pos < size && isBlank(buffer[pos])) ++pos;
    if (pos >= size) return false;
    if (buffer[pos] != '#') return true;
    while (pos < size && buffer[pos] != '\r' && buffer[pos] != '\n') ++pos;
    ++pos;  // past the first line-end character
  }
}

// The bytes from..to as a String; a zero byte in the file ends the text.
String ScriptTokenizer::textOf(int32_t from, int32_t to) const {
  std::string text(buffer + from, static_cast<size_t>(to - from));
  return String(text.c_str());
}

String ScriptTokenizer::nextToken(int32_t& pos) {
  stopCheck.step();
  if (!skipToToken(pos)) return String();
  if (isPunctuation(buffer[pos])) return String(buffer[pos++]);
  int32_t start = pos;
  while (pos < size && !isBlank(buffer[pos]) && !isPunctuation(buffer[pos])) ++pos;
  return textOf(start, pos);
}

String ScriptTokenizer::nextQuotedString(int32_t& pos) {
  stopCheck.step();
  if (!skipToToken(pos)) return String();
  if (buffer[pos] != '"') return String("-empty-");
  int32_t start = ++pos;
  while (pos < size && buffer[pos] != '"') ++pos;
  String text = textOf(start, pos);
  ++pos;  // past the closing quote (or past the end when there is none)
  return text;
}
