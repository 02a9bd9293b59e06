#pragma once
// Packing of whole files: one zlib stream (RFC 1950) holding the whole
// content, deflated at level 9 with zlib's default window and memory.
// Neither direction has a fixed size area: output takes what it needs up to
// maxPackedContent (a stream that unpacks to more than a few times its size
// is measured first, so no block larger than the content is held), and a
// stream that is cut off, damaged, followed by stray bytes or larger than
// that limit is a failure, never shorter data.
#include <cstdint>
#include <vector>

// The largest content packed or unpacked (what an Array<char> can hold).
constexpr int32_t maxPackedContent = 1 << 30;

// Deflates `length` bytes at `source` into `packed` (replacing its contents).
// On failure: the fatal error "compressMemory - deflate should report
// Z_STREAM_END", `packed` empty and false.
bool compressMemory(const void* source, int32_t length, std::vector<char>& packed);
// Inflates the stream at `source` into `unpacked` (replacing its contents).
// False, with `unpacked` empty, unless the bytes are exactly one whole stream.
bool uncompressMemory(const void* source, int32_t length, std::vector<char>& unpacked);
