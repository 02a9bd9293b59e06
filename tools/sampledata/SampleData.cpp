// sampledata: makes the default data set below a base directory (the
// directory of the player) what this build of the generator writes, and
// mends it on every run: the data tree of every picture, object, font,
// script, recorded MIDI stream and the music, the settings files of every
// mode in "cfg/", "demo.cfg" when there is none yet, and last the manifest
// "data/MANIFEST.txt". Deterministic: fixed seeds, no clock.
//
//   sampledata <base directory>
//
// The manifest lists each file's bytes and CRC-32 and names the generator's
// build. While the same build runs, a data file that still matches its line
// stays and every other one is written again: a run on an intact set only
// reads it. A new build writes every data file again, except one whose
// material did not change (the music, which lame would encode anew) and is
// intact. Files outside the set (a user's) are left alone; so is
// "demo.cfg", which holds a user's settings. What lies at a listed name
// is what the player would open under it: where the set's own spelling is
// missing, a file spelt in another letter case is the file at that name.
// A present file that no manifest line vouches for (one that differs from
// its line, one a missing or cut manifest does not list, a folder, a link,
// a FIFO) may hold a user's work (a recording over "demo.dmo"): it is
// moved beside its place as "<its own name>.changed" before the set's own
// is written, and the copy stays when its bytes differ from the set's. A
// file that cannot be moved aside is not written; a file that cannot be
// written keeps its place; either fails the run, which then leaves the
// manifest as it was.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DataSet.h"
#include "Manifest.h"
#include "Settings.h"
#include "WholeFile.h"

namespace fs = std::filesystem;

namespace {

// What a run goes by: the last manifest, and whether the same build of the
// generator wrote it.
struct Run {
  fs::path base;
  Manifest last;
  bool sameGenerator = false;
};

// A file moved out of a listed name's way: its name before and after
// (relative to the base), and its bytes when they could be read.
struct Kept {
  std::string from;
  std::string to;
  bool read = false;
  Fingerprint print;
};

// A data file after the run: its manifest line, whether the run changed it
// and whether that went well.
struct Outcome {
  ManifestEntry entry;
  bool changed = false;
  bool good = true;
  std::vector<Kept> kept;  // what lay in the way of the file written, and where it went
};

ManifestEntry describe(const DataFile& file) {
  ManifestEntry entry;
  entry.path = file.relativePath();
  entry.category = file.category;
  for (const std::string& s : file.alsoRequestedAs) {
    entry.alsoRequestedAs += (entry.alsoRequestedAs.empty() ? "" : ",") + s;
  }
  entry.users = file.users;
  return entry;
}

// Moves a file that may hold a user's work out of the way, under the first
// free name of "<path>.changed", "<path>.changed-2", ... below the base (a
// link is moved itself, not followed); the name it took, relative to the
// base, or "" (with a message) when it could not be moved.
std::string keepCopy(const fs::path& base, const std::string& path) {
  for (int n = 1;; ++n) {
    const std::string kept = path + ".changed" + (n == 1 ? std::string() : "-" + std::to_string(n));
    std::error_code error;
    if (fs::exists(fs::symlink_status(base / kept, error))) continue;
    if (std::rename((base / path).c_str(), (base / kept).c_str()) == 0) return kept;
    std::fprintf(stderr, "sampledata: cannot keep %s as %s (%s), so it is not written again\n", path.c_str(),
                 kept.c_str(), std::strerror(errno));
    return std::string();
  }
}

// What lies at a data file's name before the run (its Place): nothing, a
// file whose bytes were read, or one whose bytes are not known (a folder,
// a link, a FIFO, a file that cannot be read).
struct Found {
  Place place;
  bool read = false;
  Fingerprint print;

  bool holds(const Fingerprint& bytes) const { return read && print == bytes; }
};

Found look(const fs::path& base, const std::string& listed) {
  Found found;
  found.place = placeOf(base.string(), listed);
  found.read = found.place.regular && fingerprintFile(found.place.path, found.print);
  return found;
}

// Moves whatever the player would open under the listed name out of the
// way: the entry found, then any in yet another letter case that the
// write would reach once it is gone. False when one cannot be moved.
bool clearTheWay(const Run& run, const std::string& listed, const Found& found, Outcome& out) {
  for (Found in = found; in.place.present; in = look(run.base, listed)) {
    const std::string kept = keepCopy(run.base, in.place.ownName);
    if (kept.empty()) return false;
    out.kept.push_back({in.place.ownName, kept, in.read, in.print});
  }
  return true;
}

// After a failed write, which put nothing in their place, the kept files
// go back.
void putBack(const Run& run, Outcome& out) {
  while (!out.kept.empty()) {
    const Kept& kept = out.kept.back();
    if (std::rename((run.base / kept.to).c_str(), (run.base / kept.from).c_str()) != 0) return;
    out.kept.pop_back();
  }
}

// A run stopped (killed) between moving a file aside and writing the set's
// own in its place left the copy: "<path>.changed", "-2", ... holding the
// bytes just written or those the last manifest lists for the path. Such a
// copy is the set's own, never a user's, and goes once the file is back.
void removeOwnCopies(const Run& run, const Outcome& out) {
  const ManifestEntry* listed = run.last.find(out.entry.path);
  for (int n = 1;; ++n) {
    const std::string name = out.entry.path + ".changed" + (n == 1 ? std::string() : "-" + std::to_string(n));
    std::error_code error;
    if (!fs::exists(fs::symlink_status(run.base / name, error))) return;
    const bool keptNow = std::any_of(out.kept.begin(), out.kept.end(), [&](const Kept& k) { return k.to == name; });
    Fingerprint print;
    if (keptNow || !fs::is_regular_file(fs::symlink_status(run.base / name, error)) ||
        !fingerprintFile((run.base / name).string(), print)) {
      continue;
    }
    if (print == out.entry.file || (listed != nullptr && print == listed->file)) std::remove((run.base / name).c_str());
  }
}

// Writes the set's own file at the outcome's path. A present file that no
// manifest line vouches for is moved aside first, and the copy stays unless
// it held the bytes written.
void writeOwn(const DataFile& file, const std::string& material, const Run& run, const Found& found, bool vouched,
              Outcome& out) {
  const bool clear = found.place.present && !vouched;
  if (clear && !clearTheWay(run, out.entry.path, found, out)) {
    out.good = false;
    putBack(run, out);
    return;
  }
  // A vouched file is written again where it lies, in its own letter case.
  const std::string path = clear ? (run.base / out.entry.path).string() : found.place.path;
  out.good = file.material ? file.writeFrom(path, material) : file.write(path);
  out.good = out.good && fingerprintFile(path, out.entry.file);
  out.changed = out.good && !(found.holds(out.entry.file) && found.place.path == path);
  if (!out.good) {
    putBack(run, out);
    return;
  }
  // A copy of the set's own bytes only lost its manifest line, and goes.
  std::vector<Kept> stay;
  for (const Kept& kept : out.kept) {
    const bool setsOwn = kept.read && kept.print == out.entry.file;
    if (!setsOwn || std::remove((run.base / kept.to).c_str()) != 0) stay.push_back(kept);
  }
  out.kept = stay;
  removeOwnCopies(run, out);
}

Outcome settle(const DataFile& file, const Run& run) {
  Outcome out;
  out.entry = describe(file);
  const ManifestEntry* listed = run.last.find(out.entry.path);
  const Found found = look(run.base, out.entry.path);
  const bool intact = listed != nullptr && found.holds(listed->file);
  if (intact && run.sameGenerator) {
    out.entry.file = listed->file;
    out.entry.hasMaterial = listed->hasMaterial;
    out.entry.material = listed->material;
    removeOwnCopies(run, out);
    return out;
  }
  // After the disk refused a write, nothing more is written.
  if (writesStopped()) {
    out.good = false;
    return out;
  }
  std::string material;
  if (file.material) {
    material = file.material();
    out.entry.hasMaterial = true;
    out.entry.material = fingerprintOf(material);
    if (intact && listed->hasMaterial && listed->material == out.entry.material) {
      out.entry.file = listed->file;
      removeOwnCopies(run, out);
      return out;
    }
  }
  writeOwn(file, material, run, found, intact, out);
  return out;
}

// The files written on several threads; those written through the
// program's own file layer (its packed files) stay on this one.
std::vector<Outcome> settleAll(const std::vector<DataFile>& files, const Run& run) {
  std::vector<Outcome> outcomes(files.size());
  std::vector<size_t> parallel, serial;
  for (size_t i = 0; i < files.size(); ++i) {
    bool ownWriter = files[i].extension == "vyn" || files[i].extension == "dmo";
    (ownWriter ? serial : parallel).push_back(i);
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k = next++; k < parallel.size(); k = next++) outcomes[parallel[k]] = settle(files[parallel[k]], run);
  };
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (size_t i : serial) outcomes[i] = settle(files[i], run);
  for (std::thread& t : pool) t.join();
  return outcomes;
}

// Writes the text unless the file has it already; `changed` tells which.
bool settleText(const fs::path& path, const std::string& text, bool& changed) {
  std::string current;
  changed = !readWholeFile(path.string(), current) || current != text;
  return !changed || writeWholeFile(path.string(), text);
}

// "demo.cfg" is written only when the player would open none: a settings
// file there, in whatever letter case, is the user's and stays as it is.
bool settleCurrentSettings(const fs::path& base, std::vector<std::string>& changedPaths) {
  if (placeOf(base.string(), "demo.cfg").present) return true;
  if (writesStopped()) return false;
  for (const SettingsFile& file : settingsFiles()) {
    if (file.name != defaultSettingsName()) continue;
    changedPaths.push_back("demo.cfg");
    return writeWholeFile((base / "demo.cfg").string(), file.text);
  }
  return false;
}

void reportKept(const std::vector<Kept>& copies) {
  for (const Kept& kept : copies) {
    std::printf("sampledata: %s differed from the default data set, kept as %s\n", kept.from.c_str(),
                kept.to.c_str());
  }
}

void reportKeptCopies(const std::vector<Outcome>& outcomes) {
  for (const Outcome& outcome : outcomes) reportKept(outcome.kept);
}

// The manifest's name goes by the case rule of every listed name: what the
// player would open under it is the set's own manifest only when it is
// spelt as listed and reads as one; anything else there (a user's
// "manifest.txt", a folder) is moved aside as "<its own name>.changed",
// said, before the manifest is written. False when one cannot be moved.
bool clearTheManifestsWay(const Run& run, const std::string& listed) {
  std::vector<Kept> copies;
  bool good = true;
  for (Place place = placeOf(run.base.string(), listed); place.present; place = placeOf(run.base.string(), listed)) {
    Manifest own;
    if (place.ownName == listed && place.regular && readManifest(place.path, own) &&
        (!own.files.empty() || own.generator.bytes > 0)) {
      break;
    }
    const std::string kept = keepCopy(run.base, place.ownName);
    if (kept.empty()) {
      good = false;
      break;
    }
    copies.push_back({place.ownName, kept, false, Fingerprint()});
  }
  reportKept(copies);
  return good;
}

void report(const fs::path& base, const Run& run, const std::vector<std::string>& changedPaths) {
  if (changedPaths.empty()) return;
  if (run.last.files.empty()) {
    std::printf("sampledata: wrote the default data set in %s (%zu files)\n", base.string().c_str(),
                changedPaths.size());
    return;
  }
  for (const std::string& path : changedPaths) std::printf("sampledata: wrote %s\n", path.c_str());
}

// The run's last line; where the disk refused a write, the step stopped
// there, and the line counts the files it did not write.
void reportIncomplete(const fs::path& base, const std::vector<Outcome>& outcomes) {
  if (!writesStopped()) {
    std::fprintf(stderr, "sampledata: the default data set in %s is incomplete\n", base.string().c_str());
    return;
  }
  const long notWritten =
      std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome& outcome) { return !outcome.good; });
  std::fprintf(stderr,
               "sampledata: the default data set in %s is incomplete: writing to the disk failed, so the step "
               "stopped, and %ld %s not written\n",
               base.string().c_str(), notWritten, notWritten == 1 ? "file was" : "files were");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sampledata <base directory>\n");
    return 2;
  }
  Run run;
  run.base = fs::path(argv[1]);
  std::error_code error;
  // The base directory is the directory of the category "main".
  for (const Category& c : categories()) {
    fs::create_directories(run.base / c.directory, error);
    removeStaleWrites((run.base / c.directory).string());
  }
  const std::string manifestName = "data/MANIFEST.txt";
  const fs::path manifestPath = run.base / manifestName;
  readManifest(manifestPath.string(), run.last);
  Manifest now;
  if (!fingerprintFile("/proc/self/exe", now.generator)) now.generator = Fingerprint();
  run.sameGenerator = now.generator.bytes > 0 && now.generator == run.last.generator;

  const std::vector<DataFile> files = dataSet();
  std::vector<std::string> changedPaths;
  bool good = true;
  const std::vector<Outcome> outcomes = settleAll(files, run);
  for (const Outcome& outcome : outcomes) {
    good = good && outcome.good;
    if (outcome.changed) changedPaths.push_back(outcome.entry.path);
    now.files.push_back(outcome.entry);
  }
  reportKeptCopies(outcomes);
  good = settleCurrentSettings(run.base, changedPaths) && good;
  report(run.base, run, changedPaths);
  // The manifest last, and only for a complete set: a run that failed
  // leaves the last one, so the next run checks again what this one wrote.
  bool manifestChanged = false;
  if (!good || !clearTheManifestsWay(run, manifestName) ||
      !settleText(manifestPath, manifestText(now), manifestChanged)) {
    reportIncomplete(run.base, outcomes);
    return 1;
  }
  return 0;
}
