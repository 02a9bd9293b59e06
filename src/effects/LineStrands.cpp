/*
 * Keeps chains of points in one flat array, strand after strand, and draws them as coloured lines.
 * scatterAround and pullBehind change just that array; fillBuffers must follow to bring the new
 * positions into the vertex buffer before drawLines. The indices depend on the counts alone, so
 * createBuffers writes them once.
 */
#include "effects/LineStrands.h"

#include <algorithm>
#include <cstring>

#include "effects/ChainFollowing.h"
#include "foundation/Color.h"
#include "foundation/MathFunctions.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"

namespace {
constexpr int kMaxSixteenBitIndex = 0xFFFF;
constexpr float kScatter = 50.0f;
}  // namespace

LineStrands::LineStrands(Renderer* owner, int strands, int segments, float follow, float linkLength)
    : renderer(owner),
      strandCount(strands),
      pointsPerStrand(segments + 1),
      followFactor(follow),
      segmentLength(linkLength) {
  points.setCount(strandCount * pointsPerStrand);
}

void LineStrands::scatterAround(int s, const Vector& root) {
  Vector* strand = &points[s * pointsPerStrand];
  for (int k = 0; k < pointsPerStrand; ++k) {
    // Separate statements fix the order of the random draws, which C++ leaves open for function
    // arguments.
    float z = randomFloat() * kScatter;
    float y = randomFloat() * kScatter;
    float x = randomFloat() * kScatter;
    strand[k] = root + Vector(x, y, z);
  }
}

void LineStrands::pullBehind(int s, const Vector& root) {
  Vector* strand = &points[s * pointsPerStrand];
  strand[0] = root;
  if (pointsPerStrand > 1) strand[1] = root;
  ChainFollowing::pull(strand, pointsPerStrand, segmentLength, followFactor);
}

void LineStrands::createBuffers(Brightness brightness) {
  const DeviceCaps* caps = renderer->getDeviceCaps();
  // Strands beyond what the device or a 16-bit index can reach are cut off, so a large set is
  // drawn in part.
  pointCount = std::min(strandCount * pointsPerStrand, std::min(caps->maxVertexIndex, kMaxSixteenBitIndex));
  lineCount = std::min(strandCount * (pointsPerStrand - 1), caps->maxPrimitiveCount);
  pointCount = std::max(pointCount, 0);
  lineCount = std::max(lineCount, 0);

  pointColours.setCount(pointsPerStrand);
  for (int k = 0; k < pointsPerStrand; ++k) {
    // Colours depend on the place along the strand and are shared by all strands; brightness 1
    // gives (1, 0.6, 0.3).
    float b = brightness(k);
    pointColours[k] = Color(b, 0.6f * b, 0.3f * b, 1.0f).toARGB();
  }
  // The buffers stay null here, which fillBuffers and drawLines check.
  if (pointCount == 0 || lineCount == 0) return;

  VertexFormat layout;
  layout.useNormal(false);
  layout.setTexCoordSetCount(0);
  vertexBuffer = renderer->createVertexBuffer();
  vertexBuffer->create(pointCount, &layout, VertexBuffer::kDynamic);
  indexBuffer = renderer->createIndexBuffer();
  indexBuffer->create(2 * lineCount, false);
  writeIndices();
  fillBuffers();
}

void LineStrands::writeIndices() {
  int* indices = indexBuffer->lockInt(0, -1, true);
  if (indices == nullptr) return;
  int written = 0;
  for (int s = 0; s < strandCount && written < lineCount; ++s) {
    // Lines stay within a strand: its last point is never joined to the next strand's first.
    for (int k = 0; k + 1 < pointsPerStrand && written < lineCount; ++k, ++written) {
      int a = s * pointsPerStrand + k;
      bool inBuffer = a + 1 < pointCount;
      indices[2 * written] = inBuffer ? a : 0;
      indices[2 * written + 1] = inBuffer ? a + 1 : 0;
    }
  }
  indexBuffer->unLockInt(false);
}

void LineStrands::fillBuffers() {
  if (vertexBuffer.isNull()) return;
  auto* bytes = static_cast<uint8_t*>(vertexBuffer->lock(0, -1, false));
  if (bytes == nullptr) return;
  const VertexFormat* layout = vertexBuffer->getVertexFormat();
  const int stride = layout->getStride();
  const int positionAt = layout->getPositionOffset();
  const int colourAt = layout->getDiffuseOffset();
  for (int v = 0; v < pointCount; ++v, bytes += stride) {
    const Vector& p = points[v];
    const float position[3] = {p.x, p.y, p.z};
    std::memcpy(bytes + positionAt, position, sizeof position);
    // The remainder is the point's place along its strand.
    std::memcpy(bytes + colourAt, &pointColours[v % pointsPerStrand], sizeof(uint32_t));
  }
  vertexBuffer->unLock();
}

void LineStrands::drawLines() {
  if (vertexBuffer.isNull() || indexBuffer.isNull()) return;
  renderer->drawIndexedLines(vertexBuffer, indexBuffer, 0, -1);
}

// The sum cannot pass full brightness: 0.8 drawn over 0.5 gives 0.8 + 0.5 x 0.2 = 0.9.
const BlendedDrawing::Factors LineStrands::kBlendFactors{RenderStateValue::blendOne,
                                                         RenderStateValue::blendInverseSourceColor};

void LineStrands::unlitUntextured(Renderer* renderer) {
  renderer->disableLights();
  renderer->setTexture(0, nullptr);
}
