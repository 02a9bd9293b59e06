#pragma once
// The pieces behind the DirectMusic interfaces: messages as they come from a
// source (a sequencer port or a virtual port), the buffer, the port that
// reads a source into buffers, and the list of ports to enumerate.
#include <atomic>
#include <bitset>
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

// A single-producer, single-consumer ring of raw MIDI events between the
// thread that receives them (JACK's process callback, RtMidi's reader
// thread) and the frame that reads them. Pushing neither waits, allocates
// nor calls the system; an event that does not fit is counted as dropped.
// It holds up to `eventLimit` events.
class EventRing {
 public:
  static constexpr size_t eventLimit = 4096;
  EventRing();
  // On the receiving thread: false (and counted) when the event does not fit.
  bool push(const uint8_t* bytes, size_t length);
  // On the reading thread: the oldest event's bytes; false when none waits.
  bool pop(std::vector<uint8_t>& bytes);
  // The events dropped since the last call.
  size_t takeDropped();

 private:
  static constexpr size_t capacity = size_t{1} << 16;  // bytes, a power of two
  static constexpr size_t headerBytes = 2;             // an event's length
  void copyIn(size_t at, const uint8_t* from, size_t length);
  void copyOut(size_t at, uint8_t* to, size_t length) const;

  std::unique_ptr<uint8_t[]> storage;
  // Running byte and event counts: each written by one side only.
  std::atomic<size_t> written{0};
  std::atomic<size_t> read{0};
  std::atomic<size_t> pushedEvents{0};
  std::atomic<size_t> poppedEvents{0};
  std::atomic<size_t> dropped{0};
};

// A port of the ALSA sequencer or of a JACK server as the frame reads it:
// the raw events its receiving thread put into the ring, cut into channel
// messages. A port that goes away is said once on the console, the notes
// it left held are released (as if their note-offs came), and it is looked
// for once a second: when a port of the same description is there again,
// it is read on and that is said once.
class SystemMidiSource : public MidiSource {
 public:
  explicit SystemMidiSource(PortEntry opened);
  bool take(MidiMessage& message) override;

 protected:
  // Where the receiving thread puts what arrives.
  EventRing& ring() { return events; }
  const PortEntry& portEntry() const { return entry; }
  // Whether the port went away; `look` once a second, where finding out
  // costs a question to the server.
  virtual bool portGone(bool look) = 0;
  // Opens the port again where it is back; false while it is not.
  virtual bool reopen() = 0;

 private:
  struct ShortMessage {
    uint8_t bytes[MidiByteStream::longestMessage];
    uint8_t length;
  };
  bool nextReady(MidiMessage& message);
  void arrived(const uint8_t* bytes, size_t length);
  void watchPort();
  void releaseHeldNotes();
  void reportDropped();
  void say(const std::string& what) const;

  PortEntry entry;
  EventRing events;
  MidiByteStream stream;
  std::vector<uint8_t> rawEvent;
  // The messages cut from the events taken, read from `readyAt` on.
  std::vector<ShortMessage> ready;
  size_t readyAt = 0;
  // The notes held, per channel: those a port gone leaves are released.
  std::bitset<128> held[16];
  double lastLook;
  bool gone = false;
};

// The JACK server the process's clients reach (JACK_DEFAULT_SERVER or
// "default"), and whether one seems to run; never starts one. Where only
// a PipeWire server runs and this libjack is not PipeWire's (the player
// not run under pw-jack), none runs, and the console says once why.
std::string jackServerName();
bool jackServerRunning();
// Before any JACK client opens: libjack's lines to the debug channel, and
// a broken pipe no signal (libjack writes to the server's pipes and
// sockets: a server that ended would end the process with it).
void prepareJackClients();
// The JACK server's MIDI outputs; empty where none runs.
std::vector<PortEntry> jackPorts();
// Reads the JACK port described as `entry` through a client of its own;
// null when it is not there.
std::unique_ptr<MidiSource> openJackSource(const PortEntry& entry);
// A port's description, narrowed for the console.
std::string narrowDescription(const std::u16string& description);

}  // namespace dmusic
