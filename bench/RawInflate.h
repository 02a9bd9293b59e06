#pragma once
// The baselines of the packed readers: a packed file read whole from disk
// and inflated in one call, by zlib or by libdeflate, into a block of its
// known unpacked size. The blocks come from the allocation functions the
// readers use (so both pay the same page faults), the inflater's result is
// checked, and both blocks are given back, as a reader gives back what it
// does not keep.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ColdPasses.h"
#include "foundation/System.h"

enum class Inflater { zlib, libdeflate };

inline const char* inflaterName(Inflater inflater) { return inflater == Inflater::zlib ? "zlib" : "libdeflate"; }

inline bool inflateWhole(Inflater inflater, const char* packed, size_t packedBytes, char* out, size_t unpackedBytes) {
  if (inflater == Inflater::zlib) {
    uLongf produced = static_cast<uLongf>(unpackedBytes);
    int result = uncompress(reinterpret_cast<Bytef*>(out), &produced, reinterpret_cast<const Bytef*>(packed),
                            static_cast<uLong>(packedBytes));
    return result == Z_OK && produced == unpackedBytes;
  }
  // One decompressor for the run, made on first use, as the reader's.
  static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  return libdeflate_zlib_decompress(decompressor, packed, packedBytes, out, unpackedBytes, nullptr) ==
         LIBDEFLATE_SUCCESS;
}

// Reads the file at `path` and inflates it; false when anything fails or
// the content is not `unpackedBytes` long.
inline bool readAndInflate(Inflater inflater, const std::string& path, size_t unpackedBytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fseek(file, 0, SEEK_END);
  long packedBytes = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  char* packed = static_cast<char*>(memAlloc(static_cast<size_t>(packedBytes)));
  bool read = std::fread(packed, 1, static_cast<size_t>(packedBytes), file) == static_cast<size_t>(packedBytes);
  std::fclose(file);
  char* out = static_cast<char*>(memAlloc(unpackedBytes));
  bool whole = read && inflateWhole(inflater, packed, static_cast<size_t>(packedBytes), out, unpackedBytes);
  benchmark::DoNotOptimize(out);
  memFree(out);
  memFree(packed);
  return whole;
}

// The cold pass of the baseline: arguments "zlib" or "libdeflate", the
// file's path and its unpacked size.
inline bool timedReadAndInflate(const std::vector<std::string>& a, cold::Timer& timer) {
  Inflater inflater = a.at(0) == "zlib" ? Inflater::zlib : Inflater::libdeflate;
  size_t bytes = std::strtoull(a.at(2).c_str(), nullptr, 10);
  timer.start();
  bool whole = readAndInflate(inflater, a.at(1), bytes);
  timer.stop();
  return whole;
}
