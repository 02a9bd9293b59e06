#include "platform/fsound/DeviceTimeline.h"

#include <algorithm>
#include <cmath>

namespace {

// How far each callback pulls the frame heard toward what it tells.
constexpr double kFollowing = 0.1;

}  // namespace

void DeviceTimeline::open(int64_t buffer, int deviceRate, double opened) {
  count = 0;
  newest = -1;
  bufferFrames = buffer;
  rate = deviceRate;
  handedFrames = 0;
  openedAt = opened;
  startedAt = opened;
  learnt = 0;
  heldSum = 0.0;
  anchorFrame = static_cast<double>(-buffer);
  anchorAt = opened;
  followed = -1;  // the first callback sets it
}

void DeviceTimeline::startMusic() {
  for (int age = 0; age < count; ++age) {
    Chunk& chunk = chunks[static_cast<size_t>((newest - age + kKept) % kKept)];
    chunk.musicFrames = 0;
    chunk.musicFrom = 0.0;
    chunk.musicTo = 0.0;
  }
}

void DeviceTimeline::keep(const Chunk& chunk) {
  newest = (newest + 1) % kKept;
  chunks[static_cast<size_t>(newest)] = chunk;
  count = std::min(count + 1, kKept);
  handedFrames += chunk.frames;
}

const DeviceTimeline::Chunk& DeviceTimeline::kept(int age) const {
  return chunks[static_cast<size_t>((newest - age + kKept) % kKept)];
}

// SDL's device thread writes a chunk of silence of its own when it runs
// before the device is unpaused; the device then starts on that one, at the
// open, and the first callback waits for room behind it. A first callback
// later than a quarter of the buffer after the open tells it.
void DeviceTimeline::learn(double handedAt) {
  if (handedFrames == 0) {
    if ((handedAt - openedAt) * rate > static_cast<double>(bufferFrames) / 4) {
      keep(Chunk{0, bufferFrames, 0, 0.0, 0.0});
      startedAt = openedAt;
    } else {
      startedAt = handedAt;
    }
    return;
  }
  if (learnt >= kLearningCallbacks) return;
  heldSum += static_cast<double>(handedFrames) - (handedAt - startedAt) * rate;
  ++learnt;
}

// The chunk just handed begins to be heard once the frames held ahead of
// it have played.
void DeviceTimeline::follow(double handedAt) {
  const double told = static_cast<double>(kept(0).firstFrame - heldFrames());
  const double runOn = anchorFrame + (handedAt - anchorAt) * rate;
  followed = std::fabs(told - runOn) > static_cast<double>(bufferFrames) / 2 ? 0 : followed + 1;
  // The mean of what the callbacks since it was set told, then a tenth.
  const double pull = std::max(kFollowing, 1.0 / (followed + 1));
  anchorFrame = runOn + pull * (told - runOn);
  anchorAt = handedAt;
}

void DeviceTimeline::handed(double handedAt, int64_t frames, int64_t musicFrames, double musicFrom, double musicTo) {
  learn(handedAt);
  keep(Chunk{handedFrames, frames, musicFrames, musicFrom, musicTo});
  follow(handedAt);
}

int64_t DeviceTimeline::heldFrames() const {
  if (learnt == 0) return bufferFrames;
  return std::clamp(static_cast<int64_t>(heldSum / learnt), int64_t{0}, bufferFrames);
}

double DeviceTimeline::frameHeardAt(double now) const {
  if (count == 0) return static_cast<double>(-heldFrames());
  const Chunk& last = kept(0);
  const double runOn = anchorFrame + std::max(0.0, now - anchorAt) * rate;
  return std::min(runOn, static_cast<double>(last.firstFrame + last.frames - heldFrames()));
}

double DeviceTimeline::musicHeardAt(double now) const {
  if (count == 0) return 0.0;
  const double frame = frameHeardAt(now);
  for (int age = 0; age < count; ++age) {
    const Chunk& chunk = kept(age);
    if (frame < static_cast<double>(chunk.firstFrame)) continue;
    const double intoMusic = frame - static_cast<double>(chunk.firstFrame);
    if (chunk.musicFrames <= 0 || intoMusic >= static_cast<double>(chunk.musicFrames)) return chunk.musicTo;
    return chunk.musicFrom + (chunk.musicTo - chunk.musicFrom) * intoMusic / static_cast<double>(chunk.musicFrames);
  }
  // Before the oldest chunk kept: where it started.
  return kept(count - 1).musicFrom;
}
