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

namespace {

// Inflates the rest of the stream into `room` bytes at `into`, or, with no
// room, only counts what it would produce (through a scratch area). The
// result of the last inflate call.
int inflateRest(z_stream& z, char* into, size_t room) {
  if (into != nullptr) {
    z.next_out = reinterpret_cast<Bytef*>(into);
    z.avail_out = static_cast<uInt>(room);
    return inflate(&z, Z_FINISH);
  }
  std::vector<char> scratch(size_t(1) << 20);
  int result = Z_OK;
  // Z_BUF_ERROR here means the input ran out before the stream ended.
  while (result == Z_OK && z.total_out <= static_cast<uLong>(maxPackedContent)) {
    z.next_out = reinterpret_cast<Bytef*>(scratch.data());
    z.avail_out = static_cast<uInt>(scratch.size());
    result = inflate(&z, Z_NO_FLUSH);
  }
  return result;
}

bool endsWhole(const z_stream& z, int result) { return result == Z_STREAM_END && z.avail_in == 0; }

}  // namespace

bool uncompressMemory(const void* source, int32_t length, std::vector<char>& unpacked) {
  unpacked.clear();
  z_stream z{};
  if (length <= 0 || inflateInit(&z) != Z_OK) return false;
  auto rewind = [&] {
    z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    z.avail_in = static_cast<uInt>(length);
  };
  rewind();
  // Packed data of this kind inflates to a few times its size: one pass
  // into that room does for nearly every file. A stream that goes on is
  // measured first and inflated again into a block of exactly its size, so
  // nothing larger than the content is ever held.
  int64_t room = static_cast<int64_t>(length) * 4 < 65536 ? 65536 : static_cast<int64_t>(length) * 4;
  if (room > maxPackedContent) room = maxPackedContent;
  unpacked.resize(static_cast<size_t>(room));
  int result = inflateRest(z, unpacked.data(), unpacked.size());
  bool full = z.avail_out == 0 && (result == Z_OK || result == Z_BUF_ERROR);
  if (full) {
    result = inflateRest(z, nullptr, 0);
    uLong total = z.total_out;
    full = endsWhole(z, result) && total <= static_cast<uLong>(maxPackedContent);
    if (full) {
      std::vector<char>().swap(unpacked);
      unpacked.resize(total);
      inflateReset(&z);
      rewind();
      result = inflateRest(z, unpacked.data(), unpacked.size());
    }
  }
  bool whole = endsWhole(z, result);
  uLong total = z.total_out;
  inflateEnd(&z);
  if (!whole) {
    std::vector<char>().swap(unpacked);
    return false;
  }
  unpacked.resize(static_cast<size_t>(total));
  return true;
}
