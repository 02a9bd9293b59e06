#pragma once
// Captures the lines written to the debug-output channel, and those written
// to the console, while it lives.
#include <string>
#include <vector>

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::vector<std::string>& lines() const { return captured; }
  const std::vector<std::string>& consoleLines() const { return console; }
  bool contains(const std::string& line) const;
  int count(const std::string& line) const;
  void clear() {
    captured.clear();
    console.clear();
  }

 private:
  std::vector<std::string> captured;
  std::vector<std::string> console;
};
