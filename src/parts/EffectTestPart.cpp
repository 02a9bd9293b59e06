/*
 * Runs a test bench where holding a letter shows an effect. Creation fills a table of slots, each
 * tying a key and a bank to an effect; key events switch the matching slots, updates advance them
 * whether on or off, and rendering walks the table. Four effects that need their own moment in the
 * frame (fog, fur, mirror floor, depth shadow) are left out of that walk and called by name.
 * Creation must come before the first render, which uses these members without null checks.
 */
#include "parts/EffectTestPart.h"

#include "app/CameraFrustum.h"
#include "effects/Effect1.h"
#include "effects/Effect11.h"
#include "effects/Effect12.h"
#include "effects/Effect14.h"
#include "effects/Effect15.h"
#include "effects/Effect16.h"
#include "effects/Effect17.h"
#include "effects/Effect18.h"
#include "effects/Effect19.h"
#include "effects/Effect2.h"
#include "effects/Effect21.h"
#include "effects/Effect22.h"
#include "effects/Effect23.h"
#include "effects/Effect24.h"
#include "effects/Effect25.h"
#include "effects/Effect26.h"
#include "effects/Effect27.h"
#include "effects/Effect28.h"
#include "effects/Effect29.h"
#include "effects/Effect30.h"
#include "effects/Effect3.h"
#include "effects/Effect32.h"
#include "effects/Effect33.h"
#include "effects/Effect34.h"
#include "effects/Effect35.h"
#include "effects/Effect37.h"
#include "effects/Effect39.h"
#include "effects/Effect40.h"
#include "effects/Effect5.h"
#include "effects/Effect7.h"
#include "effects/Effect8.h"
#include "effects/Effect9.h"
#include "effects/LoadingScreen.h"
#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {

// Also divides the tunnels' turning rates in place, so a new count changes their motion as well as
// their number.
constexpr int kTunnels = 10;
constexpr int kGrowingTubes = 4;
constexpr int kBoxes = 600;

// Every letter with an effect of its own calls setActive (held).
bool isLetter(int32_t key) { return key >= 'A' && key <= 'Z'; }

}  // namespace

EffectTestPart::EffectTestPart(Renderer* partRenderer) : ViewerPart(partRenderer) {}

// Switches the effect off after its init, so that whatever state init leaves is overruled. The
// slot is appended last, which lets a caller adjust it as the table's last entry, but only until
// the next slot is added. Slot and result refer to the same effect, so callers with no later use
// for it can drop the result.
template <class E, class Init>
RefPtr<E> EffectTestPart::createOff(int32_t key, bool shiftBank, Init init, Drawn drawn) {
  RefPtr<E> effect(new E(renderer));
  init(*effect);
  effect->setActive(false);
  EffectSlot slot;
  slot.key = key;
  slot.shiftBank = shiftBank;
  slot.effect = RefPtr<Effect>(effect.get());
  slot.drawn = drawn;
  slots.add(slot);
  return effect;
}

void EffectTestPart::create() {
  LoadingScreen::create(renderer);
  CameraFrustum::useFarScene(renderer);
  createSkyGlowAndScene();
  createLightsFontAndMirror();
  // The table takes the mirror's pointer, so the mirror must exist by now.
  createEffects();
  skyBoxShown = true;
  // Kept until here because the effects' inits draw loading frames.
  LoadingScreen::destroy();
}

// The table, in the order of creation, update and drawing. An effect class
// joins it with one line at its place. An effect whose init opens files
// (pictures, objects) draws a loading frame for each, and Effect32 one per
// ring it paints: adding, removing or changing such an effect changes mode
// 5's "fileCount" (tools/sampledata/Settings.cpp), which a default-data test
// holds to the run's own "FileCount:".
void EffectTestPart::createEffects() {
  const bool bank2 = true;
  createOff<Effect1>('C', false, [](Effect1& e) { e.init(); });
  createOff<Effect2>('D', false, [](Effect2& e) { e.init("farbverl1"); });
  createOff<Effect30>('E', false, [](Effect30& e) { e.init(); });
  for (int i = 0; i < kGrowingTubes; ++i) {
    // Spreads the tubes evenly: they get 0, 0.25, 0.5 and 0.75.
    createOff<Effect40>('F', false, [i](Effect40& e) { e.init(static_cast<float>(i) / kGrowingTubes); });
  }
  createOff<Effect5>('G', false, [](Effect5& e) { e.init(loadImage("TUNNEL", "VY-LOGO1E", 32, 32)); });
  // The mirror floor is the viewers' own, created with their font.
  EffectSlot mirrorSlot;
  // Filled by hand because createOff would build a second mirror. Nothing switches this one off
  // here, so the state it was created with stands until its key is used.
  mirrorSlot.key = 'B';
  mirrorSlot.effect = RefPtr<Effect>(mirror.get());
  mirrorSlot.drawn = Drawn::byPart;
  slots.add(mirrorSlot);
  createOff<Effect7>('H', false, [](Effect7& e) { e.init(); });
  createOff<Effect8>('I', false, [](Effect8& e) { e.init(); });
  createOff<Effect9>('J', false, [](Effect9& e) { e.init(); });
  for (int i = 0; i < kTunnels; ++i) {
    tunnels.add(createOff<Effect10>('K', false, [](Effect10& e) { e.init(); }));
    // The last slot is the tunnel just created. Its instance number is also its index in tunnels,
    // so the two must be filled in step.
    slots[slots.getCount() - 1].placement = Placement::tunnel;
    slots[slots.getCount() - 1].instance = i;
  }
  createOff<Effect11>('L', false, [](Effect11& e) { e.init("VY-INTROSCREENC", "einblend1"); });
  slots[slots.getCount() - 1].placement = Placement::maskFadeIn;
  createOff<Effect12>('M', false, [](Effect12& e) { e.init("dorinObj1"); });
  createOff<Effect14>('N', false, [](Effect14& e) { e.init(Vector(0, -400, 0)); });
  createOff<Effect15>('O', false, [](Effect15& e) { e.init(Vector(0, -400, 0)); });
  // No intensity is ever set: its sprites stay hidden while its key is held.
  createOff<Effect16>('P', false, [](Effect16& e) { e.init(); });
  createOff<Effect17>('Q', false, [](Effect17& e) { e.init(); });
  createOff<Effect18>('R', false, [](Effect18& e) { e.init(); });
  createOff<Effect19>('S', false, [](Effect19& e) { e.init(); });
  fog = createOff<Effect20>('T', false, [](Effect20& e) { e.init(); }, Drawn::byPart);
  createOff<Effect21>('U', false, [](Effect21& e) { e.init(); });
  createOff<Effect22>('W', false, [](Effect22& e) { e.init(); });
  createOff<Effect23>('X', false, [](Effect23& e) { e.init(); });
  cubeCloud = createOff<Effect24>('Y', false, [](Effect24& e) { e.init(); });
  createOff<Effect25>('A', bank2, [](Effect25& e) { e.init(); });
  createOff<Effect26>('B', bank2, [](Effect26& e) { e.init("spikes", 25, 25, 10.0f, 10.0f, 0.76f, 1.0f, 0.0f, 1.0f); });
  createOff<Effect27>('C', bank2, [](Effect27& e) { e.init(); });
  createOff<Effect28>('D', bank2, [](Effect28& e) { e.init(); });
  createOff<Effect29>('E', bank2, [](Effect29& e) { e.init(); });
  createOff<Effect3>('F', bank2, [](Effect3& e) { e.init(); });
  fur = createOff<Effect31>('G', bank2, [](Effect31& e) { e.init("envitest1"); }, Drawn::byPart);
  createOff<Effect32>('H', bank2, [](Effect32& e) { e.init(); });
  createOff<Effect33>('I', bank2, [](Effect33& e) { e.init(); });
  createOff<Effect34>('J', bank2, [](Effect34& e) { e.init(); });
  RefPtr<Effect35> boxes = createOff<Effect35>('K', bank2, [](Effect35& e) { e.init("tunnel"); });
  for (int i = 0; i < kBoxes; ++i) {
    // Two random angles put each box on a sphere of radius 500 around the origin: a turns it about
    // the z axis, b lifts it along z. With both at 0 the box sits at (0, 500, 0).
    const float a = kTwoPi * randomFloat();
    const float b = kTwoPi * randomFloat();
    boxes->addBox(Vector(500.0f * fastSin(a) * fastCos(b), 500.0f * fastCos(a) * fastCos(b), 500.0f * fastSin(b)),
                  20.0f);
  }
  trailingStrands = createOff<Effect36>('L', bank2, [](Effect36& e) { e.init("dorinObj1"); });
  slots[slots.getCount() - 1].placement = Placement::trailingStrands;
  createOff<Effect37>('M', bank2, [](Effect37& e) { e.init(); });
  depthShadow = createOff<Effect38>('N', bank2, [](Effect38& e) { e.init(); }, Drawn::byPart);
  createOff<Effect39>('O', bank2, [](Effect39& e) { e.init(); });
}

// The effects get only the step, while the summed time is the clock that place and the scene read.
// The font has no slot and needs its own call.
void EffectTestPart::update(double seconds) {
  time += seconds;
  for (int i = 0; i < slots.getCount(); ++i) slots[i].effect->update(seconds);
  if (!font.isNull()) font->update(seconds);
}

// Set on an effect just before it draws: the tunnels' scale, turn and
// speed by their number, the trailing strands' tumbling flight.
void EffectTestPart::place(const EffectSlot& slot) {
  const float t = static_cast<float>(time);
  if (slot.placement == Placement::tunnel) {
    // From tunnel 0 to tunnel 9 the scale in x and y goes from 0.5 to 1.31, the angle from t / 3
    // to 1.9 t / 3 and the speed from 0.4 to 1.12, so the tunnels differ in width and drift
    // against each other.
    const float i = static_cast<float>(slot.instance);
    Matrix scale;
    scale.m[0] = scale.m[5] = 0.09f * i + 0.5f;
    Matrix turn;
    turn.setRotationZ((i / kTunnels + 1.0f) * t / 3.0f);
    Effect10& tunnel = *tunnels[slot.instance];
    tunnel.setTransform(scale * turn);
    tunnel.setSpeed(0.4f + 0.08f * i);
  } else if (slot.placement == Placement::maskFadeIn) {
    // The cast holds because only the Effect11 slot is given this placement. The progress swings
    // between 0 and 2.
    static_cast<Effect11&>(*slot.effect).setProgress(fastSin(t) + 1.0f);
  } else if (slot.placement == Placement::trailingStrands) {
    // The x and y angles swing between minus and plus half a turn, in 15 and about 24 seconds; the
    // z angle keeps growing, a full turn in about 25.5 seconds. The flight's three periods (24.6,
    // 27.4 and 28 seconds) differ too, so the motion does not soon repeat.
    Matrix aboutX, aboutY, aboutZ;
    aboutX.setRotationX(0.5f * kTwoPi * fastSin(kTwoPi * (t / 2.0f) / 7.5f));
    aboutY.setRotationY(0.5f * kTwoPi * fastCos(kTwoPi * (t / 3.21f) / 7.5f));
    aboutZ.setRotationZ(kTwoPi * (t / 5.67f) / 4.5f);
    const Matrix flight(Vector(100.0f * fastSin(kTwoPi * (t / 2.0f) / 12.3f),
                               100.0f * fastCos(kTwoPi * (t / 2.0f) / 13.7f),
                               100.0f * fastSin(kTwoPi * (t / 2.0f) / 14.0f)));
    trailingStrands->setTransform(aboutX * aboutY * aboutZ * flight);
  }
}

void EffectTestPart::render(Renderable* requester, int passFlags) {
  // Navigation, the scene's clock and the glow belong to the normal pass alone, so that other
  // passes draw the same moment without moving anything on.
  const bool mainPass = (passFlags & PassFlag::normal) != 0;
  if (mainPass) navigation.navigate(renderer, *scene);
  mirror->setClipPlane(requester, passFlags);
  // The depth shadow works in two halves: its map is made here, before the scene is drawn, and
  // projected near the end of the frame.
  depthShadow->renderDepthMap(requester, passFlags);
  fog->render(requester, passFlags);
  if (mainPass) scene->update(time);
  useSceneCamera();
  // Without its picture the sky box draws nothing: black instead.
  if (skyBoxShown && skyShown) {
    skyBox->render(requester, passFlags);
  } else {
    renderer->clear(1 | 2, Color(0, 0, 0, 0), 0, 1.0f);
  }
  renderer->updateLights();
  for (int i = 0; i < slots.getCount(); ++i) {
    const EffectSlot& slot = slots[i];
    // Skips the effects this method calls by name, which would otherwise draw twice. Slots that
    // are switched off are not skipped: their render is called too, and leaving the picture alone
    // is up to the effect.
    if (slot.drawn != Drawn::inOrder) continue;
    place(slot);
    slot.effect->render(requester, passFlags);
  }
  // The spiky tube switches every light off whenever it is called, drawn
  // or not: the test scene is lit by the ambient and coloured lights all
  // the same.
  switchOwnLightsOn();
  // Mode 2 covers the scene's own draw only; mode 1 is back before the deferred draw and the
  // effects that follow it.
  renderer->setDeferredMode(2);
  scene->render(navigation.objectTurn());
  renderer->setDeferredMode(1);
  renderer->drawDeferred();
  fur->render(requester, passFlags);
  mirror->renderFloor(requester, passFlags);
  depthShadow->renderProjected(requester, passFlags);
  // Comes after everything it should pick up; the statistics are printed later, on top of it.
  if (mainPass && glowOn) glow->render(requester, passFlags);
  printFrameStatistics(requester, passFlags);
}

// Reaches every slot of the key, so plain 'F' switches four tubes and plain 'K' ten tunnels at
// once. A key without a slot changes nothing.
void EffectTestPart::switchKey(int32_t virtualKey, bool shiftBank, bool held) {
  for (int i = 0; i < slots.getCount(); ++i) {
    if (slots[i].key == virtualKey && slots[i].shiftBank == shiftBank) slots[i].effect->setActive(held);
  }
}

void EffectTestPart::key(int32_t virtualKey, bool released) {
  const bool held = !released;
  if (virtualKey == kShiftKey) shiftHeld = held;
  if (virtualKey == kCtrlKey) ctrlHeld = held;
  // The return keeps the plain effect on the same letter untouched: for 'C' this call reaches
  // Effect27, the plain one below Effect1. Letters outside the second bank's range fall through to
  // the plain bank even with shift held.
  if (shiftHeld && virtualKey >= kSecondBankFirst && virtualKey <= kSecondBankLast) {
    switchKey(virtualKey, true, held);
    return;
  }
  if (!isLetter(virtualKey)) return;
  switchKey(virtualKey, false, held);
  // 'V' and 'Z' have no slot and work the other way round: the font and the sky box show until
  // their key is held, and return on release.
  if (virtualKey == 'V' && !font.isNull()) font->setActive(released);
  // Ctrl held as 'Y' goes down or up: the cube cloud with its glow pass.
  if (virtualKey == 'Y' && !cubeCloud.isNull()) cubeCloud->setGlowPass(ctrlHeld);
  if (virtualKey == 'Z') skyBoxShown = released;
}

int EffectTestPart::countEffectsOfKey(int32_t virtualKey, bool shiftBank) const {
  int n = 0;
  // Each match adds 1, a comparison being 0 or 1 as a number.
  for (int i = 0; i < slots.getCount(); ++i) n += slots[i].key == virtualKey && slots[i].shiftBank == shiftBank;
  return n;
}

// Counts n down over the matches in table order, from 0: for plain 'K', 9 gives the last tunnel
// and 10 gives null, as does a negative n. The slot keeps its hold on the effect returned.
Effect* EffectTestPart::getEffectOfKey(int32_t virtualKey, bool shiftBank, int n) const {
  for (int i = 0; i < slots.getCount(); ++i) {
    if (slots[i].key != virtualKey || slots[i].shiftBank != shiftBank) continue;
    if (n-- == 0) return slots[i].effect.get();
  }
  return nullptr;
}
