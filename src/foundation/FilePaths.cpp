/*
 * Turns a category and a file name into a full path and tells whether that path can be served from
 * disk or from the container. Directories are built on each call from baseDirectory and the run
 * settings, so initFileIO has to run before the first lookup.
 */
#include "foundation/FilePaths.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/Diagnostics.h"
#include "foundation/SettingsReader.h"
#include "foundation/wContainer.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/FileShim.h"
#include "platform/sys/Process.h"

String baseDirectory;
bool readFromContainer = true;
bool recordUsedFiles = true;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Drops a final directory named exactly `name` from a directory text that
// ends with a separator.
void dropFinalDirectory(String& directory, const char* name) {
  String wanted(name);
  int length = directory.length();
  // Where the name would begin if it were the last directory: for "C:\zi\Debug\" that is 12 - 1 -
  // 5 = 6, and erasing 6 characters from there leaves "C:\zi\".
  int start = length - 1 - wanted.length();
  if (start < 0) return;
  const char* chars = directory.getChars();
  // The name must fill a whole component, otherwise "MyDebug\" would be cut to "My".
  bool startsComponent = start == 0 || isSeparator(chars[start - 1]);
  if (!startsComponent) return;
  for (int i = 0; i < wanted.length(); ++i) {
    if (chars[start + i] != wanted.getChars()[i]) return;
  }
  directory.erase(start, wanted.length() + 1);
}

// The directory setting of a category; null for none.
const DirectorySetting* settingOfCategory(const String& category) {
  static const struct {
    const char* category;
    DirectorySetting key;
  } table[] = {
      {"vyn", SettingKey::objectPath},   {"demo", SettingKey::demoPath},         {"level", SettingKey::levelPath},
      {"misc", SettingKey::miscPath},    {"music", SettingKey::musicPath},       {"textures", SettingKey::texturePath},
      {"vrml", SettingKey::vrmlPath},
  };
  // Bound by reference because the address of the row's key is returned; the static table keeps it
  // valid after the call.
  for (const auto& row : table) {
    if (category == row.category) return &row.key;
  }
  return nullptr;
}

bool isAbsoluteDirectory(const String& directory) {
  const char* chars = directory.getChars();
  return (directory.length() > 1 && chars[1] == ':') || (directory.length() > 0 && chars[0] == '/');
}

}  // namespace

String baseDirectoryOf(const String& executablePath) {
  String directory = executablePath.getPath();
  // The order matters: "Release\Debug\" loses both directories, "Debug\Release\" only the last.
  dropFinalDirectory(directory, "Debug");
  dropFinalDirectory(directory, "Release");
  return directory;
}

void initFileIO() {
  const char* version = sysShouldFail("zlibVersion") ? "0" : zlibVersion();
  // Only the first character, the major version, has to agree with the header compiled against.
  if (version[0] != ZLIB_VERSION[0]) fatalError("initFileIO - inkompatible zLib version");
  baseDirectory = baseDirectoryOf(String(sysExecutablePath().c_str()));
  readFromContainer = true;
  recordUsedFiles = true;
}

String categoryDirectory(const String& category) {
  String lower = category.toLower();
  if (lower == "main") return baseDirectory;
  const DirectorySetting* key = settingOfCategory(lower);
  // An unknown category gives an empty text and so ends in the base directory. No separator is
  // added to a setting here.
  String directory = key != nullptr ? runSettings().readString(*key) : String();
  if (isAbsoluteDirectory(directory)) return directory;
  return baseDirectory + directory;
}

bool buildFilePath(String& out, const String& name, const String& extension, const String& category) {
  // The path is filled in even when the result is false, so a caller can still name the missing
  // file.
  out = categoryDirectory(category) + name + "." + extension;
  return fileExists(out);
}

void removeStaleWrites() {
  std::vector<String> swept;
  for (const char* category : {"main", "demo", "vyn", "textures"}) {
    String directory = categoryDirectory(category);
    // Categories may share a directory, for instance when their settings are empty; each distinct
    // text is swept once.
    if (std::find(swept.begin(), swept.end(), directory) != swept.end()) continue;
    swept.push_back(directory);
    int stale = sysRemoveStaleReplaceFiles(directory.getChars());
    if (stale > 0) {
      trace(String("removeStaleWrites - removed stale temporary files: ") + String(stale) + ":" +
            quotedInput(directory));
    }
  }
}

bool fileExists(const String& path) {
  FILE* file = sysOpenFile(path.getChars(), "rb");
  if (file != nullptr) {
    std::fclose(file);
    return true;
  }
  // The container is asked only after the disk open failed.
  return fileContainer.findFile(path) != nullptr;
}

void registerUsedFile(const String& path) {
  if (recordUsedFiles) fileContainer.addFile(path);
}

bool isPlainName(const String& name) {
  const char* text = name.getChars();
  for (int i = 0; i < name.length(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  // Two dots are refused anywhere, so "a..b" fails too, while an empty name passes.
  return name.find("..") < 0;
}
