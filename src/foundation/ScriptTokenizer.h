#pragma once
// ScriptTokenizer: splits a whole text file held in memory into tokens for
// the hand-written text formats (the settings file, scripts, text objects).
// Blanks are space, tab, CR and LF; '#' at the start of a token comments out
// the rest of the line; each of { } [ ] ( ) = , is a token by itself; a
// double-quoted string runs to the next double quote, line ends included.
// Tokens of any length are read whole.
//
// The reading position belongs to the caller: every read takes it by
// reference and advances it, so a caller can save it to look ahead.
//
// Every tokensPerStopLook reads of a text look at the stop request
// (sysHonourStopSignal), so reading a huge text is a long step a stop
// signal can end; a small one (the usual settings file) never looks.
#include <cstdint>

#include "foundation/Object.h"
#include "foundation/String.h"
#include "platform/sys/Signals.h"

class ScriptTokenizer : public Object {
 public:
  static constexpr int tokensPerStopLook = 4096;

  ScriptTokenizer() = default;
  ~ScriptTokenizer() override;
  ScriptTokenizer(const ScriptTokenizer&) = delete;
  ScriptTokenizer& operator=(const ScriptTokenizer&) = delete;

  // Loads the file at `path` whole (through wFile: disk or container,
  // packed files unpacked); releases what was loaded before.
  void loadFile(const String& path);
  // Takes a copy of `count` bytes as the text (for text already in memory).
  void loadText(const char* text, int32_t count);
  int32_t getSize() const { return size; }

  // True when nothing but blanks and comments is left from `pos` on.
  bool atEnd(int32_t pos) const { return !skipToToken(pos); }
  // Where the next token from `pos` starts (the size at the end).
  int32_t nextTokenAt(int32_t pos) const {
    skipToToken(pos);
    return pos < size ? pos : size;
  }
  // Whether a double-quoted string starts at `pos`.
  bool isQuoteAt(int32_t pos) const { return pos >= 0 && pos < size && buffer[pos] == '"'; }
  // The next token; "" at or past the end.
  String nextToken(int32_t& pos);
  // The next token where it lies in the text, without a copy: its first
  // byte, with its length in `length` (0 at or past the end). Valid until
  // the text is released.
  const char* nextTokenInPlace(int32_t& pos, int32_t& length);
  // The text of the next double-quoted string, "-empty-" when the next token
  // is not one (the position then stays on it), "" at or past the end.
  String nextQuotedString(int32_t& pos);
  void freeBuffer();

  // The line, counted from 1, that `pos` lies on, for reports that name it.
  // Asking for positions in increasing order costs one pass over the text.
  int32_t lineAt(int32_t pos) const;

 private:
  // Skips blanks and comments; false when the end was reached.
  bool skipToToken(int32_t& pos) const;
  String textOf(int32_t from, int32_t to) const;

  char* buffer = nullptr;
  int32_t size = 0;
  StopCheck stopCheck{tokensPerStopLook};
  // The last answer of lineAt: the line at lineStart.
  mutable int32_t lineStart = 0;
  mutable int32_t lineNumber = 1;
};
