// From a key to the picture: the time from a scene key's note sent on the
// player's live MIDI port to the end of the first present whose frame shows
// that scene, for 100 notes, each choosing the other of two scenes, 150 to
// 190 ms apart (so they fall anywhere in a frame). The demo (mode 1) runs at
// 160 x 120 as fast as its frames go, headless, its clock following the
// wall clock. One clock for everything, CLOCK_MONOTONIC (the layer's own).
//
//  - `KeyToPictureOnJack`: the notes sent from a client of a JACK server of
//    the benchmark's own, real-time as a performer's runs (the dummy
//    backend, 256 frames at 44.1 kHz: a period of 5.8 ms), each logged as
//    it is handed to the client.
//  - `KeyToPictureOnVirtualPort`, the baseline: the same notes on the
//    in-process virtual port, each readable from its logged moment on.
//
// Counters: the median and 95th percentile in ms, and the median frame
// interval of the same run; the table after the run gives the JACK figures
// less the virtual port's in frame intervals (the goal: within one). A run
// that did not see every note's scene says so, and then there is no
// verdict.
//
// Needs jackd (Debian: jackd1). Build in a Release tree and run:
//   cmake --build build-rel --target KeyToPictureBench && build-rel/bench/KeyToPictureBench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessBenchMain.h"
#include "app/Application.h"
#include "app/MidiAssignments.h"
#include "app/MidiPort.h"
#include "parts/demo/DemoPart.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "support/JackServer.h"
#include "support/ModeApplication.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kNotes = 100;
constexpr int kScenes[2] = {1, 2};

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

uint8_t sceneNote(int scene) {
  return static_cast<uint8_t>(MidiPort::firstNote + MidiAssignments::kSceneNotes[scene]);
}
int target(int note) { return kScenes[note % 2]; }
// Note k releases the key of note k - 1 and presses its own.
std::vector<Bytes> noteMessages(int note) {
  std::vector<Bytes> messages;
  if (note > 0) messages.push_back({0x80, sceneNote(target(note - 1)), 0});
  messages.push_back({0x90, sceneNote(target(note)), 100});
  return messages;
}
// When note k is sent, from the first note's moment: 150 ms apart and up
// to 40 ms later, spread alike on every run.
double noteOffset(int note) { return note * 0.150 + ((note * 37) % 41) * 0.001; }

struct Figures {
  double medianMs = 0.0;
  double p95Ms = 0.0;
  double frameMs = 0.0;
  int notes = 0;
};
Figures jackFigures;
Figures virtualFigures;

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(std::lround(share * static_cast<double>(values.size() - 1)))];
}

// The moments the notes were sent; infinity until then.
using SentTimes = std::array<std::atomic<double>, kNotes>;

// The demo live on the port `port`, `startSending(firstNoteAt, sent)` having
// the notes sent from that moment on; the frames run until every note's
// scene was shown (or 60 s passed).
Figures keyToPicture(const std::string& port, const std::function<void(double, SentTimes&)>& startSending) {
  auto mode = ModeApplication::settingsFirst(1, "musicOn false\nmidiInputPort \"" + port + "\"\n");
  dmusicUseSystemPorts(true);
  if (!mode->create(160, 120)) return {};
  auto* part = dynamic_cast<DemoPart*>(application->getPart());
  SentTimes sent;
  for (auto& time : sent) time = std::numeric_limits<double>::infinity();
  const double first = monotonicSeconds() + 1.0;
  startSending(first, sent);
  std::vector<double> latencies;
  std::vector<double> frameEnds;
  double last = monotonicSeconds();
  const double giveUp = first + noteOffset(kNotes) + 60.0;
  for (int note = 0; note < kNotes && last < giveUp;) {
    const double now = monotonicSeconds();
    mode->frame(now - last);
    last = now;
    const double presented = monotonicSeconds();
    frameEnds.push_back(presented);
    if (part == nullptr) break;
    while (note < kNotes && sent[note] <= presented && part->getSceneIndex() == target(note)) {
      latencies.push_back((presented - sent[note]) * 1000.0);
      ++note;
    }
  }
  std::vector<double> intervals;
  for (size_t i = 1; i < frameEnds.size(); ++i) intervals.push_back((frameEnds[i] - frameEnds[i - 1]) * 1000.0);
  return {percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(intervals, 0.5),
          static_cast<int>(latencies.size())};
}

void report(benchmark::State& state, const Figures& figures) {
  state.counters["medianMs"] = figures.medianMs;
  state.counters["p95Ms"] = figures.p95Ms;
  state.counters["frameMs"] = figures.frameMs;
  state.counters["notes"] = figures.notes;
}

void KeyToPictureOnJack(benchmark::State& state) {
  for (auto _ : state) {
    JackServer server(true);
    if (!server.ready()) {
      state.SkipWithError(server.whyNot().c_str());
      return;
    }
    JackMidiSender keys("zd-bench-keys");
    std::thread sender;
    jackFigures = keyToPicture("zd-bench-keys:out (JACK " + server.serverName() + ")",
                               [&](double first, SentTimes& sent) {
                                 sender = std::thread([&keys, &sent, first] {
                                   for (int note = 0; note < kNotes; ++note) {
                                     const double at = first + noteOffset(note);
                                     while (monotonicSeconds() < at) {
                                       std::this_thread::sleep_for(std::chrono::microseconds(200));
                                     }
                                     sent[note] = monotonicSeconds();
                                     keys.send(noteMessages(note));
                                   }
                                 });
                               });
    sender.join();
  }
  report(state, jackFigures);
}

void KeyToPictureOnVirtualPort(benchmark::State& state) {
  for (auto _ : state) {
    const int port = dmusicAddVirtualPort(u"Keyboard");
    virtualFigures = keyToPicture("Keyboard", [port](double first, SentTimes& sent) {
      // The layer's clock is CLOCK_MONOTONIC: each note readable from its moment on.
      for (int note = 0; note < kNotes; ++note) {
        sent[note] = first + noteOffset(note);
        dmusicQueueMessage(port, noteMessages(note)[0], sent[note]);
        if (note > 0) dmusicQueueMessage(port, noteMessages(note)[1], sent[note]);
      }
    });
    dmusicRemoveVirtualPorts();
  }
  report(state, virtualFigures);
}

// A run that did not see every note's scene gives no figure to compare.
bool whole(const char* run, const Figures& figures) {
  if (figures.notes == kNotes) return true;
  std::printf("the %s run saw %d of the %d notes: no verdict\n", run, figures.notes, kNotes);
  return false;
}

void printTable() {
  const double frame = virtualFigures.frameMs > 0.0 ? virtualFigures.frameMs : 1.0;
  std::printf("\nKey to picture     median ms   p95 ms   frame ms   notes\n");
  std::printf("JACK port          %9.1f %8.1f %10.1f %7d\n", jackFigures.medianMs, jackFigures.p95Ms,
              jackFigures.frameMs, jackFigures.notes);
  std::printf("virtual port       %9.1f %8.1f %10.1f %7d\n", virtualFigures.medianMs, virtualFigures.p95Ms,
              virtualFigures.frameMs, virtualFigures.notes);
  const bool jackWhole = whole("JACK", jackFigures);
  if (!whole("virtual port", virtualFigures) || !jackWhole) return;
  const double median = (jackFigures.medianMs - virtualFigures.medianMs) / frame;
  const double p95 = (jackFigures.p95Ms - virtualFigures.p95Ms) / frame;
  std::printf("JACK less virtual, in frame intervals: median %.2f, p95 %.2f (goal: within 1): %s\n", median, p95,
              median <= 1.0 && p95 <= 1.0 ? "met" : "missed");
}

}  // namespace

BENCHMARK(KeyToPictureOnJack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(KeyToPictureOnVirtualPort)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) { return runHeadlessBenchmarks(argc, argv, printTable); }
