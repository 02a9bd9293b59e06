#include "foundation/ScriptTokenizer.h"

#include <cstring>

#include "foundation/wFile.h"

namespace {

// What each byte is to the tokenizer, looked up in one step.
enum ByteKind : unsigned char { wordByte = 0, blankByte = 1, punctuationByte = 2, zeroByte = 4 };

struct ByteKinds {
  unsigned char of[256] = {};
  constexpr ByteKinds() {
    for (unsigned char c : {' ', '\t', '\r', '\n'}) of[c] = blankByte;
    for (unsigned char c : {'{', '}', '[', ']', '(', ')', '=', ','}) of[c] = punctuationByte;
    of[0] = zeroByte;
  }
};
constexpr ByteKinds kByteKinds;

unsigned char kindOf(char c) { return kByteKinds.of[static_cast<unsigned char>(c)]; }
bool isBlank(char c) { return kindOf(c) == blankByte; }
bool isPunctuation(char c) { return kindOf(c) == punctuationByte; }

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

const char* ScriptTokenizer::nextTokenInPlace(int32_t& pos, int32_t& length) {
  stopCheck.step();
  length = 0;
  if (!skipToToken(pos)) return "";
  const int32_t start = pos;
  if (isPunctuation(buffer[pos])) {
    ++pos;
    length = 1;
    return buffer + start;
  }
  // A zero byte ends the token's text; the token itself runs on.
  int32_t end = -1;
  for (unsigned char kind; pos < size && ((kind = kindOf(buffer[pos])) & (blankByte | punctuationByte)) == 0; ++pos) {
    if (kind == zeroByte && end < 0) end = pos;
  }
  length = (end < 0 ? pos : end) - start;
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
