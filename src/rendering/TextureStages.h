#pragma once
// The stage set-ups the texture kinds share: the sphere-map matrix, and
// coordinate generation on a stage and its reset. The ids and values they
// set are those of RenderStateIds.h.
#include "foundation/Matrix.h"
#include "rendering/RenderStateIds.h"

class Renderer;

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
