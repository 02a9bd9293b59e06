// Reading a settings file of 1 MB and of 50 MB from disk with the settings
// reader (`IniFile::loadIniFile`: the file loaded, tokenized, every entry
// made and indexed, every value reference looked up), against a raw pass
// over the same bytes: the file read whole and its tokens cut out by the
// tokenizer's rules (blanks, comments, quoted strings, punctuation), each
// copied into a std::string, the least a reader that keeps them does. Three
// files of each size: key lines (numbers, booleans, strings and references
// to earlier keys), comment lines, and one quoted string. The ratio of the
// medians is printed at the end; the goal is within 3x (a ratio of 0.33).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "support/TempDir.h"

namespace {

enum Kind { keyLines, commentLines, quotedString };
const char* const kKindNames[] = {"keyLines", "commentLines", "quotedString"};

std::string settingsText(Kind kind, size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  if (kind == quotedString) {
    text = "title \"";
    while (text.size() < bytes) text += "a long title, line after line\n";
    return text + "\"\n";
  }
  for (int i = 0; text.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    if (kind == commentLines) {
      text += "# a comment of line " + n + ", as a user writes notes\n";
      continue;
    }
    switch (i % 4) {
      case 0: text += "number" + n + " " + n + ".25\n"; break;
      case 1: text += "flag" + n + " true\n"; break;
      case 2: text += "name" + n + " \"text " + n + "\"\n"; break;
      default: text += "copy" + n + " number" + std::to_string(i / 2 & ~3) + "\n"; break;
    }
  }
  return text;
}

// The settings files, written once into a folder of the benchmark's own.
struct Files {
  TempDir dir;
  std::string pathOf(Kind kind, int megabytes) const {
    return dir.file(std::string(kKindNames[kind]) + std::to_string(megabytes) + ".cfg");
  }
  Files() {
    for (int megabytes : {1, 50}) {
      for (Kind kind : {keyLines, commentLines, quotedString}) {
        std::ofstream(pathOf(kind, megabytes), std::ios::binary) << settingsText(kind, megabytes * size_t(1000000));
      }
    }
  }
};
const Files& files() {
  static const Files made;
  return made;
}

size_t fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return static_cast<size_t>(in.tellg());
}

void settingsRead(benchmark::State& state, Kind kind, int megabytes) {
  const std::string path = files().pathOf(kind, megabytes);
  const std::string name = std::string(kKindNames[kind]) + std::to_string(megabytes);
  baseDirectory = String(files().dir.path().c_str());
  for (auto _ : state) {
    IniFile settings;
    settings.loadIniFile(name.c_str());
    benchmark::DoNotOptimize(settings.getEntryCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes(path)));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isPunctuation(char c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' || c == '=' || c == ',';
}

// The baseline: the file read whole, then each token cut out and copied.
void rawTokenPass(benchmark::State& state, Kind kind, int megabytes) {
  const std::string path = files().pathOf(kind, megabytes);
  const size_t size = fileBytes(path);
  for (auto _ : state) {
    std::vector<char> bytes(size);
    FILE* file = std::fopen(path.c_str(), "rb");
    const size_t got = file != nullptr ? std::fread(bytes.data(), 1, size, file) : 0;
    if (file != nullptr) std::fclose(file);
    std::vector<std::string> tokens;
    const char* p = bytes.data();
    const char* end = p + got;
    while (p < end) {
      if (isBlank(*p)) {
        ++p;
      } else if (*p == '#') {
        while (p < end && *p != '\n' && *p != '\r') ++p;
      } else if (*p == '"') {
        const char* from = ++p;
        while (p < end && *p != '"') ++p;
        tokens.emplace_back(from, p);
        ++p;
      } else if (isPunctuation(*p)) {
        tokens.emplace_back(p, p + 1);
        ++p;
      } else {
        const char* from = p;
        while (p < end && !isBlank(*p) && !isPunctuation(*p)) ++p;
        tokens.emplace_back(from, p);
      }
    }
    benchmark::DoNotOptimize(tokens.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

#define SETTINGS_CASE(kind, megabytes)                                                              \
  BENCHMARK_CAPTURE(settingsRead, kind##megabytes, kind, megabytes)->Unit(benchmark::kMillisecond)->Repetitions(3); \
  BENCHMARK_CAPTURE(rawTokenPass, kind##megabytes, kind, megabytes)->Unit(benchmark::kMillisecond)->Repetitions(3)
SETTINGS_CASE(keyLines, 1);
SETTINGS_CASE(commentLines, 1);
SETTINGS_CASE(quotedString, 1);
SETTINGS_CASE(keyLines, 50);
SETTINGS_CASE(commentLines, 50);
SETTINGS_CASE(quotedString, 50);

}  // namespace

int main(int argc, char** argv) {
  std::vector<BenchRatio> ratios;
  static std::vector<std::string> names;
  for (const char* kind : kKindNames) {
    for (const char* megabytes : {"1", "50"}) {
      names.push_back(std::string("settingsRead/") + kind + megabytes);
      names.push_back(std::string("rawTokenPass/") + kind + megabytes);
    }
  }
  for (size_t i = 0; i < names.size(); i += 2) ratios.push_back({names[i].c_str(), names[i + 1].c_str(), 0.33});
  return runBenchmarksWithRatios(argc, argv, ratios);
}
