#pragma once
// WarmingDraws: drawing ahead of time only what warms the driver. The first
// draw of a set-up builds what the driver needs for it: our program, and in
// llvmpipe its own code for that program under that fixed state, those
// textures and samplers and that target. While warming is on, every device
// draws each distinct set-up once, with its first primitive only, and skips
// the draws that repeat a set-up already drawn; everything else (states,
// uniforms, buffers, clears) runs as usual. The set-ups drawn are kept
// while warming is off in between, until `forget`.
#include <cstdint>
#include <unordered_set>

class WarmingDraws {
 public:
  static void setOn(bool warming) { on = warming; }
  static bool isOn() { return on; }
  static void forget() { drawn.clear(); }
  // While on: whether the set-up of this signature is drawn now for the
  // first time (it is then remembered).
  static bool firstOf(uint64_t signature) { return drawn.insert(signature).second; }

 private:
  static bool on;
  static std::unordered_set<uint64_t> drawn;
};
