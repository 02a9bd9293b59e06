#include "platform/sys/DebugOutput.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/sys/Console.h"

namespace {

bool shownByEnvironment() {
  const char* value = std::getenv("ZD_DEBUG_OUTPUT");
  return value != nullptr && std::strcmp(value, "0") != 0;
}

struct DebugChannel {
  // Any thread may write (the process's mutex destroy traces from the GL
  // driver's threads): the channel's state is taken under this lock.
  std::recursive_mutex lock;
  // Each thread's unfinished line, so that lines of two threads never mix.
  std::unordered_map<std::thread::id, std::string> pending;
  DebugLineSink sink;
  bool echo = true;
  bool shown = shownByEnvironment();
};

// Made once and never destroyed: a thread may still write while the
// process's statics are being destroyed at exit.
DebugChannel& channel() {
  static DebugChannel* instance = new DebugChannel;
  return *instance;
}

void emitLine(const std::string& line) {
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  if (ch.sink) ch.sink(line);
  if (ch.shown && (!ch.sink || ch.echo)) sysWriteStderrLine(line);
}

// The calling thread's unfinished line, under the channel's lock (an entry
// stays for good, so the reference does too).
std::string& pendingLine(DebugChannel& ch) { return ch.pending[std::this_thread::get_id()]; }

void emitPending(std::string& pending) {
  std::string line;
  line.swap(pending);
  emitLine(line);
}

}  // namespace

void OutputDebugStringA(const char* text) {
  if (text == nullptr) return;
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  std::string& pending = pendingLine(ch);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      emitPending(pending);
    } else if (*p != '\r') {
      pending.push_back(*p);
    }
  }
}

void sysSetDebugSink(DebugLineSink sink, bool echo) {
  sysFlushDebugOutput();
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  ch.sink = std::move(sink);
  ch.echo = echo;
}

void sysClearDebugSink() { sysSetDebugSink(nullptr, true); }

void sysFlushDebugOutput() {
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  std::string& pending = pendingLine(ch);
  if (!pending.empty()) emitPending(pending);
}

bool sysDebugOutputShown() {
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  return ch.shown;
}

bool sysDebugLinesReachConsole() {
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  return ch.shown && (!ch.sink || ch.echo);
}

void sysSetDebugOutputShown(bool shown) {
  DebugChannel& ch = channel();
  std::lock_guard<std::recursive_mutex> hold(ch.lock);
  ch.shown = shown;
}
