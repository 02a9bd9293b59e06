// The JACK server beside the ALSA sequencer (DirectMusicInternal.h):
// whether one runs. No JACK server is ever started: every client opens with
// JackNoStartServer.
#include <dlfcn.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/dmusic/DirectMusicInternal.h"
#include "platform/sys/Console.h"
#include "platform/sys/DebugOutput.h"

namespace dmusic {
namespace {

void toDebugChannel(const char* text) { OutputDebugStringA((std::string("JACK: ") + text + "\n").c_str()); }

bool exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// Whether the libjack this process uses is PipeWire's (as pw-jack sets it
// up): only that one reaches a PipeWire server.
bool pipeWireJack() {
  Dl_info library{};
  const auto open = reinterpret_cast<void*>(&jack_client_open);
  return dladdr(open, &library) != 0 && library.dli_fname != nullptr &&
         std::strstr(library.dli_fname, "pipewire") != nullptr;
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
// PipeWire), so that a machine without a server pays a few stat calls:
// libjack's own look costs a process of its own (JACK 1's libjack runs
// "jackd -l" for every client it opens) and milliseconds.
bool jackServerRunning() {
  const std::string server = jackServerName();
  const std::string user = std::to_string(getuid());
  const bool jack1 = exists("/dev/shm/jack-" + user + "/" + server + "/jack_0");
  if (jack1 || exists("/dev/shm/jack_" + server + "_" + user + "_0")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || !exists(std::string(runtime) + "/pipewire-0")) return false;
  if (pipeWireJack()) return true;
  static std::once_flag told;
  std::call_once(told, [] {
    sysWriteConsoleLine(
        "IDirectMusic::EnumPort - a PipeWire server runs, but its JACK ports are read only with the player run "
        "under pw-jack (\"pw-jack bash scripts/run-player.sh\")");
  });
  return false;
}

}  // namespace dmusic
