/*
 * Builds a swarm of spheres whose surfaces bulge towards one another, all in one mesh. `init` sets
 * the sizes and calls `build`, which takes the centres from `sphereCentre` for the current time,
 * writes every vertex and marks the display stale. The next `render` in an accepted pass then
 * remakes the display once, and later passes reuse it.
 */
#include "effects/Effect8.h"

#include <cmath>

#include "effects/OnePictureCubeTexture.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

void Effect8::init() {
  count = 30;
  radius = 40.0f;
  resolution = 22;
  time = 0.0;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  Material& material = mesh->getMaterial(0);
  material.twoSided = false;
  material.lit = false;
  mesh->addColors(1, false)->set(0.5f, 0.5f, 0.5f, 1.0f);
  environment = OnePictureCubeTexture::create(renderer, "HIMMEL");
  build();
}

// Depends only on the index and the time, so no motion state is kept. Sphere 0 at time 0 sits at
// about (0, 400, 550).
Vector Effect8::sphereCentre(int i) const {
  const float t = static_cast<float>(time);
  const float n = static_cast<float>(i);
  const float q = n / 5.0f + kTwoPi;
  return Vector(550.0f * fastSin((t + 77.0f * n) * q / 100.0f), 200.0f + 200.0f * fastCos((t + 55.0f * n) * q / 100.0f),
                550.0f * fastCos((t + 33.0f * n) * (q + 1.0f) / 100.0f));
}

void Effect8::build() {
  const int r = resolution;
  mesh->setTriangleCount(2 * r * r * count);
  mesh->setVertexCount((r + 1) * r * count);
  mesh->setNormalCount((r + 1) * r * count);
  centres.setCount(count);
  // All centres must be known first, because each vertex below is compared with every one of them.
  for (int i = 0; i < count; ++i) centres[i] = sphereCentre(i);

  for (int i = 0; i < count; ++i) {
    const int vertexBase = i * r * (r + 1);
    const int triangleBase = i * r * r;
    // Each sphere has r + 1 rows of r vertices. The column wraps, so column r is column 0 and the
    // seam closes without duplicate vertices.
    auto at = [&](int a, int b) { return vertexBase + (b % r) + (a % (r + 1)) * r; };
    for (int a = 0; a < r; ++a) {
      for (int b = 0; b < r; ++b) {
        // `triangleBase` counts quads, hence the doubling: with r = 22, sphere 1 starts at
        // triangle 968.
        const int t = 2 * (triangleBase + a * r + b);
        mesh->triangles[t].setVertices(at(a + 1, b + 1), at(a, b + 1), at(a, b)).setNormalsFromVertices()
            .setColors(0, 0, 0).setMaterial(0);
        mesh->triangles[t + 1].setVertices(at(a, b), at(a + 1, b), at(a + 1, b + 1)).setNormalsFromVertices()
            .setColors(0, 0, 0).setMaterial(0);
      }
    }
    for (int a = 0; a <= r; ++a) {
      const float theta = 0.5f * kTwoPi * static_cast<float>(a) / static_cast<float>(r);
      for (int b = 0; b < r; ++b) {
        const float phi = kTwoPi * static_cast<float>(b) / static_cast<float>(r);
        const Vector d(fastSin(phi) * fastSin(theta), fastCos(theta), fastCos(phi) * fastSin(theta));
        Vector p = centres[i] + Vector(d.x * radius, d.y * radius, d.z * radius);
        for (int j = 0; j < count; ++j) {
          const Vector between = centres[j] - centres[i];
          // Distance between two unit directions: 0 when the vertex points straight at the other
          // centre, 2 when it points away.
          const float e = (between.getNormalized() - d).length();
          if (e >= kReach) continue;
          const float falloff = 1.0f - e / kReach;
          // At e = 0 the pull is about 0.052, so a centre 200 units away draws the vertex out by
          // some 10 units; halfway to `kReach` it is an eighth of that.
          const float pull = 0.73f / 2.0f * falloff * falloff * falloff / 7.0f;
          p += Vector(between.x * pull, between.y * pull, between.z * pull);
        }
        mesh->vertices[at(a, b)] = p;
        mesh->normals[at(a, b)] = d;
      }
    }
  }
  // Has to follow the loops, since pulled vertices no longer lie on the plain sphere.
  mesh->calculateVertexNormals();
  displayDirty = true;
}

void Effect8::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainGlowAndMirroredPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  renderer->setTexture(0, environment.get());
  renderer->setObjectTransform(objectMatrix, 0);
  if (displayDirty) {
    displayDirty = false;
    mesh->createMeshDisplay(renderer, false);
    ++displayBuilds;
  }
  mesh->renderMeshDisplay();
}
