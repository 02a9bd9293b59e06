#pragma once
// What the audio device is playing, told from what its callback was handed.
//
// The callback fills chunks of the device's frames; the device plays each
// one a while after it was handed, holding what was handed before it. So the
// frame heard now is the first frame of the chunk handed last, less the
// frames the device holds ahead of it, plus what the wall clock has run
// since (never past the last frame handed: a callback that comes late finds
// the device has played into what it held, or run dry).
//
// Callbacks come with some jitter (a sound server asks for data on its
// timer's ticks), so the frame heard runs on with the wall clock between
// callbacks and each callback pulls it toward what it tells: to the mean of
// what the callbacks told since it was set, a tenth of the way at least. A
// callback that tells more than half a buffer apart (a device that does not
// play in real time) sets it, and so does one after the device ran dry.
//
// How many frames the device holds ahead is learnt, not assumed: a device
// starts playing its first chunk at once, so while it then plays without a
// break, the frames handed before a callback less the wall clock's frames
// since the first callback are what it holds at that callback. The figure
// is the mean of the middle half of what the last 32 callbacks (about 3 s)
// told, so a late callback does not move it, and a device whose latency
// changes (a server that moved the stream to another sink) is followed. A
// figure above the buffer (a device faster than real time) tells nothing;
// until a callback tells, it is the buffer. While it is learnt, a callback
// far off the figure (one very late, one of a burst) tells nothing of what
// is heard either.
//
// A device that ran dry (a stall: more time went by than it had been handed
// frames for) plays silence, and the chunk handed next after about what it
// holds (a sound server keeps its latency through a dropout, or part of
// it): what is heard stands at the music's end for that long, and the
// callbacks after it, each telling the frame heard by the figure, pull it
// to where the device is. A new stretch begins there, and the figure is
// learnt on from it until its window is full: a dropout within the first
// callbacks (a busy machine's loading screen) never freezes it on a few.
//
// A first callback late after the open is taken for SDL's own chunk of
// silence played first; when the callbacks after it tell more held than the
// buffer, there was none, and the stretch begins at the first callback.
// Where the device holds fewer frames than the first callback was late, the
// callbacks come at the same moments either way and cannot tell.
//
// The chunks kept here (music, then silence where the music paused, ended or
// faded out) turn the device's frame into a moment of the music: seconds in
// the stream's own frames. Not locked: the sound layer calls it with the
// device locked.
#include <array>
#include <cstdint>

#include "platform/fsound/MusicChunks.h"

class DeviceTimeline {
 public:
  // The device opened at `openedAt` (seconds on a steady clock) with a
  // buffer of `bufferFrames` at `deviceRate`; nothing handed yet.
  void open(int64_t bufferFrames, int deviceRate, double openedAt);
  // A new stream plays from here: what was handed before is no music of it.
  void startMusic();

  // The callback handed `frames` device frames at `handedAt`: its first
  // `musicFrames` play the music from `musicFrom` to `musicTo` (seconds),
  // the rest is silence.
  void handed(double handedAt, int64_t frames, int64_t musicFrames, double musicFrom, double musicTo);

  // The device frame heard at `now`; negative while the first frames handed
  // are still on their way.
  double frameHeardAt(double now) const;
  // The moment of the music heard at `now`: where the music heard last
  // stopped during silence, 0 before any is heard.
  double musicHeardAt(double now) const;
  int64_t framesHanded() const { return music.framesHanded(); }
  // The frames the device holds ahead of what is heard.
  int64_t heldFrames() const;

 private:
  // The callbacks whose figures of the frames held count: about 3 s of a
  // 4096-frame buffer at 44.1 kHz.
  static constexpr int kHeldWindow = 32;

  // The callbacks that, one after another, must tell more held than the
  // buffer to undo the chunk of silence taken for SDL's own.
  static constexpr int kBeyondToUndo = 4;

  // Whether a stretch begins with this callback: the first, or the device
  // ran dry before it.
  bool learn(double handedAt);
  void undoOwnSilenceWhenBeyond(double handedAt);
  void tellHeld();
  void follow(double handedAt, bool stretchBegan);

  MusicChunks music;
  int64_t bufferFrames = 0;
  int rate = 44100;
  double openedAt = 0.0;
  double firstCallbackAt = 0.0;
  bool ownSilenceTaken = false;
  int beyondInARow = 0;
  // The device ran dry since it opened: each callback pulls the frame heard.
  bool ranDry = false;
  // The stretch played without a break: frame `stretchFrame` was heard at
  // `stretchAt`.
  double stretchAt = 0.0;
  int64_t stretchFrame = 0;
  std::array<double, kHeldWindow> heldTold{};
  int heldCount = 0;
  int heldNext = 0;
  int64_t held = 0;
  double heldNow = 0.0;  // what the callback just handed told
  // The frame heard at `anchorAt`, from which it runs on.
  double anchorFrame = 0.0;
  double anchorAt = 0.0;
  int followed = 0;  // callbacks since it was set
};
