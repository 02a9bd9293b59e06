#pragma once
// Files written whole or not at all: beside their place first, then
// renamed over it (the program's own replacing write), so a run stopped
// halfway leaves the previous file and a temporary one, which the next run
// removes (removeStaleWrites).
#include <string>

// False, with a message naming the file, when it cannot be written.
bool writeWholeFile(const std::string& path, const std::string& bytes);
// The temporary files that stopped runs left in the directory.
void removeStaleWrites(const std::string& directory);
