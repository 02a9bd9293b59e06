#pragma once
// Shared by the tests of the math value types: a serialize/import round trip
// through a real file, and element-wise matrix comparison.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Matrix.h"
#include "foundation/wFile.h"
#include "support/TempDir.h"

// Serializes `written` into a fresh file, imports it into `readBack` and
// returns the bytes the file held.
template <class T>
std::vector<unsigned char> roundTrip(T& written, T& readBack) {
  TempDir dir;
  std::string path = dir.file("value.bin");
  {
    wFile out(path.c_str(), true);
    written.serialize(out);
    out.close();
  }
  std::ifstream raw(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(raw)),
                                   std::istreambuf_iterator<char>());
  wFile in(path.c_str(), false);
  readBack.import(in);
  EXPECT_FALSE(in.isDamaged());
  in.close();
  return bytes;
}

inline void expectMatrixNear(const Matrix& expected, const Matrix& actual, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}
