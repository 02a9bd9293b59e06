/*
 * Shows two neighbouring entries at once, each printed anew in its own font on every render.
 * update only stores the frame time; render looks for a step, prints from the current progress
 * values and then advances them, so movement shows one render later. The stored time is cleared
 * after use, so a second render without an update between them does not advance the animation.
 */
#include "parts/demo/GreetingsEffect.h"

#include <algorithm>
#include <cstring>

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {

// The last entry is a single space: it counts as one line but prints nothing visible, so the
// greetings end on a blank, and nothing is missed when entry 0 follows without leaving lines.
const GreetingsEffect::Entry kEntries[GreetingsEffect::kEntryCount] = {
    {1, {"KOLIBRI"}},   {1, {"NOXFARM"}},       {1, {"ORBITAL"}},
    {1, {"PIXELWERK"}}, {2, {"SAND", "STORM"}}, {3, {"TEAM", "BLAU", "HAUS"}},
    {1, {"QUARTZ"}},    {1, {"FLUXION"}},       {1, {"MONOLITH"}},
    {1, {"VERTEX"}},    {1, {"ZIRKON"}},        {1, {" "}},
};
const GreetingsEffect::Entry kNothing = {0, {}};

// The arrival runs to 255, the departure stops at 140, both at 240 a second.
constexpr float kFullArrival = 255.0f;
// At 140 the departing text has (256 - 140) / 256 = 0.45 of its size and a scatter of 0.55. It is
// still printed like that until the next step.
constexpr float kLastDeparture = 140.0f;
constexpr float kProgressPerSecond = 240.0f;

int longestLine(const GreetingsEffect::Entry& e) {
  int longest = 0;
  for (int k = 0; k < e.lineCount; ++k) longest = std::max(longest, static_cast<int>(std::strlen(e.lines[k])));
  return longest;
}

void setFilters(Renderer* renderer, int mag, int minAndMip) {
  renderer->setTextureState(0, TextureStateId::magFilter, mag);
  renderer->setTextureState(0, TextureStateId::minFilter, minAndMip);
  renderer->setTextureState(0, TextureStateId::mipFilter, minAndMip);
}

}  // namespace

const GreetingsEffect::Entry& GreetingsEffect::entry(int index) { return kEntries[index]; }

const GreetingsEffect::Entry& GreetingsEffect::leaving(int index) {
  return index == 0 ? kNothing : kEntries[index - 1];
}

void GreetingsEffect::init() {
  time = 0.0;
  targetLevel = level = 0.0f;
  stepNoteHeld = false;
  entryIndex = 0;
  inProgress = outProgress = lastDt = 0.0f;
  stepCount = 0;
  fontA = RefPtr<Effect13>(new Effect13(getRenderer()));
  fontA->init(true, 1);
  fontA->setActive(true);
  fontB = RefPtr<Effect13>(new Effect13(getRenderer()));
  fontB->init(true, 2);
  fontB->setActive(true);
}

void GreetingsEffect::update(double dt) {
  if (!enabled) return;
  time += dt;
  lastDt = static_cast<float>(dt);
  fontA->update(dt);
  fontB->update(dt);
}

void GreetingsEffect::keepSteppedState(KeptState& kept) {
  DemoLayer::keepSteppedState(kept);
  kept.keep(stepNoteHeld);
  kept.keep(entryIndex);
  kept.keep(inProgress);
  kept.keep(outProgress);
  kept.keep(lastDt);
  kept.keep(stepCount);
}

// The latch opens only when a render finds the note up, so a held note steps once however many
// renders it lasts.
void GreetingsEffect::step() {
  if (stepNoteHeld && isNoteOn(kStepNote) == 0) stepNoteHeld = false;
  if (stepNoteHeld || isNoteOn(kStepNote) == 0) return;
  entryIndex = entryIndex + 1 > kEntryCount - 1 ? 0 : entryIndex + 1;
  stepNoteHeld = true;
  outProgress = inProgress = 0.0f;
  ++stepCount;
}

void GreetingsEffect::print(Effect13& font, const Entry& lines, float sizeFactor, float scatter) {
  if (lines.lineCount == 0) return;
  // The longest line spans 0.4 of the screen at factor 1. For SAND / STORM the size is 0.4 / 5 =
  // 0.08, so STORM starts at 0.5 - 0.2 = 0.3 and the two lines start at 0.42 and 0.5.
  const float size = 0.4f / static_cast<float>(std::max(1, longestLine(lines))) * sizeFactor;
  const float total = static_cast<float>(lines.lineCount) * size;
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  for (int k = 0; k < lines.lineCount; ++k) {
    const float characters = static_cast<float>(std::strlen(lines.lines[k]));
    for (int copy = 0; copy < kCopies; ++copy) {
      float dx = (randomFloat() - 0.5f) * scatter;
      float dy = (randomFloat() - 0.5f) * scatter;
      // The first copy stays in place, so the text keeps a steady core while the others jitter.
      if (copy == 0) dx = dy = 0.0f;
      font.printText(0.5f - characters * size / 2.0f + dx, 0.5f - total / 2.0f + static_cast<float>(k) * size + dy,
                     lines.lines[k], white, size);
    }
  }
}

void GreetingsEffect::render(Renderable* requester, int passFlags) {
  approachTarget();
  if (!enabled) return;
  step();
  Renderer* renderer = getRenderer();
  if (passFlags == PassFlag::normal) {
    renderer->disableLights();
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  }
  fontA->clearText();
  fontB->clearText();
  inProgress = std::min(inProgress, kFullArrival);
  // The parity keeps an entry in one font for its whole life: after step 1, entry 1 arrives in
  // font A; after step 2 it departs in font A while entry 2 arrives in font B.
  const bool odd = stepCount % 2 == 1;
  Effect13& arriving = odd ? *fontA : *fontB;
  Effect13& departing = odd ? *fontB : *fontA;
  // Falls from 1 at progress 0 to 1 / 256 at 255, which takes the size factor from 5 to about
  // 1.02.
  const float arrival = (256.0f - inProgress) / 256.0f;
  print(arriving, entry(entryIndex), arrival * 4.0f + 1.0f, arrival);
  print(departing, leaving(entryIndex), (256.0f - outProgress) / 256.0f, outProgress / 256.0f);
  inProgress += lastDt * kProgressPerSecond;
  outProgress = std::min(outProgress + lastDt * kProgressPerSecond, kLastDeparture);
  lastDt = 0.0f;

  setFilters(renderer, TextureStateValue::filterPoint, TextureStateValue::filterNone);
  departing.render(requester, passFlags);
  arriving.render(requester, passFlags);
  setFilters(renderer, TextureStateValue::filterLinear, TextureStateValue::filterLinear);
}
