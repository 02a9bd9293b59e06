#pragma once
// wContainer: one packed file holding the data files of a run, so a finished
// demo ships as a single file. Generating: every file read during the run is
// recorded by path and written into the container at exit. Using: the
// container is loaded at start-up and serves every read that finds no file
// on disk; optionally its files are written back to disk.
//
// Stored (inside the packed "pkd" stream) as an int32 count and the entries.
// Every count and size read is checked against the bytes that remain; a
// damaged container loads as an empty one. Extraction writes only below the
// base directory.
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/Packing.h"
#include "foundation/String.h"
#include "foundation/wContainerFileEntry.h"

class wContainer : public Object {
 public:
  wContainer();

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  // Start-up, right after the settings file: the container's name (without
  // extension) and whether this run generates it.
  void setup(const String& containerName, bool generateMode);
  // Start-up without a container (its name was refused): nothing is
  // recorded for one and nothing is served from one.
  void switchOff();
  void addFile(const String& path);
  // The first loaded entry named like the path (base directory removed).
  wContainerFileEntry* findFile(const String& path);

  void load();
  void save();
  void removeDuplicates();
  void loadFiles();
  void extractContainer();
  void debugOutput();

  int32_t getEntryCount() const { return entries.getCount(); }
  wContainerFileEntry& getEntry(int32_t i) { return entries[i]; }
  String getName() const { return name; }
  bool isGenerating() const { return generate; }
  // Back to the start-up state: no entries, no name, not generating.
  void reset();

  // True for a name that stays below the directory it is extracted into:
  // relative, without drive letter and without ".." components.
  static bool isSafeEntryName(const String& entryName);

 private:
  String containerPath();
  String relativeName(const String& path) const;
  void dropUnloadedEntries();
  void putDiskSpellingsFirst();
  void clearEntries();

  Array<wContainerFileEntry> entries;
  String name;
  bool generate = false;
  // The unpacked container file whose bytes the loaded entries keep where
  // they lie: one block, no copy of each file.
  ByteBlock content;
};

// The one container of the run.
extern wContainer fileContainer;
