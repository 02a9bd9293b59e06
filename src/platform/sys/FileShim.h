#pragma once
// The file-open shim: how the program's own path texts reach the Linux file
// system. The program builds its paths with '\' (settings made on Windows) or
// '/', and its data was made on a case-insensitive file system, so:
//  - '\' and '/' both separate; a leading separator or a drive letter ("C:")
//    makes a path absolute (the drive letter itself is dropped);
//  - a path that does not exist as written is looked up case-insensitively,
//    one component at a time; what cannot be matched stays as written.
//
// Writes that replace a file go to a temporary file beside it, synced to
// the disk and renamed over the target only once everything was written,
// so a failed write (or a power loss) never destroys the previous good
// file. Every file the program writes goes this way (a recorded stream, the
// container, a VYN file, a picture). The temporary file of "dir/name" is
// "dir/.name.zd-tmp-<pid>-<n>", a name no user gives a file. No temporary
// file outlives its write: a failed or abandoned write removes it, the
// program's own ends (sysEndProcess, a second stop signal) remove those of
// the writes they cut off, and the temporary files a killed run left are
// removed at the next write of the same file and by the start-up sweeps
// (sysRemoveStaleReplaceFiles).
//
// Test seams (sysInjectFault): "sysOpenFile" fails the next open,
// "sysSyncFile" the next sync of a replacing write's temporary file,
// "sysCommitReplace" the next commit of a replacing write.
#include <cstdio>
#include <string>

// The path with native separators and without a drive letter.
std::string sysNativePath(const char* path);
// The native path, each missing component replaced by an existing entry of
// the same name in another letter case (when there is one).
std::string sysResolvePath(const char* path);
// True for a leading '\' or '/', or a drive letter followed by ':'.
bool sysIsAbsolutePath(const char* path);
// True for a path that stays below the directory it is taken in: not empty,
// not absolute and without ".." components.
bool sysStaysBelow(const char* path);

// fopen through the shim.
FILE* sysOpenFile(const char* path, const char* mode);
// Creates one directory; true when it exists afterwards.
bool sysCreateDirectory(const char* path);
bool sysIsDirectory(const char* path);
bool sysRemoveFile(const char* path);

// A write that replaces `target` as a whole.
struct SysReplaceFile {
  FILE* stream = nullptr;
  std::string target;  // resolved native path of the file to replace
  std::string temp;    // the temporary file being written
  int unfinished = -1;  // its entry among the unfinished writes, -1: none
};
// Opens a fresh temporary file beside the target; false when it cannot.
// First removes what killed writes of the same target left.
bool sysBeginReplace(const char* path, SysReplaceFile& file);
// Flushes, syncs and closes the temporary file, renames it over the target
// and syncs the target's directory. False when a step up to the rename
// failed: the temporary file is removed and the target is left as it was.
bool sysCommitReplace(SysReplaceFile& file);
// Closes and removes the temporary file; the target is left as it was.
void sysAbandonReplace(SysReplaceFile& file);
// Removes the temporary files of replacing writes in `directory` whose
// writer is no longer running (a write killed before its commit), and no
// other file; the count removed.
int sysRemoveStaleReplaceFiles(const char* directory);
// Removes the temporary file of every replacing write begun and not yet
// committed or abandoned, for an end of the process that cuts them off.
// Async-signal-safe.
void sysRemoveUnfinishedReplaceFiles();
