#pragma once
// Where files are: the base directory (the executable's own directory), the
// data categories, and the two switches that tie file opens to the container.
#include "foundation/String.h"

// The executable's directory with its trailing separator.
extern String baseDirectory;
// When true, a read open that finds no disk file is served from the container.
extern bool readFromContainer;
// When true, every read open records its path in the container.
extern bool recordUsedFiles;

// Start-up: checks the zlib version, finds the base directory, turns both
// switches on (the container set-up gives them their values for the run).
void initFileIO();
// The base directory of an executable path: its directory, without a final
// "Debug" or "Release" directory (the build folders of the original layout).
String baseDirectoryOf(const String& executablePath);

// `out` becomes directory + name + "." + extension, the directory chosen by
// the category ("main", "vyn", "demo", "level", "misc", "music", "textures",
// "vrml"); true when the file exists on disk or in the container.
bool buildFilePath(String& out, const String& name, const String& extension, const String& category);
// A category's directory: the base directory, or the directory setting
// (absolute when it starts with a drive letter or '/', else under the base).
String categoryDirectory(const String& category);
// Start-up, once the settings and the command line are read: removes what
// replacing writes killed before their end left in the folders the player
// writes into: the base directory (the container, the screenshot),
// "demoPath" (the recording), "objectPath" (VYN files converted from VRML)
// and "texturePath" (the sphere test's cube faces). Traced per folder.
void removeStaleWrites();
// True when the file opens for reading, or the container holds it loaded.
bool fileExists(const String& path);
// Records the path in the container while recordUsedFiles is on.
void registerUsedFile(const String& path);

// True for a name that stays in its directory: no '/', '\\' or ':' and no
// "..". Every setting that names a file takes only such names
// (SettingsReader::readPlainName; the directory settings are the user's to
// point wherever the data is).
bool isPlainName(const String& name);
