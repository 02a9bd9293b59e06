// The sound-library subset over SDL2 audio and libmpg123. One device, one
// channel: the playing stream is decoded on SDL's audio thread, straight
// from the caller's memory, and converted to the device's rate and layout.
// Everything the audio thread touches is guarded by the device lock.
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
  SDL_AudioStream* converter = nullptr;
  long rate = 0;
  int channels = 0;
  bool loop = false;
  bool decoderDone = false;
  int64_t sourceFramesIn = 0;    // decoded frames given to the converter
  int64_t deviceFramesOut = 0;   // converted frames taken from it
  int64_t deviceFramesTotal = -1;  // known once the decoder is done
  int64_t loopFrames = 0;  // the file's length in device frames (looping streams)
};

namespace {

constexpr float kVersion = 3.75f;
constexpr int kDeviceChannels = 2;
constexpr int kBytesPerDeviceFrame = kDeviceChannels * 2;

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

// --- Audio thread. ---

// The converter's resampler keeps the last frames back even when flushed,
// so the music's end gets silence behind it, and no more frames leave the
// converter than the music's length at the device rate.
void finishDecoding(FSOUND_STREAM* stream, int deviceRate) {
  stream->decoderDone = true;
  std::vector<int16_t> silence(static_cast<size_t>(4096 * stream->channels), 0);
  SDL_AudioStreamPut(stream->converter, silence.data(), static_cast<int>(silence.size() * sizeof(int16_t)));
  SDL_AudioStreamFlush(stream->converter);
  stream->deviceFramesTotal = stream->sourceFramesIn * deviceRate / stream->rate;
}

// Feeds decoded audio into the converter until `bytes` are ready or the
// music is over.
void decodeAhead(FSOUND_STREAM* stream, int bytes, int deviceRate) {
  unsigned char pcm[16384];
  while (!stream->decoderDone && SDL_AudioStreamAvailable(stream->converter) < bytes) {
    size_t done = 0;
    int result = mpg123_read(stream->decoder, pcm, sizeof(pcm), &done);
    if (done > 0) {
      SDL_AudioStreamPut(stream->converter, pcm, static_cast<int>(done));
      stream->sourceFramesIn += static_cast<int64_t>(done) / (2 * stream->channels);
    }
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
    if (result == MPG123_DONE && stream->loop && mpg123_seek(stream->decoder, 0, SEEK_SET) >= 0) continue;
    finishDecoding(stream, deviceRate);
  }
}

int takeConverted(FSOUND_STREAM* stream, Uint8* out, int bytes) {
  if (stream->deviceFramesTotal >= 0) {
    int64_t left = std::max<int64_t>(0, stream->deviceFramesTotal - stream->deviceFramesOut);
    bytes = static_cast<int>(std::min<int64_t>(bytes, left * kBytesPerDeviceFrame));
  }
  if (bytes == 0) return 0;
  int got = std::max(0, SDL_AudioStreamGet(stream->converter, out, bytes));
  stream->deviceFramesOut += got / kBytesPerDeviceFrame;
  return got;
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
    stream->converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(stream->channels),
                                           static_cast<int>(stream->rate), AUDIO_S16SYS, kDeviceChannels,
                                           s.deviceRate);
    if (stream->converter == nullptr) error = FMOD_ERR_FILE_FORMAT;
  }
  if (error != FMOD_ERR_NONE) {
    freeStream(stream);
    fail(error);
    return nullptr;
  }
  off_t sourceFrames = mpg123_length(stream->decoder);
  if (stream->loop && sourceFrames > 0) {
    stream->loopFrames = static_cast<int64_t>(sourceFrames) * s.deviceRate / stream->rate;
  }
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
  mpg123_seek(stream->decoder, 0, SEEK_SET);
  SDL_AudioStreamClear(stream->converter);
  stream->decoderDone = false;
  stream->sourceFramesIn = 0;
  stream->deviceFramesOut = 0;
  stream->deviceFramesTotal = -1;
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
  if (stream->loopFrames > 0) frames %= stream->loopFrames;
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
