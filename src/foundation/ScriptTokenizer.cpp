#include "foundation/ScriptTokenizer.h"

#include <cstring>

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
String ScriptTokenizer::textOf(int32_t from, int32_t to) const { return String(buffer + from, to - from); }

int32_t ScriptTokenizer::lengthUpToZero(int32_t from, int32_t to) const {
  const void* zero = std::memchr(buffer + from, '\0', static_cast<size_t>(to - from));
  return zero != nullptr ? static_cast<int32_t>(static_cast<const char*>(zero) - (buffer + from)) : to - from;
}

const char* ScriptTokenizer::nextTokenInPlace(int32_t& pos, int32_t& length) {
  stopCheck.step();
  length = 0;
  if (!skipToToken(pos)) return "";
  const int32_t start = pos;
  if (isPunctuation(buffer[pos])) {
    ++pos;
  } else {
    while (pos < size && !isBlank(buffer[pos]) && !isPunctuation(buffer[pos])) ++pos;
  }
  length = lengthUpToZero(start, pos);
  return buffer + start;
}

String ScriptTokenizer::nextToken(int32_t& pos) {
  int32_t length = 0;
  const char* token = nextTokenInPlace(pos, length);
  return String(token, length);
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
