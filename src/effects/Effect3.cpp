/*
 * The tree is never stored as an expanded string: generate() clears the last generation, and
 * expand() walks the grammar depth first, passing each symbol to interpret(), which moves the one
 * shared turtle and appends prisms to the mesh. Turns are numbered by turnCounter in walking
 * order, so a cached angle belongs to the same branch again only while axiom, rules and depth stay
 * as they were when the cache was filled.
 */
#include "effects/Effect3.h"

#include <cctype>

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"

void Effect3::init() {
  time = 0.0;
  setDepth(4);
  setAxiom("F");
  // The production holds 11 F and 10 turn symbols. At depth 4 the walk meets 1 + 11 + 121 + 1331 F
  // and 10 * (1 + 11 + 121) = 1330 turns, which is the length the turn cache reaches.
  addRule('F', "FF+[+F[F]-F-F]-[-F+F-[F]++F]F");
  sides = 3;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  Material& material = mesh->getMaterial(0);
  material.twoSided = false;
  material.unbindTexture = true;
  mesh->addColors(1, false)->set(0.0f, 1.0f, 1.0f, 1.0f);
  blossom = rmObject.getObject("blossom");
  texture = rmTexture.getSphereMapTexture("tronic2");
  // Outside any frame: the first generation fills the turn cache and the
  // mesh, and draws no blossoms.
  generate(false);
  mesh->createMeshDisplay(renderer, true);
}

void Effect3::addRule(char symbol, const String& production) {
  // The character code is the array index; the cast keeps codes above 127 from turning negative.
  rules.set(static_cast<unsigned char>(symbol), production);
}

void Effect3::generate(bool drawBlossoms) {
  turtle.segmentLength = kSegmentLength;
  turtle.matrix.setIdentity();
  mesh->vertices.setCount(0);
  mesh->normals.setCount(0);
  mesh->triangles.setCount(0);
  mesh->resetOffsets();
  stack.setCount(0);
  // Only the counter restarts. The cached turns stay, which is what gives the next generation the
  // same tree.
  turnCounter = 0;
  blossomPlacements.setCount(0);
  for (int i = 0; i < axiom.length(); ++i) expand(axiom.getChars()[i], 0, drawBlossoms);
}

void Effect3::expand(char symbol, int level, bool drawBlossoms) {
  // The symbol acts before its production is expanded, so an F draws its own segment and its
  // children grow on from the tip.
  const bool drew = interpret(symbol);
  ++level;
  if (level >= depth) {
    if (drew) {
      blossomPlacements.add(turtle.matrix);
      if (drawBlossoms) blossom->render(turtle.matrix);
    }
    return;
  }
  if (!std::isalpha(static_cast<unsigned char>(symbol))) return;
  const int code = static_cast<unsigned char>(symbol);
  // The array reaches only as far as the highest code given a rule, so a letter beyond it has
  // nothing to expand.
  if (code >= rules.getCount()) return;
  // The production is walked by index: expanding may not copy it.
  const String& production = rules[code];
  for (int i = 0; i < production.length(); ++i) expand(production.getChars()[i], level, drawBlossoms);
}

bool Effect3::interpret(char symbol) {
  switch (symbol) {
    case 'F': {
      Vector end(0.0f, turtle.segmentLength, 0.0f);
      end.transformCoord(turtle.matrix);
      // The segment takes its start from the turtle's matrix, so it has to be added before the
      // turtle moves to the end.
      addSegment(turtle.matrix, end, kRadius);
      turtle.matrix.setPosition(end);
      return true;
    }
    case '+':
    case '-':
      turn();
      return false;
    case '[':
      // A branch saves placement and segment length but not turnCounter, so turn numbers run on
      // through branches instead of repeating after them.
      stack.add(turtle);
      return false;
    case ']':
      // A closing bracket without an open one leaves the turtle where it is.
      if (stack.getCount() > 0) {
        turtle = stack[stack.getCount() - 1];
        stack.setCount(stack.getCount() - 1);
      }
      return false;
    default:
      return false;
  }
}

// Turn k of a generation is cached turn k plus the sway; a turn past the
// cache's end is drawn now, without sway, and cached.
void Effect3::turn() {
  const int k = turnCounter;
  Vector angles;
  if (turns.getCount() > k) {
    const float t = static_cast<float>(time);
    angles = turns[k];
    // The sway goes onto a copy, so the cache doesn't drift. All turns get the same offset, at
    // most 0.05 radians (about 2.9 degrees) per axis.
    angles += Vector(kSway * fastSin(t), kSway * fastSin(0.7f * t), kSway * fastSin(1.3f * t));
  } else {
    // The full width is 66 degrees in radians, about 1.15; a random number less 0.5 then gives -33
    // to +33 degrees.
    const float range = 33.0f * 2.0f / 360.0f * kTwoPi;
    angles.x = (randomFloat() - 0.5f) * range;
    angles.y = (randomFloat() - 0.5f) * range;
    angles.z = (randomFloat() - 0.5f) * range;
    turns.add(angles);
  }
  Matrix aboutX, aboutY, aboutZ;
  aboutX.setRotationX(angles.x);
  aboutY.setRotationY(angles.y);
  aboutZ.setRotationZ(angles.z);
  // Multiplying from the left turns the turtle about its own axes and leaves its position alone.
  turtle.matrix = aboutX * aboutY * aboutZ * turtle.matrix;
  ++turnCounter;
}

void Effect3::addSegment(const Matrix& m, const Vector& end, float radius) {
  const int corners = 2 * sides;
  Vector* vertices = mesh->addVertices(corners, true);
  Vector* normals = mesh->addNormals(corners, true);
  Triangle* triangles = mesh->addTriangles(corners, true);
  const Vector start = m.getPosition();
  for (int k = 0; k < sides; ++k) {
    const float angle = kTwoPi * static_cast<float>(k) / static_cast<float>(sides);
    Vector v(radius * fastSin(angle), 0.0f, radius * fastCos(angle));
    v.transformNormal(m);
    vertices[k] = v + start;
    vertices[k + sides] = v + end;
    normals[k] = v.getNormalized();
    normals[k + sides] = normals[k];
    const int next = (k + 1) % sides;
    // Corner k sits at the start and k + sides at the end, numbered within this prism until
    // addOffsets() shifts them. For k = 2 next wraps to 0, giving triangles 2, 5, 3 and 3, 0, 2.
    triangles[2 * k].setVertices(k, k + sides, next + sides).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    triangles[2 * k + 1].setVertices(next + sides, next, k).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    triangles[2 * k].addOffsets(*mesh);
    triangles[2 * k + 1].addOffsets(*mesh);
  }
}

void Effect3::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderStateEnabled(RenderStateId::lighting, false);
  renderer->setObjectTransform(Matrix(), 0);
  blossom->update(time);
  renderer->setTexture(0, texture.get());
  // With the texture bound and its gate closed, the blossoms and the tree both keep this picture.
  // The blossoms are drawn during generate(), so their update and these states must come first.
  renderer->setRenderStateEnabled(RenderGate::textureBinding, false);
  generate(true);
  mesh->updateDisplay(false, false, false, true);
  mesh->renderMeshDisplay();
  renderer->setRenderStateEnabled(RenderGate::textureBinding, true);
  renderer->setRenderStateEnabled(RenderStateId::lighting, true);
}
