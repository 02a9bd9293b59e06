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
// Only a regular file is read (a link is followed to one): a FIFO or a
// device, which could be read for ever, counts as one that cannot.
bool fingerprintFile(const std::string& path, Fingerprint& print);
bool readWholeFile(const std::string& path, std::string& bytes);

// What lies at a name of the set below the base directory, by the rule the
// player opens it by: the name as written, or where nothing has that name,
// an entry spelt in another letter case (the file layer's lookup). That
// entry is the file at the name, whatever it is; it is not followed when
// it is a link.
struct Place {
  std::string path;      // the entry's path, the name as written when nothing lies there
  std::string ownName;   // the same, relative to the base directory
  bool present = false;
  bool regular = false;  // a regular file, whose bytes may be read
};
Place placeOf(const std::string& base, const std::string& relativePath);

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
// not well formed are left out, and so are lines naming a path that leads
// outside the base directory (with a line on the debug channel); a header
// without a generator gives one not known: what they described is made
// anew.
std::string manifestText(const Manifest& manifest);
Manifest parseManifest(const std::string& text);
// The manifest of the file; false when there is none to read.
bool readManifest(const std::string& path, Manifest& manifest);
