#pragma once
// The parts' screenshot: the picture on the renderer's current target,
// scaled to 512 x 512 and written as the JPEG file "screenShot.jpg" in the
// program's base directory, beside the other files the player writes, at
// quality 25. Every screenshot replaces the last once it is whole.
class Renderer;

class ScreenShot {
 public:
  static constexpr int kSize = 512;
  static constexpr int kQuality = 25;

  // Nothing is written when the target cannot be read back.
  static void save(Renderer* renderer);
};
