#include "platform/fsound/SdlPlayback.h"

#include <cstring>

namespace {

constexpr int kChannels = 2;
constexpr int kFrameBytes = kChannels * static_cast<int>(sizeof(int16_t));
// About 93 ms at 44.1 kHz: a busy machine seldom starves a buffer this long,
// and the play position takes it off.
constexpr Uint16 kBufferFrames = 4096;

bool writesAFile() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver != nullptr && std::strcmp(driver, "disk") == 0;
}

double secondsNow() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

SdlPlayback::~SdlPlayback() {
  if (device != 0) SDL_CloseAudioDevice(device);
}

void SdlPlayback::onCallback(void* self, Uint8* out, int bytes) {
  auto& playback = *static_cast<SdlPlayback*>(self);
  const int frames = bytes / kFrameBytes;
  const double musicNow = playback.timeline.musicHeardAt(secondsNow());
  const Fill filled = playback.fill(reinterpret_cast<int16_t*>(out), frames, playback.timeline.framesHanded(), musicNow);
  playback.timeline.handed(secondsNow(), frames, filled.musicFrames, filled.musicFrom, filled.musicTo);
}

bool SdlPlayback::open(const char* name, int sampleRate) {
  SDL_AudioSpec wanted{};
  wanted.freq = sampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = kChannels;
  wanted.samples = kBufferFrames;
  wanted.callback = onCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // SDL converts to what the device plays: the callback's frames are at the
  // rate asked for.
  device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
  if (device == 0) return false;
  rate = obtained.freq;
  bufferFrames = obtained.samples;
  timeline.open(bufferFrames, rate, secondsNow());
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SdlPlayback::lock() { SDL_LockAudioDevice(device); }

void SdlPlayback::unlock() { SDL_UnlockAudioDevice(device); }

double SdlPlayback::musicHeard() { return timeline.musicHeardAt(secondsNow()); }

// SDL's thread writes a chunk to the device after the callback that filled
// it, so once the callback after it came, it is on its way.
bool SdlPlayback::handedPast(int64_t frame) { return lost() || timeline.framesHanded() >= frame + bufferFrames; }

// Heard once the frame heard has passed it and two buffers went after it: a
// device takes a chunk only once the one before is in its buffer, so then
// it is more than a buffer deep in what it played, dropouts or not.
bool SdlPlayback::playedPast(int64_t frame) {
  if (lost()) return true;
  return timeline.frameHeardAt(secondsNow()) >= static_cast<double>(frame) &&
         timeline.framesHanded() >= frame + 2 * bufferFrames;
}

void SdlPlayback::startMusic() { timeline.startMusic(); }

bool SdlPlayback::lost() { return device == 0 || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED; }

double SdlPlayback::latencySeconds() { return static_cast<double>(timeline.heldFrames()) / rate; }

bool SdlPlayback::heard() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver == nullptr || std::strcmp(driver, "dummy") != 0;
}

bool SdlPlayback::playsInRealTime() { return !writesAFile(); }

bool SdlPlayback::silenceForProcessEnd() {
  // SDL's disk driver goes on writing silence into its file while paused,
  // for as long as the device is open: that device is closed as before.
  if (device == 0 || writesAFile()) return false;
  // Waits for a callback that runs, so that none runs after this.
  SDL_PauseAudioDevice(device, 1);
  return true;
}
