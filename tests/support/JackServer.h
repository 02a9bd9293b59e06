#pragma once
// A JACK server of the test's own, for the tests of live MIDI through a
// real MIDI server: the machine's jackd (jackd2's or jackd1's, which take
// the same options) with the dummy backend (no sound card) under a
// private server name, which the process's JACK clients reach while it
// lives (JACK_DEFAULT_SERVER), ended with the test (or restarted under
// the same name), its log kept. `JackMidiSender` is a client with one MIDI
// output that sends what the test queues; `JackMidiReader` an independent
// client that keeps what a port delivered. Header-only; the test links
// libjack.
//
//   JackServer server;
//   if (!server.ready()) GTEST_SKIP() << server.whyNot();
//   JackMidiSender keys("keys");
//   keys.send({{0x90, 60, 100}});
//   ASSERT_TRUE(keys.delivered());
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/PulseServer.h"
#include "support/TimeLimit.h"

class JackServer {
 public:
  // `realtimeServer`: the server and its clients' process threads at
  // real-time priority (jackd -R), as a performer's server runs; whyNot()
  // says so where the system refuses it.
  explicit JackServer(bool realtimeServer = false)
      : name("zd-test-" + std::to_string(getpid()) + "-" + std::to_string(serial()++)), realtime(realtimeServer) {
    if (!pulse::onPath("jackd")) {
      reason = "jackd is not installed (Debian: jackd2, or jackd1)";
      return;
    }
    // A client whose server ended meets broken pipes.
    signal(SIGPIPE, SIG_IGN);
    // The server keeps its files under its name only where its own
    // environment names it too.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    start();
  }
  ~JackServer() {
    end();
    unsetenv("JACK_DEFAULT_SERVER");
  }
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool ready() const { return up; }
  const std::string& whyNot() const { return reason; }
  const std::string& serverName() const { return name; }

  // The server ended, and another started under the same name.
  bool restart() {
    end();
    ++starts;
    start();
    return up;
  }
  // What the server wrote (both of its outputs) since it started.
  std::string log() const {
    return pulse::fileText(logFile()) + pulse::fileText(logFile() + ".err");
  }

  // The server ended (its clients told so), its files removed: jackd1's
  // folder of the name, jackd2's files named "jack_..._<name>_...".
  void end() {
    if (server > 0) {
      ::kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
      server = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all("/dev/shm/jack-" + std::to_string(getuid()) + "/" + name, ignored);
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
      if (entry.path().filename().string().find("_" + name + "_") != std::string::npos) {
        std::filesystem::remove(entry.path(), ignored);
      }
    }
  }

 private:
  void start() {
    std::vector<std::string> arguments = {"jackd", realtime ? "-R" : "--no-realtime", "-n", name};
    // JACK 2 runs a period's clients without waiting for one that is late
    // (woken late on a loaded machine, even at real-time priority), and the
    // server loses that client's events of the period; JACK 1 waits for it,
    // up to its client timeout, and so does JACK 2 in its synchronous mode.
    // The tests count every event the player is handed: both servers wait.
    if (isJack2()) arguments.push_back("--sync");
    arguments.insert(arguments.end(), {"-d", "dummy", "-r", "44100", "-p", "256"});
    server = pulse::spawn(arguments, logFile());
    TimeLimit limit(20);
    up = server > 0 && waitUntil(limit, "the JACK server's start", [&] { return answers() || ended(); }) && !ended();
    if (!up) reason = "the JACK server did not start: " + log();
    // The server goes on without real-time scheduling where it is refused
    // ("cannot use real-time scheduling", JACK 2 with a capital C).
    if (up && realtime && log().find("annot use real-time scheduling") != std::string::npos) {
      up = false;
      reason = "real-time scheduling refused: " + log();
      end();
    }
  }
  std::string logFile() const { return dir.file("server-" + std::to_string(starts) + ".log"); }
  static int& serial() {
    static int next = 0;
    return next;
  }
  static bool isJack2() {
    static const bool jack2 = [] {
      FILE* version = popen("jackd --version 2>&1", "r");
      if (version == nullptr) return false;
      std::string text;
      char chunk[256];
      while (fgets(chunk, sizeof(chunk), version) != nullptr) text += chunk;
      pclose(version);
      return text.find("jackdmp") != std::string::npos;
    }();
    return jack2;
  }
  static void quiet(const char*) {}
  bool answers() {
    jack_set_error_function(quiet);
    jack_client_t* client = jack_client_open("zd-test-probe", JackNoStartServer, nullptr);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
  }
  bool ended() {
    int status = 0;
    return server <= 0 || waitpid(server, &status, WNOHANG) == server;
  }
  TempDir dir;
  std::string name;
  bool realtime = false;
  int starts = 0;  // the servers started before this one
  pid_t server = -1;
  bool up = false;
  std::string reason;
};

// A JACK client with one MIDI output port, "out", sending each queued
// message (up to 16 bytes) as one JACK MIDI event (its bytes as given, so
// running status and split messages are sent as they are), as many as each
// period's buffer takes. Its process callback, on a real-time server at
// real-time priority, waits for nothing and allocates nothing.
class JackMidiSender {
 public:
  // A server just started may refuse a client, or its activation, for a
  // moment: the whole set-up is tried again until the server takes it.
  explicit JackMidiSender(const std::string& clientName) {
    TimeLimit limit(20);
    waitUntil(limit, "the JACK server taking the sender", [&] {
      client = jack_client_open(clientName.c_str(),
                                static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
      if (client == nullptr) return false;
      port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
      jack_set_process_callback(client, process, this);
      if (port != nullptr && jack_activate(client) == 0) return true;
      quit();
      return false;
    });
  }
  ~JackMidiSender() { quit(); }
  JackMidiSender(const JackMidiSender&) = delete;
  JackMidiSender& operator=(const JackMidiSender&) = delete;

  bool ready() const { return client != nullptr; }
  std::string portName() const { return port != nullptr ? jack_port_name(port) : ""; }

  // Queues the messages; waits while the queue is full.
  void send(const std::vector<std::vector<uint8_t>>& messages) {
    for (const std::vector<uint8_t>& message : messages) {
      const size_t at = queued.load(std::memory_order_relaxed);
      while (at - taken.load(std::memory_order_acquire) == slotCount) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      Slot& slot = slots[at % slotCount];
      slot.length = std::min(message.size(), sizeof(slot.bytes));
      std::copy(message.begin(), message.begin() + static_cast<long>(slot.length), slot.bytes);
      queued.store(at + 1, std::memory_order_release);
    }
  }
  // Waits until `clients` clients are connected to the port and two more
  // periods ran: JACK 2 takes a new connection into its graph at a later
  // cycle than the one it was made in, and a message sent before then
  // reaches nobody.
  bool connected(int clients = 1) {
    return twoPeriodsAfter("a client's connection to the sender's port",
                           [&] { return jack_port_connected(port) >= clients; });
  }
  // Waits until every queued message went out and two more periods ran,
  // so that a client connected to the port has read them all.
  bool delivered() {
    return twoPeriodsAfter("the MIDI messages' delivery", [&] {
      return taken.load(std::memory_order_acquire) == queued.load(std::memory_order_acquire);
    });
  }
  // The port renamed by its client (its short name), as a patchbay does.
  bool rename(const std::string& shortName) { return jack_port_rename(client, port, shortName.c_str()) == 0; }
  // The client closed, as when its program quits: its port goes away.
  void quit() {
    if (client != nullptr) jack_client_close(client);
    client = nullptr;
    port = nullptr;
  }

 private:
  // Waits until `holds` holds and two more of the sender's periods ran,
  // counting again from a look where it did not.
  template <typename Holds>
  bool twoPeriodsAfter(const char* what, Holds holds) {
    TimeLimit limit(20);
    long heldAt = -1;  // the period count when it was first seen to hold
    return waitUntil(limit, what, [&] {
      if (!holds()) {
        heldAt = -1;
        return false;
      }
      if (heldAt < 0) heldAt = periods.load();
      return periods.load() >= heldAt + 2;
    });
  }
  // On JACK's process thread: waits for nothing, allocates nothing.
  static int process(jack_nframes_t frames, void* self) {
    auto* sender = static_cast<JackMidiSender*>(self);
    void* buffer = jack_port_get_buffer(sender->port, frames);
    jack_midi_clear_buffer(buffer);
    size_t next = sender->taken.load(std::memory_order_relaxed);
    const size_t end = sender->queued.load(std::memory_order_acquire);
    for (; next != end; ++next) {
      const Slot& slot = sender->slots[next % slotCount];
      if (jack_midi_event_write(buffer, 0, slot.bytes, slot.length) != 0) break;
    }
    sender->taken.store(next, std::memory_order_release);
    sender->periods.fetch_add(1, std::memory_order_release);
    return 0;
  }

  // The queue between the test and the process callback: a ring of slots,
  // one writer and one reader.
  static constexpr size_t slotCount = 8192;
  struct Slot {
    uint8_t bytes[16];
    size_t length;
  };
  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  std::vector<Slot> slots = std::vector<Slot>(slotCount);
  std::atomic<size_t> queued{0};
  std::atomic<size_t> taken{0};
  std::atomic<long> periods{0};
};

// An independent JACK client with one MIDI input connected to a port, the
// reference for what the server delivered there: it keeps every event of
// up to three bytes (up to `capacity` of them) in arrival order, its
// process callback waiting for nothing.
class JackMidiReader {
 public:
  static constexpr size_t capacity = 16384;
  struct Event {
    uint8_t bytes[3];
    uint8_t length;
  };

  JackMidiReader(const std::string& clientName, const std::string& sourcePort) : events(capacity) {
    client = jack_client_open(clientName.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                              nullptr);
    if (client == nullptr) return;
    port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, this);
    if (port == nullptr || jack_activate(client) != 0 ||
        jack_connect(client, sourcePort.c_str(), jack_port_name(port)) != 0) {
      jack_client_close(client);
      client = nullptr;
    }
  }
  ~JackMidiReader() {
    if (client != nullptr) jack_client_close(client);
  }
  JackMidiReader(const JackMidiReader&) = delete;
  JackMidiReader& operator=(const JackMidiReader&) = delete;

  bool ready() const { return client != nullptr; }
  // The events read so far.
  std::vector<Event> received() const {
    return std::vector<Event>(events.begin(), events.begin() + static_cast<long>(count.load()));
  }

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto* reader = static_cast<JackMidiReader*>(self);
    void* buffer = jack_port_get_buffer(reader->port, frames);
    const jack_nframes_t arrived = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < arrived; ++i) {
      jack_midi_event_t event;
      const size_t at = reader->count.load(std::memory_order_relaxed);
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size > 3 || at == capacity) continue;
      Event& kept = reader->events[at];
      std::copy(event.buffer, event.buffer + event.size, kept.bytes);
      kept.length = static_cast<uint8_t>(event.size);
      reader->count.store(at + 1, std::memory_order_release);
    }
    return 0;
  }

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  std::vector<Event> events;
  std::atomic<size_t> count{0};
};
