// The sound-library subset over SDL2 audio and libmpg123. One device, one
// channel: the playing stream is decoded on SDL's audio thread, straight
// from the caller's memory, and converted to the device's rate and layout.
// Everything the audio thread touches is guarded by the device lock.
//
// The device runs from FSOUND_Init to FSOUND_Close; the callback hands it
// silence while nothing plays, so that every frame the device plays went
// through the callback and the timeline of what it handed tells what is
// being heard (DeviceTimeline.h). A pause, a close and a resume are not cut:
// the callback ramps the music's gain down before the silence and up again
// after it. A close waits until the ramp went to the device (SDL's close
// then waits two buffers for the device to play it); a process that ends
// without closing waits until it has been heard.
//
// Streams joined byte for byte (radio rips, concatenated files) change rate
// or channels where they meet. Each stretch of one format has a converter
// of its own; where it ends, its last frames move to the stream's queue of
// ended frames, which plays before the next stretch.
#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fsound/DeviceTimeline.h"
#include "platform/fsound/FSound.h"
#include "platform/fsound/FSoundTestSeam.h"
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
// About 93 ms at 44.1 kHz: a busy machine seldom starves a buffer this long,
// and the play position takes it off.
constexpr Uint16 kDeviceBufferFrames = 4096;
// The gain ramps over 8 ms before a pause or close and after a resume.
constexpr double kRampSeconds = 0.008;
// Room for the ended frames of a stretch as the decoder usually leaves them,
// so that a change of format seldom grows the queue on the audio thread.
constexpr size_t kEndedReserve = 64 * 1024;
// A close waits for its ramp to be heard for at most this long (a device
// starved on a busy machine, or one that stopped).
constexpr Uint32 kCloseWaitLimitMs = 2000;

struct SoundState {
  float versionOverride = 0.0f;
  int scriptedTime = -1;
  int output = FSOUND_OUTPUT_NOSOUND;
  int driver = 0;
  int lastError = FMOD_ERR_NONE;
  bool audioStarted = false;  // we started SDL's audio subsystem
  std::string audioError;     // why it did not start
  bool initialized = false;
  SDL_AudioDeviceID device = 0;
  int deviceRate = 44100;
  int64_t bufferFrames = 0;
  std::vector<std::string> driverNames;
  std::set<FSOUND_STREAM*> streams;
  bool lossTold = false;
  // The device asked for, to open it again once it was lost: its name (none
  // for the default output) and spec.
  std::string deviceName;
  SDL_AudioSpec wanted{};
  // While the device is lost, a thread tries it again about once a second;
  // what it opened waits there for the main thread. The lost device closes
  // on a thread of its own (a close waits for its buffers).
  std::thread reopener;
  std::atomic<bool> stopReopening{false};
  std::atomic<SDL_AudioDeviceID> reopened{0};
  SDL_AudioSpec reopenedSpec{};
  std::vector<std::thread> closers;
  // Shared with the audio thread, under the device lock.
  FSOUND_STREAM* playing = nullptr;
  bool streamPaused = true;
  bool closing = false;
  double gain = 0.0;
  double musicTaken = 0.0;  // the music time where what was taken ends
  int64_t musicHandedUntil = 0;  // the device frame after the last music handed
  DeviceTimeline timeline;
  // Main-thread side.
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

double secondsNow() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

class DeviceLock {
 public:
  DeviceLock() : device(sound().device) {
    if (device != 0) SDL_LockAudioDevice(device);
  }
  ~DeviceLock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device;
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

// --- Audio thread. ---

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

double rampStep(int deviceRate) { return 1.0 / (kRampSeconds * deviceRate); }

// Moves the gain frame by frame toward full (`up`) or silence.
void applyGain(SoundState& s, Uint8* out, int frames, bool up) {
  const double step = rampStep(s.deviceRate);
  auto* samples = reinterpret_cast<int16_t*>(out);
  for (int f = 0; f < frames; ++f) {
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

void fillAudio(void*, Uint8* out, int bytes) {
  SoundState& s = sound();
  const int frames = bytes / kBytesPerDeviceFrame;
  const double musicFrom = s.musicTaken;
  int music = 0;
  const bool audible = s.playing != nullptr && !s.streamPaused && !s.closing;
  // The music's first frames play at full gain: nothing sounded before them.
  if (audible && s.musicTaken == 0.0) s.gain = 1.0;
  const int wanted = s.playing != nullptr ? musicFramesWanted(s, audible, frames) : 0;
  if (wanted > 0) {
    decodeAhead(s.playing, wanted * kBytesPerDeviceFrame, s.deviceRate);
    music = takeConverted(s.playing, out, wanted * kBytesPerDeviceFrame) / kBytesPerDeviceFrame;
    if (audible ? s.gain < 1.0 : s.gain > 0.0) applyGain(s, out, music, audible);
    if (!audible && music < wanted) s.gain = 0.0;  // the music ended within the ramp
    s.musicTaken = musicTakenUntil(s.playing, s.deviceRate);
  }
  std::memset(out + music * kBytesPerDeviceFrame, 0, static_cast<size_t>(bytes - music * kBytesPerDeviceFrame));
  s.timeline.handed(secondsNow(), frames, music, musicFrom, s.musicTaken);
  if (music > 0) s.musicHandedUntil = s.timeline.framesHanded() - frames + music;
}

// --- Play position. ---

// The music time heard by now. Called with the device locked.
double musicHeardNow() {
  SoundState& s = sound();
  return s.timeline.musicHeardAt(secondsNow());
}

double musicHeard() {
  SoundState& s = sound();
  if (s.device == 0 || s.streamPaused) return s.frozen;
  double heard = 0.0;
  {
    DeviceLock lock;
    heard = musicHeardNow();
  }
  s.lastReported = std::max(s.lastReported, heard);
  return s.lastReported;
}

// The position of a stream that starts playing.
void resetPosition() {
  SoundState& s = sound();
  s.musicTaken = 0.0;
  s.musicHandedUntil = 0;
  s.timeline.startMusic();
  s.frozen = 0.0;
  s.lastReported = 0.0;
}

void setStreamPaused(bool paused) {
  SoundState& s = sound();
  if (paused == s.streamPaused) return;
  if (paused) s.frozen = musicHeard();
  DeviceLock lock;
  s.streamPaused = paused;
}

// Whether the stream has nothing left to play.
bool musicOver(FSOUND_STREAM* stream) { return stream->decoderDone && convertedReady(stream) == 0; }

// Whether the callback has not yet ramped the playing music down.
bool rampStillToCome(const SoundState& s) { return s.gain > 0.0 && !musicOver(s.playing); }

// Whether the ramp down (or the music's end) has not yet gone to the
// device: SDL's thread writes a chunk to it after the callback that filled
// it, so once the callback after it came, it is on its way. What SDL's
// thread wrote plays out before a close ends: it waits two buffers for it.
bool rampNotYetWritten() {
  SoundState& s = sound();
  DeviceLock lock;
  return rampStillToCome(s) || s.timeline.framesHanded() < s.musicHandedUntil + s.bufferFrames;
}

// Whether music handed to the device is still to be heard, or the callback
// has not yet ramped it down. The device has played it once the frame heard
// has passed it and two buffers of silence went after it: a device takes a
// chunk only once the one before is in its buffer, so then the music is
// more than a buffer deep in what it played, dropouts or not.
bool musicStillSounding() {
  SoundState& s = sound();
  DeviceLock lock;
  if (rampStillToCome(s)) return true;
  return s.timeline.frameHeardAt(secondsNow()) < static_cast<double>(s.musicHandedUntil) ||
         s.timeline.framesHanded() < s.musicHandedUntil + 2 * s.bufferFrames;
}

// Lets the callback ramp the playing music down.
void startFadeOut() {
  SoundState& s = sound();
  if (s.device == 0 || s.playing == nullptr) return;
  DeviceLock lock;
  s.closing = true;
}

// Ramps the playing music down and waits until `stillGoing` says it is
// done, so that what follows (a closed device, another stream, the process's
// end) does not cut it off; bounded, for a device that has stopped playing.
void fadeOutPlaying(bool (*stillGoing)()) {
  SoundState& s = sound();
  if (s.device == 0 || s.playing == nullptr) return;
  startFadeOut();
  const Uint32 start = SDL_GetTicks();
  while (stillGoing() && SDL_GetTicks() - start < kCloseWaitLimitMs) SDL_Delay(5);
}

// Back to the file's start. The stretch keeps the format the decoder last
// gave: the decoder tells when the file's start differs from it.
void rewind(FSOUND_STREAM* stream) {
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

const char* deviceNameOrDefault() {
  SoundState& s = sound();
  return s.deviceName.empty() ? nullptr : s.deviceName.c_str();
}

// Off the frame loop: the device asked for, tried about once a second
// until it opens (paused, as SDL opens it) or the library closes.
void reopenUntilBack() {
  SoundState& s = sound();
  constexpr Uint32 kRetryMs = 1000, kLookMs = 50;
  while (!s.stopReopening) {
    for (Uint32 waited = 0; waited < kRetryMs && !s.stopReopening; waited += kLookMs) SDL_Delay(kLookMs);
    if (s.stopReopening) return;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(deviceNameOrDefault(), 0, &s.wanted, &obtained, 0);
    if (device != 0) {
      s.reopenedSpec = obtained;
      s.reopened.store(device, std::memory_order_release);
      return;
    }
  }
}

void stopReopening() {
  SoundState& s = sound();
  s.stopReopening = true;
  if (s.reopener.joinable()) s.reopener.join();
  s.stopReopening = false;
  if (const SDL_AudioDeviceID device = s.reopened.exchange(0)) SDL_CloseAudioDevice(device);
  for (std::thread& closer : s.closers) closer.join();
  s.closers.clear();
}

// The device opened again: the music plays on there from where it stands
// (the stream went on in the lost device's time), ramped up; the lost
// device's callback no longer runs once it is paused.
void takeReopenedDevice() {
  SoundState& s = sound();
  s.reopener.join();
  const SDL_AudioDeviceID lost = s.device;
  SDL_PauseAudioDevice(lost, 1);
  s.device = s.reopened.exchange(0);
  s.deviceRate = s.reopenedSpec.freq;
  s.bufferFrames = s.reopenedSpec.samples;
  {
    DeviceLock lock;
    s.timeline.open(s.bufferFrames, s.deviceRate, secondsNow());
    s.musicHandedUntil = 0;
    s.gain = 0.0;
  }
  s.closers.emplace_back([lost] { SDL_CloseAudioDevice(lost); });
  s.lossTold = false;
  SDL_PauseAudioDevice(s.device, 0);
  sysWriteConsoleLine("the audio device is back");
}

// The device's loss (a sound server gone, a device unplugged) is told once;
// SDL goes on calling back in the device's time, so the show keeps its time,
// while the device is tried again off the frame loop. Its return is told too.
void followTheDevice() {
  SoundState& s = sound();
  if (s.device == 0) return;
  if (s.reopened.load(std::memory_order_acquire) != 0) {
    takeReopenedDevice();
    return;
  }
  if (s.lossTold || SDL_GetAudioDeviceStatus(s.device) != SDL_AUDIO_STOPPED) return;
  s.lossTold = true;
  sysWriteConsoleLine("the audio device was lost: playing on without music");
  if (!s.reopener.joinable()) s.reopener = std::thread(reopenUntilBack);
}

}  // namespace

void fsoundOverrideVersion(float version) { sound().versionOverride = version; }

void fsoundScriptStreamTime(int milliseconds) { sound().scriptedTime = milliseconds; }

float FSOUND_GetVersion() { return sound().versionOverride != 0.0f ? sound().versionOverride : kVersion; }

signed char FSOUND_SetOutput(int outputType) {
  SoundState& s = sound();
  if (s.initialized) return fail(FMOD_ERR_BUSY);
  s.output = outputType;
  if (outputType == FSOUND_OUTPUT_DSOUND) startAudio();
  return 1;
}

// The system's default output first (opened without a name, so it follows
// what the user set), then every device SDL lists by name.
int FSOUND_GetNumDrivers() {
  SoundState& s = sound();
  s.driverNames.clear();
  if (s.output != FSOUND_OUTPUT_DSOUND || !startAudio()) return 0;
  int count = SDL_GetNumAudioDevices(0);
  if (count <= 0) return 0;
  s.driverNames.emplace_back(kDefaultOutputName);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    s.driverNames.emplace_back(name != nullptr ? name : "");
  }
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
  return s.audioStarted ? "" : s.audioError.c_str();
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
  s.bufferFrames = 0;
  if (s.output == FSOUND_OUTPUT_DSOUND) {
    if (sysShouldFail("FSOUND_Init") || !startAudio()) return fail(FMOD_ERR_INIT);
    if (s.driverNames.empty()) FSOUND_GetNumDrivers();
    // The default output, and a driver that lists no device, open by no name.
    const char* name = nullptr;
    if (s.driver >= 1 && s.driver < static_cast<int>(s.driverNames.size())) {
      name = s.driverNames[static_cast<size_t>(s.driver)].c_str();
    }
    s.deviceName = name != nullptr ? name : "";
    s.wanted = SDL_AudioSpec{};
    s.wanted.freq = mixRate;
    s.wanted.format = AUDIO_S16SYS;
    s.wanted.channels = kDeviceChannels;
    s.wanted.samples = kDeviceBufferFrames;
    s.wanted.callback = fillAudio;
    SDL_AudioSpec obtained{};
    s.device = SDL_OpenAudioDevice(name, 0, &s.wanted, &obtained, 0);
    if (s.device == 0) return fail(FMOD_ERR_INIT);
    s.deviceRate = obtained.freq;
    s.bufferFrames = obtained.samples;
  }
  s.timeline.open(s.bufferFrames, s.deviceRate, secondsNow());
  s.initialized = true;
  s.streamPaused = true;
  s.closing = false;
  s.gain = 0.0;
  s.lossTold = false;
  resetPosition();
  if (s.device != 0) SDL_PauseAudioDevice(s.device, 0);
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
  s.streams.insert(stream);
  return stream;
}

int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT*, signed char startPaused) {
  SoundState& s = sound();
  if (!s.initialized) {
    fail(FMOD_ERR_UNINITIALIZED);
    return -1;
  }
  if (s.streams.count(stream) == 0 || (channel != FSOUND_FREE && channel != 0)) {
    fail(FMOD_ERR_INVALID_PARAM);
    return -1;
  }
  detachPlaying();
  {
    DeviceLock lock;
    rewind(stream);
    s.playing = stream;
    resetPosition();
  }
  setStreamPaused(startPaused != 0);
  return 0;
}

signed char FSOUND_SetPaused(int channel, signed char paused) {
  SoundState& s = sound();
  if (!s.initialized) return fail(FMOD_ERR_UNINITIALIZED);
  if (channel != 0 || s.playing == nullptr) return fail(FMOD_ERR_INVALID_PARAM);
  setStreamPaused(paused != 0);
  return 1;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  if (stream == nullptr || stream != s.playing) return 0;
  followTheDevice();
  if (s.scriptedTime >= 0) return s.scriptedTime;
  double seconds = musicHeard();
  // The audio thread learns a pass's length.
  double passLength = 0.0;
  {
    DeviceLock lock;
    passLength = stream->passLength;
  }
  if (passLength > 0.0) seconds = std::fmod(seconds, passLength);
  return static_cast<int>(seconds * 1000.0);
}

signed char FSOUND_IsPlaying(int channel) {
  SoundState& s = sound();
  if (!s.initialized || channel != 0 || s.playing == nullptr) return 0;
  DeviceLock lock;
  const bool endHeard = musicOver(s.playing) && s.timeline.frameHeardAt(secondsNow()) >= s.musicHandedUntil;
  return endHeard ? 0 : 1;
}

signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  if (s.streams.count(stream) == 0) return fail(FMOD_ERR_INVALID_PARAM);
  if (stream == s.playing) startFadeOut();
  return 1;
}

void fsoundWaitUntilHeard() { fadeOutPlaying(musicStillSounding); }

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  if (s.streams.count(stream) == 0) return fail(FMOD_ERR_INVALID_PARAM);
  if (stream == s.playing) detachPlaying();
  s.streams.erase(stream);
  freeStream(stream);
  return 1;
}

void FSOUND_Close() {
  SoundState& s = sound();
  stopReopening();
  fadeOutPlaying(rampNotYetWritten);
  if (s.device != 0) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
  }
  s.playing = nullptr;
  for (FSOUND_STREAM* stream : s.streams) freeStream(stream);
  s.streams.clear();
  s.initialized = false;
  s.streamPaused = true;
  s.closing = false;
  s.gain = 0.0;
  s.bufferFrames = 0;
  resetPosition();
  s.driverNames.clear();
  if (s.audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audioStarted = false;
  }
}
