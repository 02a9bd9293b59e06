#pragma once
// A fresh temporary directory, removed with everything in it at the end.
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing '/'.
  const std::string& path() const { return root; }
  std::string file(const std::string& name) const { return root + name; }

 private:
  std::string root;
};
