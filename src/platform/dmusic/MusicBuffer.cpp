// MusicBuffer (DirectMusicInternal.h): the event buffer a port is read into,
// packed as DirectMusic packs its buffers.
#include <cstring>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/FaultInjection.h"

namespace dmusic {

// Reserving the whole capacity up front means append, which never grows past it, does not move the
// storage.
MusicBuffer::MusicBuffer(DWORD capacity) : capacityBytes(capacity) { packed.reserve(capacity); }

void MusicBuffer::empty() {
  packed.clear();
  readOffset = 0;
}

// Adds the event whole or changes nothing: the room is checked before the resize, so
// InputPort::Read can hold a refused message for its next call. The resize zero-fills, which
// leaves any padding after the bytes at zero.
bool MusicBuffer::append(const MidiMessage& message) {
  DWORD length = static_cast<DWORD>(message.bytes.size());
  DWORD eventBytes = packedEventBytes(length);
  if (packed.size() + eventBytes > capacityBytes) return false;
  size_t at = packed.size();
  packed.resize(at + eventBytes, 0);
  DWORD channelGroup = 1;
  DWORD flags = 0;
  std::memcpy(&packed[at], &length, 4);
  std::memcpy(&packed[at + 4], &channelGroup, 4);
  std::memcpy(&packed[at + 8], &message.time, 8);
  std::memcpy(&packed[at + 16], &flags, 4);
  if (length > 0) std::memcpy(&packed[at + eventHeaderBytes], message.bytes.data(), length);
  return true;
}

HRESULT MusicBuffer::ResetReadPtr() {
  readOffset = 0;
  return S_OK;
}

// The bytes handed out point into the buffer itself, so they hold only until it is emptied or
// refilled. At the end S_FALSE leaves the outputs untouched.
HRESULT MusicBuffer::GetNextEvent(REFERENCE_TIME* time, DWORD* channelGroup, DWORD* length, LPBYTE* bytes) {
  if (time == nullptr || channelGroup == nullptr || length == nullptr || bytes == nullptr) return E_POINTER;
  if (sysShouldFail("IDirectMusicBuffer::GetNextEvent")) return E_FAIL;
  if (readOffset >= packed.size()) return S_FALSE;
  const uint8_t* event = &packed[readOffset];
  std::memcpy(length, event, 4);
  std::memcpy(channelGroup, event + 4, 4);
  std::memcpy(time, event + 8, 8);
  *bytes = *length > 0 ? const_cast<LPBYTE>(event + eventHeaderBytes) : nullptr;
  // Must step by the same packed size that append used, or the next header would be read from the
  // wrong place.
  readOffset += packedEventBytes(*length);
  return S_OK;
}

}  // namespace dmusic
