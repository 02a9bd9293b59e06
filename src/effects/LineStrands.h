#pragma once
// LineStrands: what the two kinds of glowing line strands share. A set of
// strands, each a chain of points pulled along behind its root by the
// chain-following rule, lives in one dynamic vertex buffer (position and
// diffuse colour only, point k of strand s at vertex s x points-per-strand
// + k) and is drawn as one indexed line list from a static index buffer.
//
// Point and line counts are clamped to the device's limits (and to 16-bit
// indices) so that one draw suffices: strands beyond the limits are cut off,
// their lines written as degenerate (0, 0) lines or left out.
#include <cstdint>

#include "effects/BlendedDrawing.h"
#include "foundation/Array.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/Vector.h"
#include "rendering/IndexBuffer.h"
#include "rendering/VertexBuffer.h"

class Renderer;

class LineStrands : public Object {
 public:
  int getStrandCount() const { return strandCount; }
  int getPointsPerStrand() const { return pointsPerStrand; }
  // Points and lines in the buffers, after the clamping.
  int getPointCount() const { return pointCount; }
  int getLineCount() const { return lineCount; }
  const Vector* getStrand(int s) const { return &points[s * pointsPerStrand]; }
  // The packed colour of point k of every strand.
  uint32_t getPointColour(int k) const { return pointColours[k]; }
  IndexBuffer* getIndexBuffer() { return indexBuffer.get(); }

  // Writes every point (up to the point count) into the vertex buffer.
  void fillBuffers();

  // The strands glow over the frame: lights disabled, no texture, and
  // blended (BlendedDrawing) with source one and destination inverse source
  // colour.
  static void unlitUntextured(Renderer* renderer);
  static const BlendedDrawing::Factors kBlendFactors;

 protected:
  // The brightness b of point k of every strand: its colour is
  // (b, 0.6 b, 0.3 b, 1).
  using Brightness = float (*)(int k);

  LineStrands(Renderer* owner, int strands, int segments, float follow, float linkLength);

  // Every point of strand s starts at the root plus its own random offset:
  // three draws times 50, taken as z, y, x in that order.
  void scatterAround(int s, const Vector& root);
  // Points 0 and 1 of strand s go to the root; the rest follow.
  void pullBehind(int s, const Vector& root);
  // The clamped counts, the buffers with the index list, the colours and a
  // first fill.
  void createBuffers(Brightness brightness);
  void drawLines();

  Renderer* renderer;
  RefPtr<VertexBuffer> vertexBuffer;
  RefPtr<IndexBuffer> indexBuffer;
  Array<Vector> points;
  Array<uint32_t> pointColours;
  int strandCount;
  int pointsPerStrand;
  int lineCount = 0;
  int pointCount = 0;
  float followFactor;
  float segmentLength;

 private:
  void writeIndices();
};
