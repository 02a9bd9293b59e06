#pragma once
// Captures the lines written to the debug-output channel while it lives.
#include <string>
#include <vector>

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::vector<std::string>& lines() const { return captured; }
  bool contains(const std::string& line) const;
  int count(const std::string& line) const;
  void clear() { captured.clear(); }

 private:
  std::vector<std::string> captured;
};
