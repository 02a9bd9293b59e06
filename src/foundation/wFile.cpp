/*
 * Reads and writes files through one interface, backed either by a disk stream or by a block of
 * memory. Files with an extension from the packed table are unpacked whole on opening and packed
 * whole on closing; others stream from disk, unless a container entry serves them from memory. A
 * transfer that fails marks the file damaged and keeps the first reason, so callers can run on and
 * ask once at the end. A damaged write is abandoned at close instead of replacing the target.
 */
#include "foundation/wFile.h"

#include <cstring>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/Packing.h"
#include "foundation/wContainer.h"
#include "platform/sys/LoadPhases.h"
#include "platform/sys/Signals.h"

namespace {

// Rewinds the stream after measuring, since openFromDisk reads on from the start; -1 means the
// length could not be found.
int64_t measure(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  int64_t length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return length;
}

String bracketed(const char* text, const String& path) { return String(text) + quotedInput(path) + "]"; }

wFile::OpenHook openHook = nullptr;

// The packed kinds and their budgets.
struct PackedKind {
  const char* extension;
  int32_t budget;
};
constexpr int32_t kMiB = 1 << 20;
constexpr PackedKind kPackedKinds[] = {
    {"dmo", 64 * kMiB},   // a recorded stream: 4 million events, hours of dense playing
    {"vyn", 256 * kMiB},  // one object: millions of vertices
    {"pkd", 512 * kMiB},  // a container: every file of a demo, music included
};

}  // namespace

wFile::wFile(const String& path, bool write) { open(path, write); }

// Going out of scope completes a pending write, but a failure found then can no longer be asked
// for.
wFile::~wFile() {
  if (isOpen) close();
}

bool wFile::isPackedName(const String& path) { return unpackedBudget(path) > 0; }

// A budget of 0 means not packed, so one table decides both whether a file is packed and how far
// it may unpack.
int32_t wFile::unpackedBudget(const String& path) {
  String extension = path.getExtension();
  for (const PackedKind& kind : kPackedKinds) {
    if (extension == kind.extension) return kind.budget;
  }
  return 0;
}

// One hook serves every wFile and runs at each open, before the previous file is closed; null
// turns it off.
void wFile::setOpenHook(OpenHook hook) { openHook = hook; }

void wFile::open(const String& path, bool write) {
  // Every file is a step of whatever long work opens it.
  sysHonourStopSignal();
  if (openHook != nullptr) openHook();
  LoadPhases::Scope phase(LoadPhase::filesRead);
  // Closing may complete an earlier write and mark it damaged, and that mark is cleared below. A
  // caller who needs the outcome must close and ask before reopening.
  if (isOpen) close();
  if (!write) registerUsedFile(path);
  openedPath = path;
  budget = unpackedBudget(path);
  inMemory = budget > 0;
  position = 0;
  damaged = false;
  damage = String();
  memory.recycle();
  if (write) {
    openForWrite(path);
  } else {
    openForRead(path);
  }
}

void wFile::openForWrite(const String& path) {
  if (!sysBeginReplace(path.getChars(), target)) {
    markDamaged("the file could not be created");
    return;
  }
  isOpen = true;
  isWrite = true;
  // Packed content gathers in memory and reaches target.stream only in finishWrite.
  if (!inMemory) stream = target.stream;
}

void wFile::openForRead(const String& path) {
  // A file on disk wins over a container entry of the same name. The entry is looked up in either
  // case, so its absence is traced even when the disk has the file. A file found in neither place
  // stays closed without being marked damaged.
  FILE* disk = sysOpenFile(path.getChars(), "rb");
  wContainerFileEntry* entry = fileContainer.findFile(path);
  if (entry == nullptr) {
    trace(String(inMemory ? "NotFoundContainerFile2" : "NotFoundContainerFile1") + quotedInput(path));
  }
  if (disk != nullptr) {
    openFromDisk(path, disk);
  } else if (!readFromContainer) {
    trace(inMemory ? "wFile::open - error not known2" : "wFile::open - error not known1");
  } else if (entry != nullptr) {
    // Kept beforehand because openFromContainer sets inMemory for plain files too.
    bool packed = inMemory;
    openFromContainer(path, entry->getData(), entry->getSize());
    trace(bracketed(packed ? "wFile::open - loaded packed file from container:[" : "wFile::open - loaded file from container:[",
                    path));
  } else {
    trace(bracketed(inMemory ? "wFile::open - packed fileNotFound:[" : "wFile::open - fileNotFound:[", path) +
          " not in container too");
  }
}

void wFile::openFromDisk(const String& path, FILE* disk) {
  isOpen = true;
  isWrite = false;
  int64_t length = measure(disk);
  if (!inMemory) {
    stream = disk;
    diskLength = length < 0 ? 0 : length;
    return;
  }
  ByteBlock packed;
  bool fits = length >= 0 && length <= maxPackedContent;
  if (fits) packed.takeSpare(static_cast<size_t>(length));
  fits = fits && packed.resize(static_cast<size_t>(length));
  if (fits) fits = std::fread(packed.data(), 1, packed.size(), disk) == packed.size();
  std::fclose(disk);
  // A file that is too long or was not read whole goes on as zero bytes, so the unpacker never
  // sees part of it.
  if (!fits) packed.clear();
  unpackOrMarkDamaged(path, packed.data(), static_cast<int32_t>(packed.size()));
  packed.recycle();
}

void wFile::openFromContainer(const String& path, const char* bytes, int32_t count) {
  bool packed = inMemory;
  inMemory = true;
  isOpen = true;
  isWrite = false;
  if (packed) {
    unpackOrMarkDamaged(path, bytes, count);
  } else {
    memory.assign(bytes, static_cast<size_t>(count > 0 ? count : 0));
  }
}

void wFile::unpackOrMarkDamaged(const String& path, const char* packed, int32_t count) {
  Unpacked result = uncompressWithin(packed, count, memory, budget);
  if (result == Unpacked::whole) return;
  if (result == Unpacked::overLimit) {
    // The budget is shown in MiB: 67108864 bytes for a dmo file print as 64.
    markDamaged(String("refused, it unpacks to more than ") + String(budget / kMiB) + " MiB, the most a ." +
                path.getExtension() + " file may hold");
  } else {
    markDamaged("not one whole packed stream");
  }
  // The file stays open with no content, so later reads give zeros rather than half-unpacked data.
  memory.clear();
}

// Always fills the whole destination. With 10 bytes left and 16 asked for, 10 are copied, 6 are
// set to zero, the file is marked damaged and position still moves on by 16.
void wFile::readChecked(void* destination, int bytes) {
  if (!isOpen || isWrite) {
    reportNotOpen("wFile::read - error");
    return;
  }
  if (bytes <= 0) return;
  auto* dst = static_cast<char*>(destination);
  int64_t available = bytesRemaining();
  int take = bytes < available ? bytes : static_cast<int>(available);
  if (inMemory) {
    if (take > 0) std::memcpy(dst, memory.data() + position, static_cast<size_t>(take));
  } else if (take > 0) {
    take = static_cast<int>(std::fread(dst, 1, static_cast<size_t>(take), stream));
  }
  if (take < bytes) {
    std::memset(dst + take, 0, static_cast<size_t>(bytes - take));
    markDamaged("it ends before its content does");
  }
  int64_t next = static_cast<int64_t>(position) + bytes;
  // Position stops at INT32_MAX; wrapping round would make it negative.
  position = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

void wFile::write(const void* source, int bytes) {
  if (!isOpen || !isWrite) {
    trace("wFile::write - error");
    return;
  }
  if (bytes <= 0) return;
  if (inMemory) {
    // Added in 64 bits, so the sum cannot overflow before it is compared with the budget.
    if (static_cast<int64_t>(memory.size()) + bytes > budget ||
        !memory.append(source, static_cast<size_t>(bytes))) {
      markDamaged(String("more than ") + String(budget / kMiB) + " MiB to pack, the most a ." +
                  openedPath.getExtension() + " file may hold");
      return;
    }
  } else if (!damaged && std::fwrite(source, 1, static_cast<size_t>(bytes), stream) != static_cast<size_t>(bytes)) {
    markDamaged("writing to the disk failed");
  }
  // A failed disk write still advances position, while a refused append has returned above without
  // moving it.
  int64_t next = static_cast<int64_t>(position) + bytes;
  position = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

int wFile::size(bool memoryAware) {
  if (!isOpen) {
    reportNotOpen("wFile::size - file not opened");
    return 0;
  }
  if ((memoryAware && inMemory) || stream == nullptr) return memoryLength();
  // A file being read keeps the length measured at opening; one being written is measured by
  // seeking to its end and back.
  if (!isWrite) return static_cast<int>(diskLength > INT32_MAX ? INT32_MAX : diskLength);
  long old = std::ftell(stream);
  std::fseek(stream, 0, SEEK_END);
  long end = std::ftell(stream);
  std::fseek(stream, old, SEEK_SET);
  return static_cast<int>(end);
}

int wFile::tell() {
  if (!isOpen) {
    reportNotOpen("wFile::tell - file not opened");
    return 0;
  }
  if (inMemory || stream == nullptr) return position;
  return static_cast<int>(std::ftell(stream));
}

void wFile::seek(int offset) {
  if (!isOpen) {
    reportNotOpen("wFile::seek - file not opened");
    return;
  }
  // Kept for streams as well, because bytesRemaining counts from it. The offset is not clamped: a
  // negative one, or one past the end, leaves 0 bytes remaining.
  position = offset;
  if (!inMemory && stream != nullptr) std::fseek(stream, offset, SEEK_SET);
}

void wFile::reportNotOpen(const char* text) {
  // Only readChecked gets here with an open file, when that file is open for writing.
  fatalError(String(text) + ":[" + quotedInput(openedPath) + (isOpen ? "] open for writing" : "]"));
}

void wFile::markDamaged(const String& why) {
  if (!damaged) damage = why;
  damaged = true;
}

void wFile::markNotFitting(const char* what, int32_t value) {
  markDamaged(String(what) + " " + String(static_cast<int>(value)) + " does not fit the file");
}

int64_t wFile::bytesRemaining() {
  if (!isOpen || isWrite || position < 0) return 0;
  int64_t total = (inMemory || stream == nullptr) ? memoryLength() : diskLength;
  int64_t left = total - position;
  return left > 0 ? left : 0;
}

// Null leaves position alone and marks no damage, so the caller can fall back on read. The length
// is compared by subtraction because position + bytes could overflow. The pointer outlasts close
// only if takeContent has moved the block out first.
const char* wFile::readInPlace(int bytes) {
  if (!inMemory || !isOpen || isWrite || bytes < 0 || position < 0 || bytes > memoryLength() - position) return nullptr;
  const char* at = memory.data() + position;
  position += bytes;
  return at;
}

bool wFile::takeContent(ByteBlock& into) {
  if (!inMemory || !isOpen || isWrite || memory.data() == nullptr) return false;
  into.swap(memory);
  // Drops whatever the swap brought in from the caller's block; the file stays open but has
  // nothing left to read.
  memory.clear();
  return true;
}

void wFile::finishWrite() {
  if (inMemory && !damaged) {
    std::vector<char> packed;
    if (!compressMemory(memory.data(), memoryLength(), packed)) {
      markDamaged("packing its content failed");
    } else if (!packed.empty() && std::fwrite(packed.data(), 1, packed.size(), target.stream) != packed.size()) {
      markDamaged("writing to the disk failed");
    }
  }
  // Damage from any earlier write counts here, so incomplete content is not committed.
  if (damaged) {
    sysAbandonReplace(target);
  } else if (!sysCommitReplace(target)) {
    markDamaged("writing to the disk failed");
  }
  target = SysReplaceFile();
}

void wFile::close() {
  if (!isOpen) {
    trace(inMemory ? "wFile::close - file not opened packomat" : "wFile::close - file not opened");
    return;
  }
  if (isWrite) {
    // A write's stream belongs to target, which finishWrite has already settled, so only a read's
    // stream is closed below.
    finishWrite();
  } else if (stream != nullptr) {
    std::fclose(stream);
  }
  stream = nullptr;
  memory.recycle();
  // The damage mark is left standing, so wContainer::save can ask for it after closing.
  isOpen = false;
  isWrite = false;
}

void writeFlag(wFile& file, bool flag) {
  char byte = flag ? 1 : 0;
  file.write(&byte, 1);
}

bool readFlag(wFile& file) {
  // Past the end of the file the flag reads as false, and the file is marked damaged.
  char byte = 0;
  file.read(&byte, 1);
  return byte != 0;
}
