// EventRing (DirectMusicInternal.h): the ring between a port's receiving
// thread and the frame. Each event is its length (two bytes, low first)
// and its bytes; the byte and event counts run on and wrap by the
// capacity, a power of two.
#include <algorithm>
#include <cstring>

#include "platform/dmusic/DirectMusicInternal.h"

namespace dmusic {

// Zeroed, so that the receiving thread meets no page not yet touched.
EventRing::EventRing() : storage(new uint8_t[capacity]()) {}

void EventRing::copyIn(size_t at, const uint8_t* from, size_t length) {
  if (length == 0) return;
  const size_t offset = at & (capacity - 1);
  const size_t first = std::min(length, capacity - offset);
  std::memcpy(&storage[offset], from, first);
  std::memcpy(&storage[0], from + first, length - first);
}

void EventRing::copyOut(size_t at, uint8_t* to, size_t length) const {
  if (length == 0) return;
  const size_t offset = at & (capacity - 1);
  const size_t first = std::min(length, capacity - offset);
  std::memcpy(to, &storage[offset], first);
  std::memcpy(to + first, &storage[0], length - first);
}

bool EventRing::push(const uint8_t* bytes, size_t length) {
  const size_t end = written.load(std::memory_order_relaxed);
  const size_t pushed = pushedEvents.load(std::memory_order_relaxed);
  const size_t free = capacity - (end - read.load(std::memory_order_acquire));
  const bool full = pushed - poppedEvents.load(std::memory_order_acquire) >= eventLimit;
  if (full || length > 0xFFFF || headerBytes + length > free) {
    dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const uint8_t header[headerBytes] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  copyIn(end, header, headerBytes);
  copyIn(end + headerBytes, bytes, length);
  written.store(end + headerBytes + length, std::memory_order_release);
  pushedEvents.store(pushed + 1, std::memory_order_release);
  return true;
}

bool EventRing::pop(std::vector<uint8_t>& bytes) {
  const size_t start = read.load(std::memory_order_relaxed);
  if (start == written.load(std::memory_order_acquire)) return false;
  uint8_t header[headerBytes];
  copyOut(start, header, headerBytes);
  bytes.resize(static_cast<size_t>(header[0]) | static_cast<size_t>(header[1]) << 8);
  copyOut(start + headerBytes, bytes.data(), bytes.size());
  read.store(start + headerBytes + bytes.size(), std::memory_order_release);
  poppedEvents.store(poppedEvents.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return true;
}

size_t EventRing::takeDropped() { return dropped.exchange(0, std::memory_order_relaxed); }

}  // namespace dmusic
