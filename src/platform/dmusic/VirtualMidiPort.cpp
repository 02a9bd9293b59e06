/*
 * Keeps a process-wide registry of message queues, one per virtual port, and the clock that the
 * DirectMusic layer reads. Adding a port creates a queue under a new id, and messages are queued
 * by that id. Opening the port makes a source that shares the queue, so messages queued later
 * still reach it. A source hands out its front message once the clock has reached that message's
 * time.
 */
#include "platform/dmusic/VirtualMidiPort.h"

#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/Timing.h"

namespace {

struct TimedMessage {
  std::vector<uint8_t> bytes;
  double atSeconds;
};

// One virtual port's queue, shared with the ports opened on it; they keep it
// alive (and read nothing more) after the virtual port was removed.
struct VirtualQueue {
  std::u16string description;
  DWORD portClass = DMUS_PC_INPUTCLASS;
  std::deque<TimedMessage> messages;
};

struct VirtualRegistry {
  std::map<int, std::shared_ptr<VirtualQueue>> ports;
  int nextId = 1;
  std::function<double()> timeSource;
  bool useSystemPorts = true;
};

// Built on first use, so it is ready even for a caller that runs during static initialization.
VirtualRegistry& registry() {
  static VirtualRegistry instance;
  return instance;
}

double counterSeconds() {
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  // Without a usable performance counter the clock falls back to the millisecond timer.
  if (!QueryPerformanceCounter(&counter) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    return timeGetTime() / 1000.0;
  }
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

REFERENCE_TIME toReferenceTime(double seconds) { return static_cast<REFERENCE_TIME>(seconds * 1e7); }

class VirtualSource final : public dmusic::MidiSource {
 public:
  explicit VirtualSource(std::shared_ptr<VirtualQueue> from) : queue(std::move(from)) {}

  // Only the front message is checked, so order wins over time: with messages queued for 5.0 s and
  // then 1.0 s, both wait until 5.0 s.
  bool take(dmusic::MidiMessage& message) override {
    if (queue->messages.empty()) return false;
    double now = dmusicTime();
    TimedMessage& next = queue->messages.front();
    if (next.atSeconds > now) return false;
    message.bytes = std::move(next.bytes);
    // A timed message keeps its planned time even when it is read late; one queued for 0 gets the
    // time of reading. 2.5 s becomes 25,000,000.
    message.time = toReferenceTime(next.atSeconds > 0.0 ? next.atSeconds : now);
    queue->messages.pop_front();
    return true;
  }

 private:
  std::shared_ptr<VirtualQueue> queue;
};

}  // namespace

int dmusicAddVirtualPort(const std::u16string& description, DWORD portClass) {
  VirtualRegistry& r = registry();
  auto queue = std::make_shared<VirtualQueue>();
  queue->description = description;
  queue->portClass = portClass;
  // Ids are not reused, not even after dmusicRemoveVirtualPorts, so an old id cannot reach a newer
  // port.
  int id = r.nextId++;
  r.ports[id] = queue;
  return id;
}

void dmusicQueueMessage(int portId, const std::vector<uint8_t>& bytes, double atSeconds) {
  auto it = registry().ports.find(portId);
  // A message for an unknown or removed port is dropped silently.
  if (it == registry().ports.end()) return;
  it->second->messages.push_back({bytes, atSeconds});
}

int dmusicQueuedMessageCount(int portId) {
  auto it = registry().ports.find(portId);
  return it == registry().ports.end() ? 0 : static_cast<int>(it->second->messages.size());
}

void dmusicRemoveVirtualPorts() {
  // Sources still open share these queues, so dropping the registry's pointers alone would leave
  // them messages to read.
  for (auto& port : registry().ports) port.second->messages.clear();
  registry().ports.clear();
}

void dmusicSetTimeSource(std::function<double()> source) { registry().timeSource = std::move(source); }

double dmusicTime() {
  const auto& source = registry().timeSource;
  return source ? source() : counterSeconds();
}

void dmusicUseSystemPorts(bool use) { registry().useSystemPorts = use; }

namespace dmusic {

// The map is ordered by id and ids only rise, so ports are listed in the order they were added.
std::vector<PortEntry> virtualPorts() {
  std::vector<PortEntry> entries;
  for (const auto& port : registry().ports) {
    entries.push_back({port.second->description, port.second->portClass, dmusic::PortKind::virtualPort, port.first});
  }
  return entries;
}

std::unique_ptr<MidiSource> openVirtualSource(int id) {
  auto it = registry().ports.find(id);
  if (it == registry().ports.end()) return nullptr;
  return std::make_unique<VirtualSource>(it->second);
}

bool systemPortsEnabled() { return registry().useSystemPorts; }

}  // namespace dmusic
