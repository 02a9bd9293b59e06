#include "foundation/wFile.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "foundation/Diagnostics.h"

wFile::wFile(const String& path, bool write) { open(path, write); }

wFile::~wFile() {
  if (isOpen) close();
}

bool wFile::isPackedName(const String& path) {
  String extension = path.getExtension();
  return extension == "vyn" || extension == "dmo" || extension == "pkd";
}

void wFile::open(const String& path, bool write) {
  if (isOpen) close();
  inMemory = isPackedName(path);
  position = 0;
  damaged = false;
  if (write) {
    openForWrite(path);
  } else {
    openForRead(path);
  }
}

void wFile::openForWrite(const String& path) {
  stream = std::fopen(path.getChars(), "wb");
  if (stream == nullptr) return;
  isOpen = true;
  isWrite = true;
  memory.clear();
}

void wFile::openForRead(const String& path) {
  stream = std::fopen(path.getChars(), "rb");
  if (stream == nullptr) {
    trace(String(inMemory ? "wFile::open - packed fileNotFound:[" : "wFile::open - fileNotFound:[") + path +
          "]" + " not in container too");
    return;
  }
  isOpen = true;
  isWrite = false;
  if (!inMemory) return;
  int length = size(false);
  memory.setCount(length);
  size_t got = length > 0 ? std::fread(memory.at(0), 1, static_cast<size_t>(length), stream) : 0;
  std::fclose(stream);
  stream = nullptr;
  if (got != static_cast<size_t>(length) || !unpackMemory()) {
    trace(String("wFile::open - damaged packed file:[") + path + "]");
    memory.clear();
    damaged = true;
  }
}

// Inflates `memory` in place; false when the stream is damaged or cut off.
bool wFile::unpackMemory() {
  std::vector<unsigned char> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(memory.getCount() > 0 ? memory.at(0) : nullptr);
  z.avail_in = static_cast<uInt>(memory.getCount());
  int result = Z_OK;
  unsigned char chunk[65536];
  while (result == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof(chunk);
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return false;
  memory.clear();
  memory.setCount(static_cast<int32_t>(out.size()));
  if (!out.empty()) std::memcpy(memory.at(0), out.data(), out.size());
  return true;
}

void wFile::read(void* destination, int bytes) {
  if (!isOpen || isWrite) {
    fatalError("wFile::read - error");
    return;
  }
  if (bytes <= 0) return;
  auto* dst = static_cast<char*>(destination);
  int available = static_cast<int>(bytesRemaining());
  int take = bytes < available ? bytes : available;
  if (inMemory) {
    if (take > 0) std::memcpy(dst, memory.at(position), static_cast<size_t>(take));
  } else {
    take = static_cast<int>(std::fread(dst, 1, static_cast<size_t>(take), stream));
  }
  if (take < bytes) {
    std::memset(dst + take, 0, static_cast<size_t>(bytes - take));
    if (!damaged) trace("wFile::read - read past the end of the file");
    damaged = true;
  }
  position += bytes;
}

void wFile::write(const void* source, int bytes) {
  if (!isOpen || !isWrite) {
    trace("wFile::write - error");
    return;
  }
  if (bytes <= 0) return;
  if (inMemory) {
    std::memcpy(memory.grow(bytes), source, static_cast<size_t>(bytes));
  } else if (std::fwrite(source, 1, static_cast<size_t>(bytes), stream) != static_cast<size_t>(bytes)) {
    damaged = true;
  }
  position += bytes;
}

int wFile::size(bool memoryAware) {
  if (!isOpen) {
    fatalError("wFile::size - file not opened");
    return 0;
  }
  if (memoryAware && inMemory) return memory.getCount();
  if (stream == nullptr) return memory.getCount();
  long old = std::ftell(stream);
  std::fseek(stream, 0, SEEK_END);
  long end = std::ftell(stream);
  std::fseek(stream, old, SEEK_SET);
  return static_cast<int>(end);
}

int wFile::tell() {
  if (!isOpen) {
    fatalError("wFile::tell - file not opened");
    return 0;
  }
  if (inMemory || stream == nullptr) return position;
  return static_cast<int>(std::ftell(stream));
}

void wFile::seek(int offset) {
  if (!isOpen) {
    fatalError("wFile::seek - file not opened");
    return;
  }
  position = offset;
  if (!inMemory && stream != nullptr) std::fseek(stream, offset, SEEK_SET);
}

int64_t wFile::bytesRemaining() {
  if (!isOpen || isWrite) return 0;
  int64_t total = (inMemory || stream == nullptr) ? memory.getCount() : size(false);
  int64_t left = total - position;
  return left > 0 ? left : 0;
}

void wFile::close() {
  if (inMemory) {
    if (!isOpen) {
      trace("wFile::close - file not opened packomat");
      return;
    }
    if (isWrite) {
      uLongf packedLength = compressBound(static_cast<uLong>(memory.getCount()));
      std::vector<Bytef> packed(packedLength);
      const Bytef* source = memory.getCount() > 0 ? reinterpret_cast<const Bytef*>(memory.at(0)) : nullptr;
      if (compress2(packed.data(), &packedLength, source, static_cast<uLong>(memory.getCount()), 9) != Z_OK) {
        fatalError("compressMemory - deflate should report Z_STREAM_END");
        packedLength = 0;
      }
      std::fwrite(packed.data(), 1, packedLength, stream);
      std::fclose(stream);
      stream = nullptr;
    }
    memory.clear();
  } else {
    if (!isOpen) {
      trace("wFile::close - file not opened");
      return;
    }
    std::fclose(stream);
    stream = nullptr;
  }
  isOpen = false;
  isWrite = false;
}
