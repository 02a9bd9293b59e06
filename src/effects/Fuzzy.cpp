/*
 * Builds a sphere of layered tufts once and then draws it with its vertices blended between
 * placements of different ages. create must succeed before addTransform or render, since both use
 * the trail it makes. After that, update advances the clock, addTransform stores a placement under
 * the current time, and render reads the trail back at evenly spaced ages into the object
 * matrices. The vertex weights written at build time decide how strongly a layer follows which of
 * those matrices, so weights, matrix count and blend states must agree.
 */
#include "effects/Fuzzy.h"

#include <cmath>

#include "effects/OnePictureCubeTexture.h"
#include "foundation/Diagnostics.h"
#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"

template <class Element>
FuzzTimeTable<Element>::FuzzTimeTable(int count, double slotLength) : slotDuration(slotLength) {
  // The ring is twice as long as asked for, so old samples survive while a new lap overwrites the
  // ring. FuzzyTest's 100 slots of 0.02 seconds become 200 slots covering 4 seconds, twice its 2
  // second trail.
  times.grow(2 * count);
  elements.grow(2 * count);
  startTime = 0.0;
  fill(0.0, Element());
}

template <class Element>
void FuzzTimeTable<Element>::fill(double t, const Element& e) {
  for (int i = 0; i < times.getCount(); ++i) {
    times[i] = t;
    elements[i] = e;
  }
}

template <class Element>
int FuzzTimeTable<Element>::slotOf(double t) const {
  // Times before the start belong to the previous lap and are moved up by one ring. With 200 slots
  // of 0.02 seconds and a start of 4.0, the time 3.5 gives -25 and so slot 175. The result can
  // still lie outside the ring, so callers must check it.
  int k = static_cast<int>((t - startTime) / slotDuration);
  if (k < 0) k += times.getCount();
  return k;
}

template <class Element>
void FuzzTimeTable<Element>::addE(double t, const Element& e) {
  const int slots = times.getCount();
  int k = slotOf(t);
  // Running off the end begins a new lap: the start moves to t, and samples of the lap before stay
  // reachable through the negative slots that slotOf wraps.
  if (k >= slots) {
    startTime = t;
    k -= slots;
  }
  if (k < 0 || k >= slots) {
    // Too far from the ring to place: the trail starts again from here.
    fill(t, e);
    // fill leaves the start alone, so it is moved here to make t fall into slot 0.
    startTime = t;
    return;
  }
  times[k] = t;
  elements[k] = e;
}

// The slot computed from the clock is just a first guess. Slots that no frame hit keep times from
// an earlier lap or fill, so the stored times decide, and the search walks outwards from the guess
// in both directions.
template <class Element>
Element FuzzTimeTable<Element>::getETrace(double t) const {
  const int slots = times.getCount();
  int k = slotOf(t);
  if (k >= slots || k < 0) {
    trace("Element FuzzTimeTable<Element>::getETrace - overflow");
    return elements[0];
  }
  // The remainder of a negative number is negative in C++, hence the second step: with 200 slots,
  // -1 becomes 199.
  auto wrap = [slots](int j) { return ((j % slots) + slots) % slots; };
  double best = std::fabs(t - times[k]);
  int back = k - 1, forward = k + 1;
  int backSteps = 0, forwardSteps = 0;
  bool backRunning = true, forwardRunning = true;
  int found = k;
  // A side goes on while it finds closer times. It stops at a slot that is no closer and whose
  // time lies on the wrong side of t, or after slots + 1 steps, which ends the loop even when all
  // the times are equal. On a tie the sample found first stays.
  while (backRunning || forwardRunning) {
    if (backRunning) {
      const int j = wrap(back);
      const double d = std::fabs(t - times[j]);
      if (d < best) {
        best = d;
        found = j;
      } else if (times[j] >= t) {
        backRunning = false;
      }
      --back;
      if (++backSteps > slots) backRunning = false;
    }
    if (forwardRunning) {
      const int j = wrap(forward);
      const double d = std::fabs(t - times[j]);
      if (d < best) {
        best = d;
        found = j;
      } else if (times[j] <= t) {
        forwardRunning = false;
      }
      ++forward;
      if (++forwardSteps > slots) forwardRunning = false;
    }
  }
  return elements[found];
}

// The member definitions are in this source file, so another element type needs its own
// instantiation here or it will not link.
template class FuzzTimeTable<Matrix>;

// Both outlines lie in the unit square, run round in the same direction and have radsects points,
// so point k of one can be blended with point k of the other. The circle is a quarter turn behind:
// the square starts at (0, 0), the circle at about (0.15, 0.85). Any count that is not a multiple
// of four would leave the square short of points.
void Fuzzy::buildProfiles(int radsects, Array<Vector>& square, Array<Vector>& circle) {
  const int m = radsects / 4;
  const float s = 1.0f / static_cast<float>(m);
  square.setCount(0);
  for (int k = 0; k < m; ++k) square.add(Vector(static_cast<float>(k) * s, 0.0f, 0.0f));
  for (int k = 0; k < m; ++k) square.add(Vector(1.0f, static_cast<float>(k) * s, 0.0f));
  for (int k = 0; k < m; ++k) square.add(Vector(1.0f - static_cast<float>(k) * s, 1.0f, 0.0f));
  for (int k = 0; k < m; ++k) square.add(Vector(0.0f, 1.0f - static_cast<float>(k) * s, 0.0f));
  circle.setCount(radsects);
  for (int k = 0; k < radsects; ++k) {
    const float a = -(kTwoPi * static_cast<float>(k) / static_cast<float>(radsects) + kTwoPi / 8.0f);
    circle[k].set(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a), 0.0f);
  }
}

bool Fuzzy::create(float innerScale, float outerScale, int timeSlots, float trailLength, int slices, int stacks,
                   int layers, int radsects, int createFlags, int bones) {
  if (radsects % 4 != 0) {
    fatalError("Fuzzy::create - radsects must be a multiple of four");
    return false;
  }
  // Fewer would divide by zero in the profiles, the layers or the trail.
  if (radsects < 4 || layers < 2 || slices < 1 || stacks < 1 || timeSlots < 1) {
    trace("Fuzzy::create - needs at least 4 radsects, 2 layers, 1 slice, 1 stack and 1 time slot");
    return false;
  }
  flags = createFlags;
  // The building and drawing code tests `flags`, so clearing the bit here switches the weights,
  // the matrix count and the blend states together to the four-matrix form.
  if (renderer->getDeviceCaps()->maxVertexBlendMatrixIndex < bones) flags &= ~kIndexedBlending;
  trail = new FuzzTimeTable<Matrix>(timeSlots, static_cast<double>(trailLength / timeSlots));
  if (flags & kSkyCube) environment = OnePictureCubeTexture::create(renderer, "HIMMEL");
  if (flags & kLiveReflection) {
    reflection = renderer->createCubeRenderTarget();
    reflection->resize(256);
  }
  if (flags & kSkyPicture) {
    texture = renderer->createTexture();
    texture->create(256, 256, true, defaultTextureFormat);
    RefPtr<Image> picture = loadImage("HIMMEL", nullptr, 256, 256);
    RefPtr<Image> level = texture->getImage(0);
    // If the picture does not load, the texture is still finished, just without it, and create
    // goes on.
    if (!picture.isNull() && !level.isNull()) level->blit(*picture, 0, 0);
    texture->generateMipLevelsFromTop();
    texture->finalize();
  }
  boneCount = (flags & kIndexedBlending) ? bones : 4;

  // FuzzyTest's 20 layers, 8 radsects, 4 slices and 4 stacks give 2560 vertices and 4864
  // triangles. The builders write by index into arrays of exactly these sizes, so their loops must
  // keep matching the two products.
  const int V = layers * radsects * slices * stacks;
  const int T = (layers - 1) * 2 * radsects * slices * stacks;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->addVertices(V, false);
  mesh->addTriangles(T, false);
  // Flat normals are shared by the two triangles of a quad, so half the triangle count is enough.
  mesh->addNormals((flags & kFlatNormals) ? T / 2 : V, false);
  if (flags & kSkyPicture) {
    mesh->setTextureChannelCount(1);
    mesh->getTextureFaceChannel(0)->addFaces(T, false);
    TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
    // All quads share these four coordinates, so the whole picture repeats on every quad of every
    // tuft.
    coords->addCoords(4, false, 2);
    coords->getCoord(0).set(0, 0, 0, 0);
    coords->getCoord(1).set(1, 0, 0, 0);
    coords->getCoord(2).set(1, 1, 0, 0);
    coords->getCoord(3).set(0, 1, 0, 0);
  }
  if (flags & kWeights) mesh->addVertexWeights(V, false);
  // Without vertex colours every corner uses one white colour.
  mesh->addColors((flags & kColours) ? V : 1, false);
  if (!(flags & kColours)) mesh->colors[0].set(1.0f, 1.0f, 1.0f, 1.0f);
  buildVertices(innerScale, outerScale, slices, stacks, layers, radsects);
  buildTriangles(slices, stacks, layers, radsects);
  // The normals depend on finished positions and triangles, so this must follow both builders.
  mesh->calculateVertexNormals();
  mesh->createMeshDisplay(renderer, false);
  trailDuration = trailLength;
  return true;
}

// Vertices are written by layer, then stack, slice and outline point. buildTriangles computes its
// indices from the same nesting, so the two must change together.
void Fuzzy::buildVertices(float innerScale, float outerScale, int slices, int stacks, int layers, int radsects) {
  Array<Vector> square, circle;
  buildProfiles(radsects, square, circle);
  const float halfTurn = kTwoPi / 2.0f;
  auto onSphere = [](float r, float u, float w) {
    return Vector(r * std::sin(u) * std::sin(w), r * std::cos(u), r * std::sin(u) * std::cos(w));
  };
  int index = 0;
  for (int c = 0; c < layers; ++c) {
    // t is 0 at the root and 1 at the tip; it drives radius, shape, colour and weights alike.
    const float t = static_cast<float>(c) / static_cast<float>(layers - 1);
    const float r = innerScale + (outerScale - innerScale) * t;
    for (int d = 0; d < stacks; ++d) {
      const float u0 = halfTurn * d / stacks, u1 = halfTurn * (d + 1) / stacks;
      for (int o = 0; o < slices; ++o) {
        const float w0 = kTwoPi * o / slices, w1 = kTwoPi * (o + 1) / slices;
        // Corners run round the patch. At the poles two of them coincide, so the patch there
        // narrows to a triangle.
        const Vector p0 = onSphere(r, u0, w0), p1 = onSphere(r, u0, w1);
        const Vector p2 = onSphere(r, u1, w1), p3 = onSphere(r, u1, w0);
        for (int k = 0; k < radsects; ++k, ++index) {
          // The outline is first morphed towards the circle by t, then shrunk about its centre by
          // 1 - t. At t = 0.5 the square point (0, 0) becomes about (0.07, 0.43) and then (0.29,
          // 0.46); at t = 1 all points meet at (0.5, 0.5), the tip.
          Vector q = square[k] + Vector((circle[k].x - square[k].x) * t, (circle[k].y - square[k].y) * t, 0.0f);
          q.set((q.x - 0.5f) * (1.0f - t) + 0.5f, (q.y - 0.5f) * (1.0f - t) + 0.5f, 0.0f);
          // Bilinear placement on the patch: a lies on the upper edge and b on the lower one, both
          // at q.x, and q.y goes from a to b.
          const Vector a = p0 + Vector((p1.x - p0.x) * q.x, (p1.y - p0.y) * q.x, (p1.z - p0.z) * q.x);
          const Vector b = p3 + Vector((p2.x - p3.x) * q.x, (p2.y - p3.y) * q.x, (p2.z - p3.z) * q.x);
          const Vector point = a + Vector((b.x - a.x) * q.y, (b.y - a.y) * q.y, (b.z - a.z) * q.y);
          // Negating y mirrors the sphere and thereby reverses the triangles' winding, so the
          // vertex order and the cull mode in render depend on it.
          mesh->vertices[index].set(point.x, -point.y, point.z);
          if (flags & kColours) mesh->colors[index].set(t, t, t, 1.0f);
          if (!(flags & kWeights)) continue;
          VertexWeights& weights = mesh->vertexWeights[index];
          weights.weights.setCount(0);
          if (flags & kIndexedBlending) {
            // The layer falls between two neighbouring matrices. With 6 bones, t = 0.5 gives s =
            // 2.5: bone 2 gets weight 0.5 and bone 3, as the extra one, the remaining 0.5.
            const float s = t * static_cast<float>(boneCount - 1);
            const int whole = static_cast<int>(std::fabs(s));
            const float f = s - static_cast<float>(whole);
            weights.weights.add(BoneWeight().set(1.0f - f, whole));
            weights.extraBone = whole + 1;
          } else {
            // Three weights of the first three matrices; the fourth takes
            // the rest. No bone indices: the matrices go by position.
            float w[3] = {0.0f, 0.0f, 0.0f};
            // A weight fades out over a third of the length while the next fades in. At t = 0.5
            // the second and third are 0.5 each; at t = 5/6 the third is 0.5 and the fourth matrix
            // takes 0.5; at the tip it takes everything.
            if (t < 1.0f / 3.0f) {
              w[0] = 1.0f - 3.0f * t;
              w[1] = 3.0f * t;
            } else if (t < 2.0f / 3.0f) {
              w[1] = 1.0f - 3.0f * (t - 1.0f / 3.0f);
              w[2] = 3.0f * (t - 1.0f / 3.0f);
            } else {
              w[2] = 1.0f - 3.0f * (t - 2.0f / 3.0f);
            }
            for (float weight : w) weights.weights.add(BoneWeight().set(weight, -1));
          }
        }
      }
    }
  }
}

void Fuzzy::buildTriangles(int slices, int stacks, int layers, int radsects) {
  auto vertex = [&](int c, int d, int o, int k) { return ((c * stacks + d) * slices + o) * radsects + k; };
  int pair = 0;
  for (int d = 0; d < stacks; ++d) {
    for (int o = 0; o < slices; ++o) {
      for (int c = 0; c < layers - 1; ++c) {
        for (int k = 0; k < radsects; ++k, pair += 2) {
          // The last outline point joins up with the first, which closes the tube around the tuft.
          const int next = (k + 1) % radsects;
          const int a = vertex(c, d, o, k), b = vertex(c, d, o, next);
          const int a2 = vertex(c + 1, d, o, k), b2 = vertex(c + 1, d, o, next);
          Triangle& first = mesh->triangles[pair];
          Triangle& second = mesh->triangles[pair + 1];
          first.setVertices(a, b, b2).setMaterial(0);
          second.setVertices(b2, a2, a).setMaterial(0);
          if (flags & kFlatNormals) {
            // pair counts triangles in steps of two, so half of it is the quad's number and its
            // normal's index.
            first.setNormals(pair / 2, pair / 2, pair / 2);
            second.setNormals(pair / 2, pair / 2, pair / 2);
          } else {
            first.setNormalsFromVertices();
            second.setNormalsFromVertices();
          }
          if (flags & kColours) {
            first.setColorsFromVertices();
            second.setColorsFromVertices();
          } else {
            first.setColors(0, 0, 0);
            second.setColors(0, 0, 0);
          }
          if (flags & kSkyPicture) {
            mesh->getTextureFaceChannel(0)->faces[pair].set(0, 1, 2);
            mesh->getTextureFaceChannel(0)->faces[pair + 1].set(2, 3, 0);
          }
        }
      }
    }
  }
}

void Fuzzy::render(Renderable*, int passFlags) {
  // This runs before the pass test, so even a pass that draws nothing uses up the pending fill.
  // The fill replaces placements stored before the first render.
  if (trailPending) {
    trailPending = false;
    trail->fill(time, Matrix());
  }
  if ((passFlags & (PassFlag::normal | PassFlag::glow)) == 0) return;
  // Matrix 0 follows the newest transform, the last one the oldest sample.
  const double spacing = static_cast<double>(trailDuration) / boneCount;
  for (int i = 0; i < boneCount; ++i) renderer->setObjectTransform(getTransformAt(time - i * spacing), i);
  // A glow pass alone does not refresh the cube and draws with what it already holds.
  if ((flags & kLiveReflection) && (passFlags & PassFlag::normal)) reflection->renderScene(this, -1);
  // All three pictures go to stage 0, so with several flags set the last one bound wins.
  if (flags & kSkyPicture) renderer->setTexture(0, texture.get());
  if (flags & kSkyCube) renderer->setTexture(0, environment.get());
  if (flags & kLiveReflection) renderer->setTexture(0, reflection.get());
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  if (flags & kIndexedBlending) {
    renderer->setRenderState(RenderStateId::indexedVertexBlend, RenderStateValue::on);
    renderer->setRenderState(RenderStateId::vertexBlend, RenderStateValue::vertexBlend1Weight);
  } else if (flags & kWeights) {
    renderer->setRenderState(RenderStateId::vertexBlend, RenderStateValue::vertexBlend3Weights);
  }
  mesh->renderMeshDisplay();
  // Blending is switched off again so that meshes drawn later are not bent by these matrices.
  renderer->setRenderState(RenderStateId::vertexBlend, RenderStateValue::vertexBlendDisable);
  renderer->setRenderState(RenderStateId::indexedVertexBlend, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
}

FuzzyTest::FuzzyTest(Renderer* fuzzyRenderer) : Fuzzy(fuzzyRenderer) {
  // Indexed blending is not requested, so the 6 bones have no effect and four matrices are used.
  create(2.0f, 15.0f, 100, 2.0f, 4, 4, 20, 8, kSkyCube | kWeights | kColours, 6);
}

void FuzzyTest::update(double dt) {
  const float step = static_cast<float>(dt);
  position += Vector(velocity.x * step, velocity.y * step, velocity.z * step);
  rotation += Vector(spin.x * step, spin.y * step, spin.z * step);
  timer += dt;
  // The timer counts up from a negative value. It starts at 0, so the first step of positive
  // length picks a target; a random value of 0.5 then sets -3, three seconds until the next.
  if (timer > 0.0) {
    timer = static_cast<double>((randomFloat() - 1.0f) * 6.0f);
    spin.set(randomFloat() * kTwoPi / 10.0f, randomFloat() * kTwoPi / 10.0f, randomFloat() * kTwoPi / 10.0f);
    target.set(randomFloat() * 50.0f - 25.0f, randomFloat() * 50.0f - 25.0f, randomFloat() * 50.0f - 25.0f);
    velocity = target - position;
    // A quarter of the distance per second would arrive after four seconds; an earlier change of
    // target cuts the trip short.
    velocity.scale(0.25f);
  }
  // The clock must advance before addTransform, which stores the placement under the current time.
  Fuzzy::update(dt);
  Matrix aboutX, aboutY, aboutZ;
  aboutX.setRotationX(rotation.x);
  aboutY.setRotationY(rotation.y);
  aboutZ.setRotationZ(rotation.z);
  Matrix placement = aboutX * aboutY * aboutZ;
  placement.setPosition(position);
  addTransform(placement);
}
