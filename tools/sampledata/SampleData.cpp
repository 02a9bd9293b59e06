// sampledata: writes the default data set below a base directory (the
// directory of the player): the data tree of every picture, object, font,
// script, recorded MIDI stream and the music, the settings files of every
// mode in "cfg/", "demo.cfg" when there is none yet, and last the manifest
// "data/MANIFEST.txt" (which the build takes as the sign that the set is
// complete). Deterministic: fixed seeds, no clock.
//
//   sampledata <base directory>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DataSet.h"
#include "Settings.h"

namespace fs = std::filesystem;

namespace {

bool writeSettings(const fs::path& base) {
  fs::create_directories(base / "cfg");
  bool good = true;
  for (const SettingsFile& file : settingsFiles()) {
    std::ofstream out(base / "cfg" / (file.name + ".cfg"), std::ios::binary);
    out << file.text;
    good = good && static_cast<bool>(out);
  }
  // A settings file already there is the user's and stays as it is.
  const fs::path current = base / "demo.cfg";
  if (!fs::exists(current)) {
    std::error_code error;
    fs::copy_file(base / "cfg" / (defaultSettingsName() + ".cfg"), current, error);
    good = good && !error;
  }
  if (!good) std::fprintf(stderr, "sampledata: cannot write the settings files in %s\n", base.string().c_str());
  return good;
}

// The files written on several threads; those written through the
// program's own file layer (its packed files) stay on this one.
bool writeFiles(const fs::path& base, const std::vector<DataFile>& files) {
  std::vector<const DataFile*> parallel, serial;
  for (const DataFile& file : files) {
    bool ownWriter = file.extension == "vyn" || file.extension == "dmo";
    (ownWriter ? serial : parallel).push_back(&file);
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> good{true};
  auto work = [&] {
    for (size_t i = next++; i < parallel.size(); i = next++) {
      if (!parallel[i]->write((base / parallel[i]->relativePath()).string())) good = false;
    }
  };
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (const DataFile* file : serial) {
    if (!file->write((base / file->relativePath()).string())) good = false;
  }
  for (std::thread& t : pool) t.join();
  return good;
}

bool writeManifest(const fs::path& base, const std::vector<DataFile>& files) {
  std::ofstream out(base / "data" / "MANIFEST.txt", std::ios::binary);
  out << "# The default data set, made by tools/sampledata. One line per file:\n"
         "# path below the player's directory, category, bytes, other spellings the\n"
         "# program asks for it by ('-': none), and the classes that use it.\n";
  for (const DataFile& file : files) {
    std::string spellings;
    for (const std::string& s : file.alsoRequestedAs) spellings += (spellings.empty() ? "" : ",") + s;
    out << file.relativePath() << '\t' << file.category << '\t' << fs::file_size(base / file.relativePath()) << '\t'
        << (spellings.empty() ? "-" : spellings) << '\t' << file.users << '\n';
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sampledata <base directory>\n");
    return 2;
  }
  const fs::path base(argv[1]);
  for (const Category& c : categories()) fs::create_directories(base / c.directory);
  const std::vector<DataFile> files = dataSet();
  // The manifest goes last: without it the build runs the tool again.
  std::error_code ignored;
  fs::remove(base / "data" / "MANIFEST.txt", ignored);
  bool good = writeSettings(base);
  good = writeFiles(base, files) && good;
  if (!good) {
    std::fprintf(stderr, "sampledata: the default data set is incomplete\n");
    return 1;
  }
  if (!writeManifest(base, files)) {
    std::fprintf(stderr, "sampledata: cannot write the manifest\n");
    return 1;
  }
  return 0;
}
