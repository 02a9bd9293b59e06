#pragma once
// Effect16: 100 soft round spots at random places over the screen, fixed in
// screen space, each darkening the frame beneath it with a smooth circular
// falloff (reverse subtraction: frame minus spot). One intensity grows every
// spot from its own random base size (-0.5 to -0.3, so nothing shows up to
// an intensity of 0.3); an intensity below 1e-7 switches the effect off.
//
// Spots sharing one texture and one mesh form a group. A group's mesh is
// rebuilt when a spot moved or changed size (every update while active);
// its device buffers are re-created only when the number of visible spots
// changed, and otherwise rewritten in place. Drawn in passes 1 and 16.
#include "effects/Effect.h"
#include "foundation/Array.h"
#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Sprite : public Object {
 public:
  Sprite();

  void setPosition(float x, float y);
  void setSize(float size);
  void setColor(const Color& color);
  // size = offset + base size.
  void setSizeOffset(float offset);

  // Centre in screen fractions 0 to 1 (y down); half the side of the
  // spot's square in screen fractions, negative: hidden.
  float x;
  float y;
  float size;
  float baseSize;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool changed = true;
};

class SpriteGroup : public Object {
 public:
  // Makes the mesh match the sprites after a change; nothing otherwise.
  void buildMesh(Renderer* renderer);
  void setSizeOffset(float offset);
  int visibleCount() const;

  Array<Sprite> sprites;
  RefPtr<Mesh> mesh;
  RefPtr<Texture> texture;
  bool rebuild = false;

 private:
  void rebuildMesh(Renderer* renderer);
  void rewriteQuads();
  int displayedSprites = -1;
};

class Effect16 : public Effect {
 public:
  explicit Effect16(Renderer* renderer);

  void init();
  // A group with a white disc texture of n x n fading quadratically to
  // black at its rim, and an empty mesh; appended to the groups.
  RefPtr<SpriteGroup> createGroup(int textureSize);
  // On above 1e-7, off otherwise (through setActive), then stored.
  void setIntensity(float value);
  float getIntensity() const { return intensity; }

  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  SpriteGroup* getGroup(int i) { return groups[i].get(); }
  int getGroupCount() const { return groups.getCount(); }

  static constexpr int kSpriteCount = 100;
  static constexpr int kTextureSize = 256;

 private:
  Array<RefPtr<SpriteGroup>> groups;
  float intensity = 0.0f;
};
