/*
 * Writes the manifest as text, reads it back, and takes the fingerprints (byte count and CRC-32)
 * that it records. manifestText() and parseManifest() must change together, since both rely on the
 * same seven tab-separated fields with '-' for an absent value. File contents are read through
 * readChunks(), which accepts regular files alone. A line that cannot be parsed is dropped instead
 * of failing the read, so a damaged manifest yields fewer entries.
 */
#include "Manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "platform/sys/DebugOutput.h"
#include "platform/sys/FileShim.h"

namespace {

const char* const kHeader =
    "# The default data set, made by tools/sampledata. One line per file: path\n"
    "# below the player's directory, category, bytes, CRC-32, bytes:CRC-32 of\n"
    "# the material it is encoded from ('-': none), other spellings the program\n"
    "# asks for it by ('-': none), and the classes that use it. Last, the\n"
    "# bytes:CRC-32 of the generator's executable that wrote it.\n";
// Begins with '#' like the header, so no header line may start with this whole text, or
// parseManifest() would take it for the generator's line.
const char* const kGeneratorTag = "# generator ";

// Pass 0 to begin and the former result to go on. A length of 3 GiB is handled in three pieces of
// 2^30 bytes; a length of 0 returns crc unchanged.
uint32_t crcUpdate(uint32_t crc, const char* data, size_t length) {
  // zlib takes at most a uInt per call.
  while (length > 0) {
    const uInt chunk = static_cast<uInt>(length < (1u << 30) ? length : (1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data), chunk));
    data += chunk;
    length -= chunk;
  }
  return crc;
}

std::string printText(const Fingerprint& print) {
  // The longest print takes 20 digits, a colon, 8 hex digits and the closing null: 30 bytes.
  char text[40];
  std::snprintf(text, sizeof text, "%" PRIu64 ":%08" PRIx32, print.bytes, print.crc);
  return text;
}

bool parseNumber(const std::string& text, int base, uint64_t limit, uint64_t& value) {
  // strtoull accepts a sign and skips leading blanks, and would turn -1 into the largest value, so
  // these are refused beforehand.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
  if (*end != '\0' || parsed > limit) return false;
  value = parsed;
  return true;
}

bool parseCrc(const std::string& text, uint32_t& crc) {
  uint64_t value = 0;
  if (text.size() != 8 || !parseNumber(text, 16, UINT32_MAX, value)) return false;
  crc = static_cast<uint32_t>(value);
  return true;
}

// Can fail with print half filled: 120:00ab sets bytes to 120 before the CRC is refused for not
// having 8 digits.
bool parsePrint(const std::string& text, Fingerprint& print) {
  const size_t colon = text.find(':');
  return colon != std::string::npos && parseNumber(text.substr(0, colon), 10, UINT64_MAX, print.bytes) &&
         parseCrc(text.substr(colon + 1), print.crc);
}

// The tab-separated fields, an empty last one included.
std::vector<std::string> fieldsOf(const std::string& line) {
  // Empty fields keep their place, so n tabs always give n + 1 fields and the positions in
  // parseLine() hold.
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
    fields.push_back(line.substr(from, tab - from));
    from = tab + 1;
  }
  fields.push_back(line.substr(from));
  return fields;
}

// Fills entry step by step and may return false with part of it set, so the caller must discard it
// then. A tab inside a value would make an eighth field and lose the line.
bool parseLine(const std::string& line, ManifestEntry& entry) {
  const std::vector<std::string> f = fieldsOf(line);
  if (f.size() != 7 || f[0].empty() || !parseNumber(f[2], 10, UINT64_MAX, entry.file.bytes) ||
      !parseCrc(f[3], entry.file.crc)) {
    return false;
  }
  if (!sysStaysBelow(f[0].c_str())) {
    const std::string said = "sampledata: a manifest line names a path outside the base directory, ignored: ";
    OutputDebugStringA((said + f[0] + "\n").c_str());
    return false;
  }
  entry.hasMaterial = f[4] != "-";
  if (entry.hasMaterial && !parsePrint(f[4], entry.material)) return false;
  entry.path = f[0];
  entry.category = f[1];
  entry.alsoRequestedAs = f[5] == "-" ? "" : f[5];
  entry.users = f[6];
  return true;
}

// Opens a regular file for reading, and never one whose reading could wait
// or go on for ever (a FIFO, a device): its kind is looked at before the
// open, which does not wait, and again on what was opened.
FILE* openRegularFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The path may name something else by the time it is opened, hence the second look at the
  // descriptor itself. On success the FILE owns the descriptor; otherwise it has to be closed
  // here.
  FILE* file = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ::fdopen(fd, "rb") : nullptr;
  if (file == nullptr) ::close(fd);
  return file;
}

// Hands every chunk of a regular file's bytes on; false when it cannot be
// read.
bool readChunks(const std::string& path, const std::function<void(const char*, size_t)>& take) {
  FILE* file = openRegularFile(path);
  if (file == nullptr) return false;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) take(chunk, n);
  // fread returns 0 both at the end and on an error, and ferror tells them apart. On an error,
  // take may already have received earlier chunks.
  const bool good = std::ferror(file) == 0;
  std::fclose(file);
  return good;
}

}  // namespace

Fingerprint fingerprintOf(const std::string& bytes) {
  return {bytes.size(), crcUpdate(0, bytes.data(), bytes.size())};
}

// Carries the CRC from chunk to chunk, so a large file need not fit in memory. On false, print may
// cover only the part that was read.
bool fingerprintFile(const std::string& path, Fingerprint& print) {
  print = Fingerprint();
  return readChunks(path, [&](const char* chunk, size_t n) {
    print.crc = crcUpdate(print.crc, chunk, n);
    print.bytes += n;
  });
}

Place placeOf(const std::string& base, const std::string& relativePath) {
  const std::string prefix = base.empty() || base.back() == '/' ? base : base + "/";
  Place place;
  place.path = sysResolvePath((prefix + relativePath).c_str());
  // The path below base as sysResolvePath() spelled it; a result that does not begin with the
  // prefix leaves the requested spelling.
  place.ownName =
      place.path.compare(0, prefix.size(), prefix) == 0 ? place.path.substr(prefix.size()) : relativePath;
  struct stat status {};
  // lstat looks at a link itself, so a symbolic link, even a dangling one, counts as present but
  // not regular.
  place.present = ::lstat(place.path.c_str(), &status) == 0;
  place.regular = place.present && S_ISREG(status.st_mode);
  return place;
}

// Among entries with the same path the first wins. The pointer leads into files and is valid only
// until that vector changes.
const ManifestEntry* Manifest::find(const std::string& path) const {
  for (const ManifestEntry& entry : files) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

std::string manifestText(const Manifest& manifest) {
  std::string text = kHeader;
  for (const ManifestEntry& e : manifest.files) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08" PRIx32, e.file.crc);
    text += e.path + '\t' + e.category + '\t' + std::to_string(e.file.bytes) + '\t' + crc + '\t' +
            (e.hasMaterial ? printText(e.material) : "-") + '\t' +
            (e.alsoRequestedAs.empty() ? "-" : e.alsoRequestedAs) + '\t' + e.users + '\n';
  }
  return text + kGeneratorTag + printText(manifest.generator) + '\n';
}

Manifest parseManifest(const std::string& text) {
  Manifest manifest;
  std::stringstream in(text);
  std::string line;
  const std::string tag = kGeneratorTag;
  while (std::getline(in, line)) {
    ManifestEntry entry;
    // Must come before the test for '#', which would skip this line as a comment. A print that
    // fails to parse is reset, since its byte count may already be set.
    if (line.compare(0, tag.size(), tag) == 0) {
      if (!parsePrint(line.substr(tag.size()), manifest.generator)) manifest.generator = Fingerprint();
    } else if (!line.empty() && line[0] != '#' && parseLine(line, entry)) {
      manifest.files.push_back(entry);
    }
  }
  return manifest;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  return readChunks(path, [&](const char* chunk, size_t n) { bytes.append(chunk, n); });
}

// True means that the file could be read, even if no line of it was usable. On false, manifest
// keeps its former contents.
bool readManifest(const std::string& path, Manifest& manifest) {
  std::string text;
  if (!readWholeFile(path, text)) return false;
  manifest = parseManifest(text);
  return true;
}
