// SystemMidiSource (DirectMusicInternal.h): a system port's events as the
// frame reads them, and the port's going away and coming back.
#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/sys/Console.h"

namespace dmusic {
namespace {

// How often a port is looked for: one gone is looked for again, and an
// ALSA port's going is found only so (a JACK server tells at once).
constexpr double lookSeconds = 1.0;

constexpr uint8_t noteOff = 0x80;
constexpr uint8_t noteOn = 0x90;

}  // namespace

// Works per UTF-16 unit, so a character outside the basic plane becomes two question marks.
std::string narrowDescription(const std::u16string& description) {
  std::string out;
  for (char16_t unit : description) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

SystemMidiSource::SystemMidiSource(PortEntry opened) : entry(std::move(opened)), lastLook(dmusicTime()) {}

// Messages already cut come first, then raw events are popped only until one yields a message. The
// port is watched only once the ring is empty, so what arrived before a loss is read before the
// note-offs that the loss adds; the last nextReady picks those up.
bool SystemMidiSource::take(MidiMessage& message) {
  reportDropped();
  if (nextReady(message)) return true;
  while (events.pop(rawEvent)) {
    stream.feed(rawEvent.data(), rawEvent.size(), [this](const uint8_t* bytes, size_t length) { arrived(bytes, length); });
    if (nextReady(message)) return true;
  }
  watchPort();
  return nextReady(message);
}

// Reads by index and clears the list only when all of it is read, so no element is shifted per
// message.
bool SystemMidiSource::nextReady(MidiMessage& message) {
  if (readyAt == ready.size()) {
    ready.clear();
    readyAt = 0;
    return false;
  }
  const ShortMessage& next = ready[readyAt++];
  message.bytes.assign(next.bytes, next.bytes + next.length);
  // The stamp is the time of reading, not of arrival, in units of 100 ns: 1.5 s becomes
  // 15,000,000.
  message.time = static_cast<REFERENCE_TIME>(dmusicTime() * 1e7);
  return true;
}

void SystemMidiSource::arrived(const uint8_t* bytes, size_t length) {
  ShortMessage message{};
  std::copy(bytes, bytes + length, message.bytes);
  message.length = static_cast<uint8_t>(length);
  ready.push_back(message);
  const uint8_t kind = bytes[0] & 0xF0;
  if (length < 3 || (kind != noteOn && kind != noteOff)) return;
  // A note-on with velocity 0 counts as a release. 93 3C 40 (hex) sets note 60 on channel index 3,
  // and 93 3C 00 clears it again.
  held[bytes[0] & 0x0F].set(bytes[1] & 0x7F, kind == noteOn && bytes[2] != 0);
}

// Runs whenever take finds nothing, but `look` is true at most once per lookSeconds, which limits
// the costly port searches.
void SystemMidiSource::watchPort() {
  const double now = dmusicTime();
  const bool look = now - lastLook >= lookSeconds;
  if (look) lastLook = now;
  if (!gone) {
    if (!portGone(look)) return;
    gone = true;
    // Restarting the interval here puts the first attempt to reopen a full second after the loss.
    lastLook = now;
    releaseHeldNotes();
    say("the MIDI input port went away, the show goes on without live input");
    return;
  }
  if (!look || !reopen()) return;
  gone = false;
  // A message cut off by the loss, or its running status, must not mix with the first bytes of the
  // reopened port.
  stream = MidiByteStream();
  say("the MIDI input port is back");
}

// Queues a note-off for each note still down, since the lost port can no longer send it: note 60
// on channel index 3 gives 83 3C 00. The reset keeps a second loss from releasing it again.
void SystemMidiSource::releaseHeldNotes() {
  for (uint8_t channel = 0; channel < 16; ++channel) {
    for (uint8_t note = 0; note < 128; ++note) {
      if (held[channel].test(note)) ready.push_back({{static_cast<uint8_t>(noteOff | channel), note, 0}, 3});
    }
    held[channel].reset();
  }
}

void SystemMidiSource::reportDropped() {
  const size_t lost = events.takeDropped();
  if (lost == 0) return;
  sysWriteConsoleLine(("IDirectMusicPort::Read - " + std::to_string(lost) +
                       " MIDI messages dropped: more arrived between two readings than the port holds (" +
                       std::to_string(EventRing::eventLimit) + ")")
                          .c_str());
}

void SystemMidiSource::say(const std::string& what) const {
  sysWriteConsoleLine(("IDirectMusicPort::Read - " + what + ": \"" + narrowDescription(entry.description) + "\"").c_str());
}

}  // namespace dmusic
