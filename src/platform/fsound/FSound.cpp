// The sound-library subset over libmpg123 and an audio device: libpulse's
// playback stream where a PulseAudio-protocol server runs, else an SDL
// audio device (PulsePlayback.h, SdlPlayback.h). One device, one channel.
//
// The playing stream is decoded straight from the caller's memory,
// converted to the device's rate and layout, into a ring of decoded frames
// (DecodedRing.h), which the audio thread plays from. The sound layer's
// worker decodes ahead, off the audio thread; only for SDL's disk output,
// which takes frames faster than real time, does the audio thread decode
// what it is short of. The audio thread waits for nothing,
// allocates nothing and calls no system function; what it shares with the
// caller (the stream playing, the pause, the gain) is guarded by the
// device's lock, and what the worker shares with the caller by the layer's
// own lock, always taken before the device's.
//
// The device runs from FSOUND_Init to FSOUND_Close and is handed silence
// while nothing plays, so that every frame it plays was handed and the
// device tells what is being heard. A pause, a close and a resume are not
// cut: the audio thread ramps the music's gain down before the silence and
// up again after it.
//
// The worker also watches the device: its loss is told on the console at
// once, and from then on the music's position runs on with the wall clock;
// the device is opened again about once a second, and once it is, the
// music plays on there from where the position has come to, ramped up.
//
// Streams joined byte for byte (radio rips, concatenated files) change rate
// or channels where they meet. Each stretch of one format has a converter
// of its own; where it ends, its last frames move to the stream's queue of
// ended frames, which plays before the next stretch.
#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fsound/DecodedRing.h"
#include "platform/fsound/FSound.h"
#include "platform/fsound/FSoundTestSeam.h"
#include "platform/fsound/PulsePlayback.h"
#include "platform/fsound/SdlPlayback.h"
#include "platform/sys/Console.h"
#include "platform/sys/FaultInjection.h"

namespace {

constexpr int kBytesPerSample = 2;
// The converter is handed whole steps of its rate ratio (320 frames of
// 32 kHz make exactly 441 of 44.1 kHz), so that its rounding of each piece
// cannot make the music play fast; the frames short of a step wait and go
// with the next piece in one (a piece shorter than its filter is rounded
// too).
constexpr int kLongestStep = 320;
constexpr int kMostChannels = 2;
constexpr size_t kDecodedBytes = 16384;

}  // namespace

struct FSOUND_STREAM {
  const unsigned char* data = nullptr;
  size_t length = 0;
  size_t readPosition = 0;
  mpg123_handle* decoder = nullptr;
  // The stretch being decoded: its format and its converter to the device's.
  SDL_AudioStream* converter = nullptr;
  long rate = 0;
  int channels = 0;
  int64_t stretchFramesIn = 0;   // decoded frames of the stretch given to the converter
  int64_t stretchFramesOut = 0;  // converted frames taken from the converter
  // Decoded frames the converter keeps back for its filter; -1 until its
  // first output tells.
  int64_t stretchFramesKept = -1;
  int stepFrames = 1;
  // The frames waiting for a whole step first, then the piece just decoded.
  unsigned char pending[kLongestStep * kMostChannels * kBytesPerSample + kDecodedBytes] = {};
  size_t waitingBytes = 0;
  // Converted frames of stretches that are over, not yet played.
  std::vector<Uint8> ended;
  size_t endedTaken = 0;
  bool loop = false;
  bool decoderDone = false;
  // Music time: seconds of the stream's own frames since it started playing,
  // every pass counted. Where the stretch being decoded begins, where the
  // decoder's pass began, and one pass once the decoder has been through it.
  double stretchStart = 0.0;
  double passStart = 0.0;
  double passLength = 0.0;
};

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDeviceChannels = 2;
constexpr int kBytesPerDeviceFrame = kDeviceChannels * kBytesPerSample;
// The gain ramps over 8 ms before a pause or close and after a resume.
constexpr double kRampSeconds = 0.008;
// Room for the ended frames of a stretch as the decoder usually leaves them,
// so that a change of format seldom grows the queue.
constexpr size_t kEndedReserve = 64 * 1024;
// A close waits for its ramp to be heard for at most this long (a device
// starved on a busy machine, or one that stopped).
constexpr auto kCloseWaitLimit = std::chrono::milliseconds(2000);
// The worker decodes in pieces of this many device frames, and looks again
// this often.
constexpr int kPieceFrames = 2048;
constexpr auto kWorkerLook = std::chrono::milliseconds(5);
// A lost device is tried again this often.
constexpr double kRetrySeconds = 1.0;
// Decoded ahead when a stream starts, so that its first frames are there
// for the device's first asking.
constexpr int64_t kStartFrames = 4 * kPieceFrames;
// Music heard this much further behind the show than the device holds, after
// a device came back, skips to the show.
constexpr double kChaseAfterSeconds = 0.1;
// Decoded at most in one look while the music catches up with the show
// after a device came back, so that the caller never waits long.
constexpr int kCatchUpPieces = 16;

constexpr const char* kLostLine = "the audio device was lost: playing on without music";
constexpr const char* kBackLine = "the audio device is back";

double secondsNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct SoundState {
  float versionOverride = 0.0f;
  int scriptedTime = -1;
  int output = FSOUND_OUTPUT_NOSOUND;
  int driver = 0;
  int lastError = FMOD_ERR_NONE;
  bool audioStarted = false;  // we started SDL's audio subsystem
  std::string audioError;     // why it did not start
  bool initialized = false;
  // A PulseAudio-protocol server answered when the drivers were listed:
  // the music plays on it; its sinks by name.
  bool onServer = false;
  // The device asks no faster than it plays: the worker decodes ahead for it.
  std::atomic<bool> workerDecodes{false};
  // Pieces the audio thread decoded itself since the layer started.
  std::atomic<int64_t> audioThreadPieces{0};
  std::vector<PulsePlayback::Sink> sinks;
  std::vector<std::string> driverNames;
  std::set<FSOUND_STREAM*> streams;
  // The output asked for (none: the default), to open it again once lost.
  std::string deviceName;
  int deviceRate = 44100;

  // The layer's lock: the caller's side and the worker's.
  std::recursive_mutex control;
  std::unique_ptr<AudioPlayback> device;
  std::thread worker;
  std::atomic<bool> stopWorking{false};
  // The decoding side, under `decoding`: the ring's music ends at
  // `decodedUntil`; once the stream has nothing more, `decodeEnded`.
  std::mutex decoding;
  DecodedRing ring;
  int16_t piece[kPieceFrames * kDeviceChannels] = {};
  std::atomic<double> decodedUntil{0.0};
  std::atomic<bool> decodeEnded{false};
  std::atomic<double> passLength{0.0};
  // The device's loss: told, and the music's position on the wall clock
  // (`wallFrom` at `wallAt`) until the music is heard again on a device
  // that came back (`replacement` until it has caught up with the show).
  bool lost = false;
  double lastTry = 0.0;
  bool onWall = false;
  double wallFrom = 0.0;
  double wallAt = 0.0;
  std::unique_ptr<AudioPlayback> replacement;
  // Silenced and left open at the process's end, for the process to close.
  std::unique_ptr<AudioPlayback> keptToEnd;

  // Shared with the audio thread, under the device lock.
  FSOUND_STREAM* playing = nullptr;
  bool streamPaused = true;
  bool closing = false;
  double gain = 0.0;
  double musicTaken = 0.0;       // the music time where what was taken ends
  int64_t musicHandedUntil = 0;  // the device frame after the last music handed
  double skipTo = 0.0;           // the music is to play on from here (0: where it is)

  // The caller's side.
  double frozen = 0.0;
  double lastReported = 0.0;
};

// Never destroyed: the program's sound system closes the library from its
// own destructor at exit, after the statics of this file would have gone.
SoundState& sound() {
  static SoundState& state = *new SoundState;
  return state;
}

signed char fail(int code) {
  sound().lastError = code;
  return 0;
}

bool startAudio() {
  SoundState& s = sound();
  if (s.audioStarted) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    s.audioError = SDL_GetError();
    return false;
  }
  s.audioStarted = true;
  return true;
}

// A user who chose another of SDL's drivers (the dummy one, ALSA) is not
// taken to a sound server.
bool serverWanted() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || *driver == '\0') return true;
  const std::string name = driver;
  return name == "pulseaudio" || name == "pulse" || name == "pipewire";
}

class DeviceLock {
 public:
  explicit DeviceLock(AudioPlayback* locked) : device(locked) {
    if (device != nullptr) device->lock();
  }
  DeviceLock() : DeviceLock(sound().device.get()) {}
  ~DeviceLock() {
    if (device != nullptr) device->unlock();
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  AudioPlayback* device;
};

// --- The decoder reads the caller's memory. ---

mpg123_ssize_t readMemory(void* handle, void* destination, size_t bytes) {
  auto* stream = static_cast<FSOUND_STREAM*>(handle);
  size_t left = stream->length - stream->readPosition;
  size_t n = std::min(bytes, left);
  std::memcpy(destination, stream->data + stream->readPosition, n);
  stream->readPosition += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
  auto* stream = static_cast<FSOUND_STREAM*>(handle);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(stream->readPosition)
                                                             : static_cast<int64_t>(stream->length);
  int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0 || target > static_cast<int64_t>(stream->length)) return -1;
  stream->readPosition = static_cast<size_t>(target);
  return static_cast<off_t>(target);
}

void freeStream(FSOUND_STREAM* stream) {
  if (stream->decoder != nullptr) {
    mpg123_close(stream->decoder);
    mpg123_delete(stream->decoder);
  }
  if (stream->converter != nullptr) SDL_FreeAudioStream(stream->converter);
  delete stream;
}

// A converter for a stretch of `channels` at `rate`, and the frames of its
// whole step.
bool newConverter(FSOUND_STREAM* stream, int channels, long rate, int deviceRate) {
  SDL_AudioStream* converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate),
                                                  AUDIO_S16SYS, kDeviceChannels, deviceRate);
  if (converter == nullptr) return false;
  const long step = rate / std::gcd(rate, static_cast<long>(deviceRate));
  if (stream->converter != nullptr) SDL_FreeAudioStream(stream->converter);
  stream->converter = converter;
  stream->stepFrames = step <= kLongestStep && channels <= kMostChannels ? static_cast<int>(step) : 1;
  return true;
}

// Opens the decoder on the stream's memory with 16-bit output at the file's
// own rate, trimming the encoder's delay and padding where the file tells
// them (gapless); the error code for what went wrong, FMOD_ERR_NONE on
// success.
int openDecoder(FSOUND_STREAM* stream, bool accurate) {
  static const bool libraryReady = mpg123_init() == MPG123_OK;
  if (!libraryReady) return FMOD_ERR_INIT;
  int error = MPG123_OK;
  stream->decoder = mpg123_new(nullptr, &error);
  if (stream->decoder == nullptr) return FMOD_ERR_MEMORY;
  mpg123_param(stream->decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  mpg123_format_none(stream->decoder);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    mpg123_format(stream->decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  if (mpg123_replace_reader_handle(stream->decoder, readMemory, seekMemory, nullptr) != MPG123_OK ||
      mpg123_open_handle(stream->decoder, stream) != MPG123_OK) {
    return FMOD_ERR_FILE_BAD;
  }
  int encoding = 0;
  if (mpg123_getformat(stream->decoder, &stream->rate, &stream->channels, &encoding) != MPG123_OK ||
      stream->rate <= 0 || stream->channels <= 0) {
    return FMOD_ERR_FILE_FORMAT;
  }
  if (accurate) mpg123_scan(stream->decoder);
  return FMOD_ERR_NONE;
}

// Puts the decoder back at the music's start. The decoder finds a sample by
// the frame length where it stands; joined streams' frame lengths differ
// (a 22.05 kHz frame holds half the samples of a 44.1 kHz one), so from
// within another stream it lands a frame or the encoder's delay off. The
// second seek starts from the file's first frame and lands right.
bool seekToStart(mpg123_handle* decoder) {
  return mpg123_seek(decoder, 0, SEEK_SET) >= 0 && mpg123_seek(decoder, 0, SEEK_SET) >= 0;
}

// --- Decoding, on the worker (or at a stream's start). ---

// Device frames that `sourceFrames` frames at `rate` last.
int64_t atDeviceRate(int64_t sourceFrames, long rate, int deviceRate) { return sourceFrames * deviceRate / rate; }

size_t endedLeft(const FSOUND_STREAM* stream) { return stream->ended.size() - stream->endedTaken; }

int64_t convertedAvailable(FSOUND_STREAM* stream) {
  return std::max(0, SDL_AudioStreamAvailable(stream->converter)) / kBytesPerDeviceFrame;
}

// Converted bytes ready to play.
size_t convertedReady(FSOUND_STREAM* stream) {
  return endedLeft(stream) + static_cast<size_t>(convertedAvailable(stream) * kBytesPerDeviceFrame);
}

int sourceFrameBytes(const FSOUND_STREAM* stream) { return stream->channels * kBytesPerSample; }

// Hands the converter `bytes` of decoded frames; the first output of a
// stretch tells how many frames its filter keeps back.
void convert(FSOUND_STREAM* stream, const unsigned char* pcm, size_t bytes, int deviceRate) {
  if (bytes == 0) return;
  SDL_AudioStreamPut(stream->converter, pcm, static_cast<int>(bytes));
  stream->stretchFramesIn += static_cast<int64_t>(bytes) / sourceFrameBytes(stream);
  if (stream->stretchFramesKept >= 0) return;
  const int64_t out = stream->stretchFramesOut + convertedAvailable(stream);
  if (out == 0) return;
  const auto matching = std::llround(static_cast<double>(out) * stream->rate / deviceRate);
  stream->stretchFramesKept = std::max<int64_t>(0, stream->stretchFramesIn - matching);
}

int64_t framesWaiting(const FSOUND_STREAM* stream) {
  return static_cast<int64_t>(stream->waitingBytes) / sourceFrameBytes(stream);
}

// The piece just decoded (`bytes` behind the waiting frames in `pending`)
// to the converter in whole steps; the rest waits.
void putDecoded(FSOUND_STREAM* stream, size_t bytes, int deviceRate) {
  const size_t step = static_cast<size_t>(stream->stepFrames * sourceFrameBytes(stream));
  const size_t all = stream->waitingBytes + bytes;
  const size_t whole = all - all % step;
  convert(stream, stream->pending, whole, deviceRate);
  std::memmove(stream->pending, stream->pending + whole, all - whole);
  stream->waitingBytes = all - whole;
}

// The music time where the frames taken so far end: the ended frames left
// belong to the stretch before; of the frames the stretch being decoded has
// given the converter, those it keeps back and those converted and not yet
// taken are still to come.
double musicTakenUntil(FSOUND_STREAM* stream, int deviceRate) {
  const size_t ended = endedLeft(stream);
  if (ended > 0) {
    return stream->stretchStart - static_cast<double>(ended / kBytesPerDeviceFrame) / deviceRate;
  }
  if (stream->stretchFramesKept < 0) return stream->stretchStart;
  const double played = static_cast<double>(stream->stretchFramesIn - stream->stretchFramesKept) / stream->rate -
                        static_cast<double>(convertedAvailable(stream)) / deviceRate;
  return stream->stretchStart + std::max(0.0, played);
}

// Ends the stretch in the converter. Its resampler keeps the last frames
// back even when flushed, so silence goes in behind them; of what comes out,
// the stretch's length at the device rate joins the ended frames, and the
// rest (silence) goes with the converter's state.
void endStretch(FSOUND_STREAM* stream, int deviceRate) {
  static const int16_t silence[4096 * 2] = {};
  stream->stretchFramesIn += framesWaiting(stream);
  SDL_AudioStreamPut(stream->converter, stream->pending, static_cast<int>(stream->waitingBytes));
  stream->waitingBytes = 0;
  SDL_AudioStreamPut(stream->converter, silence, 4096 * stream->channels * kBytesPerSample);
  SDL_AudioStreamFlush(stream->converter);
  int64_t frames = atDeviceRate(stream->stretchFramesIn, stream->rate, deviceRate) - stream->stretchFramesOut;
  auto bytes = static_cast<size_t>(std::max<int64_t>(0, frames) * kBytesPerDeviceFrame);
  stream->ended.erase(stream->ended.begin(), stream->ended.begin() + static_cast<std::ptrdiff_t>(stream->endedTaken));
  stream->endedTaken = 0;
  size_t at = stream->ended.size();
  stream->ended.resize(at + bytes);
  int got = SDL_AudioStreamGet(stream->converter, stream->ended.data() + at, static_cast<int>(bytes));
  stream->ended.resize(at + static_cast<size_t>(std::max(0, got)));
  SDL_AudioStreamClear(stream->converter);
  stream->stretchStart += static_cast<double>(stream->stretchFramesIn) / stream->rate;
  stream->stretchFramesIn = 0;
  stream->stretchFramesOut = 0;
  stream->stretchFramesKept = -1;
}

// The decoder's output changed format. A new stretch starts when the rate
// or the channels differ; false when it cannot (no converter for it).
bool followNewFormat(FSOUND_STREAM* stream, int deviceRate) {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(stream->decoder, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) {
    return false;
  }
  if (rate == stream->rate && channels == stream->channels) return true;
  endStretch(stream, deviceRate);
  if (!newConverter(stream, channels, rate, deviceRate)) return false;
  stream->rate = rate;
  stream->channels = channels;
  return true;
}

// A looping stream's decoder went through the file once more: one pass is
// what its stretches lasted at their own rates.
void endPass(FSOUND_STREAM* stream) {
  const double decoded =
      stream->stretchStart + static_cast<double>(stream->stretchFramesIn + framesWaiting(stream)) / stream->rate;
  stream->passLength = decoded - stream->passStart;
  stream->passStart = decoded;
}

void finishDecoding(FSOUND_STREAM* stream, int deviceRate) {
  stream->decoderDone = true;
  endStretch(stream, deviceRate);
}

// Feeds decoded audio into the converter until `bytes` are ready or the
// music is over. What a read returns with the news of a new format was
// decoded in the format before it.
void decodeAhead(FSOUND_STREAM* stream, int bytes, int deviceRate) {
  while (!stream->decoderDone && convertedReady(stream) < static_cast<size_t>(bytes)) {
    size_t done = 0;
    int result = mpg123_read(stream->decoder, stream->pending + stream->waitingBytes, kDecodedBytes, &done);
    putDecoded(stream, done, deviceRate);
    if (result == MPG123_OK) continue;
    if (result == MPG123_NEW_FORMAT && followNewFormat(stream, deviceRate)) continue;
    if (result == MPG123_DONE && stream->loop && seekToStart(stream->decoder)) {
      endPass(stream);
      continue;
    }
    finishDecoding(stream, deviceRate);
  }
}

// The ended frames first, then the stretch being decoded.
int takeConverted(FSOUND_STREAM* stream, Uint8* out, int bytes) {
  auto fromEnded = static_cast<int>(std::min(endedLeft(stream), static_cast<size_t>(bytes)));
  if (fromEnded > 0) {
    std::memcpy(out, stream->ended.data() + stream->endedTaken, static_cast<size_t>(fromEnded));
    stream->endedTaken += static_cast<size_t>(fromEnded);
    if (endedLeft(stream) == 0) {
      stream->ended.clear();
      stream->endedTaken = 0;
    }
    if (fromEnded == bytes) return bytes;
  }
  int fresh = std::max(0, SDL_AudioStreamGet(stream->converter, out + fromEnded, bytes - fromEnded));
  stream->stretchFramesOut += fresh / kBytesPerDeviceFrame;
  return fromEnded + fresh;
}

// --- Decoding ahead: the worker, and a stream's start. Under the layer's lock. ---

// Whether the stream has nothing left to play.
bool musicOver() {
  SoundState& s = sound();
  return s.decodeEnded.load(std::memory_order_acquire) && s.ring.ready() == 0;
}

// One piece of the playing stream into the ring, if there is room; whether
// one went in. With `decoding` held.
bool decodePiece() {
  SoundState& s = sound();
  FSOUND_STREAM* stream = s.playing;
  if (stream == nullptr || s.decodeEnded || s.ring.room() < kPieceFrames) return false;
  decodeAhead(stream, kPieceFrames * kBytesPerDeviceFrame, s.deviceRate);
  const int frames = takeConverted(stream, reinterpret_cast<Uint8*>(s.piece), kPieceFrames * kBytesPerDeviceFrame) /
                     kBytesPerDeviceFrame;
  const double until = musicTakenUntil(stream, s.deviceRate);
  s.ring.put(s.piece, frames, s.decodedUntil, until);
  s.decodedUntil = until;
  s.passLength = stream->passLength;
  if (frames < kPieceFrames && stream->decoderDone && convertedReady(stream) == 0) {
    s.decodeEnded.store(true, std::memory_order_release);
  }
  return frames > 0;
}

void decodeWhileRoom() {
  std::lock_guard<std::mutex> hold(sound().decoding);
  while (decodePiece()) {
  }
}

// SDL's disk output takes frames far faster than real time, faster than a
// worker could keep up with: its thread decodes what it is short of, from
// the caller's memory, unless the stream is being started or caught up at
// that moment (it never waits). A file is written there, nobody listens.
void decodeWhenShort(int64_t wanted) {
  SoundState& s = sound();
  if (s.workerDecodes || s.ring.ready() >= wanted) return;
  std::unique_lock<std::mutex> hold(s.decoding, std::try_to_lock);
  if (!hold.owns_lock()) return;
  while (s.ring.ready() < wanted && decodePiece()) {
    s.audioThreadPieces.fetch_add(1, std::memory_order_relaxed);
  }
}

// Back to the file's start, nothing decoded. The stretch keeps the format
// the decoder last gave: the decoder tells when the file's start differs
// from it. With the device locked.
void rewind(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  seekToStart(stream->decoder);
  SDL_AudioStreamClear(stream->converter);
  stream->stretchFramesIn = 0;
  stream->stretchFramesOut = 0;
  stream->stretchFramesKept = -1;
  stream->waitingBytes = 0;
  stream->ended.clear();
  stream->endedTaken = 0;
  stream->decoderDone = false;
  stream->stretchStart = 0.0;
  stream->passStart = 0.0;
  s.ring.clear();
  s.decodedUntil = 0.0;
  s.decodeEnded = false;
  s.passLength = 0.0;
}

// --- Audio thread. ---

double rampStep(int deviceRate) { return 1.0 / (kRampSeconds * deviceRate); }

// Moves the gain frame by frame toward full (`up`) or silence.
void applyGain(SoundState& s, int16_t* samples, int64_t frames, bool up) {
  const double step = rampStep(s.deviceRate);
  for (int64_t f = 0; f < frames; ++f) {
    s.gain = up ? std::min(1.0, s.gain + step) : std::max(0.0, s.gain - step);
    for (int c = 0; c < kDeviceChannels; ++c) {
      int16_t& sample = samples[f * kDeviceChannels + c];
      sample = static_cast<int16_t>(std::lround(sample * s.gain));
    }
  }
}

// Music frames to hand now: all of them while the music is to be heard;
// otherwise those of the ramp down, if it has not ended yet.
int musicFramesWanted(const SoundState& s, bool audible, int frames) {
  if (audible) return frames;
  return std::min(frames, static_cast<int>(std::ceil(s.gain / rampStep(s.deviceRate))));
}

AudioPlayback::Fill fillAudio(int16_t* out, int frames, int64_t firstFrame) {
  SoundState& s = sound();
  const double musicFrom = s.musicTaken;
  int64_t music = 0;
  const bool audible = s.playing != nullptr && !s.streamPaused && !s.closing;
  // The music's first frames play at full gain: nothing sounded before them.
  if (audible && s.musicTaken == 0.0) s.gain = 1.0;
  if (audible && s.skipTo > 0.0) {
    s.ring.skipUntil(s.skipTo, s.musicTaken);
    s.skipTo = 0.0;
    s.gain = 0.0;
  }
  const int wanted = s.playing != nullptr ? musicFramesWanted(s, audible, frames) : 0;
  if (wanted > 0) {
    decodeWhenShort(wanted);
    music = s.ring.take(out, wanted, s.musicTaken);
    if (audible ? s.gain < 1.0 : s.gain > 0.0) applyGain(s, out, music, audible);
    // The music ended, or the decoder fell behind, within the ramp.
    if (!audible && music < wanted) s.gain = 0.0;
  }
  std::memset(out + music * kDeviceChannels, 0, static_cast<size_t>((frames - music) * kBytesPerDeviceFrame));
  if (music > 0) s.musicHandedUntil = firstFrame + music;
  return AudioPlayback::Fill{music, musicFrom, s.musicTaken};
}

// --- Play position. Under the layer's lock. ---

double wallPosition() {
  SoundState& s = sound();
  double position = s.wallFrom + (secondsNow() - s.wallAt);
  if (s.decodeEnded) position = std::min(position, s.decodedUntil.load());
  return position;
}

// The music time heard by now: the device's, or the wall clock's while
// there is none, until the device heard again has reached it.
double musicHeard() {
  SoundState& s = sound();
  if (s.device == nullptr || s.streamPaused) return s.frozen;
  double heard = 0.0;
  if (!s.lost) {
    DeviceLock lock;
    heard = s.device->musicHeard();
  }
  if (s.onWall) {
    const double wall = wallPosition();
    if (s.lost || heard < wall) {
      heard = wall;
    } else {
      s.onWall = false;
    }
  }
  s.lastReported = std::max(s.lastReported, heard);
  return s.lastReported;
}

// The position of a stream that starts playing.
void resetPosition() {
  SoundState& s = sound();
  s.musicTaken = 0.0;
  s.musicHandedUntil = 0;
  s.skipTo = 0.0;
  if (s.device != nullptr) s.device->startMusic();
  s.frozen = 0.0;
  s.lastReported = 0.0;
  s.wallFrom = 0.0;
  s.wallAt = secondsNow();
}

void setStreamPaused(bool paused) {
  SoundState& s = sound();
  if (paused == s.streamPaused) return;
  if (paused) s.frozen = musicHeard();
  s.wallFrom = s.frozen;
  s.wallAt = secondsNow();
  DeviceLock lock;
  s.streamPaused = paused;
}

// Whether the audio thread has not yet ramped the playing music down.
bool rampStillToCome(const SoundState& s) { return s.gain > 0.0 && !musicOver(); }

// Whether the ramp down (or the music's end) has not yet gone to the device.
bool rampNotYetWritten() {
  SoundState& s = sound();
  DeviceLock lock;
  return rampStillToCome(s) || !s.device->handedPast(s.musicHandedUntil);
}

// Whether music handed to the device is still to be heard, or the audio
// thread has not yet ramped it down.
bool musicStillSounding() {
  SoundState& s = sound();
  DeviceLock lock;
  return rampStillToCome(s) || !s.device->playedPast(s.musicHandedUntil);
}

// Lets the audio thread ramp the playing music down.
void startFadeOut() {
  SoundState& s = sound();
  if (s.device == nullptr || s.playing == nullptr) return;
  DeviceLock lock;
  s.closing = true;
}

// Ramps the playing music down and waits until `stillGoing` says it is
// done, so that what follows (a closed device, another stream, the process's
// end) does not cut it off; bounded, for a device that has stopped playing.
void fadeOutPlaying(bool (*stillGoing)()) {
  SoundState& s = sound();
  if (s.device == nullptr || s.playing == nullptr || s.lost) return;
  startFadeOut();
  const auto start = std::chrono::steady_clock::now();
  while (stillGoing() && std::chrono::steady_clock::now() - start < kCloseWaitLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void detachPlaying() {
  SoundState& s = sound();
  fadeOutPlaying(rampNotYetWritten);
  setStreamPaused(true);
  DeviceLock lock;
  s.playing = nullptr;
  s.closing = false;
  s.gain = 0.0;
}

// --- The device, and its loss. ---

std::unique_ptr<AudioPlayback> openDevice(bool active) {
  SoundState& s = sound();
  std::unique_ptr<AudioPlayback> device;
  if (s.onServer) {
    device = std::make_unique<PulsePlayback>(fillAudio);
  } else {
    device = std::make_unique<SdlPlayback>(fillAudio);
  }
  device->setActive(active);
  if (!device->open(s.deviceName.empty() ? nullptr : s.deviceName.c_str(), s.deviceRate)) return nullptr;
  return device;
}

// The device's loss (a sound server gone, a device unplugged) is told, and
// the music's position runs on with the wall clock from where it was heard.
void noticeLoss() {
  SoundState& s = sound();
  if (s.lost || s.device == nullptr || !s.device->lost()) return;
  s.frozen = musicHeard();
  {
    // SDL goes on calling back in a lost device's time: it takes no music.
    DeviceLock lock;
    s.device->setActive(false);
  }
  s.lost = true;
  s.onWall = true;
  s.wallFrom = s.frozen;
  s.wallAt = secondsNow();
  s.lastTry = s.wallAt;
  sysWriteConsoleStateLine(kLostLine);
}

// Decodes on from where the ring stands until its music reaches where the
// show will be once the device plays it; whether it got there.
bool catchUp() {
  SoundState& s = sound();
  const double target = (s.streamPaused ? s.frozen : wallPosition()) + s.replacement->latencySeconds();
  std::lock_guard<std::mutex> hold(s.decoding);
  for (int piece = 0; piece < kCatchUpPieces; ++piece) {
    if (s.ring.skipUntil(target, s.musicTaken)) return true;
    if (!decodePiece() && s.ring.ready() == 0) return s.decodeEnded || s.playing == nullptr;
  }
  return false;
}

// The device that opened again takes the lost one's place once the music
// has caught up with the show: it plays on from there, ramped up. The lost
// one goes to `gone`, to be closed off the layer's lock.
void comeBack(std::unique_ptr<AudioPlayback>& gone) {
  SoundState& s = sound();
  if (!catchUp()) return;
  gone = std::move(s.device);
  s.device = std::move(s.replacement);
  {
    DeviceLock lock;
    s.musicHandedUntil = 0;
    s.gain = 0.0;
    s.skipTo = 0.0;
    if (s.musicTaken == 0.0) s.musicTaken = std::nextafter(0.0, 1.0);  // not the music's first frames
    s.device->setActive(true);
  }
  s.lost = false;
  sysWriteConsoleStateLine(kBackLine);
}

// A device that came back may hold back what it was handed for a while (a
// sound server just started): the show has gone on meanwhile, so the music
// skips to where it is, ramped up again.
void chaseTheShow() {
  SoundState& s = sound();
  if (!s.onWall || s.lost || s.streamPaused || s.device == nullptr) return;
  const double wall = wallPosition();
  DeviceLock lock;
  const double behind = wall - s.device->musicHeard();
  if (behind > s.device->latencySeconds() + kChaseAfterSeconds && s.skipTo == 0.0) {
    s.skipTo = wall + s.device->latencySeconds();
  }
}

// The worker: decodes ahead, watches the device, and opens a lost one again.
void work() {
  SoundState& s = sound();
  while (!s.stopWorking) {
    std::unique_ptr<AudioPlayback> gone;
    bool tryAgain = false;
    {
      std::lock_guard<std::recursive_mutex> hold(s.control);
      if (s.replacement != nullptr) {
        comeBack(gone);
      } else {
        if (s.workerDecodes) decodeWhileRoom();
        noticeLoss();
        chaseTheShow();
        tryAgain = s.lost && secondsNow() - s.lastTry >= kRetrySeconds;
        if (tryAgain) s.lastTry = secondsNow();
      }
    }
    gone.reset();
    if (tryAgain) {
      std::unique_ptr<AudioPlayback> fresh = openDevice(false);
      std::lock_guard<std::recursive_mutex> hold(s.control);
      s.replacement = std::move(fresh);
    }
    std::this_thread::sleep_for(kWorkerLook);
  }
}

void stopWorker() {
  SoundState& s = sound();
  s.stopWorking = true;
  if (s.worker.joinable()) s.worker.join();
  s.stopWorking = false;
  s.replacement.reset();
}

void listDrivers() {
  SoundState& s = sound();
  s.driverNames.clear();
  s.onServer = serverWanted() && PulsePlayback::listSinks(s.sinks) && !s.sinks.empty();
  if (s.onServer) {
    s.driverNames.emplace_back(kDefaultOutputName);
    for (const PulsePlayback::Sink& sink : s.sinks) s.driverNames.push_back(sink.description);
    return;
  }
  if (!startAudio()) return;
  int count = SDL_GetNumAudioDevices(0);
  if (count <= 0) return;
  s.driverNames.emplace_back(kDefaultOutputName);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    s.driverNames.emplace_back(name != nullptr ? name : "");
  }
}

// The name a driver opens by: none for the default output (so it follows
// what the user set), and for a driver that lists no device.
std::string deviceNameOf(int driver) {
  SoundState& s = sound();
  if (driver < 1 || driver >= static_cast<int>(s.driverNames.size())) return "";
  if (s.onServer) return s.sinks[static_cast<size_t>(driver - 1)].name;
  return s.driverNames[static_cast<size_t>(driver)];
}

}  // namespace

void fsoundOverrideVersion(float version) { sound().versionOverride = version; }

void fsoundScriptStreamTime(int milliseconds) { sound().scriptedTime = milliseconds; }

int64_t fsoundPiecesDecodedOnTheAudioThread() { return sound().audioThreadPieces.load(); }

int64_t fsoundDropoutsTold() { return PulsePlayback::underflowsTold(); }

float FSOUND_GetVersion() { return sound().versionOverride != 0.0f ? sound().versionOverride : kVersion; }

signed char FSOUND_SetOutput(int outputType) {
  SoundState& s = sound();
  if (s.initialized) return fail(FMOD_ERR_BUSY);
  s.output = outputType;
  return 1;
}

int FSOUND_GetNumDrivers() {
  SoundState& s = sound();
  s.driverNames.clear();
  if (s.output != FSOUND_OUTPUT_DSOUND) return 0;
  listDrivers();
  return static_cast<int>(s.driverNames.size());
}

const char* FSOUND_GetDriverName(int driver) {
  SoundState& s = sound();
  if (s.driverNames.empty()) FSOUND_GetNumDrivers();
  if (driver < 0 || driver >= static_cast<int>(s.driverNames.size())) {
    fail(FMOD_ERR_INVALID_PARAM);
    return nullptr;
  }
  return s.driverNames[static_cast<size_t>(driver)].c_str();
}

const char* fsoundNoDriverReason() {
  SoundState& s = sound();
  return s.audioStarted || s.onServer ? "" : s.audioError.c_str();
}

signed char FSOUND_SetDriver(int driver) {
  SoundState& s = sound();
  if (s.initialized) return fail(FMOD_ERR_BUSY);
  s.driver = driver;
  return 1;
}

signed char FSOUND_Init(int mixRate, int, unsigned int) {
  SoundState& s = sound();
  if (s.initialized) return fail(FMOD_ERR_BUSY);
  if (mixRate <= 0) return fail(FMOD_ERR_INVALID_PARAM);
  std::lock_guard<std::recursive_mutex> hold(s.control);
  // A device left to the process's end goes first: some of SDL's outputs
  // open only once.
  s.keptToEnd.reset();
  s.deviceRate = mixRate;
  if (s.output == FSOUND_OUTPUT_DSOUND) {
    if (sysShouldFail("FSOUND_Init")) return fail(FMOD_ERR_INIT);
    if (s.driverNames.empty()) FSOUND_GetNumDrivers();
    if (!s.onServer && !startAudio()) return fail(FMOD_ERR_INIT);
    s.deviceName = deviceNameOf(s.driver);
    s.device = openDevice(true);
    if (s.device == nullptr) return fail(FMOD_ERR_INIT);
    s.workerDecodes = s.device->playsInRealTime();
  }
  s.audioThreadPieces = 0;
  s.initialized = true;
  s.streamPaused = true;
  s.closing = false;
  s.gain = 0.0;
  s.lost = false;
  s.onWall = false;
  resetPosition();
  if (s.device != nullptr) s.worker = std::thread(work);
  return 1;
}

int FSOUND_GetError() { return sound().lastError; }

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* data, unsigned int mode, int length) {
  SoundState& s = sound();
  if (!s.initialized) {
    fail(FMOD_ERR_UNINITIALIZED);
    return nullptr;
  }
  if (data == nullptr || length <= 0 || (mode & FSOUND_LOADMEMORY) == 0) {
    fail(FMOD_ERR_INVALID_PARAM);
    return nullptr;
  }
  if (sysShouldFail("FSOUND_Stream_OpenFile")) {
    fail(FMOD_ERR_MEMORY);
    return nullptr;
  }
  auto* stream = new FSOUND_STREAM;
  stream->data = reinterpret_cast<const unsigned char*>(data);
  stream->length = static_cast<size_t>(length);
  stream->loop = (mode & FSOUND_LOOP_NORMAL) != 0;
  int error = openDecoder(stream, (mode & FSOUND_MPEGACCURATE) != 0 || stream->loop);
  if (error == FMOD_ERR_NONE && !newConverter(stream, stream->channels, stream->rate, s.deviceRate)) {
    error = FMOD_ERR_FILE_FORMAT;
  }
  if (error != FMOD_ERR_NONE) {
    freeStream(stream);
    fail(error);
    return nullptr;
  }
  stream->ended.reserve(kEndedReserve);
  std::lock_guard<std::recursive_mutex> hold(s.control);
  s.streams.insert(stream);
  return stream;
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT*, signed char startPaused) {
  SoundState& s = sound();
  if (!s.initialized) {
    fail(FMOD_ERR_UNINITIALIZED);
    return -1;
  }
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (s.streams.count(stream) == 0 || (channel != FSOUND_FREE && channel != 0)) {
    fail(FMOD_ERR_INVALID_PARAM);
    return -1;
  }
  detachPlaying();
  {
    DeviceLock lock;
    std::lock_guard<std::mutex> decodingHeld(s.decoding);
    rewind(stream);
    s.playing = stream;
    resetPosition();
    while (s.ring.ready() < kStartFrames && decodePiece()) {
    }
  }
  setStreamPaused(startPaused != 0);
  return 0;
}

signed char FSOUND_SetPaused(int channel, signed char paused) {
  SoundState& s = sound();
  if (!s.initialized) return fail(FMOD_ERR_UNINITIALIZED);
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (channel != 0 || s.playing == nullptr) return fail(FMOD_ERR_INVALID_PARAM);
  setStreamPaused(paused != 0);
  return 1;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (stream == nullptr || stream != s.playing) return 0;
  if (s.scriptedTime >= 0) return s.scriptedTime;
  double seconds = musicHeard();
  const double passLength = s.passLength;
  if (passLength > 0.0) seconds = std::fmod(seconds, passLength);
  return static_cast<int>(seconds * 1000.0);
}

signed char FSOUND_IsPlaying(int channel) {
  SoundState& s = sound();
  if (!s.initialized || channel != 0) return 0;
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (s.playing == nullptr) return 0;
  if (s.lost || s.onWall) return s.decodeEnded && musicHeard() >= s.decodedUntil ? 0 : 1;
  DeviceLock lock;
  const bool endHeard = musicOver() && s.device != nullptr && s.device->playedPast(s.musicHandedUntil);
  return endHeard ? 0 : 1;
}

signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (s.streams.count(stream) == 0) return fail(FMOD_ERR_INVALID_PARAM);
  if (stream == s.playing) startFadeOut();
  return 1;
}

void fsoundWaitUntilHeard() {
  SoundState& s = sound();
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (s.device != nullptr && !s.device->heard()) {
    startFadeOut();
    return;
  }
  fadeOutPlaying(musicStillSounding);
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  std::lock_guard<std::recursive_mutex> hold(s.control);
  if (s.streams.count(stream) == 0) return fail(FMOD_ERR_INVALID_PARAM);
  if (stream == s.playing) detachPlaying();
  s.streams.erase(stream);
  freeStream(stream);
  return 1;
}

namespace {

// Closes the layer once the worker has stopped: the device (unless it was
// left to the process's end), the streams, and SDL's audio where nothing
// is left open on it.
void closeLayer() {
  SoundState& s = sound();
  std::lock_guard<std::recursive_mutex> hold(s.control);
  s.device.reset();
  s.playing = nullptr;
  for (FSOUND_STREAM* stream : s.streams) freeStream(stream);
  s.streams.clear();
  s.initialized = false;
  s.streamPaused = true;
  s.closing = false;
  s.gain = 0.0;
  s.lost = false;
  s.onWall = false;
  resetPosition();
  s.driverNames.clear();
  if (s.audioStarted && s.keptToEnd == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audioStarted = false;
  }
}

}  // namespace

void FSOUND_Close() {
  SoundState& s = sound();
  {
    std::lock_guard<std::recursive_mutex> hold(s.control);
    fadeOutPlaying(rampNotYetWritten);
  }
  stopWorker();
  {
    std::lock_guard<std::recursive_mutex> hold(s.control);
    s.keptToEnd.reset();
  }
  closeLayer();
}

void fsoundCloseAtProcessEnd() {
  SoundState& s = sound();
  {
    std::lock_guard<std::recursive_mutex> hold(s.control);
    if (s.device != nullptr && s.device->heard()) fadeOutPlaying(rampNotYetWritten);
  }
  stopWorker();
  {
    std::lock_guard<std::recursive_mutex> hold(s.control);
    if (s.device != nullptr && s.device->silenceForProcessEnd()) s.keptToEnd = std::move(s.device);
  }
  closeLayer();
}
