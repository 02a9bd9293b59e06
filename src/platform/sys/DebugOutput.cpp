#include "platform/sys/DebugOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool shownByEnvironment() {
  const char* value = std::getenv("ZD_DEBUG_OUTPUT");
  return value != nullptr && std::strcmp(value, "0") != 0;
}

struct DebugChannel {
  std::string pending;
  DebugLineSink sink;
  bool echo = true;
  bool shown = shownByEnvironment();
  DebugLineSink consoleSink;
  bool consoleEcho = true;
};

DebugChannel& channel() {
  static DebugChannel instance;
  return instance;
}

void writeWholeLine(const std::string& line) {
  std::string out = line;
  out.push_back('\n');
  const char* data = out.data();
  size_t left = out.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<size_t>(written);
  }
}

void emitLine(const std::string& line) {
  DebugChannel& ch = channel();
  if (ch.sink) ch.sink(line);
  if (ch.shown && (!ch.sink || ch.echo)) writeWholeLine(line);
}

}  // namespace

void OutputDebugStringA(const char* text) {
  if (text == nullptr) return;
  DebugChannel& ch = channel();
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      std::string line;
      line.swap(ch.pending);
      emitLine(line);
    } else if (*p != '\r') {
      ch.pending.push_back(*p);
    }
  }
}

void sysSetDebugSink(DebugLineSink sink, bool echo) {
  sysFlushDebugOutput();
  channel().sink = std::move(sink);
  channel().echo = echo;
}

void sysClearDebugSink() {
  sysFlushDebugOutput();
  channel().sink = nullptr;
  channel().echo = true;
}

void sysFlushDebugOutput() {
  DebugChannel& ch = channel();
  if (ch.pending.empty()) return;
  std::string line;
  line.swap(ch.pending);
  emitLine(line);
}

bool sysDebugOutputShown() { return channel().shown; }

bool sysDebugLinesReachConsole() {
  const DebugChannel& ch = channel();
  return ch.shown && (!ch.sink || ch.echo);
}

void sysSetDebugOutputShown(bool shown) { channel().shown = shown; }

void sysWriteConsoleLine(const char* text) {
  DebugChannel& ch = channel();
  std::string line = text ? text : "";
  if (!ch.consoleSink || ch.consoleEcho) writeWholeLine(line);
  if (ch.consoleSink) ch.consoleSink(line);
}

void sysSetConsoleSink(DebugLineSink sink, bool echo) {
  channel().consoleSink = std::move(sink);
  channel().consoleEcho = echo || !channel().consoleSink;
}
