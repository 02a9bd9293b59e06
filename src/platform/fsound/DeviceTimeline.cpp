#include "platform/fsound/DeviceTimeline.h"

#include <algorithm>

void DeviceTimeline::reset(int64_t buffer) {
  count = 0;
  newest = -1;
  bufferFrames = buffer;
  handedFrames = 0;
  lastHandedAt = 0.0;
}

void DeviceTimeline::handed(double handedAt, int64_t frames, int64_t musicFrames, double musicFrom, double musicTo) {
  newest = (newest + 1) % kKept;
  chunks[static_cast<size_t>(newest)] = Chunk{handedFrames, frames, musicFrames, musicFrom, musicTo};
  count = std::min(count + 1, kKept);
  handedFrames += frames;
  lastHandedAt = handedAt;
}

const DeviceTimeline::Chunk& DeviceTimeline::kept(int age) const {
  return chunks[static_cast<size_t>((newest - age + kKept) % kKept)];
}

double DeviceTimeline::frameHeardAt(double now, int deviceRate) const {
  if (count == 0) return static_cast<double>(-bufferFrames);
  const Chunk& last = kept(0);
  double intoChunk = std::max(0.0, now - lastHandedAt) * deviceRate;
  return static_cast<double>(last.firstFrame - bufferFrames) + std::min(intoChunk, static_cast<double>(last.frames));
}

double DeviceTimeline::musicHeardAt(double now, int deviceRate) const {
  if (count == 0) return 0.0;
  double frame = frameHeardAt(now, deviceRate);
  for (int age = 0; age < count; ++age) {
    const Chunk& chunk = kept(age);
    if (frame < static_cast<double>(chunk.firstFrame)) continue;
    double intoMusic = frame - static_cast<double>(chunk.firstFrame);
    if (chunk.musicFrames <= 0 || intoMusic >= static_cast<double>(chunk.musicFrames)) return chunk.musicTo;
    return chunk.musicFrom + (chunk.musicTo - chunk.musicFrom) * intoMusic / static_cast<double>(chunk.musicFrames);
  }
  // Before the oldest chunk kept: where it started.
  return kept(count - 1).musicFrom;
}
