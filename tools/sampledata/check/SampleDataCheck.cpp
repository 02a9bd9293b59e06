// sampledata_check: the build's step for the default data set. It starts
// the generator only when the set needs it: when the manifest is missing or
// was written by another build of the generator, when a file it lists is
// missing or differs from its line, or when there is no "demo.cfg". On an
// intact set it only reads the files, each where the player would open it
// (letter case aside) and only when it is a regular file: anything else at
// a listed name (a folder, a FIFO, a link) is the generator's to move
// aside. It is built without the sanitizers,
// whose start-up alone costs more than that reading; the generator, which
// shares its reading of the manifest, is built with them.
//
//   sampledata_check <generator> <base directory>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "../Manifest.h"

namespace {

bool intact(const std::string& generator, const std::string& base) {
  Manifest manifest;
  if (!readManifest(base + "/data/MANIFEST.txt", manifest)) return false;
  Fingerprint print;
  if (!fingerprintFile(generator, print) || print != manifest.generator || manifest.files.empty()) return false;
  for (const ManifestEntry& entry : manifest.files) {
    const Place place = placeOf(base, entry.path);
    if (!place.regular || !fingerprintFile(place.path, print) || print != entry.file) return false;
  }
  return placeOf(base, "demo.cfg").present;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sampledata_check <generator> <base directory>\n");
    return 2;
  }
  if (intact(argv[1], argv[2])) return 0;
  char* const generatorArguments[] = {argv[1], argv[2], nullptr};
  execv(argv[1], generatorArguments);
  std::fprintf(stderr, "sampledata_check: cannot start %s\n", argv[1]);
  return 1;
}
