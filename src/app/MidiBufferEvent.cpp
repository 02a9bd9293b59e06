/*
 * Each copy of an event gets bytes of its own, because copy construction and assignment both go
 * through assign.
 */
#include "app/MidiBufferEvent.h"

#include "foundation/System.h"

MidiBufferEvent::MidiBufferEvent(const MidiBufferEvent& other) : Object(other) {
  assign(other.referenceTime, other.channelGroup, other.length, other.getBytes());
}

MidiBufferEvent& MidiBufferEvent::operator=(const MidiBufferEvent& other) {
  if (&other != this) {
    Object::operator=(other);
    assign(other.referenceTime, other.channelGroup, other.length, other.getBytes());
  }
  return *this;
}

MidiBufferEvent::~MidiBufferEvent() { freeBytes(); }

void MidiBufferEvent::assign(int64_t time, uint32_t group, uint32_t count, const uint8_t* source) {
  // Frees the old block before reading source, so source must not point into it; operator= skips
  // self-assignment for this reason.
  freeBytes();
  referenceTime = time;
  channelGroup = group;
  length = source != nullptr ? count : 0;
  if (length == 0) return;
  // A 3-byte note-on stays in heldBytes; 5 bytes need a block.
  if (length <= kHeldInPlace) {
    memCopy(source, heldBytes, length);
    return;
  }
  block = static_cast<uint8_t*>(memAlloc(length));
  memCopy(source, block, length);
}

void MidiBufferEvent::freeBytes() {
  memFree(block);
  block = nullptr;
  length = 0;
}
