#pragma once
// The manifest data/MANIFEST.txt: what the generator wrote, one line per
// file below a header that names the build of the generator that wrote it.
// A line holds the path below the base directory, the category, the file's
// bytes and CRC-32, those of the material it was encoded from ('-' for a
// file made directly), the other spellings the program asks for it by ('-':
// none) and the classes that use it. While the same build of the generator
// runs, a file that still has its listed bytes and CRC-32 is what it would
// write again, and stays.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The length and CRC-32 of some bytes.
struct Fingerprint {
  uint64_t bytes = 0;
  uint32_t crc = 0;
  bool operator==(const Fingerprint& other) const { return bytes == other.bytes && crc == other.crc; }
  bool operator!=(const Fingerprint& other) const { return !(*this == other); }
};

Fingerprint fingerprintOf(const std::string& bytes);
// A file's fingerprint; false when it cannot be read (a missing file).
bool fingerprintFile(const std::string& path, Fingerprint& print);
bool readWholeFile(const std::string& path, std::string& bytes);

struct ManifestEntry {
  std::string path;
  std::string category;
  Fingerprint file;
  bool hasMaterial = false;
  Fingerprint material;
  std::string alsoRequestedAs;  // comma-separated, "" for none
  std::string users;
};

struct Manifest {
  // The generator's executable; a zero length for one not known.
  Fingerprint generator;
  std::vector<ManifestEntry> files;

  const ManifestEntry* find(const std::string& path) const;
};

// The manifest's text, and the manifest read back from it. Lines that are
// not well formed are left out, and a header without a generator gives one
// not known: what they described is made anew.
std::string manifestText(const Manifest& manifest);
Manifest parseManifest(const std::string& text);
// The manifest of the file; false when there is none to read.
bool readManifest(const std::string& path, Manifest& manifest);
