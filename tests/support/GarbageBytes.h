#pragma once
// Bytes that are no file of any kind the system reads: the same fixed
// pseudo-random sequence on every run. Header-only.
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string garbageBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345u;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}
