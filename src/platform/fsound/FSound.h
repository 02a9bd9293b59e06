#pragma once
// The sound-library functions the program plays its music with: driver
// list, start-up at a mixing rate, one MP3 stream held in memory, played on
// a channel, paused and resumed, its play position, close. MP3 decoding is
// libmpg123's; the output is a playback stream on a PulseAudio-protocol
// server (PulseAudio, PipeWire's pipewire-pulse) through libpulse where one
// answers (and SDL_AUDIODRIVER names no other driver), else an SDL audio
// device.
//
// The play position is what is being heard: on a sound server, what the
// server says it has played; on an SDL device, the music the device has
// taken less what it holds ahead of it (learnt from its callbacks). It
// counts the stream's own frames at the file's rate, so that no rounding of
// the rate converter makes it drift; it is monotonic, stands still while
// paused and stays at the end once the music is over. While the device is
// lost it runs on with the wall clock.
//
// A pause, a close and a resume ramp the music's gain over a few
// milliseconds instead of cutting it.
//
// A file of streams joined byte for byte may change its rate or channels
// where they meet: each stretch plays at its own rate, and the position (and
// a looping stream's pass) counts it so.

struct FSOUND_STREAM;
struct FSOUND_DSPUNIT;

constexpr int FSOUND_FREE = -1;

constexpr int FSOUND_OUTPUT_NOSOUND = 0;
constexpr int FSOUND_OUTPUT_DSOUND = 2;

// Stream modes. For an MP3 stream the sample layout bits do not apply: the
// stream keeps the file's rate and channels.
constexpr unsigned int FSOUND_LOOP_NORMAL = 0x00000002;
constexpr unsigned int FSOUND_16BITS = 0x00000010;
constexpr unsigned int FSOUND_MONO = 0x00000020;
constexpr unsigned int FSOUND_SIGNED = 0x00000100;
constexpr unsigned int FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO;
constexpr unsigned int FSOUND_LOADMEMORY = 0x00008000;
constexpr unsigned int FSOUND_MPEGACCURATE = 0x00020000;

// Error codes of FSOUND_GetError.
enum {
  FMOD_ERR_NONE = 0,
  FMOD_ERR_BUSY = 1,
  FMOD_ERR_UNINITIALIZED = 2,
  FMOD_ERR_INIT = 3,
  FMOD_ERR_ALLOCATED = 4,
  FMOD_ERR_PLAY = 5,
  FMOD_ERR_OUTPUT_FORMAT = 6,
  FMOD_ERR_COOPERATIVELEVEL = 7,
  FMOD_ERR_CREATEBUFFER = 8,
  FMOD_ERR_FILE_NOTFOUND = 9,
  FMOD_ERR_FILE_FORMAT = 10,
  FMOD_ERR_FILE_BAD = 11,
  FMOD_ERR_MEMORY = 12,
  FMOD_ERR_VERSION = 13,
  FMOD_ERR_INVALID_PARAM = 14,
  FMOD_ERR_NO_EAX = 15,
  FMOD_ERR_CHANNEL_ALLOC = 16,
  FMOD_ERR_RECORD = 17,
  FMOD_ERR_MEDIAPLAYER = 18,
};

float FSOUND_GetVersion();
signed char FSOUND_SetOutput(int outputType);
// The drivers, once the output is chosen: the system's default output
// first (kDefaultOutputName, following the user's choice of output), then
// the playback devices SDL lists by name; none when SDL lists none.
constexpr const char* kDefaultOutputName = "Default output";
int FSOUND_GetNumDrivers();
const char* FSOUND_GetDriverName(int driver);
// Why the driver list is empty: the audio system's own error when it could
// not start, "" when it started but lists no device.
const char* fsoundNoDriverReason();
signed char FSOUND_SetDriver(int driver);
// Opens the chosen device for 16-bit stereo at the mixing rate.
signed char FSOUND_Init(int mixRate, int maxChannels, unsigned int flags);
int FSOUND_GetError();
// Only streams of data held in memory (FSOUND_LOADMEMORY): `data` points to
// `length` bytes that must outlive the stream.
FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* data, unsigned int mode, int length);
// Plays the stream from its start on the one channel (0); any stream that
// played before stops.
int FSOUND_Stream_PlayEx(int channel, FSOUND_STREAM* stream, FSOUND_DSPUNIT* dsp, signed char startPaused);
signed char FSOUND_SetPaused(int channel, signed char paused);
// Milliseconds of the stream heard so far; 0 for a stream that is not
// playing. A device lost (a sound server gone) is told on the console as
// soon as it goes, off the caller's thread, whether the position is read or
// not; the position then runs on with the wall clock, and the device is
// tried again about once a second. Once it opened again the music plays on
// there from where the position has come to, ramped up, and "the audio
// device is back" is told. Each loss and each return is told.
int FSOUND_Stream_GetTime(FSOUND_STREAM* stream);
// Whether the channel's stream is still to be heard: true while it plays or
// is paused, false once the end of a stream that does not loop was heard
// and while no stream plays.
signed char FSOUND_IsPlaying(int channel);
// Ramps the stream down if it plays, and returns at once: what follows is
// silence.
signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream);
// Ramps the playing stream down (if it plays) and waits until the device
// has played the ramp, for at most 2 s: for a process that ends at once.
// A device nobody hears (SDL's dummy output) is not waited for.
void fsoundWaitUntilHeard();
// Closes the playing stream once its ramp down went to the device, which
// plays it out.
signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
// Closes the device and every stream still open, once the playing music's
// ramp down went to the device; closing the device waits for it to play
// what it was given.
void FSOUND_Close();
// FSOUND_Close for the process's end: the ramp down waits only where someone
// hears the device, and a device whose close would wait for what it still
// plays (SDL's) is silenced and left for the process's end to close. A
// later FSOUND_Init or FSOUND_Close (a test's) closes it first.
void fsoundCloseAtProcessEnd();
