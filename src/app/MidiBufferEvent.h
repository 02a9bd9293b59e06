#pragma once
// The device's message, as a port reading copied it out of the event buffer.
// Its time, channel group and bytes are as they came; it owns the bytes.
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
  const uint8_t* getBytes() const { return bytes; }

 private:
  void freeBytes();

  int64_t referenceTime = 0;
  uint32_t channelGroup = 0;
  uint32_t length = 0;
  uint8_t* bytes = nullptr;
};
