/*
 * Creates the directory through mkdtemp; an empty root records failure, and the destructor then
 * removes nothing.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zdtest-XXXXXX").string();
  // Overwrites the X's in place, so pattern must be writable.
  char* made = ::mkdtemp(pattern.data());
  root = made ? std::string(made) + "/" : std::string();
}

TempDir::~TempDir() {
  if (root.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}
