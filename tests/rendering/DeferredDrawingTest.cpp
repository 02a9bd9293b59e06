// Drawing and the deferred back-to-front sorting, read from what the device
// was asked to draw: the order of the triangles, the state of each run, the
// draw calls and their arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/Vector.h"
#include "rendering/RenderStateIds.h"
#include "rendering/RendererFixture.h"

namespace {

// Each test starts with an identity camera inside an open scene. Blended draws are queued, and
// drawDeferred or endScene sends them to the device, where the recorded draws are read.
class DeferredTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    start();
    renderer->setCameraMatrix(Matrix());
    renderer->beginScene();
  }

  // One triangle per entry; each entry gives the view depth of its three
  // corners (the camera is the identity, so view z is the vertex z).
  struct Mesh {
    RefPtr<VertexBuffer> vb;
    RefPtr<IndexBuffer> ib;
  };
  // No vertex is shared and index i names vertex i, so triangle t owns indices 3t to 3t + 2. That
  // lets a test tell from the recorded indices which triangle was drawn: 9, 10, 11 is triangle 3.
  Mesh mesh(const std::vector<std::vector<float>>& corners) {
    Mesh m;
    VertexFormat format;
    m.vb = renderer->createVertexBuffer();
    int count = static_cast<int>(corners.size()) * 3;
    m.vb->create(count, &format, 0);
    auto* bytes = static_cast<BYTE*>(m.vb->lock(0, -1, false));
    for (int v = 0; v < count; ++v) {
      // x is the vertex number and z the depth from the table. Vertex 4, for instance, takes
      // corner 1 of triangle 1.
      float position[3] = {static_cast<float>(v), 0.0f, corners[static_cast<size_t>(v / 3)][static_cast<size_t>(v % 3)]};
      // A vertex takes 36 bytes in this format and the position fills the first 12. The step has
      // to follow the format if that ever changes.
      std::memcpy(bytes + v * 36, position, sizeof position);
    }
    m.vb->unLock();
    m.ib = renderer->createIndexBuffer();
    m.ib->create(count, false);
    uint16_t* indices = m.ib->lock(0, -1, false);
    for (int i = 0; i < count; ++i) indices[i] = static_cast<uint16_t>(i);
    m.ib->unLock();
    return m;
  }
  // All three corners share one depth, so the sorting does not depend on which corner supplies the
  // key.
  Mesh flat(const std::vector<float>& depths) {
    std::vector<std::vector<float>> corners;
    for (float z : depths) corners.push_back({z, z, z});
    return mesh(corners);
  }

  // Alpha blending is what sends a draw to the queue. The texture factor serves as a label: it
  // shows in each recorded draw which saved state was in force.
  void blend(int factor) {
    renderer->setRenderState(RenderStateId::alphaBlend, 1);
    renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
    renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
    renderer->setRenderState(RenderStateId::textureFactor, factor);
  }

  // Returns a copy of the draws from the given position on, since the device keeps adding to one
  // list for the whole test.
  std::vector<FakeDevice::Draw> drawsAfter(size_t from) const {
    return std::vector<FakeDevice::Draw>(d3d->lastDevice->draws.begin() + static_cast<long>(from),
                                         d3d->lastDevice->draws.end());
  }
};

TEST_F(DeferredTest, InterleavedDrawsComeOutBackToFrontWithAStateChangeAtEverySwitch) {
  Mesh a = flat({10.0f, 30.0f});
  Mesh b = flat({20.0f, 40.0f});
  blend(1);
  renderer->drawIndexedTriangles(a.vb, a.ib, 0, -1);
  blend(2);
  renderer->drawIndexedTriangles(b.vb, b.ib, 0, -1);
  EXPECT_TRUE(device().draws.empty());
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 4);
  // Queued triangles already count for the frame, before anything has been drawn.
  EXPECT_EQ(frameTriangleCount, 4);
  renderer->endScene();
  const std::vector<FakeDevice::Draw>& draws = device().draws;
  ASSERT_EQ(draws.size(), 4u);
  struct Expected {
    const Mesh* source;
    uint16_t firstIndex;
    DWORD factor;
  };
  // The depths from far to near are 40 (b), 30 (a), 20 (b) and 10 (a). First index 3 means the
  // second triangle of a mesh. Neighbours come from different meshes, so no two can share a call.
  const Expected order[] = {{&b, 3, 2}, {&a, 3, 1}, {&b, 0, 2}, {&a, 0, 1}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(draws[i].stream, order[i].source->vb->getDeviceBuffer());
    EXPECT_EQ(draws[i].indices,
              (std::vector<uint16_t>{order[i].firstIndex, static_cast<uint16_t>(order[i].firstIndex + 1),
                                     static_cast<uint16_t>(order[i].firstIndex + 2)}));
    EXPECT_EQ(draws[i].renderStates.at(D3DRS_TEXTUREFACTOR), order[i].factor);
    EXPECT_EQ(draws[i].renderStates.at(D3DRS_ALPHABLENDENABLE), 1u);
  }
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 0);
  EXPECT_EQ(renderer->getDeferredBatchCount(), 0);
}

TEST_F(DeferredTest, TrianglesOfOneSourceShareOneDrawCall) {
  Mesh a = flat({1.0f, 3.0f, 2.0f, 9.0f});
  blend(1);
  renderer->drawIndexedTriangles(a.vb, a.ib, 0, -1);
  renderer->drawDeferred();
  ASSERT_EQ(device().draws.size(), 1u);
  // Depths 1, 3, 2, 9 sort to triangles 3, 1, 2, 0, all in one call because source and state are
  // the same.
  EXPECT_EQ(device().draws[0].indices,
            (std::vector<uint16_t>{9, 10, 11, 3, 4, 5, 6, 7, 8, 0, 1, 2}));
}

// The sorted triangles go through one index buffer kept from one deferred
// drawing to the next; it grows only when a drawing has more of them.
TEST_F(DeferredTest, TheSortedIndicesOfOneDrawingLeaveNothingForTheNext) {
  Mesh many = flat({1.0f, 3.0f, 2.0f});
  Mesh few = flat({5.0f});
  Mesh more = flat({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
  struct Round {
    const Mesh* source;
    std::vector<uint16_t> indices;
    int created;  // index buffers made for the sorted triangles so far
  };
  // Three triangles need a first buffer, one triangle fits in it, and five are too many, so a
  // second buffer is made.
  const Round rounds[] = {{&many, {3, 4, 5, 6, 7, 8, 0, 1, 2}, 1},
                          {&few, {0, 1, 2}, 1},
                          {&more, {12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2}, 2}};
  // Taken after the three meshes are built, because each of them creates an index buffer of its
  // own.
  const int before = log().count("CreateIndexBuffer");
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.indices.size());
    const size_t from = device().draws.size();
    blend(1);
    renderer->drawIndexedTriangles(round.source->vb, round.source->ib, 0, -1);
    renderer->drawDeferred();
    const std::vector<FakeDevice::Draw> draws = drawsAfter(from);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].indices, round.indices);
    EXPECT_EQ(log().count("CreateIndexBuffer") - before, round.created);
  }
}

TEST_F(DeferredTest, DepthKeyIsTheThirdCornerAndTrianglesBehindTheCameraAreDropped) {
  // The first triangle has its third corner at -1 but others in front, so it stays. The second
  // lies wholly behind the camera and is dropped. The third has key 7 and is drawn first.
  Mesh m = mesh({{5.0f, 2.0f, -1.0f}, {-5.0f, -2.0f, -1.0f}, {1.0f, 2.0f, 7.0f}});
  blend(1);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 2);
  // The key of -1 counts as depth 0 here.
  EXPECT_FLOAT_EQ(renderer->getMinDepth(), 0.0f);
  EXPECT_FLOAT_EQ(renderer->getMaxDepth(), 7.0f);
  renderer->drawDeferred();
  ASSERT_EQ(device().draws.size(), 1u);
  EXPECT_EQ(device().draws[0].indices, (std::vector<uint16_t>{6, 7, 8, 0, 1, 2}));
}

TEST_F(DeferredTest, ViewDepthUsesTheWorldAndTheCamera) {
  Mesh m = flat({1.0f, 2.0f});
  renderer->setObjectTransform(Matrix(Vector(0.0f, 0.0f, 10.0f)), 0);
  renderer->setCameraMatrix(Matrix(Vector(0.0f, 0.0f, 4.0f)));
  blend(1);
  // Only triangle 1 is drawn, with z = 2: 2 + 10 from the world - 4 from the camera = 8. Triangle
  // 0 would have given 7, so the minimum shows that it was left out.
  renderer->drawIndexedTriangles(m.vb, m.ib, 1, 1);
  EXPECT_FLOAT_EQ(renderer->getMaxDepth(), 8.0f);
  EXPECT_FLOAT_EQ(renderer->getMinDepth(), 8.0f);
}

TEST_F(DeferredTest, TrianglesOfEqualDepthAreAllDrawnInReverseQueueOrder) {
  // With equal depths the range between minimum and maximum is 0, which must not lose triangles,
  // whether there is one or several.
  for (size_t count : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(count);
    size_t before = device().draws.size();
    Mesh m = flat(std::vector<float>(count, 5.0f));
    blend(1);
    renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
    renderer->drawDeferred();
    std::vector<FakeDevice::Draw> draws = drawsAfter(before);
    ASSERT_EQ(draws.size(), 1u);
    std::vector<uint16_t> expected;
    // Counts down without letting the unsigned t go below zero inside the loop. Three triangles
    // give 6, 7, 8, 3, 4, 5, 0, 1, 2.
    for (size_t t = count; t-- > 0;) {
      for (uint16_t k = 0; k < 3; ++k) expected.push_back(static_cast<uint16_t>(t * 3 + k));
    }
    EXPECT_EQ(draws[0].indices, expected);
  }
}

TEST_F(DeferredTest, ADrawOfNoTrianglesQueuesNothingAndSavesNoState) {
  Mesh m = flat({1.0f});
  blend(1);
  // A count of 0 means no triangles, unlike -1, which means all from the start triangle on.
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, 0);
  EXPECT_EQ(renderer->getDeferredBatchCount(), 0);
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 0);
  log().clear();
  renderer->drawDeferred();
  // An empty queue must not touch the device at all, not even to set and restore states.
  EXPECT_TRUE(log().calls.empty());
}

TEST_F(DeferredTest, AdditiveBlendingDrawsWithBlackFogAndKeepsTheFogColour) {
  Mesh m = flat({1.0f});
  // Mode 0 draws at once even with blending on, so the draw can be read without a flush.
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::fogColor, 0x00123456);
  renderer->setRenderState(RenderStateId::alphaBlend, 1);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  ASSERT_EQ(device().draws.size(), 1u);
  // Additive blending adds the source to what is already there, so coloured fog would brighten the
  // picture with every layer; black adds nothing. The renderer's own fog colour is left as it was
  // set.
  EXPECT_EQ(device().draws[0].renderStates.at(D3DRS_FOGCOLOR), 0xFF000000u);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::fogColor), 0x00123456);
  // A closed fog-colour gate keeps the fog colour even for additive draws.
  renderer->setRenderStateEnabled(RenderStateId::fogColor, false);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  EXPECT_EQ(device().draws[1].renderStates.at(D3DRS_FOGCOLOR), 0x00123456u);
}

TEST_F(DeferredTest, WholeDrawsComeAfterTheSortedTrianglesInIssueOrder) {
  Mesh sorted = flat({3.0f});
  Mesh first = flat({1.0f, 2.0f});
  Mesh second = flat({4.0f});
  // Mode 2 queues a draw as a whole, mode 1 sorts its triangles.
  renderer->setDeferredMode(2);
  blend(7);
  renderer->drawIndexedTriangles(first.vb, first.ib, 1, 1);
  renderer->setDeferredMode(1);
  blend(8);
  renderer->drawIndexedTriangles(sorted.vb, sorted.ib, 0, -1);
  renderer->setDeferredMode(2);
  blend(9);
  renderer->drawIndexedTriangles(second.vb, second.ib, 0, -1);
  // Only the two whole draws are counted; the one in mode 1 went to the sorted triangles.
  EXPECT_EQ(renderer->getDeferredDrawCallCount(), 2);
  renderer->drawDeferred();
  const std::vector<FakeDevice::Draw>& draws = device().draws;
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].stream, sorted.vb->getDeviceBuffer());
  // The first draw is at depth 2 and the second at depth 4, yet they keep their issue order: whole
  // draws are not sorted. Each still has the texture factor from when it was queued.
  EXPECT_EQ(draws[1].stream, first.vb->getDeviceBuffer());
  EXPECT_EQ(draws[1].indices, (std::vector<uint16_t>{3, 4, 5}));
  EXPECT_EQ(draws[1].renderStates.at(D3DRS_TEXTUREFACTOR), 7u);
  EXPECT_EQ(draws[2].stream, second.vb->getDeviceBuffer());
  EXPECT_EQ(draws[2].renderStates.at(D3DRS_TEXTUREFACTOR), 9u);
}

TEST_F(DeferredTest, DrawDeferredRestoresTheStateItFound) {
  Mesh m = flat({1.0f, 2.0f});
  blend(3);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  // These changes come after queueing. The flush has to use the saved state with factor 3 and then
  // bring back these later values, not the saved ones.
  renderer->setRenderState(RenderStateId::alphaBlend, 0);
  renderer->setRenderState(RenderStateId::textureFactor, 4);
  Matrix world(Vector(1.0f, 0.0f, 0.0f));
  renderer->setObjectTransform(world, 0);
  renderer->drawDeferred();
  EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), 0);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::textureFactor), 4);
  EXPECT_TRUE(renderer->getObjectTransform(0).equals(world));
}

TEST_F(DeferredTest, IndicesOutsideTheVertexBufferAreNotRead) {
  Mesh m = flat({1.0f, 2.0f});
  uint16_t* indices = m.ib->lock(0, -1, false);
  // Index 4 belongs to triangle 1, and the buffer has only 6 vertices. That triangle is left out
  // of the queue while triangle 0 stays.
  indices[4] = 60000;
  m.ib->unLock();
  blend(1);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  EXPECT_EQ(renderer->getDeferredTriangleCount(), 1);
}

TEST_F(DeferredTest, ImmediateDrawsSendTheirArguments) {
  Mesh m = flat({1.0f, 2.0f, 3.0f});
  renderer->drawIndexedTriangles(m.vb, m.ib, 1, -1);
  // The arguments are type, lowest index, vertex count, first index and primitive count. Starting
  // at triangle 1 skips 3 indices, and -1 takes the 2 triangles left.
  EXPECT_EQ(log().named("DrawIndexedPrimitive").back().args,
            (std::vector<uint32_t>{D3DPT_TRIANGLELIST, 0, 9, 3, 2}));
  renderer->drawIndexedLines(m.vb, m.ib, 1, -1);
  EXPECT_EQ(log().named("DrawIndexedPrimitive").back().args,
            (std::vector<uint32_t>{D3DPT_LINELIST, 0, 9, 2, 3}));
  renderer->drawLines(m.vb, 1, -1);
  EXPECT_EQ(log().named("DrawPrimitive").back().args, (std::vector<uint32_t>{D3DPT_LINELIST, 2, 3}));
  renderer->drawPointSprites(m.vb, 2, -1);
  // A point is one vertex, so starting at 2 leaves 9 - 2 = 7.
  EXPECT_EQ(log().named("DrawPrimitive").back().args, (std::vector<uint32_t>{D3DPT_POINTLIST, 2, 7}));
  // Lines and points do not add to the triangle count.
  EXPECT_EQ(frameTriangleCount, 2);
  EXPECT_TRUE(debug.lines().empty());
}

TEST_F(DeferredTest, FailedDrawsGiveTheirTexts) {
  Mesh m = flat({1.0f, 2.0f});
  // Two faults are needed, because indexed triangles and indexed lines both go through
  // DrawIndexedPrimitive.
  sysInjectFault("DrawIndexedPrimitive", 2);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  EXPECT_TRUE(debug.contains("Renderer::drawIndexedVertexBuffer - failed"));
  renderer->drawIndexedLines(m.vb, m.ib, 0, -1);
  EXPECT_TRUE(debug.contains("Renderer::drawIndexedLines - failed"));
  sysInjectFault("DrawPrimitive", 2);
  renderer->drawLines(m.vb, 0, -1);
  EXPECT_TRUE(debug.contains("Renderer::drawLines - failed"));
  renderer->drawPointSprites(m.vb, 0, -1);
  EXPECT_TRUE(debug.contains("Renderer::drawPointSprites - failed"));
  blend(1);
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  // Injected only after the draw is queued, so it is the flush that meets the failure.
  sysInjectFault("DrawIndexedPrimitive");
  renderer->drawDeferred();
  EXPECT_TRUE(debug.contains("Renderer::drawDeferred - couldn't draw VertexGroup"));
}

TEST_F(DeferredTest, TooManyTrianglesIsFatalAndTheDrawGoesOn) {
  fresh();
  // The limit has to be in place before start(), while the new device's capabilities can still be
  // changed.
  d3d->caps.MaxPrimitiveCount = 1;
  start();
  // SetUp opened its scene on the renderer that fresh() replaced, so this one needs its own.
  renderer->beginScene();
  Mesh m = flat({1.0f, 2.0f});
  renderer->drawIndexedTriangles(m.vb, m.ib, 0, -1);
  EXPECT_TRUE(debug.contains("Renderer::drawIndexedTriangles - triangleCount is bigger than allowed"));
  EXPECT_EQ(device().draws.size(), 1u);
}

}  // namespace
