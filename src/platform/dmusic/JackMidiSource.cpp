// The JACK server's MIDI outputs (DirectMusicInternal.h), and the source
// that reads one through libjack: a client of its own with one MIDI input,
// connected to the port. Its process callback copies each event's raw
// bytes into the ring and does nothing more; the server's callbacks only
// count and flag. Everything that asks the server runs on the frame's
// thread.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cerrno>

#include "platform/dmusic/DirectMusicInternal.h"

namespace dmusic {
namespace {

constexpr const char* clientName = "ZirivIzozedu";

// A client of the running server; null where none runs or it refuses.
jack_client_t* openClient() {
  if (!jackServerRunning()) return nullptr;
  prepareJackClients();
  return jack_client_open(clientName, JackNoStartServer, nullptr);
}

// The MIDI outputs of the server `client` is on, each with its full name.
std::vector<std::string> midiOutputs(jack_client_t* client) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) names.emplace_back(ports[i]);
  if (ports != nullptr) jack_free(static_cast<void*>(ports));
  return names;
}

std::u16string describe(const std::string& portName) {
  return utf8ToUtf16(jackPortDescription(portName, jackServerName()));
}

class JackMidiSource final : public SystemMidiSource {
 public:
  explicit JackMidiSource(const PortEntry& opened) : SystemMidiSource(opened) {}
  ~JackMidiSource() override { closeClient(); }
  JackMidiSource(const JackMidiSource&) = delete;
  JackMidiSource& operator=(const JackMidiSource&) = delete;

  // Connects the input to the port of the wanted description; false while
  // there is none (or no server).
  bool connect() {
    if (client == nullptr && !startClient()) return false;
    for (const std::string& name : midiOutputs(client)) {
      if (describe(name) != portEntry().description) continue;
      const int connected = jack_connect(client, name.c_str(), jack_port_name(input));
      return connected == 0 || connected == EEXIST;
    }
    return false;
  }

 private:
  bool portGone(bool look) override {
    // The client of an ended server is closed at once: JACK 2's libjack
    // crashes closing it once another server runs under the same name.
    if (serverEnded.load(std::memory_order_acquire)) {
      closeClient();
      return true;
    }
    const unsigned seen = changes.load(std::memory_order_acquire);
    if (seen == changesLooked && !look) return false;
    changesLooked = seen;
    // Renamed, the port is still connected and read on. Without a
    // connection the port went away, or the news of the connection made
    // has not reached this client yet: connecting again tells which.
    return jack_port_connected(input) == 0 && !connect();
  }

  bool reopen() override {
    if (serverEnded.load(std::memory_order_acquire)) closeClient();
    return connect();
  }

  bool startClient() {
    client = openClient();
    if (client == nullptr) return false;
    serverEnded = false;
    input = jack_port_register(client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    const bool called = input != nullptr && jack_set_process_callback(client, process, this) == 0 &&
                        jack_set_port_registration_callback(client, registered, this) == 0 &&
                        jack_set_port_connect_callback(client, connected, this) == 0;
    jack_on_shutdown(client, ended, this);
    if (called && jack_activate(client) == 0) return true;
    closeClient();
    return false;
  }

  void closeClient() {
    if (client != nullptr) jack_client_close(client);
    client = nullptr;
    input = nullptr;
  }

  // On JACK's process thread.
  static int process(jack_nframes_t frames, void* self) {
    auto* source = static_cast<JackMidiSource*>(self);
    void* buffer = jack_port_get_buffer(source->input, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0) source->ring().push(event.buffer, event.size);
    }
    return 0;
  }
  // On libjack's threads (JACK 1: the process thread).
  static void registered(jack_port_id_t, int, void* self) { static_cast<JackMidiSource*>(self)->changed(); }
  static void connected(jack_port_id_t, jack_port_id_t, int, void* self) {
    static_cast<JackMidiSource*>(self)->changed();
  }
  static void ended(void* self) { static_cast<JackMidiSource*>(self)->serverEnded.store(true); }
  void changed() { changes.fetch_add(1, std::memory_order_release); }

  jack_client_t* client = nullptr;
  jack_port_t* input = nullptr;
  std::atomic<bool> serverEnded{false};
  // Ports registered or connected since the client opened.
  std::atomic<unsigned> changes{0};
  unsigned changesLooked = 0;
};

}  // namespace

std::vector<PortEntry> jackPorts() {
  std::vector<PortEntry> entries;
  jack_client_t* client = openClient();
  if (client == nullptr) return entries;
  for (const std::string& name : midiOutputs(client)) {
    entries.push_back({describe(name), DMUS_PC_INPUTCLASS, PortKind::jackServer, static_cast<int>(entries.size())});
  }
  jack_client_close(client);
  return entries;
}

std::unique_ptr<MidiSource> openJackSource(const PortEntry& entry) {
  auto source = std::make_unique<JackMidiSource>(entry);
  if (!source->connect()) return nullptr;
  return source;
}

}  // namespace dmusic
