#include "foundation/Packing.h"

#include <zlib.h>

#include "foundation/Diagnostics.h"

namespace {

Bytef* bytesOf(std::vector<char>& block, int32_t at) { return reinterpret_cast<Bytef*>(block.data() + at); }

}  // namespace

bool compressMemory(const void* source, int32_t length, std::vector<char>& packed) {
  packed.clear();
  z_stream z{};
  bool done = length >= 0 && deflateInit(&z, 9) == Z_OK;
  if (done) {
    uLong bound = deflateBound(&z, static_cast<uLong>(length));
    done = bound <= static_cast<uLong>(maxPackedContent);
    if (done) {
      packed.resize(bound);
      z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
      z.avail_in = static_cast<uInt>(length);
      z.next_out = bytesOf(packed, 0);
      z.avail_out = static_cast<uInt>(bound);
      done = deflate(&z, Z_FINISH) == Z_STREAM_END;
      packed.resize(z.total_out);
    }
    deflateEnd(&z);
  }
  if (!done) {
    fatalError("compressMemory - deflate should report Z_STREAM_END");
    packed.clear();
  }
  return done;
}

bool uncompressMemory(const void* source, int32_t length, std::vector<char>& unpacked) {
  unpacked.clear();
  z_stream z{};
  if (length <= 0 || inflateInit(&z) != Z_OK) return false;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  z.avail_in = static_cast<uInt>(length);
  // Packed data of this kind inflates to a few times its size; start there
  // and double while the stream goes on.
  int64_t room = static_cast<int64_t>(length) * 4 < 65536 ? 65536 : static_cast<int64_t>(length) * 4;
  if (room > maxPackedContent) room = maxPackedContent;
  unpacked.resize(static_cast<size_t>(room));
  int result = Z_OK;
  while (true) {
    int32_t produced = static_cast<int32_t>(z.total_out);
    z.next_out = bytesOf(unpacked, produced);
    z.avail_out = static_cast<uInt>(unpacked.size() - static_cast<size_t>(produced));
    result = inflate(&z, Z_FINISH);
    if (result == Z_STREAM_END || z.avail_out != 0) break;
    if (result != Z_OK && result != Z_BUF_ERROR) break;
    // The output area is full: grow it, unless the limit is reached.
    if (unpacked.size() >= static_cast<size_t>(maxPackedContent)) break;
    size_t bigger = unpacked.size() * 2;
    unpacked.resize(bigger > static_cast<size_t>(maxPackedContent) ? static_cast<size_t>(maxPackedContent) : bigger);
  }
  bool whole = result == Z_STREAM_END && z.avail_in == 0;
  int32_t total = static_cast<int32_t>(z.total_out);
  inflateEnd(&z);
  if (!whole) {
    unpacked.clear();
    return false;
  }
  unpacked.resize(static_cast<size_t>(total));
  return true;
}
