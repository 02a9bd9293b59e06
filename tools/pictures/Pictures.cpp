// pictures: the pictures of each mode that docs/ shows, drawn by the
// application in-process as the player draws them (ModeApplication: the
// default data, SDL's offscreen driver, the clock stepped frame by frame),
// each at a fixed clock time, so every run draws the same frames. Each is
// read back from the device at 640 x 480, halved to 320 x 240 and written
// as a binary PPM; scripts/make-pictures.sh turns them into the PNGs of
// docs/pictures/.
//
//   pictures <output directory>
//
// A picture that comes out of one colour is an error: the mode drew nothing.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationGlobals.h"
#include "platform/win/WinUser.h"
#include "rendering/Renderer.h"
#include "support/DevicePixels.h"
#include "support/ModeApplication.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFrameSeconds = 1.0 / 30.0;

// What is held and where the pointer rests while a picture is drawn.
struct Input {
  std::vector<int> keys;  // virtual keys, held down in this order
  float mouseX = 0.5f;    // the pointer over the window, 0 to 1
  float mouseY = 0.5f;
};

struct Picture {
  const char* name;
  double seconds;  // the clock time of the frame
  Input input;
};

// One run of a mode, replaying its recorded stream from clock time 0 (the
// demo's show; the other modes' holds no event): its pictures in the order
// of their times.
struct ModeRun {
  int mode;
  std::vector<Picture> pictures;
};

const std::vector<ModeRun>& runs() {
  static const std::vector<ModeRun> list = {
      {1, {{"demo-logo", 2.5, {}}, {"demo-wavy-tubes", 10.0, {}}, {"demo-second-tunnel", 37.0, {}}}},
      {2, {{"object-viewer", 3.0, {{}, 0.62f, 0.42f}}}},
      {4, {{"particle-viewer", 4.0, {{}, 0.55f, 0.45f}}}},
      // The ripple grid of the first bank, the tree and the fur shells of
      // the second.
      {5, {{"effect-test", 4.0, {{'U', VK_SHIFT, 'F', 'G'}, 0.5f, 0.5f}}}},
      {6, {{"scripted-scene", 8.0, {}}}},
  };
  return list;
}

// The frame halved: each pixel the mean of four.
std::vector<unsigned char> halved(const TargetPixels& frame) {
  const int w = frame.width / 2;
  const int h = frame.height / 2;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        const int shift = 16 - 8 * channel;
        unsigned sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) sum += (frame.at(2 * x + dx, 2 * y + dy) >> shift) & 0xFFu;
        }
        rgb[(static_cast<size_t>(y) * w + x) * 3 + channel] = static_cast<unsigned char>((sum + 2) / 4);
      }
    }
  }
  return rgb;
}

bool oneColour(const TargetPixels& frame) {
  for (uint32_t pixel : frame.pixels) {
    if (pixel != frame.pixels.front()) return false;
  }
  return true;
}

bool writePpm(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  return std::fclose(file) == 0 && written;
}

void press(const Input& input, bool down) {
  application->mouseMove(input.mouseX, input.mouseY);
  for (size_t i = 0; i < input.keys.size(); ++i) {
    const int key = input.keys[down ? i : input.keys.size() - 1 - i];
    if (down) {
      application->keyDown(key);
    } else {
      application->keyUp(key);
    }
  }
}

bool drawRun(const ModeRun& run, const std::string& directory) {
  ModeApplication mode(run.mode, kWidth, kHeight, true);
  double time = 0;
  bool good = true;
  for (const Picture& picture : run.pictures) {
    for (; time + kFrameSeconds < picture.seconds; time += kFrameSeconds) mode.frame(kFrameSeconds);
    press(picture.input, true);
    mode.frame(picture.seconds - time);
    time = picture.seconds;
    const TargetPixels frame = readTargetPixels(application->getRenderer()->getDevice());
    press(picture.input, false);
    const std::string path = directory + "/" + picture.name + ".ppm";
    if (frame.pixels.empty() || oneColour(frame)) {
      std::fprintf(stderr, "pictures: mode %d drew nothing to see for %s\n", run.mode, picture.name);
      good = false;
    } else if (!writePpm(path, frame.width / 2, frame.height / 2, halved(frame))) {
      std::fprintf(stderr, "pictures: cannot write %s\n", path.c_str());
      good = false;
    }
  }
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pictures <output directory>\n");
    return 2;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ZD_NO_MESSAGE_BOXES", "1", 1);
  if (!ModeApplication::videoReady()) {
    std::fprintf(stderr, "pictures: no video: %s\n", SDL_GetError());
    return 1;
  }
  bool good = true;
  for (const ModeRun& run : runs()) good = drawRun(run, argv[1]) && good;
  return good ? 0 : 1;
}
