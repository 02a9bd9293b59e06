#pragma once
// A JACK server of the test's own, for the tests of live MIDI through a
// real MIDI server: the machine's jackd (jackd2's or jackd1's, which take
// the same options) with the dummy backend (no sound card) under a
// private server name, which the process's JACK clients reach while it
// lives (JACK_DEFAULT_SERVER), ended with the test. `JackMidiSender` is a
// client with one MIDI output that sends what the test queues.
// Header-only; the test links libjack.
//
//   JackServer server;
//   if (!server.ready()) GTEST_SKIP() << server.whyNot();
//   JackMidiSender keys("keys");
//   keys.send({{0x90, 60, 100}});
//   ASSERT_TRUE(keys.delivered());
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "support/PulseServer.h"
#include "support/TimeLimit.h"

class JackServer {
 public:
  JackServer() : name("zd-test-" + std::to_string(getpid()) + "-" + std::to_string(serial()++)) {
    if (!pulse::onPath("jackd")) {
      reason = "jackd is not installed (Debian: jackd2, or jackd1)";
      return;
    }
    // A client whose server ended meets broken pipes.
    signal(SIGPIPE, SIG_IGN);
    // The server keeps its files under its name only where its own
    // environment names it too.
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    server = pulse::spawn({"jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "44100", "-p", "256"},
                          dir.file("server.log"));
    TimeLimit limit(20);
    up = server > 0 && waitUntil(limit, "the JACK server's start", [&] { return answers() || ended(); }) && !ended();
    if (!up) reason = "the JACK server did not start: " + pulse::fileText(dir.file("server.log.err"));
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
  static int& serial() {
    static int next = 0;
    return next;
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
  pid_t server = -1;
  bool up = false;
  std::string reason;
};

// A JACK client with one MIDI output port, "out", sending each queued
// message as one JACK MIDI event (its bytes as given, so running status and
// split messages are sent as they are), as many as each period's buffer
// takes.
class JackMidiSender {
 public:
  // A server just started may refuse a client for a moment: tried again
  // until it takes one.
  explicit JackMidiSender(const std::string& clientName) {
    TimeLimit limit(20);
    waitUntil(limit, "the JACK server taking the sender", [&] {
      client = jack_client_open(clientName.c_str(),
                                static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
      return client != nullptr;
    });
    if (client == nullptr) return;
    port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, this);
    if (port == nullptr || jack_activate(client) != 0) quit();
  }
  ~JackMidiSender() { quit(); }
  JackMidiSender(const JackMidiSender&) = delete;
  JackMidiSender& operator=(const JackMidiSender&) = delete;

  bool ready() const { return client != nullptr; }
  std::string portName() const { return port != nullptr ? jack_port_name(port) : ""; }

  void send(const std::vector<std::vector<uint8_t>>& messages) {
    std::lock_guard<std::mutex> guard(lock);
    waiting.insert(waiting.end(), messages.begin(), messages.end());
  }
  // Waits until every queued message went out and two more periods ran,
  // so that a client connected to the port has read them all.
  bool delivered() {
    TimeLimit limit(20);
    return waitUntil(limit, "the MIDI messages' delivery", [&] {
      std::lock_guard<std::mutex> guard(lock);
      if (!waiting.empty()) {
        emptiedAt = -1;
        return false;
      }
      if (emptiedAt < 0) emptiedAt = periods;
      return periods >= emptiedAt + 2;
    });
  }
  // The client closed, as when its program quits: its port goes away.
  void quit() {
    if (client != nullptr) jack_client_close(client);
    client = nullptr;
    port = nullptr;
  }

 private:
  static int process(jack_nframes_t frames, void* self) {
    auto* sender = static_cast<JackMidiSender*>(self);
    void* buffer = jack_port_get_buffer(sender->port, frames);
    jack_midi_clear_buffer(buffer);
    std::unique_lock<std::mutex> guard(sender->lock, std::try_to_lock);
    if (!guard.owns_lock()) return 0;
    while (!sender->waiting.empty()) {
      const std::vector<uint8_t>& next = sender->waiting.front();
      if (jack_midi_event_write(buffer, 0, next.data(), next.size()) != 0) break;
      sender->waiting.pop_front();
    }
    ++sender->periods;
    return 0;
  }

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  std::mutex lock;
  std::deque<std::vector<uint8_t>> waiting;
  long periods = 0;     // under `lock`
  long emptiedAt = -1;  // the period count when `waiting` was seen empty
};
