/*
 * Plays one piece of music from a memory buffer through the FSOUND stream calls. The calls build
 * on each other: init, then initSetSoundDriver, then setMP3Source, then play. The noSound flag
 * gates the rest, so a run without a driver can make the same calls, which then return early or
 * answer 0 or false. The stream reads from mp3Data, so the two are released together, stream
 * first.
 */
#include "app/SoundSystem.h"

#include <cstdio>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/System.h"
#include "foundation/wFile.h"
#include "platform/fsound/FSound.h"

SoundSystem soundSystem;

namespace {

constexpr float kRequiredVersion = 3.61f;
constexpr unsigned int kStreamMode = FSOUND_NORMAL | FSOUND_LOADMEMORY | FSOUND_MPEGACCURATE;

// Indexed by the library's error code, so the order is fixed: code 9 gives "File not found".
const char* const kErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called or called properly",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

}  // namespace

const char* getFmodErrorText(int code) {
  constexpr int count = static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
  return code >= 0 && code < count ? kErrorTexts[code] : "Unknown error";
}

SoundSystem::SoundSystem() = default;

// Only at the process's end (the one sound system is a static): the music
// that still plays has had its ramp down where it is heard, and no close
// waits for what nobody hears.
SoundSystem::~SoundSystem() {
  fsoundCloseAtProcessEnd();
  // The layer has freed the stream.
  stream = nullptr;
  // With stream already null this skips FSOUND_Stream_Close and just frees the music buffer, which
  // had to outlive the stream.
  closeStream();
}

void SoundSystem::init() {
  if (FSOUND_GetVersion() < kRequiredVersion) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "SoundSystem::init - Using the wrong FMOD DLL version!  You should be using FMOD %.02f\n",
                  static_cast<double>(kRequiredVersion));
    fatalError(text);
    return;
  }
  FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND);
  // No driver runs yet; initSetSoundDriver clears this flag when a real one is chosen.
  noSound = true;
  playing = false;
}

// One more than the library's count, for "NoSound" at index 0: with two drivers this returns 3,
// and list index 2 is the library's driver 1.
int32_t SoundSystem::getNumDrivers() { return FSOUND_GetNumDrivers() + 1; }

String SoundSystem::getDriverName(int i) {
  if (i == 0) return String("NoSound");
  const char* name = FSOUND_GetDriverName(i - 1);
  return String(name != nullptr ? name : "");
}

String SoundSystem::getNoDriverReason() { return String(fsoundNoDriverReason()); }

void SoundSystem::initSetSoundDriver(int driver) {
  if (driver == 0) {
    FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
    noSound = true;
    return;
  }
  noSound = false;
  FSOUND_SetDriver(driver - 1);
  if (FSOUND_Init(44100, 32, 0)) {
    playing = false;
    return;
  }
  // The error code is read before FSOUND_Close shuts the library down; the run then goes on as if
  // "NoSound" had been chosen.
  fatalError(String("SoundSystem::initSetSoundDriver - ") + getFmodErrorText(FSOUND_GetError()));
  FSOUND_Close();
  noSound = true;
}

void SoundSystem::closeStream() {
  if (stream != nullptr) FSOUND_Stream_Close(stream);
  stream = nullptr;
  channel = -1;
  playing = false;
  if (mp3Data != nullptr) memFree(mp3Data);
  mp3Data = nullptr;
}

void SoundSystem::setMP3Source(String name, bool loop) {
  if (noSound) return;
  String path;
  if (!buildFilePath(path, name, "mp3", "music")) {
    fatalError(String("SoundSystem::setMP3Source - file not found:") + quotedInput(name) + " [" + quotedInput(path) +
               "]");
    return;
  }
  wFile file(path, false);
  int n = file.size(true);
  // Only after the new file was found, so a wrong name leaves the current music alone. It must
  // also come before the allocation, since closeStream frees whatever mp3Data holds.
  closeStream();
  mp3Data = static_cast<char*>(memAlloc(static_cast<size_t>(n)));
  file.read(mp3Data, n);
  file.close();
  // FSOUND_LOADMEMORY makes the first argument the data itself, not a file name, with n as its
  // length. The buffer therefore stays allocated until closeStream.
  stream = FSOUND_Stream_OpenFile(mp3Data, kStreamMode | (loop ? FSOUND_LOOP_NORMAL : 0u), n);
  playing = false;
  // A file that is no music would leave the demo silent and out of time
  // without a word: say so, as for a missing file.
  if (stream == nullptr) {
    fatalError(String("SoundSystem::setMP3Source - ") + getFmodErrorText(FSOUND_GetError()) + ":" + quotedInput(name));
  }
}

void SoundSystem::play() {
  if (noSound || stream == nullptr) return;
  // The last argument starts the channel paused; the next call lets it run.
  channel = FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1);
  FSOUND_SetPaused(channel, 0);
  paused = false;
  playing = true;
}

void SoundSystem::setPaused(bool p) {
  // Channel is -1 until play has run, and again after closeStream.
  if (noSound || channel == -1) return;
  FSOUND_SetPaused(channel, p ? 1 : 0);
  paused = p;
}

uint32_t SoundSystem::getTime() {
  if (noSound || stream == nullptr || !playing) return 0;
  return static_cast<uint32_t>(FSOUND_Stream_GetTime(stream));
}

// The playing flag stays set when the music ends by itself, which tells an ended stream from one
// never started.
bool SoundSystem::isMusicOver() { return !noSound && playing && FSOUND_IsPlaying(channel) == 0; }

void SoundSystem::fadeOut() {
  // Stream and playing stay as they are, so getTime still asks the stream instead of dropping to
  // 0.
  if (!noSound && stream != nullptr) FSOUND_Stream_Stop(stream);
}

void SoundSystem::waitUntilSilent() {
  if (!noSound) fsoundWaitUntilHeard();
}
