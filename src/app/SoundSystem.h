#pragma once
// SoundSystem: the demo's music. One MP3 file, read whole into memory and
// streamed by the sound layer; the driver list for the start dialog; the
// chosen driver started (or none); and the stream's play position, which is
// the master time of the Clock while music plays.
#include <cstdint>

#include "foundation/String.h"

struct FSOUND_STREAM;

class SoundSystem {
 public:
  SoundSystem();
  virtual ~SoundSystem();

  // Library version check and output type; sound stays off until a driver starts.
  void init();
  // "NoSound" first, then the sound library's drivers.
  int32_t getNumDrivers();
  String getDriverName(int i);
  // Why there is no driver besides "NoSound": the audio system's error, or
  // "" when it simply lists no device.
  String getNoDriverReason();
  // Starts driver `driver` of the list (0: no sound).
  void initSetSoundDriver(int driver);
  // Loads the music file `name` of the music directory and opens it as a stream.
  void setMP3Source(String name, bool loop);
  void play();
  void setPaused(bool p);
  bool isNoSound() const { return noSound; }
  // The stream's play position in milliseconds; 0 unless music plays.
  uint32_t getTime();
  // Whether the music played to its end and was heard there.
  bool isMusicOver();
  // Whether the music plays now (started, not paused).
  bool isMusicPlaying() const { return !noSound && playing && !paused; }
  // The music fades out now, on its own (the quit was decided); the time
  // stays where it was heard.
  void fadeOut();
  // Fades the music out and waits until it has been heard doing so, for a
  // process that ends at once.
  void waitUntilSilent();

 private:
  void closeStream();

  bool noSound = false;
  char* mp3Data = nullptr;
  FSOUND_STREAM* stream = nullptr;
  int32_t channel = -1;
  bool paused = true;
  bool playing = false;
};

// The one sound system, built when the program starts, destroyed at exit.
extern SoundSystem soundSystem;

// The text of a sound-library error code.
const char* getFmodErrorText(int code);
