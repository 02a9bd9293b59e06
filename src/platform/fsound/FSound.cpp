// The sound-library subset over SDL2 audio and libmpg123. One device, one
// channel: the playing stream is decoded on SDL's audio thread, straight
// from the caller's memory, and converted to the device's rate and layout.
// Everything the audio thread touches is guarded by the device lock.
//
// Streams joined byte for byte (radio rips, concatenated files) change rate
// or channels where they meet. Each stretch of one format has a converter
// of its own; where it ends, its last frames move to the stream's queue of
// ended frames, which plays before the next stretch.
#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/fsound/FSound.h"
#include "platform/fsound/FSoundTestSeam.h"
#include "platform/sys/FaultInjection.h"

struct FSOUND_STREAM {
  const unsigned char* data = nullptr;
  size_t length = 0;
  size_t readPosition = 0;
  mpg123_handle* decoder = nullptr;
  // The stretch being decoded: its format and its converter to the device's.
  SDL_AudioStream* converter = nullptr;
  long rate = 0;
  int channels = 0;
  int64_t stretchFramesIn = 0;   // decoded frames given to the converter
  int64_t stretchFramesOut = 0;  // converted frames taken from it
  // Converted frames of stretches that are over, not yet played.
  std::vector<Uint8> ended;
  size_t endedTaken = 0;
  bool loop = false;
  bool decoderDone = false;
  // One pass through the file in device frames: the stretches over in this
  // pass, and the decoded frames of this pass in the current format.
  int64_t passFramesEnded = 0;
  int64_t passFramesIn = 0;
  int64_t loopFrames = 0;  // a pass, once the decoder has been through one (looping streams)
};

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDeviceChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr int kBytesPerDeviceFrame = kDeviceChannels * kBytesPerSample;
// Room for the ended frames of a stretch as the decoder usually leaves them,
// so that a change of format seldom grows the queue on the audio thread.
constexpr size_t kEndedReserve = 64 * 1024;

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
  std::vector<std::string> driverNames;
  std::set<FSOUND_STREAM*> streams;
  // Audio-thread side, under the device lock.
  FSOUND_STREAM* playing = nullptr;
  int64_t framesDelivered = 0;
  int64_t chunkStart = 0;
  int64_t chunkFrames = 0;
  Uint64 chunkCounter = 0;
  // Main-thread side.
  bool paused = true;
  int64_t frozenFrames = 0;
  int64_t lastReported = 0;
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

SDL_AudioStream* newConverter(int channels, long rate, int deviceRate) {
  return SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(channels), static_cast<int>(rate), AUDIO_S16SYS,
                            kDeviceChannels, deviceRate);
}

// Opens the decoder on the stream's memory with 16-bit output at the file's
// own rate; the error code for what went wrong, FMOD_ERR_NONE on success.
int openDecoder(FSOUND_STREAM* stream, bool accurate) {
  static const bool libraryReady = mpg123_init() == MPG123_OK;
  if (!libraryReady) return FMOD_ERR_INIT;
  int error = MPG123_OK;
  stream->decoder = mpg123_new(nullptr, &error);
  if (stream->decoder == nullptr) return FMOD_ERR_MEMORY;
  mpg123_param(stream->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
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

// Converted bytes ready to play.
size_t convertedReady(FSOUND_STREAM* stream) {
  return endedLeft(stream) + static_cast<size_t>(std::max(0, SDL_AudioStreamAvailable(stream->converter)));
}

// Ends the stretch in the converter. Its resampler keeps the last frames
// back even when flushed, so silence goes in behind them; of what comes out,
// the stretch's length at the device rate joins the ended frames, and the
// rest (silence) goes with the converter's state.
void endStretch(FSOUND_STREAM* stream, int deviceRate) {
  static const int16_t silence[4096 * 2] = {};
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
  stream->stretchFramesIn = 0;
  stream->stretchFramesOut = 0;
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
  SDL_AudioStream* converter = newConverter(channels, rate, deviceRate);
  if (converter == nullptr) return false;
  endStretch(stream, deviceRate);
  SDL_FreeAudioStream(stream->converter);
  stream->converter = converter;
  stream->passFramesEnded += atDeviceRate(stream->passFramesIn, stream->rate, deviceRate);
  stream->passFramesIn = 0;
  stream->rate = rate;
  stream->channels = channels;
  return true;
}

// A looping stream's decoder went through the file once more: one pass is
// what its stretches lasted at their own rates.
void endPass(FSOUND_STREAM* stream, int deviceRate) {
  stream->loopFrames = stream->passFramesEnded + atDeviceRate(stream->passFramesIn, stream->rate, deviceRate);
  stream->passFramesEnded = 0;
  stream->passFramesIn = 0;
}

void finishDecoding(FSOUND_STREAM* stream, int deviceRate) {
  stream->decoderDone = true;
  endStretch(stream, deviceRate);
}

// Feeds decoded audio into the converter until `bytes` are ready or the
// music is over. What a read returns with the news of a new format was
// decoded in the format before it.
void decodeAhead(FSOUND_STREAM* stream, int bytes, int deviceRate) {
  unsigned char pcm[16384];
  while (!stream->decoderDone && convertedReady(stream) < static_cast<size_t>(bytes)) {
    size_t done = 0;
    int result = mpg123_read(stream->decoder, pcm, sizeof(pcm), &done);
    if (done > 0) {
      SDL_AudioStreamPut(stream->converter, pcm, static_cast<int>(done));
      auto frames = static_cast<int64_t>(done) / (kBytesPerSample * stream->channels);
      stream->stretchFramesIn += frames;
      stream->passFramesIn += frames;
    }
    if (result == MPG123_OK) continue;
    if (result == MPG123_NEW_FORMAT && followNewFormat(stream, deviceRate)) continue;
    if (result == MPG123_DONE && stream->loop && seekToStart(stream->decoder)) {
      endPass(stream, deviceRate);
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

void fillAudio(void*, Uint8* out, int bytes) {
  SoundState& s = sound();
  int got = 0;
  if (s.playing != nullptr) {
    decodeAhead(s.playing, bytes, s.deviceRate);
    got = takeConverted(s.playing, out, bytes);
  }
  if (got < bytes) std::memset(out + got, 0, static_cast<size_t>(bytes - got));
  s.chunkStart = s.framesDelivered;
  s.chunkFrames = got / kBytesPerDeviceFrame;
  s.chunkCounter = SDL_GetPerformanceCounter();
  s.framesDelivered += s.chunkFrames;
}

// --- Play position. ---

// Frames heard by now: the chunk in hand counts as far as the wall clock has
// run through it. Called with the device locked.
int64_t framesHeardNow() {
  SoundState& s = sound();
  if (s.chunkCounter == 0) return s.chunkStart;
  double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - s.chunkCounter) /
                   static_cast<double>(SDL_GetPerformanceFrequency());
  auto intoChunk = static_cast<int64_t>(elapsed * s.deviceRate);
  return s.chunkStart + std::min(intoChunk, s.chunkFrames);
}

int64_t framesHeard() {
  SoundState& s = sound();
  if (s.device == 0) return s.frozenFrames;
  if (s.paused) return s.frozenFrames;
  SDL_LockAudioDevice(s.device);
  int64_t heard = framesHeardNow();
  SDL_UnlockAudioDevice(s.device);
  s.lastReported = std::max(s.lastReported, heard);
  return s.lastReported;
}

void resetPosition() {
  SoundState& s = sound();
  s.framesDelivered = 0;
  s.chunkStart = 0;
  s.chunkFrames = 0;
  s.chunkCounter = 0;
  s.frozenFrames = 0;
  s.lastReported = 0;
}

void setDevicePaused(bool paused) {
  SoundState& s = sound();
  if (paused == s.paused) return;
  if (paused) {
    s.frozenFrames = framesHeard();
    if (s.device != 0) SDL_PauseAudioDevice(s.device, 1);
  } else {
    if (s.device != 0) {
      SDL_LockAudioDevice(s.device);
      // Until the next chunk, the position stands where the pause left it.
      s.chunkStart = s.frozenFrames;
      s.chunkFrames = 0;
      SDL_UnlockAudioDevice(s.device);
      SDL_PauseAudioDevice(s.device, 0);
    }
  }
  s.paused = paused;
}

// Back to the file's start. The stretch keeps the format the decoder last
// gave: the decoder tells when the file's start differs from it.
void rewind(FSOUND_STREAM* stream) {
  seekToStart(stream->decoder);
  SDL_AudioStreamClear(stream->converter);
  stream->stretchFramesIn = 0;
  stream->stretchFramesOut = 0;
  stream->ended.clear();
  stream->endedTaken = 0;
  stream->decoderDone = false;
  stream->passFramesEnded = 0;
  stream->passFramesIn = 0;
}

void detachPlaying() {
  SoundState& s = sound();
  setDevicePaused(true);
  if (s.device != 0) SDL_LockAudioDevice(s.device);
  s.playing = nullptr;
  if (s.device != 0) SDL_UnlockAudioDevice(s.device);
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

int FSOUND_GetNumDrivers() {
  SoundState& s = sound();
  s.driverNames.clear();
  if (s.output != FSOUND_OUTPUT_DSOUND || !startAudio()) return 0;
  int count = SDL_GetNumAudioDevices(0);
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
  if (s.output == FSOUND_OUTPUT_DSOUND) {
    if (sysShouldFail("FSOUND_Init") || !startAudio()) return fail(FMOD_ERR_INIT);
    if (s.driverNames.empty()) FSOUND_GetNumDrivers();
    // A driver that lists no device still has its default one.
    const char* name = nullptr;
    if (s.driver >= 0 && s.driver < static_cast<int>(s.driverNames.size())) {
      name = s.driverNames[static_cast<size_t>(s.driver)].c_str();
    }
    SDL_AudioSpec wanted{};
    wanted.freq = mixRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kDeviceChannels;
    wanted.samples = 1024;
    wanted.callback = fillAudio;
    SDL_AudioSpec obtained{};
    s.device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (s.device == 0) return fail(FMOD_ERR_INIT);
    s.deviceRate = obtained.freq;
  }
  s.initialized = true;
  s.paused = true;
  resetPosition();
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
  if (error == FMOD_ERR_NONE) {
    stream->converter = newConverter(stream->channels, stream->rate, s.deviceRate);
    if (stream->converter == nullptr) error = FMOD_ERR_FILE_FORMAT;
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
  if (s.device != 0) SDL_LockAudioDevice(s.device);
  rewind(stream);
  s.playing = stream;
  resetPosition();
  if (s.device != 0) SDL_UnlockAudioDevice(s.device);
  setDevicePaused(startPaused != 0);
  return 0;
}

signed char FSOUND_SetPaused(int channel, signed char paused) {
  SoundState& s = sound();
  if (!s.initialized) return fail(FMOD_ERR_UNINITIALIZED);
  if (channel != 0 || s.playing == nullptr) return fail(FMOD_ERR_INVALID_PARAM);
  setDevicePaused(paused != 0);
  return 1;
}

int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) {
  SoundState& s = sound();
  if (stream == nullptr || stream != s.playing) return 0;
  if (s.scriptedTime >= 0) return s.scriptedTime;
  int64_t frames = framesHeard();
  // The audio thread learns a pass's length.
  if (s.device != 0) SDL_LockAudioDevice(s.device);
  int64_t loopFrames = stream->loopFrames;
  if (s.device != 0) SDL_UnlockAudioDevice(s.device);
  if (loopFrames > 0) frames %= loopFrames;
  return static_cast<int>(frames * 1000 / s.deviceRate);
}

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
  if (s.device != 0) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
  }
  s.playing = nullptr;
  for (FSOUND_STREAM* stream : s.streams) freeStream(stream);
  s.streams.clear();
  s.initialized = false;
  s.paused = true;
  resetPosition();
  s.driverNames.clear();
  if (s.audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audioStarted = false;
  }
}
