#include "platform/sys/Console.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_set>

namespace {

struct ConsoleState {
  // Any thread may write a console line.
  std::recursive_mutex lock;
  ConsoleLineSink sink;
  bool echo = true;
  std::unordered_set<std::string> linesWritten;
};

// Made once and never destroyed: a thread may still write while the
// process's statics are being destroyed at exit.
ConsoleState& console() {
  static ConsoleState* instance = new ConsoleState;
  return *instance;
}

}  // namespace

void sysWriteStderrLine(const std::string& line) {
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

namespace {

void writeConsole(const ConsoleState& state, const std::string& line) {
  if (!state.sink || state.echo) sysWriteStderrLine(line);
  if (state.sink) state.sink(line);
}

}  // namespace

void sysWriteConsoleLine(const char* text) {
  ConsoleState& state = console();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  std::string line = text ? text : "";
  // A fault met again (one missing picture that several effects load) was
  // told with its first line.
  if (!state.linesWritten.insert(line).second) return;
  writeConsole(state, line);
}

void sysWriteConsoleStateLine(const char* text) {
  ConsoleState& state = console();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  writeConsole(state, text ? text : "");
}

void sysSetConsoleSink(ConsoleLineSink sink, bool echo) {
  ConsoleState& state = console();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  state.sink = std::move(sink);
  state.echo = echo || !state.sink;
}

void sysForgetConsoleLines() {
  ConsoleState& state = console();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  state.linesWritten.clear();
}
