/*
 * Gives a fuzz target a private scratch directory, quiet diagnostics and global state that returns
 * to the same start between inputs. fuzzSetUp has to run first: it duplicates stderr into
 * reportFd, creates the directory and does the first reset, which points baseDirectory there.
 * Failed checks end in fuzzFail, which writes to reportFd and aborts. FuzzInput stands apart and
 * only takes values off the raw input.
 */
#include "support/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/FilePaths.h"
#include "foundation/wContainer.h"
#include "platform/sys/Console.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"

namespace {

std::string scratch;
// Starts as plain stderr so that fuzzFail can report before fuzzSetUp has duplicated it.
int reportFd = STDERR_FILENO;

bool isWritableDirectory(const char* path) { return access(path, W_OK) == 0; }

std::string makeScratch() {
  const char* parent = isWritableDirectory("/dev/shm") ? "/dev/shm" : nullptr;
  std::string pattern = std::string(parent ? parent : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")) +
                        "/zd-fuzz-XXXXXX";
  // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) fuzzFail("mkdtemp", __FILE__, __LINE__);
  return std::string(name.data()) + "/";
}

void removeScratch() {
  // With an error code, a failed removal is ignored instead of throwing while the process exits.
  std::error_code ignored;
  // ZD_FUZZ_KEEP=1 keeps the scratch files of a failed input for a look.
  if (!scratch.empty() && std::getenv("ZD_FUZZ_KEEP") == nullptr) std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

void fuzzSetUp() {
  // A filled scratch marks the set-up as done, so a repeated call makes no second directory or
  // descriptor.
  if (!scratch.empty()) return;
  // The fuzzer may close stderr for the target (message boxes log there);
  // failed properties still need a place to be said.
  reportFd = dup(STDERR_FILENO);
  // ZD_FUZZ_TRACE=1 shows the diagnostics (traces and console lines), to see
  // why a saved input failed.
  if (std::getenv("ZD_FUZZ_TRACE") != nullptr) {
    const auto report = [](const std::string& line) {
      std::string text = line + "\n";
      ssize_t ignored = write(reportFd, text.data(), text.size());
      (void)ignored;
    };
    sysSetDebugSink(report, false);
    sysSetConsoleSink(report, false);
  } else {
    // Each input's console lines are written anew (fuzzResetState forgets
    // them): swallowed too, not written to stderr hundreds of thousands of
    // times.
    sysSetDebugSink([](const std::string&) {}, false);
    sysSetConsoleSink([](const std::string&) {}, false);
  }
  sysSetMessageBoxesEnabled(false);
  scratch = makeScratch();
  std::atexit(removeScratch);
  // Comes after makeScratch because the reset copies scratch into baseDirectory.
  fuzzResetState();
}

const std::string& fuzzScratch() { return scratch; }

void fuzzResetState() {
  sysForgetConsoleLines();
  sysTakeQuitRequest();
  sysClearFaults();
  fileContainer.reset();
  readFromContainer = false;
  recordUsedFiles = false;
  baseDirectory = String(scratch.c_str());
}

// One directory among the arguments, such as a corpus, gives false, and so do flags alone, since
// no file was counted.
bool fuzzGivenFilesOnly(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::error_code error;
    if (!std::filesystem::is_regular_file(argv[i], error)) return false;
    ++files;
  }
  return files > 0;
}

void fuzzWriteFile(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fuzzFail("could not write a scratch file", __FILE__, __LINE__);
  // Size zero skips the write, so data is not touched and an empty file is left.
  if (size > 0 && std::fwrite(data, 1, size, file) != size) fuzzFail("short scratch write", __FILE__, __LINE__);
  std::fclose(file);
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<char> fuzzReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fuzzEmptyDirectory(const std::string& path) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void fuzzFail(const char* what, const char* file, int line) {
  char text[512];
  int length = std::snprintf(text, sizeof text, "FUZZ_CHECK failed: %s (%s:%d)\n", what, file, line);
  // Writes straight to the descriptor, so no text is stuck in a stdio buffer when abort ends the
  // process.
  if (length > 0) {
    ssize_t ignored = write(reportFd, text, static_cast<size_t>(length));
    (void)ignored;
  }
  std::abort();
}

uint8_t FuzzInput::byte() {
  if (left == 0) return 0;
  --left;
  return *bytes++;
}

// Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. If the input ends early the missing high
// bytes are zero, so a lone 05 gives 5.
uint32_t FuzzInput::u32() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(byte()) << (8 * i);
  return value;
}
