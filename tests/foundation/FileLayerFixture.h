#pragma once
// A fresh file layer for each test: the base directory is a temporary
// directory, the container is empty, no faults are armed, no quit is pending,
// and the debug lines are captured.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = dir.path() + "base/";
    std::filesystem::create_directories(base);
    baseDirectory = String(base.c_str());
    readFromContainer = true;
    recordUsedFiles = false;
    fileContainer.reset();
    sysClearFaults();
    sysTakeQuitRequest();
  }
  void TearDown() override {
    fileContainer.reset();
    sysClearFaults();
    sysTakeQuitRequest();
  }

  std::string path(const std::string& name) const { return base + name; }

  static void writeBytes(const std::string& file, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  static std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // The whole content of an open file, read out.
  static std::string readAll(wFile& file) {
    std::string content(static_cast<size_t>(file.size(true)), '\0');
    if (!content.empty()) file.read(content.data(), static_cast<int>(content.size()));
    return content;
  }
  // zlib's own one-shot packing and unpacking, independent of the code under test.
  static std::string zlibPack(const std::string& content) {
    uLongf length = compressBound(content.size());
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(content.data()),
              content.size(), 9);
    packed.resize(length);
    return packed;
  }
  static bool zlibUnpack(const std::string& packed, std::string& content, size_t expected) {
    uLongf length = expected + 1;
    content.assign(length, '\0');
    int result = uncompress(reinterpret_cast<Bytef*>(content.data()), &length,
                            reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    content.resize(length);
    return result == Z_OK;
  }
  // Every regular file below the temporary directory, relative to it.
  std::vector<std::string> allFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    }
    return files;
  }

  TempDir dir;
  std::string base;
  DebugCapture debug;
};

// Content that packs, but not trivially.
inline std::string sampleContent(size_t size, unsigned seed = 1) {
  std::string text(size, '\0');
  unsigned state = seed;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    text[i] = static_cast<char>("abcdefgh \n"[(state >> 16) % 10]);
  }
  return text;
}
