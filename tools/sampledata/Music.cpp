#include "Music.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "Picture.h"
#include "WholeFile.h"
#include "platform/sys/FileShim.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTailSeconds = 1;

double frequency(int midiNote) { return 440 * std::pow(2.0, (midiNote - 69) / 12.0); }
size_t sampleAt(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate); }
double beatTime(double beat) { return beat * kSecondsPerBeat; }

// A stereo bus of float samples.
struct Bus {
  std::vector<float> left, right;
  explicit Bus(size_t n) : left(n, 0.0f), right(n, 0.0f) {}
  void add(size_t i, double l, double r) {
    if (i >= left.size()) return;
    left[i] += static_cast<float>(l);
    right[i] += static_cast<float>(r);
  }
  size_t size() const { return left.size(); }
};

// Where a sound goes: its level, its place left to right (-1 to 1) and
// how much of it the echo and the room get.
struct Send {
  double gain = 1;
  double pan = 0;
  double delay = 0;
  double reverb = 0.1;
};

struct Mix {
  Bus dry, delay, reverb;
  explicit Mix(size_t n) : dry(n), delay(n), reverb(n) {}
  void add(double startSeconds, const std::vector<double>& sound, const Send& send) {
    const size_t start = sampleAt(startSeconds);
    const double l = send.gain * std::sqrt(0.5 * (1 - send.pan)), r = send.gain * std::sqrt(0.5 * (1 + send.pan));
    for (size_t i = 0; i < sound.size(); ++i) {
      const double s = sound[i];
      dry.add(start + i, s * l, s * r);
      if (send.delay > 0) delay.add(start + i, s * l * send.delay, s * r * send.delay);
      if (send.reverb > 0) reverb.add(start + i, s * l * send.reverb, s * r * send.reverb);
    }
  }
};

// A state-variable filter (Chamberlin form), used as low- or band-pass.
struct Filter {
  double low = 0, band = 0;
  double lowPass(double in, double cutoff, double damping) {
    double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6.0) / kRate);
    low += f * band;
    double high = in - low - damping * band;
    band += f * high;
    return low;
  }
  double bandPass(double in, double cutoff, double damping) {
    lowPass(in, cutoff, damping);
    return band;
  }
};

struct OnePole {
  double state = 0;
  double highPass(double in, double cutoff) {
    double a = std::exp(-2 * kPi * cutoff / kRate);
    state = a * state + (1 - a) * in;
    return in - state;
  }
};

double envelope(double t, double length, double attack, double release) {
  if (t < attack) return t / attack;
  if (t > length) return std::max(0.0, 1 - (t - length) / release);
  return 1;
}

// ---------------------------------------------------------------------------
// Instruments: each makes the mono samples of one note.

std::vector<double> kick(double velocity) {
  std::vector<double> out(sampleAt(0.45));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += 2 * kPi * (44 + 120 * std::exp(-t / 0.03)) / kRate;
    double click = t < 0.004 ? (1 - t / 0.004) * 0.3 : 0;
    out[i] = velocity * (std::sin(phase) * std::exp(-t / 0.2) + click);
  }
  return out;
}

std::vector<double> snare(double velocity, Random& noise) {
  std::vector<double> out(sampleAt(0.3));
  OnePole hp;
  Filter lp;
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += 2 * kPi * (180 + 40 * std::exp(-t / 0.02)) / kRate;
    double n = lp.lowPass(hp.highPass(noise.range(-1, 1), 1200), 7000, 0.7);
    out[i] = velocity * (0.45 * std::sin(phase) * std::exp(-t / 0.05) + 0.9 * n * std::exp(-t / 0.1));
  }
  return out;
}

std::vector<double> hat(double velocity, double decay, Random& noise) {
  std::vector<double> out(sampleAt(decay * 6));
  OnePole a, b;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    out[i] = velocity * b.highPass(a.highPass(noise.range(-1, 1), 6500), 6500) * std::exp(-t / decay);
  }
  return out;
}

std::vector<double> crash(double velocity, Random& noise) {
  std::vector<double> out(sampleAt(2.2));
  OnePole hp;
  Filter bp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double n = hp.highPass(noise.range(-1, 1), 3500) + 0.3 * bp.bandPass(noise.range(-1, 1), 5200, 0.3);
    out[i] = velocity * n * std::exp(-t / 0.7) * std::min(1.0, t / 0.002);
  }
  return out;
}

std::vector<double> riser(double seconds, Random& noise) {
  std::vector<double> out(sampleAt(seconds));
  Filter bp;
  for (size_t i = 0; i < out.size(); ++i) {
    double p = static_cast<double>(i) / static_cast<double>(out.size());
    out[i] = 0.5 * p * p * bp.bandPass(noise.range(-1, 1), 300 * std::pow(25.0, p), 0.25);
  }
  return out;
}

double saw(double phase) { return 2 * (phase - std::floor(phase)) - 1; }

std::vector<double> bass(int note, double seconds, double velocity) {
  std::vector<double> out(sampleAt(seconds + 0.05));
  Filter lp;
  double phase = 0, sub = 0;
  const double f = frequency(note);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += f / kRate;
    sub += f / 2 / kRate;
    double raw = 0.7 * saw(phase) + 0.5 * std::sin(2 * kPi * sub);
    double cutoff = 180 + 1400 * std::exp(-t / 0.09) * velocity;
    out[i] = velocity * lp.lowPass(raw, cutoff, 0.5) * envelope(t, seconds, 0.004, 0.05);
  }
  return out;
}

std::vector<double> pad(int note, double seconds, double detuneCents) {
  std::vector<double> out(sampleAt(seconds + 1.2));
  Filter lp;
  double a = 0, b = 0.3, c = 0.6;
  const double f = frequency(note), spread = std::pow(2.0, detuneCents / 1200);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    a += f / kRate;
    b += f * spread / kRate;
    c += f / spread / kRate;
    double raw = (saw(a) + saw(b) + saw(c)) / 3;
    double cutoff = 900 + 500 * std::sin(2 * kPi * t * 0.2);
    out[i] = lp.lowPass(raw, cutoff, 0.9) * envelope(t, seconds, 0.45, 1.1);
  }
  return out;
}

std::vector<double> pluck(int note, double velocity, Random& noise) {
  // Karplus-Strong: a burst of noise circulating in a delay line of one
  // period, averaged a little more each round.
  const size_t period = static_cast<size_t>(std::lround(kRate / frequency(note)));
  std::vector<double> line(period);
  for (double& s : line) s = noise.range(-1, 1);
  std::vector<double> out(sampleAt(0.7));
  double previous = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double current = line[i % period];
    double next = 0.996 * 0.5 * (current + previous);
    previous = current;
    line[i % period] = next;
    out[i] = velocity * current;
  }
  return out;
}

std::vector<double> lead(int note, double seconds, double velocity) {
  std::vector<double> out(sampleAt(seconds + 0.15));
  Filter lp;
  double phase = 0;
  const double f = frequency(note);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double vibrato = t > 0.15 ? std::pow(2.0, 0.012 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, (t - 0.15) * 4)) : 1;
    phase += f * vibrato / kRate;
    double fraction = phase - std::floor(phase);
    double pulse = fraction < 0.32 ? 1 : -1;
    double raw = 0.6 * pulse + 0.4 * saw(phase);
    out[i] = velocity * lp.lowPass(raw, 2600 + 1200 * std::exp(-t / 0.2), 0.6) * envelope(t, seconds, 0.01, 0.1);
  }
  return out;
}

std::vector<double> bell(int note, double velocity) {
  std::vector<double> out(sampleAt(3));
  const double f = frequency(note);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double modulator = std::sin(2 * kPi * 3.5 * f * t) * 2.2 * std::exp(-t / 0.6);
    out[i] = velocity * std::sin(2 * kPi * f * t + modulator) * std::exp(-t / 1.1) * std::min(1.0, t / 0.003);
  }
  return out;
}

// ---------------------------------------------------------------------------
// The score.

// The form, in bars. The opening is fixed: an intro, the groove (drums and
// bass), the backbeat and arpeggio, the first theme, a breakdown and a
// build. The drop's full groove then runs on until the ending, which the
// music's length places: the last phrase over the cadence, half-time drums
// and the last chord ringing for two bars. A longer piece (kMusicBeats) is
// a longer drop, the rest of the score moving with its end.
constexpr int kBeatsPerBar = 4;
constexpr int kBars = kMusicBeats / kBeatsPerBar;
constexpr int kGrooveBar = 2;
constexpr int kBackbeatBar = 6;
constexpr int kThemeBar = 8;
constexpr int kBreakdownBar = 12;
constexpr int kBuildBar = 14;
constexpr int kDropBar = 16;
constexpr int kCadenceBars = 6;
constexpr int kCadenceBar = kBars - kCadenceBars;
constexpr int kLastChordBar = kBars - 2;
constexpr int kEndingBar = kLastChordBar - 2;
static_assert(kMusicBeats % kBeatsPerBar == 0, "the music (kMusicBeats) ends on a bar line");
static_assert(kCadenceBar >= kDropBar + 4, "the music (kMusicBeats) lasts until the drop's phrase has ended");

constexpr double beatOfBar(int bar) { return bar * kBeatsPerBar; }
constexpr bool inBreakdown(int bar) { return bar >= kBreakdownBar && bar < kBuildBar; }
constexpr bool inBuild(int bar) { return bar >= kBuildBar && bar < kDropBar; }

struct Chord {
  int root;  // bass note
  int tones[3];
};

// The opening's chords bar by bar, the drop's four over and over, then the
// cadence's to the end.
const Chord& chordOfBar(int bar) {
  static const Chord am{45, {57, 60, 64}}, f{41, {57, 60, 65}}, c{48, {55, 60, 64}}, g{43, {55, 59, 62}},
      dm{50, {57, 62, 65}}, e{40, {56, 59, 64}};
  static const Chord* const opening[kDropBar] = {&am, &f, &am, &f, &c, &g, &am, &f,
                                                 &am, &f, &c,  &g, &dm, &am, &f, &e};
  static const Chord* const drop[] = {&am, &f, &c, &g};
  static const Chord* const cadence[kCadenceBars] = {&am, &f, &g, &e, &am, &am};
  if (bar < kDropBar) return *opening[bar];
  if (bar < kCadenceBar) return *drop[static_cast<size_t>(bar - kDropBar) % std::size(drop)];
  return *cadence[std::min(bar - kCadenceBar, kCadenceBars - 1)];
}

struct Melody {
  double beat, beats;
  int note;
};

const std::vector<Melody>& phraseA() {
  static const std::vector<Melody> p = {
      {0, 1, 76}, {1, 0.5, 81}, {1.5, 0.5, 79}, {2, 1, 76},  {3, 1, 72},  {4, 1.5, 74},  {5.5, 0.5, 72},  {6, 2, 69},
      {8, 1, 67}, {9, 1, 72},   {10, 1, 76},    {11, 1, 79}, {12, 1, 77}, {13, 0.5, 76}, {13.5, 0.5, 74}, {14, 2, 71}};
  return p;
}

const std::vector<Melody>& phraseB() {
  static const std::vector<Melody> p = {{0, 1.5, 81}, {1.5, 0.5, 79}, {2, 1, 76},   {3, 1, 81},     {4, 1, 84},
                                        {5, 1, 81},   {6, 2, 77},     {8, 1.5, 79}, {9.5, 0.5, 76}, {10, 1, 72},
                                        {11, 1, 76},  {12, 1, 74},    {13, 1, 79},  {14, 2, 83}};
  return p;
}

const std::vector<Melody>& phraseEnd() {
  static const std::vector<Melody> p = {{0, 2, 81}, {2, 2, 76},  {4, 1, 77},  {5, 1, 76},  {6, 1, 72},  {7, 1, 69},
                                        {8, 2, 71}, {10, 1, 74}, {11, 1, 79}, {12, 3, 80}, {15, 1, 76}, {16, 6, 81}};
  return p;
}

void playPhrase(Mix& mix, const std::vector<Melody>& phrase, double startBeat, double velocity) {
  Send send{0.22, 0.15, 0.35, 0.25};
  for (const Melody& m : phrase) {
    mix.add(beatTime(startBeat + m.beat), lead(m.note, beatTime(m.beats) * 0.92, velocity), send);
  }
}

void drums(Mix& mix, Random& noise) {
  const Send kickSend{0.9, 0, 0, 0.03}, snareSend{0.45, 0.05, 0, 0.2}, hatSend{0.18, 0.35, 0, 0.05},
      crashSend{0.3, -0.3, 0, 0.3};
  for (int bar = kGrooveBar; bar < kLastChordBar; ++bar) {
    const bool breakdown = inBreakdown(bar), build = inBuild(bar), full = bar >= kDropBar && bar < kEndingBar;
    const bool ending = bar >= kEndingBar;
    for (int beat = 0; beat < kBeatsPerBar; ++beat) {
      const double at = beatOfBar(bar) + beat;
      const bool kickHere = ending ? beat % 2 == 0 : !breakdown && bar != kBuildBar;
      if (kickHere) mix.add(beatTime(at), kick(1), kickSend);
      if (bar >= kBackbeatBar && !breakdown && !build && (beat == 1 || beat == 3))
        mix.add(beatTime(at), snare(0.9, noise), snareSend);
      mix.add(beatTime(at + 0.5), hat(0.8, beat == 3 && bar >= kBackbeatBar ? 0.12 : 0.025, noise), hatSend);
      if (full) {
        mix.add(beatTime(at + 0.25), hat(0.45, 0.02, noise), hatSend);
        mix.add(beatTime(at + 0.75), hat(0.45, 0.02, noise), hatSend);
      }
    }
    if (build) {
      // A snare roll that thickens towards the drop.
      const int hits = bar == kBuildBar ? 8 : 16;
      for (int h = 0; h < hits; ++h) {
        double at = beatOfBar(bar) + h * 4.0 / hits;
        mix.add(beatTime(at), snare(0.3 + 0.6 * (at - beatOfBar(kBuildBar)) / 8, noise), snareSend);
      }
    }
  }
  // Crashes where the groove starts, two in the breakdown, at the drop and
  // on the last chord; a riser into the groove and one into the drop.
  const struct {
    double beat, velocity;
  } crashes[] = {{beatOfBar(kGrooveBar), 1},
                 {beatOfBar(kBreakdownBar) + 3, 1},
                 {beatOfBar(kBreakdownBar) + 5, 0.7},
                 {beatOfBar(kDropBar), 1},
                 {beatOfBar(kLastChordBar), 1}};
  for (const auto& c : crashes) mix.add(beatTime(c.beat), crash(c.velocity, noise), crashSend);
  mix.add(beatTime(beatOfBar(kLastChordBar)), kick(1.1), kickSend);
  mix.add(beatTime(beatOfBar(kGrooveBar - 1)), riser(beatTime(4), noise), Send{0.35, 0, 0, 0.3});
  mix.add(beatTime(beatOfBar(kDropBar - 1)), riser(beatTime(4), noise), Send{0.35, 0, 0, 0.3});
}

void harmony(Mix& mix, Random& noise) {
  const Send padSend{0.16, 0, 0, 0.45}, bassSend{0.5, 0, 0, 0.02}, arpSend{0.2, 0, 0.3, 0.15};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = chordOfBar(bar);
    const bool last = bar == kLastChordBar;
    if (bar <= kLastChordBar) {
      const double length = beatTime(last ? 8 : 4);
      for (int k = 0; k < 3; ++k) {
        mix.add(beatTime(beatOfBar(bar)), pad(chord.tones[k], length, 7 + 3 * k),
                Send{padSend.gain, -0.5 + 0.5 * k, 0, 0.45});
      }
    }
    if (bar >= kGrooveBar && bar < kLastChordBar) {
      if (inBreakdown(bar)) {
        mix.add(beatTime(beatOfBar(bar)), bass(chord.root, beatTime(3.8), 0.7), bassSend);
      } else {
        for (int eighth = 0; eighth < 8; ++eighth) {
          int note = chord.root + (eighth % 2 == 1 && bar >= kBackbeatBar ? 12 : 0);
          mix.add(beatTime(beatOfBar(bar) + eighth * 0.5), bass(note, beatTime(0.42), eighth % 2 == 0 ? 1 : 0.75),
                  bassSend);
        }
      }
    }
    if (bar >= kBackbeatBar && bar < kEndingBar && !inBreakdown(bar)) {
      static const int order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
      for (int s = 0; s < 16; ++s) {
        int k = order[s % 8];
        int note = k == 3 ? chord.tones[0] + 24 : chord.tones[k] + 12;
        double pan = (s % 2 == 0) ? -0.4 : 0.4;
        mix.add(beatTime(beatOfBar(bar) + s * 0.25), pluck(note, s % 4 == 0 ? 0.9 : 0.6, noise),
                Send{arpSend.gain, pan, arpSend.delay, arpSend.reverb});
      }
    }
  }
  // Bells over the opening, the breakdown and the last chord: each a beat
  // from its bar's start and a note.
  const Send bellSend{0.18, 0.3, 0.4, 0.5};
  const struct {
    int bar;
    std::vector<std::pair<double, int>> bells;
  } bellGroups[] = {{0, {{0, 81}, {2, 76}, {3, 79}, {5, 88}, {6, 84}}},
                    {kBreakdownBar, {{0, 74}, {2, 77}, {4, 81}, {6, 76}}},
                    {kLastChordBar, {{0, 81}, {2, 76}, {4, 69}}}};
  for (const auto& group : bellGroups) {
    for (const auto& b : group.bells) mix.add(beatTime(beatOfBar(group.bar) + b.first), bell(b.second, 0.8), bellSend);
  }
}

// A feedback echo of three quarters of a beat, crossing sides each time.
void applyDelay(Mix& mix) {
  const size_t length = sampleAt(beatTime(0.75));
  Filter dampL, dampR;
  std::vector<double> lineL(length, 0), lineR(length, 0);
  for (size_t i = 0; i < mix.dry.size(); ++i) {
    size_t k = i % length;
    double outL = lineL[k], outR = lineR[k];
    lineL[k] = static_cast<double>(mix.delay.left[i]) + 0.38 * dampR.lowPass(outR, 4500, 1.2);
    lineR[k] = static_cast<double>(mix.delay.right[i]) + 0.38 * dampL.lowPass(outL, 4500, 1.2);
    mix.dry.add(i, outL, outR);
    mix.reverb.add(i, outL * 0.2, outR * 0.2);
  }
}

// A small room: four parallel damped combs and two all-passes per side.
void applyReverb(Mix& mix) {
  struct Comb {
    std::vector<double> line;
    size_t at = 0;
    double damped = 0;
    double step(double in) {
      double out = line[at];
      damped = out * 0.7 + damped * 0.3;
      line[at] = in + damped * 0.8;
      at = (at + 1) % line.size();
      return out;
    }
  };
  struct AllPass {
    std::vector<double> line;
    size_t at = 0;
    double step(double in) {
      double delayed = line[at];
      double out = delayed - in;
      line[at] = in + delayed * 0.5;
      at = (at + 1) % line.size();
      return out;
    }
  };
  for (int side = 0; side < 2; ++side) {
    const size_t spread = side == 0 ? 0 : 23;
    std::vector<Comb> combs;
    for (size_t length : {1116u, 1188u, 1277u, 1356u}) combs.push_back(Comb{std::vector<double>(length + spread, 0)});
    std::vector<AllPass> passes;
    for (size_t length : {556u, 441u}) passes.push_back(AllPass{std::vector<double>(length + spread, 0)});
    std::vector<float>& in = side == 0 ? mix.reverb.left : mix.reverb.right;
    std::vector<float>& out = side == 0 ? mix.dry.left : mix.dry.right;
    for (size_t i = 0; i < in.size(); ++i) {
      double x = static_cast<double>(in[i]), sum = 0;
      for (Comb& c : combs) sum += c.step(x);
      for (AllPass& a : passes) sum = a.step(sum);
      out[i] += static_cast<float>(sum * 0.25);
    }
  }
}

void appendLittleEndian(std::string& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// lame's options: constant 160 kbit/s at the wave's own 44.1 kHz (at lower
// rates lame would resample and cut the highs), with lame's info tag, which
// gives the decoder the encoder's delay and padding to trim: the decoded
// music then starts on the wave's first sample and has its length.
const char* const kEncoderOptions[] = {"--quiet", "--cbr", "-b", "160", "--resample", "44.1"};

// A RIFF "LIST" chunk of one comment naming how the wave is encoded, so
// that new options make new material (and a new encoding).
std::string encodingNote() {
  std::string comment = "encoded by lame";
  for (const char* option : kEncoderOptions) comment += std::string(" ") + option;
  comment += '\0';
  if (comment.size() % 2 != 0) comment += '\0';
  std::string chunk = "LIST";
  appendLittleEndian(chunk, static_cast<uint32_t>(4 + 8 + comment.size()), 4);
  chunk += "INFOICMT";
  appendLittleEndian(chunk, static_cast<uint32_t>(comment.size()), 4);
  return chunk + comment;
}

// Runs lame from the wave file to the mp3 file; what it says on stderr
// comes back in `said`. False when it could not run or failed.
bool runLame(const std::string& wavePath, const std::string& mp3Path, std::string& said) {
  std::vector<const char*> arguments = {"lame"};
  arguments.insert(arguments.end(), std::begin(kEncoderOptions), std::end(kEncoderOptions));
  arguments.insert(arguments.end(), {wavePath.c_str(), mp3Path.c_str(), nullptr});
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  pid_t child = 0;
  const bool spawned =
      posix_spawnp(&child, "lame", &actions, nullptr, const_cast<char* const*>(arguments.data()), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  char chunk[4096];
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
    if (n > 0) said.append(chunk, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(pipeEnds[0]);
  int status = 0;
  return spawned && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the file system of `path` has no room left.
bool diskIsFull(const std::string& path) {
  struct statvfs disk {};
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  return statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 && disk.f_bavail == 0;
}

}  // namespace

std::string musicWave() {
  const size_t samples = sampleAt(beatTime(kMusicBeats) + kTailSeconds);
  Mix mix(samples);
  Random noise(seedOf("music"));
  drums(mix, noise);
  harmony(mix, noise);
  playPhrase(mix, phraseA(), beatOfBar(kThemeBar), 0.8);
  playPhrase(mix, phraseB(), beatOfBar(kDropBar), 0.85);
  playPhrase(mix, phraseEnd(), beatOfBar(kCadenceBar), 0.85);
  applyDelay(mix);
  applyReverb(mix);
  // Level: the loudest sample at 0.9 after a gentle saturation; the last
  // half second fades out.
  double peak = 1e-9;
  for (size_t i = 0; i < samples; ++i) {
    peak = std::max(peak, std::fabs(std::tanh(static_cast<double>(mix.dry.left[i]))));
    peak = std::max(peak, std::fabs(std::tanh(static_cast<double>(mix.dry.right[i]))));
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples * 4);
  const std::string note = encodingNote();
  std::string wave;
  wave.reserve(44 + dataBytes + note.size());
  wave += "RIFF";
  appendLittleEndian(wave, static_cast<uint32_t>(36 + dataBytes + note.size()), 4);
  wave += "WAVEfmt ";
  appendLittleEndian(wave, 16, 4);
  appendLittleEndian(wave, 1, 2);  // PCM
  appendLittleEndian(wave, 2, 2);  // stereo
  appendLittleEndian(wave, kRate, 4);
  appendLittleEndian(wave, kRate * 4, 4);
  appendLittleEndian(wave, 4, 2);
  appendLittleEndian(wave, 16, 2);
  wave += "data";
  appendLittleEndian(wave, dataBytes, 4);
  const size_t fadeStart = samples - sampleAt(0.5);
  for (size_t i = 0; i < samples; ++i) {
    double fade = i < fadeStart ? 1 : 1 - static_cast<double>(i - fadeStart) / static_cast<double>(samples - fadeStart);
    for (const std::vector<float>* channel : {&mix.dry.left, &mix.dry.right}) {
      double v = std::tanh(static_cast<double>((*channel)[i])) / peak * 0.9 * fade;
      auto sample = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, v)) * 32767));
      appendLittleEndian(wave, static_cast<uint16_t>(sample), 2);
    }
  }
  return wave + note;
}

bool encodeMusic(const std::string& mp3Path, const std::string& wave) {
  // The wave lies beside the target while lame reads it, under a temporary
  // name (removed by the next run when this one is stopped); lame writes
  // the replacing write's temporary file by its name, since it goes back to
  // the file's start for the info tag once the music is encoded.
  SysReplaceFile input, output;
  const char* failure = nullptr;
  if (!sysBeginReplace((mp3Path + ".wav").c_str(), input) || !sysBeginReplace(mp3Path.c_str(), output)) {
    failure = "the file could not be created";
  } else if (std::fwrite(wave.data(), 1, wave.size(), input.stream) != wave.size() || std::fflush(input.stream) != 0) {
    failure = "writing to the disk failed";
  } else {
    std::string said;
    if (!runLame(input.temp, output.temp, said)) {
      // lame's own line names no file: on a full disk the disk is said,
      // otherwise lame's words follow.
      if (diskIsFull(output.temp)) {
        failure = kDiskFailed;
      } else {
        std::fputs(said.c_str(), stderr);
        failure = "the lame command could not encode it";
      }
    }
  }
  sysAbandonReplace(input);
  if (failure == nullptr && !sysCommitReplace(output)) failure = kDiskFailed;
  if (failure == nullptr) return true;
  sysAbandonReplace(output);
  return cannotWrite(mp3Path, failure);
}
