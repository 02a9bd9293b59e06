// The system's ports: the ALSA sequencer's through RtMidi, then a JACK
// server's (JackMidiSource.cpp). RtMidi reports its errors by exceptions,
// or through the error callback once one is set; either way they become
// "no port" here, and every message of RtMidi goes to the debug channel.
#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/DebugOutput.h"

namespace dmusic {
namespace {

constexpr const char* clientName = "ZirivIzozedu";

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

// A sequencer client; null where there is no sequencer.
std::unique_ptr<RtMidiIn> newInput() {
  if (!sequencerPresent()) return nullptr;
  std::unique_ptr<RtMidiIn> input;
  const bool made = rtMidiCalls([&] {
    input = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName);
    input->setErrorCallback(rtMidiMessage);
  });
  return made ? std::move(input) : nullptr;
}

// An ALSA sequencer port through RtMidi, whose reader thread puts each
// message's bytes into the ring. Nothing tells when the port goes away: it
// is looked for in the sequencer's list once a second.
class AlsaSequencerSource final : public SystemMidiSource {
 public:
  explicit AlsaSequencerSource(const PortEntry& opened) : SystemMidiSource(opened) {}
  ~AlsaSequencerSource() override { input.reset(); }
  AlsaSequencerSource(const AlsaSequencerSource&) = delete;
  AlsaSequencerSource& operator=(const AlsaSequencerSource&) = delete;

  // Opens RtMidi's port `number` with `opened`; false when RtMidi refuses.
  bool open(std::unique_ptr<RtMidiIn> opened, unsigned number) {
    input = std::move(opened);
    return rtMidiCalls([&] {
      input->ignoreTypes(true, true, true);
      input->setCallback(arrived, this);
      input->openPort(number, "input");
    });
  }

 private:
  static void arrived(double, std::vector<unsigned char>* bytes, void* self) {
    static_cast<AlsaSequencerSource*>(self)->ring().push(bytes->data(), bytes->size());
  }

  bool portGone(bool look) override { return look && !listedAt(); }

  bool reopen() override {
    const int number = listedAt();
    if (number < 0) return false;
    return rtMidiCalls([&] {
      input->closePort();
      input->openPort(static_cast<unsigned>(number), "input");
    });
  }

  // RtMidi's number of the port of this description; -1 where none is.
  int listedAt() {
    int found = -1;
    const bool asked = rtMidiCalls([&] {
      unsigned count = input->getPortCount();
      for (unsigned i = 0; i < count && found < 0; ++i) {
        if (utf8ToUtf16(stableSequencerName(input->getPortName(i))) == portEntry().description) {
          found = static_cast<int>(i);
        }
      }
    });
    return asked ? found : -1;
  }

  std::unique_ptr<RtMidiIn> input;
};

void appendAlsaPorts(std::vector<PortEntry>& entries) {
  std::unique_ptr<RtMidiIn> probe = newInput();
  if (probe == nullptr) return;
  const size_t before = entries.size();
  const bool listed = rtMidiCalls([&] {
    unsigned count = probe->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      entries.push_back({utf8ToUtf16(stableSequencerName(probe->getPortName(i))), DMUS_PC_INPUTCLASS,
                         PortKind::alsaSequencer, static_cast<int>(i)});
    }
  });
  if (!listed) entries.resize(before);
}

std::unique_ptr<MidiSource> openAlsaSource(const PortEntry& entry) {
  std::unique_ptr<RtMidiIn> input = newInput();
  if (input == nullptr) return nullptr;
  auto number = static_cast<unsigned>(entry.id);
  // The port list may have changed since it was enumerated.
  std::string portName;
  const bool asked = rtMidiCalls([&] {
    if (number < input->getPortCount()) portName = input->getPortName(number);
  });
  if (!asked || utf8ToUtf16(stableSequencerName(portName)) != entry.description) return nullptr;
  auto source = std::make_unique<AlsaSequencerSource>(entry);
  if (!source->open(std::move(input), number)) return nullptr;
  return source;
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
  appendAlsaPorts(entries);
  std::vector<PortEntry> jack = jackPorts();
  entries.insert(entries.end(), jack.begin(), jack.end());
  return entries;
}

std::unique_ptr<MidiSource> openSequencerSource(const PortEntry& entry) {
  return entry.kind == PortKind::jackServer ? openJackSource(entry) : openAlsaSource(entry);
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
