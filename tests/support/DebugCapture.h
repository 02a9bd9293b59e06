#pragma once
// Captures the lines written to the debug-output channel, and those written
// to the console, while it lives (the console writes a line once: a capture
// starts as if it had written none). Console lines still reach stderr, so that
// a failing test's output shows them; a line the test causes on purpose
// (expectOnConsole) is shown there marked as expected, so that a passing
// run's output does not read as a failure.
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
  // The same on the console's lines.
  bool consoleContains(const std::string& line) const { return consoleCount(line) > 0; }
  int consoleCount(const std::string& line) const;
  // Forgets the lines captured so far, and that the console wrote them: a
  // line written again after clear() is captured again.
  void clear();

  // Console lines holding `fragment` are the test's own doing, `why`: shown
  // on stderr as "[expected: <why>] <line>". Kept over clear().
  void expectOnConsole(const std::string& fragment, const std::string& why);

 private:
  struct Expected {
    std::string fragment;
    std::string why;
  };
  void show(const std::string& line) const;

  std::vector<std::string> captured;
  std::vector<std::string> console;
  std::vector<Expected> expected;
};
