// The JACK server beside the ALSA sequencer (DirectMusicInternal.h):
// whether one runs, and the watch on an opened port. No JACK server is ever
// started: every client opens with JackNoStartServer.
#include <jack/jack.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/DebugOutput.h"

namespace dmusic {
namespace {

void toDebugChannel(const char* text) { OutputDebugStringA((std::string("JACK: ") + text + "\n").c_str()); }

bool exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

}  // namespace

void prepareJackClients() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(toDebugChannel);
    jack_set_info_function(toDebugChannel);
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  });
}

std::string jackServerName() {
  const char* named = std::getenv("JACK_DEFAULT_SERVER");
  return named != nullptr && *named != 0 ? named : "default";
}

// Looked for where the servers leave their sockets (JACK 1, JACK 2,
// PipeWire's JACK), so that a machine without a server pays a few stat
// calls: libjack's own look costs a process of its own and milliseconds.
bool jackServerRunning() {
  const std::string server = jackServerName();
  const std::string user = std::to_string(getuid());
  const bool jack1 = exists("/dev/shm/jack-" + user + "/" + server + "/jack_0");
  if (jack1 || exists("/dev/shm/jack_" + server + "_" + user + "_0")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && exists(std::string(runtime) + "/pipewire-0");
}

struct JackPortWatch::State {
  std::string portName;
  jack_client_t* client = nullptr;
  std::atomic<bool> serverEnded{false};
  std::atomic<bool> portGone{false};
};

std::unique_ptr<JackPortWatch> JackPortWatch::open(const std::string& portName) {
  prepareJackClients();
  jack_client_t* client = jack_client_open("ZirivIzozedu-watch", JackNoStartServer, nullptr);
  if (client == nullptr) return nullptr;
  std::unique_ptr<JackPortWatch> watch(new JackPortWatch);
  watch->state = std::make_unique<State>();
  State* state = watch->state.get();
  state->portName = portName;
  state->client = client;
  jack_on_shutdown(
      client, [](void* arg) { static_cast<State*>(arg)->serverEnded = true; }, state);
  jack_set_port_registration_callback(
      client,
      [](jack_port_id_t id, int registered, void* arg) {
        auto* watched = static_cast<State*>(arg);
        if (registered != 0) return;
        jack_port_t* port = jack_port_by_id(watched->client, id);
        if (port != nullptr && watched->portName == jack_port_name(port)) watched->portGone = true;
      },
      state);
  if (jack_activate(client) != 0) return nullptr;
  return watch;
}

JackPortWatch::~JackPortWatch() {
  if (state != nullptr && state->client != nullptr) jack_client_close(state->client);
}

bool JackPortWatch::serverEnded() const { return state->serverEnded; }

bool JackPortWatch::portGone() const { return state->portGone; }

}  // namespace dmusic
