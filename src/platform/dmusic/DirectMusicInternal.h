#pragma once
// The pieces behind the DirectMusic interfaces: messages as they come from a
// source (a sequencer port or a virtual port), the buffer, the port that
// reads a source into buffers, and the list of ports to enumerate.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/dmusic/DirectMusic.h"

namespace dmusic {

struct MidiMessage {
  std::vector<uint8_t> bytes;
  REFERENCE_TIME time = 0;
};

// Where a port's messages come from.
class MidiSource {
 public:
  virtual ~MidiSource() = default;
  // Takes the next message that has arrived; false when none waits.
  virtual bool take(MidiMessage& message) = 0;
};

// One enumerable port.
struct PortEntry {
  std::u16string description;
  DWORD portClass = DMUS_PC_INPUTCLASS;
  bool isVirtual = false;
  int id = 0;  // virtual port id, or the sequencer's port number
};

// Each event takes a header (length, channel group, time, flags) and its bytes,
// padded to 8 bytes, as DirectMusic packs its buffers.
constexpr DWORD eventHeaderBytes = 20;
inline DWORD packedEventBytes(size_t length) {
  return static_cast<DWORD>((eventHeaderBytes + length + 7) & ~size_t{7});
}

class MusicBuffer final : public IDirectMusicBuffer {
 public:
  explicit MusicBuffer(DWORD capacity);
  HRESULT ResetReadPtr() override;
  HRESULT GetNextEvent(REFERENCE_TIME* time, DWORD* channelGroup, DWORD* length, LPBYTE* bytes) override;

  DWORD capacity() const { return capacityBytes; }
  void empty();
  // False when the message does not fit into what is left.
  bool append(const MidiMessage& message);

 private:
  DWORD capacityBytes;
  std::vector<uint8_t> packed;
  size_t readOffset = 0;
};

class InputPort final : public IDirectMusicPort {
 public:
  explicit InputPort(std::unique_ptr<MidiSource> source);
  HRESULT Read(IDirectMusicBuffer* buffer) override;

 private:
  bool nextMessage(MidiMessage& message);

  std::unique_ptr<MidiSource> source;
  // A message taken from the source that did not fit the last buffer.
  std::deque<MidiMessage> held;
};

std::vector<PortEntry> virtualPorts();
std::unique_ptr<MidiSource> openVirtualSource(int id);

// The sequencer's readable ports; empty without a sequencer.
std::vector<PortEntry> sequencerPorts();
// Opens the sequencer port enumerated as `entry`; null when it is gone.
std::unique_ptr<MidiSource> openSequencerSource(const PortEntry& entry);
bool systemPortsEnabled();

std::u16string utf8ToUtf16(const std::string& text);
// RtMidi's port name without its trailing "client:port" numbers.
std::string stableSequencerName(const std::string& name);

}  // namespace dmusic
