/*
 * Builds both frustums by value; only useFarScene changes a renderer.
 */
#include "app/CameraFrustum.h"

#include "rendering/Renderer.h"

Frustum CameraFrustum::standard() { return Frustum(-0.0006f, -0.0006f, 0.0006f, 0.0006f, 0.001f, 7.0f, false); }

// 0.6 / 1 equals standard's 0.0006 / 0.001, so the opening matches.
Frustum CameraFrustum::farScene() { return Frustum(-0.6f, -0.6f, 0.6f, 0.6f, 1.0f, 7000.0f, false); }

void CameraFrustum::useFarScene(Renderer* renderer) { renderer->setFrustum(farScene()); }
