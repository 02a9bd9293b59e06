#pragma once
// The factor ZD_TEST_TIME_FACTOR of the environment by which every hang
// guard of the tests and benchmarks is raised (support/TimeLimit.h): 1
// unless it is set, and whether its text is a positive number. Needs no
// test framework, so a benchmark's waits follow it too. Header-only.
#include <cstdlib>
#include <string>

// The factor's text in the environment, and whether it is a positive number.
struct TestTimeFactor {
  double value = 1.0;
  bool valid = true;
  std::string text;
};

inline const TestTimeFactor& testTimeFactor() {
  static const TestTimeFactor factor = [] {
    TestTimeFactor f;
    const char* text = std::getenv("ZD_TEST_TIME_FACTOR");
    if (text == nullptr || *text == '\0') return f;
    // Digits with a fraction or without, as support/TestTimeouts.cmake reads it.
    f.text = text;
    f.valid = f.text.find_first_not_of("0123456789.") == std::string::npos &&
              f.text.find('.') == f.text.rfind('.') && std::strtod(text, nullptr) > 0.0;
    if (f.valid) f.value = std::strtod(text, nullptr);
    return f;
  }();
  return factor;
}
