// Packed files ("vyn", "dmo", "pkd": one zlib stream holding the whole
// file) and plain files read through wFile. A packed file opens whole or
// empty and damaged, exactly when the bytes are one complete stream; reads
// never leave the content and fill what lies past the end with zeros; what
// was read packs again and reads back the same.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Packing.h"
#include "foundation/wFile.h"
#include "support/FuzzSupport.h"

namespace {

// zlib's own verdict, independent of the reader: the bytes are exactly one
// whole stream. Its content goes to `content`.
bool isOneWholeStream(const uint8_t* data, size_t size, std::vector<char>& content) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  char chunk[16384];
  int result = Z_OK;
  content.clear();
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    content.insert(content.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    if (result == Z_BUF_ERROR && stream.avail_in > 0) result = Z_OK;
  }
  bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole;
}

std::vector<char> readAll(wFile& file) {
  std::vector<char> content(static_cast<size_t>(file.size(true)));
  file.read(content.data(), static_cast<int>(content.size()));
  return content;
}

void checkPacked(const uint8_t* data, size_t size) {
  std::vector<char> expected;
  bool whole = isOneWholeStream(data, size, expected);
  std::string path = fuzzScratch() + "input.vyn";
  fuzzWriteFile(path, data, size);

  wFile file(String(path.c_str()), false);
  FUZZ_CHECK(file.isOpened());
  FUZZ_CHECK(file.isDamaged() == !whole);
  std::vector<char> content = readAll(file);
  FUZZ_CHECK(!file.isDamaged() == whole);
  if (!whole) {
    FUZZ_CHECK(content.empty());
    return;
  }
  FUZZ_CHECK(content == expected);
  // One byte more than there is: zero, and the file is damaged from then on.
  char past = 'x';
  file.read(&past, 1);
  FUZZ_CHECK(past == 0 && file.isDamaged());
  file.close();

  std::string copy = fuzzScratch() + "copy.dmo";
  wFile out(String(copy.c_str()), true);
  out.write(content.data(), static_cast<int>(content.size()));
  out.close();
  FUZZ_CHECK(!out.isDamaged());
  wFile again(String(copy.c_str()), false);
  FUZZ_CHECK(!again.isDamaged() && readAll(again) == content);
}

// A plain file: reads at the positions the input asks for.
void checkPlain(const uint8_t* data, size_t size) {
  std::string path = fuzzScratch() + "input.txt";
  fuzzWriteFile(path, data, size);
  wFile file(String(path.c_str()), false);
  FUZZ_CHECK(file.isOpened() && file.size(true) == static_cast<int>(size));
  FuzzInput steps(data, size);
  char buffer[64];
  for (int i = 0; i < 8; ++i) {
    int at = static_cast<int>(steps.byte()) * 3 % (static_cast<int>(size) + 8);
    int count = steps.byte() % sizeof buffer;
    file.seek(at);
    FUZZ_CHECK(file.tell() == at);
    std::memset(buffer, 'x', sizeof buffer);
    bool wasDamaged = file.isDamaged();
    file.read(buffer, count);
    int inside = at >= static_cast<int>(size) ? 0 : std::min(count, static_cast<int>(size) - at);
    FUZZ_CHECK(std::memcmp(buffer, data + (inside > 0 ? at : 0), static_cast<size_t>(inside)) == 0);
    for (int k = inside; k < count; ++k) FUZZ_CHECK(buffer[k] == 0);
    FUZZ_CHECK(file.isDamaged() == (wasDamaged || inside < count));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  checkPacked(data, size);
  checkPlain(data, size);
  std::vector<char> unpacked;
  std::vector<char> expected;
  FUZZ_CHECK(uncompressMemory(data, static_cast<int32_t>(size), unpacked) == isOneWholeStream(data, size, expected));
  fuzzResetState();
  return 0;
}
