#pragma once
// Effect6: a glossy square floor that mirrors the scene standing on it. Its
// owner calls two operations from its own render instead of the virtual
// render: setClipPlane before it draws its geometry (nothing shows on the
// wrong side of the floor) and renderFloor after it (the scene drawn again,
// reflected in the floor plane, with the mirrored pass flag, then the floor
// laid over it with a multiplicative blend: a darkened, blue-tinted mirror
// image). On the glow pass the floor draws black, masking glow sources
// behind it.
#include "effects/Effect.h"
#include "foundation/Matrix.h"
#include "foundation/Quaternion.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/Texture.h"
#include "scene/Mesh.h"

class Effect6 : public Effect {
 public:
  explicit Effect6(Renderer* renderer);

  // Three points of the floor plane, and the floor quad's object transform,
  // which must place the quad (built in y = 0) in that plane.
  void init(Vector p0, Vector p1, Vector p2, Matrix transform);
  // Clip plane 0 for the pass: the upper side on the main passes, the lower
  // side on the mirrored pass.
  void setClipPlane(Renderable* requester, int passFlags);
  // The mirrored image on the main passes and the floor on passes 1, 4, 16.
  void renderFloor(Renderable* requester, int passFlags);

  // No part draws the floor this way: a call while active is a fatal error.
  void render(Renderable* requester, int passFlags) override;
  void update(double dt) override;

  const Quaternion& getUpperPlane() const { return upperPlane; }
  const Quaternion& getLowerPlane() const { return lowerPlane; }
  const Matrix& getReflection() const { return reflection; }

 private:
  void buildFloor();
  void renderMirrored();
  void drawFloor(int passFlags);

  RefPtr<Mesh> floorMesh;
  RefPtr<Texture> floorTexture;
  Matrix floorTransform;
  float halfSize = 0.0f;
  Matrix reflection;
  Quaternion upperPlane{1, 0, 0, 0};
  Quaternion lowerPlane{1, 0, 0, 0};
};
