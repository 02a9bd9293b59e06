#pragma once
// EffectTestPart: the effect test ("mode" 5). The object named by
// "loadedObject" in a sky box, with the viewers' mouse navigation, and one
// instance of nearly every effect class (ten tunnels and four growing tubes
// among them), all switched off. Each effect is on only while its letter
// key is held; Shift selects the second bank of letters (kSecondBankFirst
// to kSecondBankLast), and Ctrl held while 'Y' goes down gives the cube
// cloud its glow pass. 'V' hides the statistics while held, 'Z' the sky
// box (a black background instead). The statistics overlay shows the
// triangle count, the frame rate, the camera position and the shadow
// triangle count.
//
// The effects live in one table of key, bank and effect, in the order they
// are created, updated and (most of them) drawn; keys that arrive before
// create has filled it switch nothing.
#include <cstdint>

#include "effects/Effect.h"
#include "effects/Effect10.h"
#include "effects/Effect20.h"
#include "effects/Effect24.h"
#include "effects/Effect31.h"
#include "effects/Effect36.h"
#include "effects/Effect38.h"
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "parts/ViewerPart.h"
#include "platform/win/WinUser.h"

class EffectTestPart : public ViewerPart {
 public:
  // The two modifiers, as the virtual keys that key() receives.
  static constexpr int32_t kShiftKey = static_cast<int32_t>(VK_SHIFT);
  static constexpr int32_t kCtrlKey = static_cast<int32_t>(VK_CONTROL);
  // The letters of the second bank, taken with Shift held; every other key
  // means the same with Shift or without.
  static constexpr int32_t kSecondBankFirst = 'A';
  static constexpr int32_t kSecondBankLast = 'O';

  explicit EffectTestPart(Renderer* renderer);

  void create() override;
  void update(double seconds) override;
  void render(Renderable* requester, int passFlags) override;
  void key(int32_t virtualKey, bool released) override;

  // The effects switched by this key in this bank (several for 'F' and
  // 'K'), in table order; a key of no effect gives none.
  int countEffectsOfKey(int32_t virtualKey, bool shiftBank) const;
  Effect* getEffectOfKey(int32_t virtualKey, bool shiftBank, int n = 0) const;
  int getEffectCount() const { return slots.getCount(); }
  Effect* getEffect(int i) const { return slots[i].effect.get(); }
  bool isSkyBoxShown() const { return skyBoxShown; }
  Effect24* getCubeCloud() const { return cubeCloud.get(); }
  Effect13* getFont() const { return font.get(); }

 private:
  // How an effect is drawn: in the table's order after the sky box, or by
  // the part at its own place (fog first, fur after the scene, the mirror
  // and the depth shadow around everything).
  enum class Drawn { inOrder, byPart };
  // What is set on an effect just before it draws.
  enum class Placement { none, tunnel, maskFadeIn, trailingStrands };

  struct EffectSlot {
    int32_t key = 0;
    bool shiftBank = false;
    RefPtr<Effect> effect;
    Drawn drawn = Drawn::inOrder;
    Placement placement = Placement::none;
    // The instance number among effects of one key (the tunnels).
    int instance = 0;
  };

  template <class E, class Init>
  RefPtr<E> createOff(int32_t key, bool shiftBank, Init init, Drawn drawn = Drawn::inOrder);
  void createEffects();
  void place(const EffectSlot& slot);
  void switchKey(int32_t virtualKey, bool shiftBank, bool held);

  Array<EffectSlot> slots;
  Array<RefPtr<Effect10>> tunnels;
  RefPtr<Effect20> fog;
  RefPtr<Effect31> fur;
  RefPtr<Effect36> trailingStrands;
  RefPtr<Effect38> depthShadow;
  RefPtr<Effect24> cubeCloud;
  bool skyBoxShown = true;
  bool shiftHeld = false;
  bool ctrlHeld = false;
};
