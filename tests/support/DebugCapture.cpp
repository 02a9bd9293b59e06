/*
 * Installs one sink for debug output and one for the console, each appending lines to its own
 * vector, and then answers queries by counting entries. Counting needs the whole line to be equal,
 * while expected console lines are matched by fragment and only change what stderr shows.
 */
#include "support/DebugCapture.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/Console.h"
#include "platform/sys/DebugOutput.h"

DebugCapture::DebugCapture() {
  sysForgetConsoleLines();
  sysSetDebugSink([this](const std::string& line) { captured.push_back(line); });
  sysSetConsoleSink(
      [this](const std::string& line) {
        console.push_back(line);
        show(line);
      },
      false);
}

DebugCapture::~DebugCapture() {
  // Both sinks captured `this`, so they must be removed before the vectors they fill are
  // destroyed.
  sysClearDebugSink();
  sysSetConsoleSink(nullptr);
}

void DebugCapture::clear() {
  captured.clear();
  console.clear();
  sysForgetConsoleLines();
}

bool DebugCapture::contains(const std::string& line) const { return count(line) > 0; }

int DebugCapture::count(const std::string& line) const {
  return static_cast<int>(std::count(captured.begin(), captured.end(), line));
}

int DebugCapture::consoleCount(const std::string& line) const {
  return static_cast<int>(std::count(console.begin(), console.end(), line));
}

void DebugCapture::expectOnConsole(const std::string& fragment, const std::string& why) {
  expected.push_back(Expected{fragment, why});
}

void DebugCapture::show(const std::string& line) const {
  std::string shown = line;
  for (const Expected& e : expected) {
    // The first matching entry, in order of registration, supplies the reason.
    if (line.find(e.fragment) == std::string::npos) continue;
    shown = "[expected: " + e.why + "] " + line;
    break;
  }
  shown += "\n";
  std::fwrite(shown.data(), 1, shown.size(), stderr);
}
