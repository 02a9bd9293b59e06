#pragma once
// A packed file that unpacks far beyond its own size: `header`, then zeros
// up to `total` unpacked bytes, as one zlib stream written piece by piece
// (never held whole), so a test can make a 1 MB file of 1 GiB. Header-only.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

inline void writePackedZeros(const std::string& path, const std::string& header, size_t total) {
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
