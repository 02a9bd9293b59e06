// MidiByteStream (DirectMusicInternal.h): a system port's bytes cut into
// whole channel messages.
#include "platform/dmusic/DirectMusicInternal.h"

namespace dmusic {
namespace {

// Program change and channel pressure carry one data byte, the rest two.
size_t messageLength(uint8_t status) { return (status & 0xE0) == 0xC0 ? 2 : 3; }

}  // namespace

bool MidiByteStream::accept(uint8_t byte) {
  // Real-time messages may come between any two bytes and change nothing.
  if (byte >= 0xF8) return false;
  if (byte >= 0xF0) {
    // A system message ends running status; its data bytes are dropped.
    inSysEx = byte == 0xF0;
    runningStatus = 0;
    count = 0;
    return false;
  }
  if (byte >= 0x80) {
    inSysEx = false;
    runningStatus = byte;
    pending[0] = byte;
    count = 1;
    needed = messageLength(byte);
    return false;
  }
  if (inSysEx) return false;
  if (count == 0) {
    if (runningStatus == 0) return false;
    pending[0] = runningStatus;
    count = 1;
    needed = messageLength(runningStatus);
  }
  pending[count++] = byte;
  if (count < needed) return false;
  completed = count;
  count = 0;
  return true;
}

}  // namespace dmusic
