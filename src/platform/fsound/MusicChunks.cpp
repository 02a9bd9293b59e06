/*
 * Logs each chunk in a ring that overwrites its oldest entry, then searches back from the newest
 * to turn a device frame into music time.
 */
#include "platform/fsound/MusicChunks.h"

#include <algorithm>

void MusicChunks::clear() {
  count = 0;
  newestAt = -1;
  handedFrames = 0;
}

void MusicChunks::startMusic() {
  for (int age = 0; age < count; ++age) {
    Chunk& chunk = chunks[static_cast<size_t>((newestAt - age + kKept) % kKept)];
    // The frame ranges stay, so device frames handed before the new stream read as 0.0.
    chunk.musicFrames = 0;
    chunk.musicFrom = 0.0;
    chunk.musicTo = 0.0;
  }
}

void MusicChunks::keep(int64_t frames, int64_t musicFrames, double musicFrom, double musicTo) {
  newestAt = (newestAt + 1) % kKept;
  // Takes handedFrames as the chunk's first frame, so the total may grow only afterwards.
  chunks[static_cast<size_t>(newestAt)] = Chunk{handedFrames, frames, musicFrames, musicFrom, musicTo};
  count = std::min(count + 1, kKept);
  handedFrames += frames;
}

const MusicChunks::Chunk& MusicChunks::kept(int age) const {
  // With newestAt 2, age 5 wraps to slot 509.
  return chunks[static_cast<size_t>((newestAt - age + kKept) % kKept)];
}

double MusicChunks::musicAt(double frame) const {
  if (count == 0) return 0.0;
  // Newest first: a position read soon after it was handed is found at once.
  for (int age = 0; age < count; ++age) {
    const Chunk& chunk = kept(age);
    if (frame < static_cast<double>(chunk.firstFrame)) continue;
    const double intoMusic = frame - static_cast<double>(chunk.firstFrame);
    if (chunk.musicFrames <= 0 || intoMusic >= static_cast<double>(chunk.musicFrames)) return chunk.musicTo;
    // 100 music frames running from 2.0 to 3.0 give 2.25 at 25 frames in.
    return chunk.musicFrom + (chunk.musicTo - chunk.musicFrom) * intoMusic / static_cast<double>(chunk.musicFrames);
  }
  return kept(count - 1).musicFrom;
}
