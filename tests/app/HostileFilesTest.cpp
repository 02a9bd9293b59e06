// Hostile stored files whose counts fit the bytes that follow (a packed file
// may unpack to 1 GiB) but whose elements could never be held: each is a
// clear error naming the file, nothing is allocated for the elements, and
// nothing crashes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/MidiDemo.h"
#include "foundation/FileLayerFixture.h"
#include "foundation/System.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"

namespace {

// A packed file: `header`, then zeros up to `total` unpacked bytes, as one
// zlib stream written piece by piece (never held whole).
void writePackedZeros(const std::string& path, const std::string& header, size_t total) {
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 1), Z_OK);
  std::string zeros(1 << 20, '\0');
  std::string packed(1 << 20, '\0');
  std::string first = header;
  size_t left = total - header.size();
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const std::string& piece = first.empty() ? zeros : first;
    size_t take = first.empty() ? (piece.size() < left ? piece.size() : left) : piece.size();
    if (first.empty()) left -= take;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(take);
    do {
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(packed.size());
      result = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      std::fwrite(packed.data(), 1, packed.size() - z.avail_out, out);
    } while (z.avail_out == 0);
    first.clear();
  }
  deflateEnd(&z);
  std::fclose(out);
}

std::string int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

class HostileFilesTest : public FileLayerTest {};

TEST_F(HostileFilesTest, CountsWhoseElementsCannotBeHeldAreClearErrors) {
  const int32_t events = 67108863;      // 16 stored bytes each: 1 GiB unpacked
  const int32_t entries = 60000000;     // 9 stored bytes each when empty
  const size_t bound = size_t(64) << 20;  // far below what either count asks for
  struct Case {
    const char* what;
    const char* file;
    std::string header;
    size_t unpacked;
    std::function<int32_t(const std::string&)> read;  // the elements kept
    std::string allocation;                           // the trace naming count, size and file
    std::string error;                                // the reader's own report
  };
  const Case cases[] = {
      {"a recorded stream of 67,108,863 events", "rec.dmo", int32Bytes(events), 4 + 16 * size_t(events),
       [](const std::string& path) {
         MidiDemo demo;
         wFile file(String(path.c_str()), false);
         demo.import(file);
         return demo.getCount();
       },
       "Array::import - can't allocate 67108863 elements of " + std::to_string(sizeof(MidiEvent)) + " bytes for:[" +
           path("rec.dmo") + "]",
       "MidiDemo::import - damaged stream:[" + path("rec.dmo") + "]"},
      {"a container of 60 million empty entries", "run.pkd", int32Bytes(entries), 4 + 9 * size_t(entries),
       [](const std::string&) {
         fileContainer.setup("run", false);
         readFromContainer = true;
         fileContainer.load();
         return fileContainer.getEntryCount();
       },
       "Array::import - can't allocate 60000000 elements of " + std::to_string(sizeof(wContainerFileEntry)) +
           " bytes for:[" + path("run.pkd") + "]",
       "wContainer::load - damaged container file:run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writePackedZeros(path(c.file), c.header, c.unpacked);
    debug.clear();
    memResetLargestRequest();
    EXPECT_EQ(c.read(path(c.file)), 0);
    EXPECT_LT(memLargestRequest(), bound);
    EXPECT_TRUE(debug.contains(c.allocation)) << c.allocation;
    EXPECT_TRUE(debug.contains(c.error)) << c.error;
    sysTakeQuitRequest();
  }
}

}  // namespace
