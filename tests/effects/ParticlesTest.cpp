// The particle system: camera-facing quads, rebuilt only when something
// changed or the view turned, drawn back to front through the deferred queue.
#include "effects/Particles.h"

#include <cmath>

#include "EffectSceneFixture.h"

namespace {

// Puts a few particles into a system and checks the result at three depths: pixels read back after
// a drawn frame, the vertices and indices that buildDisplayList leaves in the mesh, and the
// counters of rebuilds and new displays. Materials are added before the particles that refer to
// them by index. The pixel tests render inside drawFrame and read afterwards, while the geometry
// tests call buildDisplayList directly and need no frame.
class ParticlesTest : public EffectSceneTest {
 protected:
  // A material drawn with the vertex colour only, blended as given.
  static void blended(Material& material, int source, int destination, int operation) {
    material.unbindTexture = true;
    material.twoSided = false;
    material.srcBlend = source;
    material.destBlend = destination;
    material.blendOperation = operation;
  }

  static Particle particle(const Vector& at, float size, const Color& colour, int material = 0) {
    Particle p;
    p.position = at;
    p.size = size;
    p.color = colour;
    p.material = material;
    return p;
  }
};

// Source ONE, destination ZERO: the quad drawn last covers the other, so
// only back-to-front order shows the near one, whatever the order of adding.
TEST_F(ParticlesTest, TheNearerOfTwoOverlappingParticlesIsDrawnLast) {
  // Seen from the origin: the red quad covers the middle fifth of the
  // view, the blue one three quarters of it.
  const Particle nearRed = particle(Vector(0, 0, 10), 2, Color(1, 0, 0, 1));
  const Particle farBlue = particle(Vector(0, 0, 20), 15, Color(0, 0, 1, 1));
  // The first row is the telling one: drawn in the order of adding, the blue quad would come last
  // and hide the red.
  const struct {
    const Particle* first;
    const Particle* second;
  } orders[] = {{&nearRed, &farBlue}, {&farBlue, &nearRed}};
  for (const auto& order : orders) {
    Particles particles(renderer.get());
    blended(particles.getMaterial(particles.addMaterials(1)), RenderStateValue::blendOne,
            RenderStateValue::blendZero, RenderStateValue::blendAdd);
    particles.addParticle(*order.first);
    particles.addParticle(*order.second);
    drawFrame(Color(0, 0, 0, 1), [&] {
      renderer->setObjectTransform(Matrix(), 0);
      particles.render();
    });
    const uint32_t centre = pixel(32, 32);
    EXPECT_GT(red(centre), 240) << std::hex << centre;
    EXPECT_LT(blue(centre), 16) << std::hex << centre;
    // Pixel 14 lies 18 of 32 pixels off the centre, 0.56 of the way to the edge: beyond the red
    // quad's 2 / 10 = 0.2 and within the blue one's 15 / 20 = 0.75.
    EXPECT_GT(blue(pixel(32, 14)), 240) << "the far particle shows where the near one does not reach";
  }
}

TEST_F(ParticlesTest, AddBrightensAndReverseSubtractDarkensWhatLiesBehind) {
  // Add gives 0.5 + 0.25 = 0.75, which is 191 of 255. Reverse subtract takes the source from the
  // destination, 0.5 - 0.25 = 0.25, which is 64; the other way round would be negative and clamp
  // to black.
  const struct {
    int operation;
    int expected;  // a quarter grey over half grey
  } cases[] = {{RenderStateValue::blendAdd, 191}, {RenderStateValue::blendReverseSubtract, 64}};
  for (const auto& c : cases) {
    Particles particles(renderer.get());
    blended(particles.getMaterial(particles.addMaterials(1)), RenderStateValue::blendOne, RenderStateValue::blendOne,
            c.operation);
    particles.addParticle(particle(Vector(0, 0, 10), 5, Color(0.25f, 0.25f, 0.25f, 1)));
    drawFrame(Color(0.5f, 0.5f, 0.5f, 1), [&] {
      renderer->setObjectTransform(Matrix(), 0);
      particles.render();
    });
    EXPECT_NEAR(green(pixel(32, 32)), c.expected, 3) << "operation " << c.operation;
    EXPECT_NEAR(green(pixel(1, 1)), 128, 2) << "outside the quad";
    EXPECT_EQ(renderer->getDeferredTriangleCount(), 0) << "drawn before render returned";
  }
}

// Corner k of a quad, by the rule: the corner times (rotation about z) x
// the camera's turn, placed at the particle.
Vector expectedCorner(int k, const Particle& p, const Matrix& camera) {
  // Corners run top left, top right, bottom right, bottom left, and the size is half an edge, so a
  // size of 2 makes a quad 4 wide.
  const float x[4] = {-1, 1, 1, -1};
  const float y[4] = {1, 1, -1, -1};
  Matrix m;
  m.setRotationZ(p.rotation);
  Matrix turn = camera;
  turn.setPosition(0, 0, 0);
  // The spin comes first, in the quad's own plane, and the camera's turn after it; swapped, the
  // spin would be about the world's z axis and tip the quad away from a turned camera.
  m *= turn;
  // Set after the product, so that the camera's turn does not swing the particle's place around
  // the origin.
  m.setPosition(p.position);
  Vector corner(x[k] * p.size, y[k] * p.size, 0);
  corner.transformCoord(m);
  return corner;
}

TEST_F(ParticlesTest, QuadsFaceTheCameraAndTurnWithTheirRotation) {
  const struct {
    float cameraTurn;
    float rotation;
    float size;
  } cases[] = {{0, 0, 2}, {0, 1.5707964f, 2}, {0.7f, 0.3f, 3}, {-2.0f, 0, 0}};
  for (const auto& c : cases) {
    Matrix camera;
    camera.setRotationY(c.cameraTurn);
    camera.setPosition(40, -3, 7);  // the camera's place plays no part
    renderer->setCameraMatrix(camera);
    Particles particles(renderer.get());
    particles.addMaterials(1);
    Particle p = particle(Vector(1, 2, 3), c.size, Color(1, 1, 1, 1));
    p.rotation = c.rotation;
    particles.addParticle(p);
    particles.buildDisplayList();
    Mesh& mesh = *particles.getMesh();
    ASSERT_EQ(mesh.vertices.getCount(), 4);
    for (int k = 0; k < 4; ++k) {
      const Vector want = expectedCorner(k, p, camera);
      EXPECT_NEAR(mesh.vertices[k].x, want.x, 1e-4f) << "turn " << c.cameraTurn << " corner " << k;
      EXPECT_NEAR(mesh.vertices[k].y, want.y, 1e-4f);
      EXPECT_NEAR(mesh.vertices[k].z, want.z, 1e-4f);
    }
  }
  // A quarter turn: the top-left corner goes to the bottom left.
  renderer->setCameraMatrix(Matrix());
  Particles turned(renderer.get());
  turned.addMaterials(1);
  Particle p = particle(Vector(0, 0, 0), 1, Color(1, 1, 1, 1));
  p.rotation = 1.5707964f;
  turned.addParticle(p);
  turned.buildDisplayList();
  // Plain numbers here do not lean on expectedCorner: a quarter turn maps (x, y) to (-y, x), so
  // corner 0 at (-1, 1) lands on (-1, -1).
  EXPECT_NEAR(turned.getMesh()->vertices[0].x, -1.0f, 1e-5f);
  EXPECT_NEAR(turned.getMesh()->vertices[0].y, -1.0f, 1e-5f);
}

TEST_F(ParticlesTest, TheLayoutHoldsFourCornersOneColourAndTwoTrianglesPerParticle) {
  Particles particles(renderer.get());
  particles.addMaterials(2);
  // The materials are crossed, 1 for particle 0 and 0 for particle 1, so an index mixed up with
  // the particle's own number would show.
  particles.addParticle(particle(Vector(0, 0, 5), 1, Color(1, 0, 0, 1), 1));
  particles.addParticle(particle(Vector(3, 0, 5), 1, Color(0, 1, 0, 1), 0));
  particles.buildDisplayList();
  Mesh& mesh = *particles.getMesh();
  EXPECT_EQ(mesh.vertices.getCount(), 8);
  EXPECT_EQ(mesh.colors.getCount(), 2);
  EXPECT_EQ(mesh.triangles.getCount(), 4);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces.getCount(), 4);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 8);
  EXPECT_EQ(mesh.materials.getCount(), 2);
  // Particle i owns vertices from 4 * i, triangles from 2 * i and colour i; for particle 1 the
  // corners (2, 3, 0) become (6, 7, 4).
  const Triangle& second = mesh.triangles[3];  // particle 1, triangle (2, 3, 0)
  EXPECT_EQ(second.vertex[0], 6);
  EXPECT_EQ(second.vertex[1], 7);
  EXPECT_EQ(second.vertex[2], 4);
  EXPECT_EQ(second.color[0], 1);
  EXPECT_EQ(second.material, 0);
  EXPECT_EQ(mesh.triangles[0].material, 1);
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces[3].index[0], 6);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords[6].u, 1.0f);
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords[6].v, 1.0f);
}

// Each step, then how many rebuilds and new displays it caused.
TEST_F(ParticlesTest, RebuildsOnlyForChangesOrATurnAndReusesTheDisplay) {
  Particles particles(renderer.get());
  particles.addMaterials(2);
  particles.addParticle(particle(Vector(0, 0, 5), 1, Color(1, 1, 1, 1)));
  Matrix moved;
  moved.setPosition(100, 5, -30);
  Matrix turned;
  turned.setRotationX(0.001f);
  // The steps share one system and each starts from what the last one left, so their order
  // matters. New corners or colours for the same quads cost a build alone, even for a turn of
  // 0.001 radians. Another number of quads or another material also takes a new display, while an
  // emptied system builds without creating one.
  const struct {
    const char* step;
    std::function<void()> change;
    int builds;
    int displays;
  } steps[] = {
      {"first render", [] {}, 1, 1},
      {"second render, nothing changed", [] {}, 0, 0},
      {"camera moved, not turned", [&] { renderer->setCameraMatrix(moved); }, 0, 0},
      {"camera turned", [&] { renderer->setCameraMatrix(turned); }, 1, 0},
      {"colour changed", [&] { particles.getParticle(0).color.set(1, 0, 0, 1); }, 1, 0},
      {"particle added", [&] { particles.addParticle(particle(Vector(2, 0, 5), 1, Color(1, 1, 1, 1))); }, 1, 1},
      {"display invalidated", [&] { particles.invalidateDisplay(); particles.getParticle(0); }, 1, 1},
      {"material of a particle changed", [&] { particles.getParticle(1).material = 1; }, 1, 1},
      {"all removed", [&] { particles.clear(); }, 1, 0},
      {"one added again", [&] { particles.addParticle(particle(Vector(0, 0, 5), 1, Color(1, 1, 1, 1))); }, 1, 1},
  };
  for (const auto& s : steps) {
    s.change();
    const int builds = particles.getBuildCount();
    const int displays = particles.getDisplayCreationCount();
    renderer->beginScene();
    particles.render();
    renderer->endScene();
    EXPECT_EQ(particles.getBuildCount() - builds, s.builds) << s.step;
    EXPECT_EQ(particles.getDisplayCreationCount() - displays, s.displays) << s.step;
  }
}

TEST_F(ParticlesTest, AnEmptySystemAndThe3DTypeDrawNothing) {
  debug.clear();
  Particles particles(renderer.get());
  blended(particles.getMaterial(particles.addMaterials(1)), RenderStateValue::blendOne, RenderStateValue::blendOne,
          RenderStateValue::blendAdd);
  const uint32_t black = 0;
  drawFrame(Color(0, 0, 0, 1), [&] { particles.render(); });
  EXPECT_EQ(pixel(32, 32), black) << "no particles";

  particles.addParticle(particle(Vector(0, 0, 10), 5, Color(1, 1, 1, 1)));
  particles.setType(Particles::kParticle3D);
  // Three frames give one message, so a build that makes no quads still settles the change and is
  // not tried again each frame.
  for (int i = 0; i < 3; ++i) drawFrame(Color(0, 0, 0, 1), [&] { particles.render(); });
  EXPECT_EQ(pixel(32, 32), black) << "the 3D type";
  EXPECT_EQ(debug.count("Particles::buildDisplayList - PARTICLE3D not yet implemented"), 1) << "once per change";
  // Asking for a particle by index counts as a change even when nothing is written, since the
  // caller could write through the result; the next render builds, and reports, again.
  particles.getParticle(0);
  particles.render();
  EXPECT_EQ(debug.count("Particles::buildDisplayList - PARTICLE3D not yet implemented"), 2);

  particles.setType(Particles::kCameraFacing);
  drawFrame(Color(0, 0, 0, 1), [&] {
    renderer->setObjectTransform(Matrix(), 0);
    particles.render();
  });
  EXPECT_GT(green(pixel(32, 32)), 240) << "camera-facing again";
}

}  // namespace
