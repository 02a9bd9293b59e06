#include "foundation/Packing.h"

#include <libdeflate.h>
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

ByteBlock::~ByteBlock() { memFreeContent(bytes); }

namespace {

// Blocks given back by closed files, taken up by the next ones: a file
// layer that reads one packed file after another then touches fresh pages
// only for a file larger than any before it (first touching a page costs
// more than inflating into it on some machines). Two blocks: the packed
// bytes and the unpacked content of one open. Larger blocks go back to the
// heap, so a huge file leaves no huge block behind.
struct SpareBlock {
  char* bytes = nullptr;
  size_t room = 0;
};
SpareBlock spares[2];
constexpr size_t largestSpare = size_t(64) << 20;

}  // namespace

bool ByteBlock::reserve(size_t n) {
  if (n <= room) return true;
  void* grown = memTryReallocContent(bytes, n);
  if (grown == nullptr) return false;
  bytes = static_cast<char*>(grown);
  room = n;
  return true;
}

bool ByteBlock::reserveDiscarding(size_t n) {
  length = 0;
  if (n <= room) return true;
  clear();
  return reserve(n);
}

bool ByteBlock::resize(size_t n) {
  if (n < length && n > 0) {
    // Cut to size: the tail goes back to the heap.
    void* cut = memShrinkContent(bytes, n);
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
  memFreeContent(bytes);
  bytes = nullptr;
  length = 0;
  room = 0;
}

void ByteBlock::swap(ByteBlock& other) {
  std::swap(bytes, other.bytes);
  std::swap(length, other.length);
  std::swap(room, other.room);
}

void ByteBlock::recycle() {
  if (bytes == nullptr || room > largestSpare) {
    clear();
    return;
  }
  SpareBlock* smallest = &spares[0];
  for (SpareBlock& spare : spares) {
    if (spare.room < smallest->room) smallest = &spare;
  }
  if (smallest->room < room) {
    std::swap(smallest->bytes, bytes);
    std::swap(smallest->room, room);
  }
  clear();
}

void ByteBlock::takeSpare(size_t wanted) {
  if (bytes != nullptr) return;
  SpareBlock* pick = nullptr;
  for (SpareBlock& spare : spares) {
    if (spare.bytes != nullptr && spare.room >= wanted && (pick == nullptr || spare.room < pick->room)) pick = &spare;
  }
  for (SpareBlock& spare : spares) {
    if (pick == nullptr && spare.bytes != nullptr) pick = &spare;
    if (pick != nullptr && pick->room < wanted && spare.room > pick->room) pick = &spare;
  }
  if (pick == nullptr) return;
  bytes = pick->bytes;
  room = pick->room;
  length = 0;
  *pick = SpareBlock();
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

// The one decompressor of the file layer (its tables are reused by every
// call; one thread).
libdeflate_decompressor* decompressor() {
  static libdeflate_decompressor* one = libdeflate_alloc_decompressor();
  return one;
}

// Packed data of this kind inflates to a few times its size, so the first
// room is generous: room never written is never touched.
size_t firstRoom(int32_t packedLength, size_t limit) {
  int64_t room = static_cast<int64_t>(packedLength) * 16;
  return std::min(static_cast<size_t>(std::max<int64_t>(room, 65536)), limit);
}

}  // namespace

// The whole stream in one call into room of a guessed size; a content
// larger than the room is inflated again into twice the room (the work
// thrown away stays below what the last attempt does). Every growth passes
// the limit check here: a stream that does not fit in room of the limit is
// over it.
Unpacked uncompressWithin(const void* source, int32_t length, ByteBlock& unpacked, int32_t limit) {
  if (length <= 0 || limit <= 0) {
    unpacked.clear();
    return Unpacked::damaged;
  }
  size_t most = static_cast<size_t>(std::min(limit, maxPackedContent));
  unpacked.takeSpare(firstRoom(length, most));
  size_t room = std::min(std::max(unpacked.capacity(), firstRoom(length, most)), most);
  libdeflate_result result = LIBDEFLATE_INSUFFICIENT_SPACE;
  size_t used = 0;
  size_t produced = 0;
  for (;;) {
    if (!unpacked.reserveDiscarding(room)) {
      result = LIBDEFLATE_BAD_DATA;  // no memory for it: not whole, not known to be over the limit
      break;
    }
    result = libdeflate_zlib_decompress_ex(decompressor(), source, static_cast<size_t>(length), unpacked.data(), room,
                                           &used, &produced);
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == most) break;
    room = std::min(room * 2, most);
  }
  if (result != LIBDEFLATE_SUCCESS || used != static_cast<size_t>(length)) {
    unpacked.clear();
    return result == LIBDEFLATE_INSUFFICIENT_SPACE && room == most ? Unpacked::overLimit : Unpacked::damaged;
  }
  unpacked.resize(produced);
  return Unpacked::whole;
}
