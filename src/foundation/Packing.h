#pragma once
// Packing of whole files: one zlib stream (RFC 1950) holding the whole
// content, deflated by zlib at level 9 with its default window and memory,
// inflated by libdeflate in one call (the same stream format, a few times
// faster). Neither direction has a fixed size area: output takes what it
// needs up to maxPackedContent, or the smaller limit a reader gives (the
// unpacked room doubles from a guess and the stream is inflated again;
// what was never written is never touched), and a stream that is cut off,
// damaged, followed by stray bytes or larger than that limit is a failure,
// never shorter data.
#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes in one block from the C heap. Growth leaves the new bytes as they
// are (no clearing of memory about to be written) and may extend the block
// where it lies instead of copying it.
class ByteBlock {
 public:
  ByteBlock() = default;
  ~ByteBlock();
  ByteBlock(const ByteBlock&) = delete;
  ByteBlock& operator=(const ByteBlock&) = delete;

  char* data() { return bytes; }
  const char* data() const { return bytes; }
  size_t size() const { return length; }
  size_t capacity() const { return room; }
  bool empty() const { return length == 0; }

  // False, with the contents as they were, when the heap cannot give it.
  bool resize(size_t n);
  // Room for n bytes whose present contents need not be kept (nothing is
  // copied when the block is replaced); the length becomes 0.
  bool reserveDiscarding(size_t n);
  // Appends with room doubling, so writes of small pieces stay cheap.
  bool append(const void* source, size_t n);
  void assign(const void* source, size_t n);
  // Gives the block back.
  void clear();
  void swap(ByteBlock& other);
  // Gives the block to the spare blocks of the file layer, whose next file
  // takes it up instead of fresh memory (see takeSpare); empty afterwards.
  void recycle();
  // When empty: takes up a spare block, preferring the smallest that holds
  // `wanted` bytes (else the largest), its contents discarded.
  void takeSpare(size_t wanted);

 private:
  bool reserve(size_t n);

  char* bytes = nullptr;
  size_t length = 0;
  size_t room = 0;
};

// The largest content packed or unpacked (what an Array<char> can hold).
constexpr int32_t maxPackedContent = 1 << 30;

// Deflates `length` bytes at `source` into `packed` (replacing its contents).
// On failure: the fatal error "compressMemory - deflate should report
// Z_STREAM_END", `packed` empty and false.
bool compressMemory(const void* source, int32_t length, std::vector<char>& packed);
// Inflates the stream at `source` into `unpacked` (replacing its contents).
// False, with `unpacked` empty, unless the bytes are exactly one whole stream.
bool uncompressMemory(const void* source, int32_t length, std::vector<char>& unpacked);
bool uncompressMemory(const void* source, int32_t length, ByteBlock& unpacked);

// What inflating a whole stream within a limit gave. Anything but `whole`
// leaves `unpacked` empty; `overLimit` stops as soon as the output passes
// the limit (at most maxPackedContent), whatever follows.
enum class Unpacked { whole, damaged, overLimit };
Unpacked uncompressWithin(const void* source, int32_t length, ByteBlock& unpacked, int32_t limit);
