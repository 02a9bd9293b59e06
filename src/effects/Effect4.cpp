/*
 * Generates blurred noise textures once and then draws them, multiplied together, on one high
 * horizontal square. init builds the square and the layers; each render rewrites the square's
 * texture coordinates from the effect's time, uploads them, draws, and puts the render and stage
 * states back for whatever is drawn next. The layer count fixed in the constructor also sets the
 * number of coordinate channels and texture stages, so the three have to change together.
 */
#include "effects/Effect4.h"

#include <cstring>

#include "effects/FlatQuad.h"
#include "foundation/Color.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"

namespace {

constexpr int kLayers = 4;
// About 0.38 of full alpha. The test is "greater", so 96 itself is cut away and 97 is drawn.
constexpr int kAlphaReference = 96;

// The noise of one pixel: grey from 0.9 to 1, alpha 50 a^3 (at most 1).
uint32_t noisePixel() {
  const float grey = randomFloat() * 0.1f + 0.9f;
  const float a = randomFloat();
  // The cube reaches 1 at a of about 0.27, so with evenly spread a some 73 percent of the pixels
  // are opaque and the mean is near 0.8. Four layers at that mean multiply to about 0.41, or 104
  // of 255, just above the alpha reference; the unevenness left by the blur therefore decides
  // where cloud shows.
  float alpha = 50.0f * a * a * a;
  if (alpha > 1.0f) alpha = 1.0f;
  return Color(grey, grey, grey, alpha).toARGB();
}

}  // namespace

Effect4::Effect4(Renderer* effectRenderer) : Effect(effectRenderer) { layers.setCount(kLayers); }

// The height and half sizes must be set before buildSquare, which writes them into the vertices.
void Effect4::init() {
  time = 0.0;
  height = 100.0f;
  halfSizeX = halfSizeZ = 2500.0f;
  buildSquare();
  for (int layer = 0; layer < layers.getCount(); ++layer) makeLayer(layer);
}

// One square at the ceiling's height, one coordinate channel per layer,
// rewritten at every render.
void Effect4::buildSquare() {
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  mesh->setTextureChannelCount(layers.getCount());
  const Vector corners[4] = {Vector(-halfSizeX, height, -halfSizeZ), Vector(halfSizeX, height, -halfSizeZ),
                             Vector(halfSizeX, height, halfSizeZ), Vector(-halfSizeX, height, halfSizeZ)};
  FlatQuad::append(*mesh, corners, Color(1, 1, 1, 1));
  mesh->createMeshDisplay(renderer, true);
}

void Effect4::makeLayer(int layer) {
  layers[layer] = renderer->createTexture();
  Texture& texture = *layers[layer];
  texture.create(kLayerSize, kLayerSize, true, defaultTextureFormat);
  RefPtr<Image> top = texture.getImage(0);
  // The pixel loop and the blur count on exactly this size. If the top image is missing or
  // differs, the layer keeps its created texture but gets no noise and no mip levels.
  if (top.isNull() || top->getWidth() != kLayerSize || top->getHeight() != kLayerSize) return;
  uint32_t* pixels = top->getPixels();
  for (int i = 0; i < kLayerSize * kLayerSize; ++i) pixels[i] = noisePixel();
  Image scratch;
  scratch.create(kLayerSize, kLayerSize);
  // Layer 0 gets 17 passes, layer 1 gets 13, layer 2 gets 9 and layer 3 gets 5.
  const int passes = (kLayers - layer) * 4 + 1;
  for (int pass = 0; pass < passes; ++pass) smoothAlpha(*top, scratch);
  // The smaller levels are made from the top one, so this has to follow the last blur pass.
  texture.generateMipLevelsFromTop();
  texture.finalize();
}

void Effect4::smoothAlpha(Image& picture, Image& scratch) {
  const int size = picture.getWidth();
  // Wraps coordinates by bit masking, which works only for a power of two: at size 128, x = -1
  // becomes 127 and x = 128 becomes 0.
  const int mask = size - 1;
  const uint32_t* from = picture.getPixels();
  uint32_t* to = scratch.getPixels();
  auto alphaAt = [&](int x, int y) { return from[(y & mask) * size + (x & mask)] >> 24; };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t sum = alphaAt(x - 1, y - 1) + alphaAt(x, y - 1) + alphaAt(x + 1, y - 1) +
                           alphaAt(x - 1, y + 1) + alphaAt(x, y + 1) + alphaAt(x + 1, y + 1) +
                           alphaAt(x - 1, y) + alphaAt(x + 1, y);
      // The sum is at most 8 x 255 = 2040, so the mean fits the top byte. The division rounds
      // down, so repeated passes darken alpha slightly.
      to[y * size + x] = (sum / 8) << 24 | (from[y * size + x] & 0x00FFFFFFu);
    }
  }
  std::memcpy(picture.getPixels(), scratch.getPixels(), sizeof(uint32_t) * size * picture.getHeight());
}

void Effect4::update(double dt) { advance(dt); }

void Effect4::render(Renderable*, int passFlags) {
  if (!active || passFlags != PassFlag::normal) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaReference, kAlphaReference);
  renderer->setRenderState(RenderStateId::alphaFunction, RenderStateValue::compareGreater);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  scrollLayers();
  renderer->setObjectTransform(Matrix(), 0);
  mesh->updateDisplay(false, false, true, false);
  mesh->renderMeshDisplay();
  resetStages();
  renderer->setRenderState(RenderStateId::alphaTest, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}

// Layer i on stage i, multiplied into what the stages above made, tiled
// i + 0.1 times and scrolled at (20 i + 0.3) / 1200 per second.
void Effect4::scrollLayers() {
  namespace tv = TextureStateValue;
  for (int i = 0; i < layers.getCount(); ++i) {
    // Scroll counts in lengths of the square: layer 0 moves 0.00025 of it per second, about 1.25
    // units, and layer 3 moves 0.05025, about 251 units. Multiplying by the scale below turns that
    // into texture repeats.
    const float scroll = static_cast<float>(time * (20.0 * i + 0.3) / 1200.0);
    const float scale = static_cast<float>(i) + 0.1f;
    renderer->setTexture(i, layers[i].get());
    TextureCoordChannel& coords = *mesh->getTextureCoordChannel(i);
    coords.getCoord(0).set(0, scroll * scale, 0, 0);
    coords.getCoord(1).set(scale, scroll * scale, 0, 0);
    coords.getCoord(2).set(scale, (scroll + 1) * scale, 0, 0);
    coords.getCoord(3).set(0, (scroll + 1) * scale, 0, 0);
    renderer->setTextureState(i, TextureStateId::colorOp, tv::opModulate);
    renderer->setTextureState(i, TextureStateId::alphaOp, tv::opModulate);
    renderer->setTextureState(i, TextureStateId::addressU, tv::addressWrap);
    renderer->setTextureState(i, TextureStateId::addressV, tv::addressWrap);
    renderer->setTextureState(i, TextureStateId::addressW, tv::addressWrap);
    renderer->setTextureState(i, TextureStateId::colorArg1, tv::argCurrent);
    renderer->setTextureState(i, TextureStateId::colorArg2, tv::argTexture);
    renderer->setTextureState(i, TextureStateId::alphaArg1, tv::argCurrent);
    renderer->setTextureState(i, TextureStateId::alphaArg2, tv::argTexture);
  }
}

// Disables every layer's stage first, then opens stage 0 again for plain single-texture drawing,
// with alpha taken from the texture alone. The order matters, because the loop also disables stage
// 0.
void Effect4::resetStages() {
  namespace tv = TextureStateValue;
  for (int i = 0; i < layers.getCount(); ++i) {
    renderer->setTexture(i, nullptr);
    renderer->setTextureState(i, TextureStateId::colorOp, tv::opDisable);
    renderer->setTextureState(i, TextureStateId::alphaOp, tv::opDisable);
    renderer->setTextureState(i, TextureStateId::colorArg1, tv::argTexture);
    renderer->setTextureState(i, TextureStateId::colorArg2, tv::argCurrent);
    renderer->setTextureState(i, TextureStateId::alphaArg1, tv::argTexture);
    renderer->setTextureState(i, TextureStateId::alphaArg2, tv::argCurrent);
  }
  renderer->setTextureState(0, TextureStateId::colorOp, tv::opModulate);
  renderer->setTextureState(0, TextureStateId::alphaOp, tv::opSelectArg1);
}
