// The sequencer's ports through RtMidi's ALSA backend. RtMidi reports its
// errors by exceptions; they are caught here and become "no port".
#include <RtMidi.h>
#include <unistd.h>

#include <cctype>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/DebugOutput.h"

namespace dmusic {
namespace {

constexpr const char* clientName = "ZirivIzozedu";
// RtMidi's own queue between its reader thread and our reads; the default of
// 100 would drop a large burst between two frames.
constexpr unsigned queueLimit = 4096;

bool sequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

class SequencerSource final : public MidiSource {
 public:
  explicit SequencerSource(std::unique_ptr<RtMidiIn> opened) : input(std::move(opened)) {}

  bool take(MidiMessage& message) override {
    std::vector<unsigned char> bytes;
    try {
      input->getMessage(&bytes);
    } catch (const RtMidiError& error) {
      OutputDebugStringA((std::string("IDirectMusicPort::Read - ") + error.what() + "\n").c_str());
      return false;
    }
    if (bytes.empty()) return false;
    message.bytes.assign(bytes.begin(), bytes.end());
    message.time = static_cast<REFERENCE_TIME>(dmusicTime() * 1e7);
    return true;
  }

 private:
  std::unique_ptr<RtMidiIn> input;
};

std::unique_ptr<RtMidiIn> newInput() {
  if (!sequencerPresent()) return nullptr;
  try {
    return std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName, queueLimit);
  } catch (const RtMidiError&) {
    return nullptr;
  }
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

std::vector<PortEntry> sequencerPorts() {
  std::vector<PortEntry> entries;
  std::unique_ptr<RtMidiIn> probe = newInput();
  if (probe == nullptr) return entries;
  try {
    unsigned count = probe->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      entries.push_back({utf8ToUtf16(stableSequencerName(probe->getPortName(i))), DMUS_PC_INPUTCLASS, false,
                         static_cast<int>(i)});
    }
  } catch (const RtMidiError&) {
    entries.clear();
  }
  return entries;
}

std::unique_ptr<MidiSource> openSequencerSource(const PortEntry& entry) {
  std::unique_ptr<RtMidiIn> input = newInput();
  if (input == nullptr) return nullptr;
  try {
    auto number = static_cast<unsigned>(entry.id);
    // The port list may have changed since it was enumerated.
    if (number >= input->getPortCount() ||
        utf8ToUtf16(stableSequencerName(input->getPortName(number))) != entry.description) {
      return nullptr;
    }
    input->openPort(number, "input");
    input->ignoreTypes(true, true, true);
  } catch (const RtMidiError&) {
    return nullptr;
  }
  return std::make_unique<SequencerSource>(std::move(input));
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
