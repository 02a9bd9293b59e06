// InputPort (DirectMusicInternal.h): the opened input port, which moves the
// messages waiting at its source into the buffer it is read into.
#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"

namespace dmusic {

InputPort::InputPort(std::unique_ptr<MidiSource> from) : source(std::move(from)) {}

bool InputPort::nextMessage(MidiMessage& message) {
  if (!held.empty()) {
    message = std::move(held.front());
    held.pop_front();
    return true;
  }
  return source->take(message);
}

HRESULT InputPort::Read(IDirectMusicBuffer* buffer) {
  auto* target = dynamic_cast<MusicBuffer*>(buffer);
  if (target == nullptr) return E_POINTER;
  if (sysShouldFail("IDirectMusicPort::Read")) return E_FAIL;
  target->empty();
  bool filled = false;
  MidiMessage message;
  while (nextMessage(message)) {
    if (message.bytes.empty()) continue;
    if (target->append(message)) {
      filled = true;
      continue;
    }
    if (packedEventBytes(message.bytes.size()) > target->capacity()) {
      // It would not fit even an empty buffer: reading it is impossible.
      OutputDebugStringA("IDirectMusicPort::Read - message larger than the buffer dropped\n");
      continue;
    }
    // Full: the message waits for the next Read.
    held.push_front(std::move(message));
    break;
  }
  return filled ? S_OK : S_FALSE;
}

}  // namespace dmusic
