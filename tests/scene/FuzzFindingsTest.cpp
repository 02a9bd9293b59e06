// Stored records that fuzzing found mishandled, kept as regression cases:
// each must import as damaged and empty, without a sanitizer report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/wFile.h"
#include "scene/CoordKeys.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

struct DamagedRecord {
  const char* what;
  std::string bytes;
};

// Counts near 2^31: the size check itself overflowed before the counts were bounded.
const DamagedRecord damagedCoordKeys[] = {
    {"key and coordinate counts near 2^31", std::string("\0\0\0\0" "\x7f\x7f\x7f\x7f" "\x7f\x7f\x7f\x7f", 12)},
    {"huge coordinate count, two keys", std::string("\0\0\0\0" "\x02\0\0\0" "\xff\xff\xff\x7f", 12)},
};

TEST(FuzzFindingsTest, CoordKeysWithHugeCountsAreDamaged) {
  TempDir dir;
  DebugCapture debug;
  for (const DamagedRecord& record : damagedCoordKeys) {
    SCOPED_TRACE(record.what);
    std::string path = dir.file("keys.bin");
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(record.bytes.data(), 1, record.bytes.size(), out);
    std::fclose(out);
    wFile file(String(path.c_str()), false);
    CoordKeys keys;
    keys.import(file);
    EXPECT_TRUE(file.isDamaged());
    EXPECT_EQ(keys.keys.getCount(), 0);
    EXPECT_EQ(keys.keyValues.getCount(), 0);
  }
}

}  // namespace
