#pragma once
// The parts' screenshot: the picture on the renderer's current target,
// scaled to 512 x 512 and written as the JPEG file "screenShot" (in the
// working directory) at quality 25. Every screenshot overwrites the last.
class Renderer;

class ScreenShot {
 public:
  static constexpr int kSize = 512;
  static constexpr int kQuality = 25;

  // Nothing is written when the target cannot be read back.
  static void save(Renderer* renderer);
};
