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

// Where an enumerable port lives.
enum class PortKind { virtualPort, alsaSequencer, jackServer };

// One enumerable port.
struct PortEntry {
  std::u16string description;
  DWORD portClass = DMUS_PC_INPUTCLASS;
  PortKind kind = PortKind::virtualPort;
  int id = 0;  // virtual port id, or RtMidi's port number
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

// The system's readable ports: the ALSA sequencer's, then the JACK
// server's; empty where neither runs.
std::vector<PortEntry> sequencerPorts();
// Opens the system port enumerated as `entry`; null when it is gone.
std::unique_ptr<MidiSource> openSequencerSource(const PortEntry& entry);
bool systemPortsEnabled();

std::u16string utf8ToUtf16(const std::string& text);
// RtMidi's port name without its trailing "client:port" numbers.
std::string stableSequencerName(const std::string& name);
// A JACK port's description: its full name and the server's.
std::string jackPortDescription(const std::string& portName, const std::string& serverName);

// The bytes a system port delivers, cut into whole channel messages (what
// the player reads): running status filled in, several messages in one
// delivery split, system messages (SysEx, time code, clock, active sensing
// and the rest) and data bytes without a status left out.
class MidiByteStream {
 public:
  static constexpr size_t longestMessage = 3;
  // Calls emit(bytes, length) for every message `data` completes.
  template <typename Emit>
  void feed(const uint8_t* data, size_t length, Emit&& emit) {
    for (size_t i = 0; i < length; ++i) {
      if (accept(data[i])) emit(static_cast<const uint8_t*>(pending), completed);
    }
  }

 private:
  // True when this byte completes a message (the first `completed` bytes
  // of `pending`).
  bool accept(uint8_t byte);

  uint8_t pending[longestMessage] = {};
  size_t count = 0;
  size_t needed = 0;
  size_t completed = 0;
  uint8_t runningStatus = 0;
  bool inSysEx = false;
};

// The JACK server the process's clients reach (JACK_DEFAULT_SERVER or
// "default"), and whether one seems to run; never starts one.
std::string jackServerName();
bool jackServerRunning();
// Before any JACK client opens: libjack's lines to the debug channel, and
// a broken pipe no signal (libjack writes to the server's pipes and
// sockets: a server that ended would end the process with it).
void prepareJackClients();

// Watches a JACK port (by its full name) from a client of its own: whether
// it was unregistered, whether the server ended.
class JackPortWatch {
 public:
  // Null when the server cannot be reached.
  static std::unique_ptr<JackPortWatch> open(const std::string& portName);
  ~JackPortWatch();
  JackPortWatch(const JackPortWatch&) = delete;
  JackPortWatch& operator=(const JackPortWatch&) = delete;
  bool serverEnded() const;
  bool portGone() const;

 private:
  JackPortWatch() = default;
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace dmusic
