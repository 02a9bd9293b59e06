#pragma once
// The device's message, as a port reading copied it out of the event buffer.
// Its time, channel group and bytes are as they came; it owns the bytes. A
// message no longer than a channel message is held in the event itself, so
// that a reading of notes and controllers allocates nothing; a longer one
// (a system message a virtual port may carry) in a block of its own.
#include <cstdint>

#include "foundation/Object.h"

class MidiBufferEvent : public Object {
 public:
  MidiBufferEvent() = default;
  MidiBufferEvent(const MidiBufferEvent& other);
  MidiBufferEvent& operator=(const MidiBufferEvent& other);
  ~MidiBufferEvent() override;

  // Copies `length` bytes (none when `source` is null).
  void assign(int64_t time, uint32_t group, uint32_t length, const uint8_t* source);

  int64_t getReferenceTime() const { return referenceTime; }
  uint32_t getChannelGroup() const { return channelGroup; }
  uint32_t getLength() const { return length; }
  // Null when empty.
  const uint8_t* getBytes() const { return length == 0 ? nullptr : length <= kHeldInPlace ? heldBytes : block; }

 private:
  static constexpr uint32_t kHeldInPlace = 4;

  void freeBytes();

  int64_t referenceTime = 0;
  uint32_t channelGroup = 0;
  uint32_t length = 0;
  // The bytes of a longer message. Not a pointer into heldBytes: arrays
  // move their elements as raw bytes.
  uint8_t* block = nullptr;
  uint8_t heldBytes[kHeldInPlace] = {};
};
