#pragma once
// What every fuzz target shares: a quiet, fresh file layer in a scratch
// directory of its own, files written from the input, and a check that
// ends the run with a message when a property of the reader does not hold.
//
// Diagnostics are swallowed (a fuzz run makes millions of them); the quit
// request and the container are reset after every input, so one input
// cannot change how the next is read, and the console lines written are
// forgotten, so a long run does not keep every distinct line it ever made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Once per process: quiet diagnostics, no message boxes, a scratch
// directory, both file-layer switches off, the base directory in the
// scratch directory.
void fuzzSetUp();
// The process's scratch directory, with a trailing '/'.
const std::string& fuzzScratch();
// After every input: no quit request, no container entries, no armed
// faults, the file-layer switches off, no console line remembered.
void fuzzResetState();

// Whether libFuzzer was started on files alone (every argument that is no
// flag names a regular file): it then runs each of them once, whole, rather
// than fuzzing, so the limits that keep a fuzzing run fast need not apply.
bool fuzzGivenFilesOnly(int argc, char** argv);

void fuzzWriteFile(const std::string& path, const void* data, size_t size);
std::vector<char> fuzzReadFile(const std::string& path);
// Removes everything inside the directory (the directory stays).
void fuzzEmptyDirectory(const std::string& path);

// Prints the failed property on the real stderr and aborts, so the fuzzer
// keeps the input as a crash.
[[noreturn]] void fuzzFail(const char* what, const char* file, int line);
#define FUZZ_CHECK(condition) \
  do {                        \
    if (!(condition)) fuzzFail(#condition, __FILE__, __LINE__); \
  } while (0)

// Reads values off the front of the input, zeros once it is used up.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : bytes(data), left(size) {}
  uint8_t byte();
  uint32_t u32();
  const uint8_t* rest() const { return bytes; }
  size_t restSize() const { return left; }

 private:
  const uint8_t* bytes;
  size_t left;
};
