#include "platform/fsound/DeviceTimeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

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
  stretchAt = opened;
  stretchFrame = 0;
  heldCount = 0;
  heldNext = 0;
  held = buffer;
  learning = true;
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
bool DeviceTimeline::learn(double handedAt) {
  if (handedFrames == 0) {
    if ((handedAt - openedAt) * rate > static_cast<double>(bufferFrames) / 4) {
      keep(Chunk{0, bufferFrames, 0, 0.0, 0.0});
      stretchAt = openedAt;
    } else {
      stretchAt = handedAt;
    }
    stretchFrame = 0;
    return true;
  }
  heldNow = static_cast<double>(handedFrames - stretchFrame) - (handedAt - stretchAt) * rate;
  if (heldNow < 0.0) {
    // It played out all it had, and goes on with the silence it holds
    // instead: the chunk handed now plays once that has gone.
    // Where it stands in what it plays is now told by the figure itself,
    // so what the callbacks tell from here on says nothing new of it.
    learning = false;
    stretchAt = handedAt;
    stretchFrame = handedFrames;
    const double musicEnd = kept(0).musicTo;
    keep(Chunk{handedFrames, held, 0, musicEnd, musicEnd});
    return true;
  }
  if (learning && heldNow <= static_cast<double>(bufferFrames)) tellHeld();
  return false;
}

// The mean of the middle half of what the callbacks in the window told: a
// few late ones do not move it.
void DeviceTimeline::tellHeld() {
  heldTold[static_cast<size_t>(heldNext)] = heldNow;
  heldNext = (heldNext + 1) % kHeldWindow;
  heldCount = std::min(heldCount + 1, kHeldWindow);
  std::array<double, kHeldWindow> sorted = heldTold;
  std::sort(sorted.begin(), sorted.begin() + heldCount);
  const int quarter = heldCount / 4;
  const double sum = std::accumulate(sorted.begin() + quarter, sorted.begin() + heldCount - quarter, 0.0);
  held = std::llround(sum / (heldCount - 2 * quarter));
}

// The chunk just handed begins to be heard once the frames held ahead of
// it have played; where a stretch begins, the device plays on from the
// stretch's start.
void DeviceTimeline::follow(double handedAt, bool stretchBegan) {
  const double told = stretchBegan ? static_cast<double>(stretchFrame) + (handedAt - stretchAt) * rate
                                   : static_cast<double>(kept(0).firstFrame - held);
  const double runOn = anchorFrame + (handedAt - anchorAt) * rate;
  anchorAt = handedAt;
  const auto buffer = static_cast<double>(bufferFrames);
  if (stretchBegan || std::fabs(told - runOn) > buffer / 2) {
    followed = 0;
    anchorFrame = told;
    return;
  }
  anchorFrame = runOn;
  if (learning && std::fabs(heldNow - static_cast<double>(held)) > buffer / 8) return;
  // The mean of what the callbacks since it was set told, then a tenth.
  ++followed;
  anchorFrame += std::max(kFollowing, 1.0 / (followed + 1)) * (told - runOn);
}

void DeviceTimeline::handed(double handedAt, int64_t frames, int64_t musicFrames, double musicFrom, double musicTo) {
  const bool stretchBegan = learn(handedAt);
  keep(Chunk{handedFrames, frames, musicFrames, musicFrom, musicTo});
  follow(handedAt, stretchBegan);
}

int64_t DeviceTimeline::heldFrames() const { return held; }

double DeviceTimeline::frameHeardAt(double now) const {
  if (count == 0) return static_cast<double>(-heldFrames());
  const Chunk& last = kept(0);
  const double runOn = anchorFrame + std::max(0.0, now - anchorAt) * rate;
  return std::min(runOn, static_cast<double>(last.firstFrame + last.frames));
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
