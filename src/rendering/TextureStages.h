#pragma once
// The stage set-ups the texture kinds share: the renderer's own texture-stage
// ids and values they use, the sphere-map matrix, and coordinate generation
// on a stage and its reset.
#include "foundation/Matrix.h"
#include "rendering/RenderStateIds.h"

class Renderer;

namespace stage {
// Texture-stage ids in the renderer's own numbering.
constexpr int magFilter = 4;
constexpr int minFilter = 5;
constexpr int mipFilter = 6;
constexpr int texCoordIndex = 8;
constexpr int transformFlags = 9;
constexpr int colorOp = 10;
constexpr int alphaOp = 11;
constexpr int colorArg1 = 12;
constexpr int colorArg2 = 13;
constexpr int bumpMatrix00 = 16;
// The render state of the texture factor.
constexpr int textureFactorState = RenderStateId::textureFactor;

// Filters.
constexpr int filterNone = 0;
constexpr int filterPoint = 1;
// Coordinate sources.
constexpr int passThrough = 0;
constexpr int cameraSpaceNormal = 1;
constexpr int cameraSpaceReflection = 3;
// Transform flags: coordinate counts.
constexpr int transformDisabled = 0;
constexpr int twoCoordinates = 2;
constexpr int threeCoordinates = 3;
// Colour operations (device operation = value + 1).
constexpr int selectArg1 = 1;
constexpr int selectArg2 = 2;
constexpr int modulate = 3;
constexpr int bumpEnvMap = 21;
constexpr int dotProduct3 = 23;
// Arguments.
constexpr int current = 0;
constexpr int texture = 3;
constexpr int textureFactor = 4;
}  // namespace stage

// Maps a camera-space normal (x, y) to u = 0.5 x + 0.5, v = 0.5 - 0.5 y.
Matrix sphereMapMatrix();

// The camera's rotation (its matrix without the translation), or identity
// when worldSpace is off: what turns generated coordinates into world space.
Matrix coordinateBase(Renderer* renderer, bool worldSpace);

// Generated coordinates from the camera-space normal through `transform`.
void setSphereMapping(Renderer* renderer, int stageIndex, const Matrix& transform);
// Generated camera-space reflection vectors (three coordinates).
void setReflectionMapping(Renderer* renderer, int stageIndex);
// Back to the vertex's own coordinates, untransformed.
void clearCoordinateGeneration(Renderer* renderer, int stageIndex);
