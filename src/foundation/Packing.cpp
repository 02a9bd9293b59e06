#include "foundation/Packing.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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

namespace {

// Inflate hands its output on in steps of this size.
constexpr size_t kInflateStep = size_t(256) << 10;

// The Adler-32 sum of the inflated content, taken by zlib's adler32 while
// inflate goes on: on a second thread once the content is longer than one
// step, in line before that (or when no thread can be started). Each step
// is summed once it is final; inflate never writes it again.
class ContentChecksum {
 public:
  ContentChecksum() = default;
  ~ContentChecksum() { stop(); }
  ContentChecksum(const ContentChecksum&) = delete;
  ContentChecksum& operator=(const ContentChecksum&) = delete;

  // The first `end` bytes at `base` are final; `last`: nothing follows.
  void publish(const char* base, size_t end, bool last) {
    if (!started && !inLine) {
      if (last) inLine = true;
      else startWorker();
    }
    if (inLine) {
      sumInLine(base, end);
      return;
    }
    std::lock_guard<std::mutex> hold(lock);
    from = base;
    published = end;
    changed.notify_all();
  }

  // Returns once every published byte is summed: the block may then move.
  void waitUntilSummed() {
    if (!started) return;
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return summed == published; });
  }

  // The sum of everything published.
  uLong finish() {
    stop();
    return sum;
  }

 private:
  void startWorker() {
    // std::thread reports a thread it cannot start by throwing; the sum is
    // then taken in line.
    try {
      worker = std::thread([this] { run(); });
      started = true;
    } catch (const std::system_error&) {
      inLine = true;
    }
  }

  void sumInLine(const char* base, size_t end) {
    sum = adler32_z(sum, reinterpret_cast<const Bytef*>(base + summed), end - summed);
    summed = end;
  }

  void run() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [this] { return stopping || summed < published; });
      if (summed == published) return;
      const char* start = from + summed;
      size_t n = published - summed;
      uLong running = sum;
      hold.unlock();
      running = adler32_z(running, reinterpret_cast<const Bytef*>(start), n);
      hold.lock();
      sum = running;
      summed += n;
      changed.notify_all();
    }
  }

  void stop() {
    if (!started) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
      changed.notify_all();
    }
    worker.join();
    started = false;
  }

  std::mutex lock;
  std::condition_variable changed;
  std::thread worker;
  bool started = false;
  bool inLine = false;
  bool stopping = false;
  const char* from = nullptr;
  size_t published = 0;
  size_t summed = 0;
  uLong sum = adler32(0L, Z_NULL, 0);
};

// Inflates into `block` in steps, doubling it whenever it is full, up to
// maxPackedContent; the result of the last inflate call. Every step written
// goes to `check`.
int inflateGrowing(z_stream& z, ByteBlock& block, size_t firstRoom, ContentChecksum& check) {
  if (!block.resize(firstRoom) && !block.resize(std::min(firstRoom, size_t(1) << 20))) return Z_MEM_ERROR;
  for (;;) {
    size_t end = std::min(block.size(), static_cast<size_t>(z.total_out) + kInflateStep);
    z.next_out = reinterpret_cast<Bytef*>(block.data() + z.total_out);
    z.avail_out = static_cast<uInt>(end - z.total_out);
    int result = inflate(&z, Z_NO_FLUSH);
    check.publish(block.data(), z.total_out, result != Z_OK);
    if (result != Z_OK && result != Z_BUF_ERROR) return result;
    // Room left: the input ran out before the stream ended.
    if (z.avail_out != 0) return Z_BUF_ERROR;
    if (z.total_out < block.size()) continue;
    if (block.size() >= static_cast<size_t>(maxPackedContent)) {
      // Full at the limit: the stream must end here, adding nothing.
      unsigned char extra = 0;
      z.next_out = &extra;
      z.avail_out = 1;
      result = inflate(&z, Z_NO_FLUSH);
      return z.avail_out == 1 ? result : Z_BUF_ERROR;
    }
    size_t next = std::min(block.size() * 2, static_cast<size_t>(maxPackedContent));
    check.waitUntilSummed();
    if (!block.resize(next)) return Z_MEM_ERROR;
  }
}

// The stream's own sum of its content: its last four bytes, high byte first.
uLong storedChecksum(const void* source, int32_t length) {
  const auto* end = static_cast<const unsigned char*>(source) + length;
  return (uLong(end[-4]) << 24) | (uLong(end[-3]) << 16) | (uLong(end[-2]) << 8) | uLong(end[-1]);
}

}  // namespace

bool uncompressMemory(const void* source, int32_t length, ByteBlock& unpacked) {
  unpacked.clear();
  z_stream z{};
  if (length <= 0 || inflateInit(&z) != Z_OK) return false;
  // inflate checks the header and reads past the sum at the end; the sum
  // itself is taken alongside (ContentChecksum) and compared here.
  inflateValidate(&z, 0);
  z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  z.avail_in = static_cast<uInt>(length);
  // Packed data of this kind inflates to a few times its size; the first
  // room is generous, as room never written is never touched, and the
  // block is cut to the content at the end.
  int64_t room = static_cast<int64_t>(length) * 16 < 65536 ? 65536 : static_cast<int64_t>(length) * 16;
  if (room > maxPackedContent) room = maxPackedContent;
  ContentChecksum check;
  int result = inflateGrowing(z, unpacked, static_cast<size_t>(room), check);
  uLong sum = check.finish();
  // A stream that ended has read its four-byte sum as the last input.
  bool whole = result == Z_STREAM_END && z.avail_in == 0 && sum == storedChecksum(source, length);
  uLong total = z.total_out;
  inflateEnd(&z);
  if (!whole) {
    unpacked.clear();
    return false;
  }
  if (total == 0) {
    unpacked.clear();
  } else {
    unpacked.resize(static_cast<size_t>(total));
  }
  return true;
}
