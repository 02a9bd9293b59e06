#include "platform/fsound/DeviceTimeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// How far each callback pulls the frame heard toward what it tells.
constexpr double kFollowing = 0.1;

}  // namespace

void DeviceTimeline::open(int64_t buffer, int deviceRate, double opened) {
  music.clear();
  bufferFrames = buffer;
  rate = deviceRate;
  openedAt = opened;
  firstCallbackAt = opened;
  ownSilenceTaken = false;
  beyondInARow = 0;
  ranDry = false;
  stretchAt = opened;
  stretchFrame = 0;
  heldCount = 0;
  heldNext = 0;
  held = buffer;
  anchorFrame = static_cast<double>(-buffer);
  anchorAt = opened;
  followed = -1;  // the first callback sets it
}

void DeviceTimeline::startMusic() { music.startMusic(); }

// SDL's device thread writes a chunk of silence of its own when it runs
// before the device is unpaused; the device then starts on that one, at the
// open, and the first callback waits for room behind it. A first callback
// later than a quarter of the buffer after the open tells it.
bool DeviceTimeline::learn(double handedAt) {
  const int64_t handedFrames = music.framesHanded();
  if (handedFrames == 0) {
    firstCallbackAt = handedAt;
    ownSilenceTaken = (handedAt - openedAt) * rate > static_cast<double>(bufferFrames) / 4;
    if (ownSilenceTaken) {
      music.keep(bufferFrames, 0, 0.0, 0.0);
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
    // instead: the chunk handed now plays once that has gone, and a new
    // stretch begins.
    ownSilenceTaken = false;
    ranDry = true;
    stretchAt = handedAt;
    stretchFrame = handedFrames;
    const double musicEnd = music.newest().musicTo;
    music.keep(held, 0, musicEnd, musicEnd);
    return true;
  }
  undoOwnSilenceWhenBeyond(handedAt);
  if (heldNow <= static_cast<double>(bufferFrames) && (!ranDry || heldCount < kHeldWindow)) tellHeld();
  return false;
}

// The chunk of silence taken for SDL's own was never played when callback
// after callback tells the device holds more than its buffer: the device
// began with the first callback's chunk, whose first frame follows it.
void DeviceTimeline::undoOwnSilenceWhenBeyond(double handedAt) {
  if (!ownSilenceTaken) return;
  beyondInARow = heldNow > static_cast<double>(bufferFrames) ? beyondInARow + 1 : 0;
  if (beyondInARow < kBeyondToUndo) return;
  ownSilenceTaken = false;
  stretchAt = firstCallbackAt;
  stretchFrame = bufferFrames;
  heldNow = static_cast<double>(music.framesHanded() - stretchFrame) - (handedAt - stretchAt) * rate;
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
                                   : static_cast<double>(music.newest().firstFrame - held);
  const double runOn = anchorFrame + (handedAt - anchorAt) * rate;
  anchorAt = handedAt;
  const auto buffer = static_cast<double>(bufferFrames);
  if (stretchBegan || std::fabs(told - runOn) > buffer / 2) {
    followed = 0;
    anchorFrame = told;
    return;
  }
  anchorFrame = runOn;
  if (!ranDry && std::fabs(heldNow - static_cast<double>(held)) > buffer / 8) return;
  // The mean of what the callbacks since it was set told, then a tenth.
  ++followed;
  anchorFrame += std::max(kFollowing, 1.0 / (followed + 1)) * (told - runOn);
}

void DeviceTimeline::handed(double handedAt, int64_t frames, int64_t musicFrames, double musicFrom, double musicTo) {
  const bool stretchBegan = learn(handedAt);
  music.keep(frames, musicFrames, musicFrom, musicTo);
  follow(handedAt, stretchBegan);
}

int64_t DeviceTimeline::heldFrames() const { return held; }

double DeviceTimeline::frameHeardAt(double now) const {
  if (music.empty()) return static_cast<double>(-heldFrames());
  const MusicChunks::Chunk& last = music.newest();
  const double runOn = anchorFrame + std::max(0.0, now - anchorAt) * rate;
  return std::min(runOn, static_cast<double>(last.firstFrame + last.frames));
}

double DeviceTimeline::musicHeardAt(double now) const {
  return music.empty() ? 0.0 : music.musicAt(frameHeardAt(now));
}
