// The system's ports through RtMidi: the ALSA sequencer's and a JACK
// server's. RtMidi reports its errors by exceptions, or through the error
// callback once one is set; either way they become "no port" here, and
// every message of RtMidi goes to the debug channel.
#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/Console.h"
#include "platform/sys/DebugOutput.h"

namespace dmusic {
namespace {

constexpr const char* clientName = "ZirivIzozedu";
// The messages a port holds between two readings; a larger burst between
// two frames loses the rest, and the console says how many.
constexpr size_t queueLimit = 4096;
// How often the opened port is looked for in its server's list: nothing
// tells when an ALSA port goes away (a JACK server does, at once).
constexpr double lookSeconds = 1.0;

bool sequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// Set by an error RtMidi reports on this thread through the callback.
thread_local bool rtMidiFailed = false;

void rtMidiMessage(RtMidiError::Type type, const std::string& text, void*) {
  OutputDebugStringA(("RtMidi: " + text + "\n").c_str());
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) rtMidiFailed = true;
}

// Makes RtMidi's calls; false when one of them failed.
template <typename Calls>
bool rtMidiCalls(Calls&& calls) {
  rtMidiFailed = false;
  try {
    calls();
  } catch (const RtMidiError&) {
    return false;
  }
  return !rtMidiFailed;
}

// RtMidi's port name as the port's description.
std::string describe(PortKind kind, const std::string& name) {
  return kind == PortKind::jackServer ? jackPortDescription(name, jackServerName()) : stableSequencerName(name);
}

// A client of the port's kind; null where its server does not run.
std::unique_ptr<RtMidiIn> newInput(PortKind kind) {
  const bool jack = kind == PortKind::jackServer;
  if (jack ? !jackServerRunning() : !sequencerPresent()) return nullptr;
  if (jack) prepareJackClients();
  std::unique_ptr<RtMidiIn> input;
  const bool made = rtMidiCalls([&] {
    input = std::make_unique<RtMidiIn>(jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA, clientName);
    input->setErrorCallback(rtMidiMessage);
  });
  return made ? std::move(input) : nullptr;
}

// The messages the reader thread of RtMidi hands over, kept for the next
// reading: a ring of fixed slots, so the reader thread allocates nothing.
class MessageQueue {
 public:
  // On the reader thread.
  void push(const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> guard(lock);
    if (count == queueLimit) {
      ++dropped;
      return;
    }
    Slot& slot = slots[(first + count) % queueLimit];
    std::copy(bytes, bytes + length, slot.bytes);
    slot.length = static_cast<uint8_t>(length);
    ++count;
  }
  bool pop(std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(lock);
    if (count == 0) return false;
    const Slot& slot = slots[first];
    bytes.assign(slot.bytes, slot.bytes + slot.length);
    first = (first + 1) % queueLimit;
    --count;
    return true;
  }
  size_t takeDropped() {
    std::lock_guard<std::mutex> guard(lock);
    size_t lost = dropped;
    dropped = 0;
    return lost;
  }

 private:
  struct Slot {
    uint8_t bytes[MidiByteStream::longestMessage];
    uint8_t length;
  };
  std::mutex lock;
  std::vector<Slot> slots = std::vector<Slot>(queueLimit);
  size_t first = 0;
  size_t count = 0;
  size_t dropped = 0;
};

class SequencerSource final : public MidiSource {
 public:
  SequencerSource(PortEntry opened, std::unique_ptr<JackPortWatch> jackWatch)
      : entry(std::move(opened)), watch(std::move(jackWatch)), lastLook(dmusicTime()) {}

  // Opens RtMidi's port `number` on `opened`; false when RtMidi refuses.
  bool open(std::unique_ptr<RtMidiIn> opened, unsigned number) {
    input = std::move(opened);
    return rtMidiCalls([&] {
      input->ignoreTypes(true, true, true);
      input->setCallback(arrived, this);
      input->openPort(number, "input");
    });
  }

  bool take(MidiMessage& message) override {
    reportDropped();
    if (queue.pop(message.bytes)) {
      message.time = static_cast<REFERENCE_TIME>(dmusicTime() * 1e7);
      return true;
    }
    if (!gone && sourceGone()) {
      gone = true;
      sysWriteConsoleLine(("IDirectMusicPort::Read - the MIDI input port went away, the show goes on without live "
                           "input: \"" +
                           narrow(entry.description) + "\"")
                              .c_str());
    }
    return false;
  }

 private:
  static void arrived(double, std::vector<unsigned char>* bytes, void* self) {
    auto* source = static_cast<SequencerSource*>(self);
    source->stream.feed(bytes->data(), bytes->size(),
                        [source](const uint8_t* message, size_t length) { source->queue.push(message, length); });
  }

  void reportDropped() {
    size_t lost = queue.takeDropped();
    if (lost == 0) return;
    sysWriteConsoleLine(("IDirectMusicPort::Read - " + std::to_string(lost) +
                         " MIDI messages dropped: more arrived between two readings than the port holds (" +
                         std::to_string(queueLimit) + ")")
                            .c_str());
  }

  // Whether the port left its server's list (or the server ended).
  bool sourceGone() {
    if (watch != nullptr && (watch->serverEnded() || watch->portGone())) return true;
    double now = dmusicTime();
    if (now - lastLook < lookSeconds) return false;
    lastLook = now;
    return !listed();
  }

  bool listed() {
    bool found = false;
    const bool asked = rtMidiCalls([&] {
      unsigned count = input->getPortCount();
      for (unsigned i = 0; i < count && !found; ++i) {
        found = utf8ToUtf16(describe(entry.kind, input->getPortName(i))) == entry.description;
      }
    });
    return asked && found;
  }

  static std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
  }

  PortEntry entry;
  MessageQueue queue;
  MidiByteStream stream;
  std::unique_ptr<JackPortWatch> watch;
  double lastLook;
  bool gone = false;
  // Last, so that it ends (and calls back no more) first.
  std::unique_ptr<RtMidiIn> input;
};

void appendPorts(PortKind kind, std::vector<PortEntry>& entries) {
  std::unique_ptr<RtMidiIn> probe = newInput(kind);
  if (probe == nullptr) return;
  const size_t before = entries.size();
  const bool listed = rtMidiCalls([&] {
    unsigned count = probe->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      entries.push_back(
          {utf8ToUtf16(describe(kind, probe->getPortName(i))), DMUS_PC_INPUTCLASS, kind, static_cast<int>(i)});
    }
  });
  if (!listed) entries.resize(before);
}

}  // namespace

// RtMidi names a port "client:port C:P"; the numbers change between boots,
// so the description leaves them out.
std::string stableSequencerName(const std::string& name) {
  size_t blank = name.rfind(' ');
  if (blank == std::string::npos) return name;
  std::string tail = name.substr(blank + 1);
  size_t colon = tail.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size()) return name;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (i != colon && !std::isdigit(static_cast<unsigned char>(tail[i]))) return name;
  }
  return name.substr(0, blank);
}

std::string jackPortDescription(const std::string& portName, const std::string& serverName) {
  return portName + " (JACK " + serverName + ")";
}

std::vector<PortEntry> sequencerPorts() {
  std::vector<PortEntry> entries;
  appendPorts(PortKind::alsaSequencer, entries);
  appendPorts(PortKind::jackServer, entries);
  return entries;
}

std::unique_ptr<MidiSource> openSequencerSource(const PortEntry& entry) {
  std::unique_ptr<RtMidiIn> input = newInput(entry.kind);
  if (input == nullptr) return nullptr;
  auto number = static_cast<unsigned>(entry.id);
  // The port list may have changed since it was enumerated.
  std::string portName;
  const bool asked = rtMidiCalls([&] {
    if (number < input->getPortCount()) portName = input->getPortName(number);
  });
  const bool same = utf8ToUtf16(describe(entry.kind, portName)) == entry.description;
  if (!asked || !same) return nullptr;
  std::unique_ptr<JackPortWatch> watch;
  if (entry.kind == PortKind::jackServer && (watch = JackPortWatch::open(portName)) == nullptr) return nullptr;
  auto source = std::make_unique<SequencerSource>(entry, std::move(watch));
  if (!source->open(std::move(input), number)) return nullptr;
  return source;
}

std::u16string utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (valid && code > 0x10FFFF) valid = false;
    if (!valid) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

}  // namespace dmusic
