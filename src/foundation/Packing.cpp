#include "foundation/Packing.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/System.h"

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

ByteBlock::~ByteBlock() { std::free(bytes); }

bool ByteBlock::reserve(size_t n) {
  if (n <= room) return true;
  void* grown = memAdviseLarge(std::realloc(bytes, n), n);
  if (grown == nullptr) return false;
  bytes = static_cast<char*>(grown);
  room = n;
  return true;
}

bool ByteBlock::resize(size_t n) {
  if (n < length && n > 0) {
    // Cut to size: the tail goes back to the heap.
    void* cut = std::realloc(bytes, n);
    if (cut != nullptr) {
      bytes = static_cast<char*>(cut);
      room = n;
    }
  } else if (!reserve(n)) {
    return false;
  }
  length = n;
  return true;
}

bool ByteBlock::append(const void* source, size_t n) {
  if (n == 0) return true;
  if (length + n > room && !reserve(std::max(length + n, room * 2))) return false;
  std::memcpy(bytes + length, source, n);
  length += n;
  return true;
}

void ByteBlock::assign(const void* source, size_t n) {
  length = 0;
  if (!append(source, n)) clear();
}

void ByteBlock::clear() {
  std::free(bytes);
  bytes = nullptr;
  length = 0;
  room = 0;
}

bool uncompressMemory(const void* source, int32_t length, std::vector<char>& unpacked) {
  ByteBlock block;
  bool whole = uncompressMemory(source, length, block);
  unpacked.assign(block.data(), block.data() + block.size());
  return whole;
}

bool uncompressMemory(const void* source, int32_t length, ByteBlock& unpacked) {
  return uncompressWithin(source, length, unpacked, maxPackedContent) == Unpacked::whole;
}

namespace {

// Inflates into `block`, doubling it whenever it is full, up to `limit`;
// the result of the last inflate call. A stream that goes on past the limit
// leaves z.total_out above it.
int inflateGrowing(z_stream& z, ByteBlock& block, size_t firstRoom, size_t limit) {
  if (!block.resize(firstRoom) && !block.resize(std::min(firstRoom, size_t(1) << 20))) return Z_MEM_ERROR;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(block.data() + z.total_out);
    z.avail_out = static_cast<uInt>(block.size() - z.total_out);
    int result = inflate(&z, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_BUF_ERROR) return result;
    // Room left: the input ran out before the stream ended.
    if (z.avail_out != 0) return Z_BUF_ERROR;
    if (block.size() >= limit) {
      // Full at the limit: the stream must end here, adding nothing.
      unsigned char extra = 0;
      z.next_out = &extra;
      z.avail_out = 1;
      result = inflate(&z, Z_NO_FLUSH);
      return z.avail_out == 1 ? result : Z_BUF_ERROR;
    }
    size_t next = std::min(block.size() * 2, limit);
    if (!block.resize(next)) return Z_MEM_ERROR;
  }
}

}  // namespace

Unpacked uncompressWithin(const void* source, int32_t length, ByteBlock& unpacked, int32_t limit) {
  unpacked.clear();
  z_stream z{};
  if (length <= 0 || limit <= 0 || inflateInit(&z) != Z_OK) return Unpacked::damaged;
  if (limit > maxPackedContent) limit = maxPackedContent;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  z.avail_in = static_cast<uInt>(length);
  // Packed data of this kind inflates to a few times its size; the first
  // room is generous, as room never written is never touched, and the
  // block is cut to the content at the end.
  int64_t room = static_cast<int64_t>(length) * 16 < 65536 ? 65536 : static_cast<int64_t>(length) * 16;
  if (room > limit) room = limit;
  int result = inflateGrowing(z, unpacked, static_cast<size_t>(room), static_cast<size_t>(limit));
  bool whole = result == Z_STREAM_END && z.avail_in == 0;
  bool overLimit = z.total_out > static_cast<uLong>(limit);
  uLong total = z.total_out;
  inflateEnd(&z);
  if (!whole) {
    unpacked.clear();
    return overLimit ? Unpacked::overLimit : Unpacked::damaged;
  }
  if (total == 0) {
    unpacked.clear();
  } else {
    unpacked.resize(static_cast<size_t>(total));
  }
  return Unpacked::whole;
}
