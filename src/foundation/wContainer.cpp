#include "foundation/wContainer.h"

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/SettingsReader.h"
#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"

wContainer fileContainer;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Turns both file-layer switches off for its lifetime and restores them.
class SwitchesOff {
 public:
  SwitchesOff() : savedRead(readFromContainer), savedRecord(recordUsedFiles) {
    readFromContainer = false;
    recordUsedFiles = false;
  }
  ~SwitchesOff() { restore(); }
  void restore() {
    readFromContainer = savedRead;
    recordUsedFiles = savedRecord;
  }

 private:
  bool savedRead;
  bool savedRecord;
};

bool writeWhole(const String& path, const char* bytes, int32_t count) {
  SysReplaceFile file;
  if (!sysBeginReplace(path.getChars(), file)) return false;
  if (count > 0 && std::fwrite(bytes, 1, static_cast<size_t>(count), file.stream) != static_cast<size_t>(count)) {
    sysAbandonReplace(file);
    return false;
  }
  return sysCommitReplace(file);
}

// Creates every directory on the way to the entry, below the base directory.
void createDirectoriesFor(const String& entryName) {
  String directory = entryName.getPath();
  const char* chars = directory.getChars();
  for (int i = 0; i < directory.length(); ++i) {
    if (!isSeparator(chars[i]) || i == 0) continue;
    String prefix(directory);
    prefix.erase(i, prefix.length() - i);
    sysCreateDirectory((baseDirectory + prefix).getChars());
  }
}

}  // namespace

wContainer::wContainer() : name("-empty-") {}

void wContainer::reset() {
  clearEntries();
  name = "-empty-";
  generate = false;
}

void wContainer::serialize(wFile& file) { entries.serializeElements(file); }

void wContainer::clearEntries() {
  entries.clear();
  content.clear();
}

void wContainer::import(wFile& file) {
  clearEntries();
  int32_t count = 0;
  file.read(&count, 4);
  if (file.isDamaged()) return;
  int64_t needed = static_cast<int64_t>(count) * wContainerFileEntry::minStoredBytes;
  if (count < 0 || needed > file.bytesRemaining()) {
    file.markNotFitting("stored count", count);
    return;
  }
  if (!entries.setCountFromFile(count, file)) return;
  for (int32_t i = 0; i < count && !file.isDamaged(); ++i) entries[i].import(file);
  if (file.isDamaged()) {
    entries.clear();
    return;
  }
  // Entries read in place point into the file's content, which stays here.
  file.takeContent(content);
}

void wContainer::setup(const String& containerName, bool generateMode) {
  name = containerName;
  generate = generateMode;
  if (generate) {
    recordUsedFiles = true;
    readFromContainer = false;
    return;
  }
  recordUsedFiles = false;
  readFromContainer = runSettings().readBool(SettingKey::useContainer);
  if (!readFromContainer) return;
  load();
  if (runSettings().readBool(SettingKey::extractContainer)) extractContainer();
}

void wContainer::switchOff() {
  generate = false;
  recordUsedFiles = false;
  readFromContainer = false;
}

String wContainer::relativeName(const String& path) const {
  String relative(path);
  if (baseDirectory.length() > 0) relative.replace(baseDirectory, "");
  return relative;
}

void wContainer::addFile(const String& path) {
  wContainerFileEntry entry;
  entry.setName(relativeName(path));
  entries.add(entry);
}

wContainerFileEntry* wContainer::findFile(const String& path) {
  String relative = relativeName(path);
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    if (entries[i].isLoaded() && entries[i].hasName(relative)) return &entries[i];
  }
  return nullptr;
}

String wContainer::containerPath() {
  String path;
  buildFilePath(path, name, "pkd", "main");
  return path;
}

void wContainer::load() {
  if (generate) return;
  SwitchesOff off;
  String path = containerPath();
  if (!fileExists(path)) {
    off.restore();
    userWarning(String("wContainer::load - file not found:") + quotedInput(name));
    return;
  }
  wFile file(path, false);
  import(file);
  bool damaged = file.isDamaged();
  const String damage = file.getDamage();
  file.close();
  off.restore();
  if (damaged) {
    clearEntries();
    consoleWarning(String("wContainer::load - damaged container file") + because(damage) + ":" + quotedInput(name));
    return;
  }
  debugOutput();
}

void wContainer::removeDuplicates() {
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    String entryName = entries[i].getName();
    for (int32_t j = i + 1; j < entries.getCount();) {
      if (entries[j].hasName(entryName)) {
        entries.remove(j);  // the last entry moves into j: look at j again
      } else {
        ++j;
      }
    }
  }
}

void wContainer::loadFiles() {
  for (int32_t i = 0; i < entries.getCount(); ++i) entries[i].loadFile();
}

// A recorded file that could not be read is left out rather than shipped
// as an empty file.
void wContainer::dropUnloadedEntries() {
  for (int32_t i = 0; i < entries.getCount();) {
    if (entries[i].isLoaded()) {
      ++i;
      continue;
    }
    consoleWarning(String("wContainer::save - left out, not readable:") + quotedInput(entries[i].getName()));
    entries.remove(i);
  }
}

// A file asked for in several letter cases is recorded once per spelling,
// since a lookup keeps to the case. An extraction creates the file under the
// first of them and writes the others over it (the disk ignores the case),
// so the spelling the file has on disk goes first: it comes back under its
// own name. Both entries were read from the one file and hold its bytes, so
// swapping their names swaps them.
void wContainer::putDiskSpellingsFirst() {
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    const String first = entries[i].diskPath();
    const std::string onDisk = sysResolvePath(first.getChars());
    if (onDisk == sysNativePath(first.getChars())) continue;
    for (int32_t j = i + 1; j < entries.getCount(); ++j) {
      if (sysNativePath(entries[j].diskPath().getChars()) != onDisk) continue;
      const String spelling = entries[j].getName();
      entries[j].setName(entries[i].getName());
      entries[i].setName(spelling);
      break;
    }
  }
}

void wContainer::save() {
  if (!generate) return;
  String path = containerPath();
  removeDuplicates();
  loadFiles();
  dropUnloadedEntries();
  putDiskSpellingsFirst();
  debugOutput();
  wFile file(path, true);
  bool written = file.isOpened();
  if (written) {
    serialize(file);
    file.close();
    written = !file.isDamaged();
  }
  if (!written) {
    fatalError(String("wContainer::save - couldn't write container") + because(file.getDamage()) + ":" +
               quotedInput(path));
  }
}

bool wContainer::isSafeEntryName(const String& entryName) {
  const char* chars = entryName.getChars();
  return sysStaysBelow(chars) && !isSeparator(chars[entryName.length() - 1]);
}

void wContainer::extractContainer() {
  for (int32_t i = 0; i < entries.getCount(); ++i) {
    wContainerFileEntry& entry = entries[i];
    String entryName = entry.getName();
    if (!isSafeEntryName(entryName)) {
      consoleWarning(String("wContainer::extractContainer - refused unsafe name:") + quotedInput(entryName));
      continue;
    }
    createDirectoriesFor(entryName);
    if (!writeWhole(baseDirectory + entryName, entry.getData(), entry.getSize())) {
      fatalError(String("wContainer::extractContainer - couldn't create file:") + quotedInput(entryName));
    }
  }
}

void wContainer::debugOutput() {
  trace("----------------------------------------------");
  trace("--  wContainer Debug Output ------------------");
  trace("----------------------------------------------");
  for (int32_t i = 0; i < entries.getCount(); ++i) entries[i].debugOutput();
}
