#pragma once
// The chunks an audio device was handed, newest last: for each, its first
// device frame, its frames, and the music its first frames played (the rest
// was silence). Turns a device frame into a moment of the music: seconds in
// the stream's own frames. Not locked: kept by the device's thread, read
// with the device locked.
#include <array>
#include <cstdint>

class MusicChunks {
 public:
  struct Chunk {
    int64_t firstFrame;
    int64_t frames;
    int64_t musicFrames;
    double musicFrom;
    double musicTo;
  };

  void clear();
  // A new stream plays from here: what was handed before is no music of it.
  void startMusic();
  // Keeps `frames` handed after the others.
  void keep(int64_t frames, int64_t musicFrames, double musicFrom, double musicTo);
  int64_t framesHanded() const { return handedFrames; }
  bool empty() const { return count == 0; }
  const Chunk& newest() const { return kept(0); }
  // The moment of the music at device frame `frame`: where the music stopped
  // during silence, where the oldest chunk kept begins before it, 0 before
  // any chunk.
  double musicAt(double frame) const;

 private:
  // A sound server asks for a few milliseconds at a time: enough for what
  // it holds several times over.
  static constexpr int kKept = 512;

  const Chunk& kept(int age) const;

  std::array<Chunk, kKept> chunks{};
  int count = 0;
  int newestAt = -1;
  int64_t handedFrames = 0;
};
