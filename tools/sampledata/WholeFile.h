#pragma once
// Files written whole or not at all: beside their place first, then
// renamed over it (the program's own replacing write), so a run stopped
// halfway leaves the previous file and a temporary one, which the next run
// removes (removeStaleWrites).
#include <string>

class Object;

// False, with a message naming the file and why, when it cannot be
// written, also when it cannot be created.
bool writeWholeFile(const std::string& path, const std::string& bytes);
// Writes the object's stored form through the program's own file layer
// (packed for "vyn" and "dmo"); false, with the same message, when it
// cannot be written.
bool writeStoredForm(const std::string& path, Object& object);
// The message of every writer that failed: "sampledata: cannot write
// <path> (<why>)". False, for the writer to return. Writing to the disk
// failing (a full disk) is said for the first file only: it stops the
// step's writes (writesStopped), and the files after it fail without a
// line of their own.
bool cannotWrite(const std::string& path, const std::string& why);
// The reason of a write the disk refused.
extern const char* const kDiskFailed;
// Whether writing to the disk has failed in this run: no file is written
// from then on.
bool writesStopped();
// The temporary files that stopped runs left in the directory.
void removeStaleWrites(const std::string& directory);
