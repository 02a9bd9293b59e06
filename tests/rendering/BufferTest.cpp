// Vertex layouts, vertex and index buffers: format codes and offsets, pools
// and usages, lock ranges and flags, the int view of an index buffer with its
// 16-bit check, and the device calls saved by making a buffer active twice.
#include <gtest/gtest.h>

#include "rendering/RendererFixture.h"
#include "rendering/VertexFormat.h"

namespace {

// Offsets and stride are in bytes, and -1 marks an element the format does not have. The rows are
// filled by position, so a new field must be added at the same place in every row. Since configure
// is a plain function pointer, its lambdas cannot capture anything.
struct LayoutCase {
  const char* name;
  void (*configure)(VertexFormat&);
  uint32_t fvf;
  int stride;
  int position, blendWeights, matrixIndices, normal, pointSize, diffuse, specular, texCoord0, texCoord1;
};

// The default row shows the sum: position 12 bytes at 0, normal 12 at 12, diffuse 4 at 24, one
// texture coordinate pair 8 at 28, together 36. Its code 0x152 is XYZ 0x002, NORMAL 0x010, DIFFUSE
// 0x040 and TEX1 0x100.
const LayoutCase kLayouts[] = {
    {"default", [](VertexFormat&) {}, 0x152, 36, 0, -1, -1, 12, -1, 24, -1, 28, -1},
    {"two weights with index bytes",
     [](VertexFormat& f) {
       // The four index bytes count as one more blend value in the format code, so two weights
       // need XYZB3. The weights take 8 bytes at 12 and the indices 4 at 20, which moves the
       // normal to 24.
       f.setBlendWeightCount(2);
       f.useLastBetaUByte4(true);
     },
     D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | 0x150, 48, 0, 12, 20, 24, -1, 36, -1, 40, -1},
    {"transformed, diffuse and specular only",
     [](VertexFormat& f) {
       // A transformed position has four floats, so diffuse starts at 16. The position column
       // stays -1 because it covers the untransformed position only.
       f.usePosition(false);
       f.useTransformedPosition(true);
       f.useNormal(false);
       f.useSpecular(true);
       f.setTexCoordSetCount(0);
     },
     D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24, -1, -1, -1, -1, -1, 16, 20, -1, -1},
    {"point sprites",
     [](VertexFormat& f) {
       f.useNormal(false);
       f.usePointSize(true);
       f.setTexCoordSetCount(0);
     },
     D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE, 20, 0, -1, -1, -1, 12, 16, -1, -1, -1},
    {"two sets of one and three coordinates",
     [](VertexFormat& f) {
       // Set 0 has one float at 28 and set 1 three floats at 32, which ends the vertex at 32 + 12
       // = 44.
       f.setTexCoordSetCount(2);
       f.setTexCoordSize(0, 1);
       f.setTexCoordSize(1, 3);
     },
     0x252 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE3(1), 44, 0, -1, -1, 12, -1, 24, -1, 28, 32},
    {"five weights, no position",
     [](VertexFormat& f) {
       // Without a position the weights start at 0 and take 5 * 4 = 20 bytes; the four texture
       // coordinates bring the stride to 36. The code still says XYZB5, so code and layout differ
       // here.
       f.usePosition(false);
       f.setBlendWeightCount(5);
       f.useNormal(false);
       f.useDiffuse(false);
       f.setTexCoordSetCount(1);
       f.setTexCoordSize(0, 4);
     },
     D3DFVF_XYZB5 | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), 36, -1, 0, -1, -1, -1, -1, -1, 20, -1},
};

TEST(VertexFormatTest, CodesAndOffsetsFollowTheElements) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    // A new format for each row, because configure only changes the defaults.
    VertexFormat f;
    c.configure(f);
    EXPECT_EQ(f.getFVF(), c.fvf);
    // computeLayout runs before the stride and the offsets are read. getFVF is called ahead of it
    // and so has to work without a computed layout.
    EXPECT_EQ(f.computeLayout(), c.stride);
    EXPECT_EQ(f.getStride(), c.stride);
    EXPECT_EQ(f.getPositionOffset(), c.position);
    EXPECT_EQ(f.getBlendWeightOffset(), c.blendWeights);
    EXPECT_EQ(f.getMatrixIndexOffset(), c.matrixIndices);
    EXPECT_EQ(f.getNormalOffset(), c.normal);
    EXPECT_EQ(f.getPointSizeOffset(), c.pointSize);
    EXPECT_EQ(f.getDiffuseOffset(), c.diffuse);
    EXPECT_EQ(f.getSpecularOffset(), c.specular);
    EXPECT_EQ(f.getTexCoordOffset(0), c.texCoord0);
    EXPECT_EQ(f.getTexCoordOffset(1), c.texCoord1);
    // No row has a set 7, so a set beyond the count must give -1.
    EXPECT_EQ(f.getTexCoordOffset(7), -1);
  }
}

using BufferTest = RendererFixture;

// Without flags the buffer is managed; with either flag or both it goes to system memory, and each
// flag adds its own usage bit.
TEST_F(BufferTest, VertexBuffersChooseUsageAndPoolByTheirFlags) {
  Renderer& r = start();
  struct Case {
    int flags;
    DWORD usage;
    D3DPOOL pool;
  };
  const Case cases[] = {
      {0, 0, D3DPOOL_MANAGED},
      {VertexBuffer::kDynamic, D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM},
      {VertexBuffer::kSoftwareProcessing, D3DUSAGE_SOFTWAREPROCESSING, D3DPOOL_SYSTEMMEM},
      {VertexBuffer::kDynamic | VertexBuffer::kSoftwareProcessing, D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING,
       D3DPOOL_SYSTEMMEM},
  };
  for (const Case& c : cases) {
    // The log is emptied in every round so that at(0) finds the creation made by this row.
    log().clear();
    VertexFormat format;
    RefPtr<VertexBuffer> vb = r.createVertexBuffer();
    vb->create(10, &format, c.flags);
    FakeCall created = log().named("CreateVertexBuffer").at(0);
    // Ten vertices of the default 36-byte format make 360 bytes.
    EXPECT_EQ(created.args, (std::vector<uint32_t>{360, c.usage, 0x152, c.pool}));
    EXPECT_EQ(vb->getVertexCount(), 10);
    EXPECT_EQ(vb->getVertexFormat()->getStride(), 36);
  }
}

// lock takes the first vertex, a count and whether it only reads; a count of -1 means up to the
// end. From vertex 10 of 100 that is byte offset 360 and 90 * 36 = 3240 bytes.
TEST_F(BufferTest, VertexLocksCoverTheRestAndDiscardOnlyWhenWriting) {
  Renderer& r = start();
  VertexFormat format;
  RefPtr<VertexBuffer> dynamic = r.createVertexBuffer();
  dynamic->create(100, &format, VertexBuffer::kDynamic);
  ASSERT_NE(dynamic->lock(10, -1, false), nullptr);
  EXPECT_EQ(log().named("VertexBuffer::Lock").back().args, (std::vector<uint32_t>{360, 90 * 36, D3DLOCK_DISCARD}));
  // Taken while the first lock is still held: locks are counted, and unLockAll returns how many it
  // released, here 2.
  ASSERT_NE(dynamic->lock(0, 5, true), nullptr);
  EXPECT_EQ(log().named("VertexBuffer::Lock").back().args, (std::vector<uint32_t>{0, 180, D3DLOCK_READONLY}));
  EXPECT_EQ(dynamic->getLockCount(), 2);
  EXPECT_EQ(dynamic->unLockAll(), 2);
  EXPECT_EQ(dynamic->getLockCount(), 0);
  EXPECT_TRUE(debug.lines().empty());

  RefPtr<VertexBuffer> plain = r.createVertexBuffer();
  plain->create(4, &format, 0);
  ASSERT_NE(plain->lock(0, -1, false), nullptr);
  // Direct3D allows the discard flag only on dynamic buffers, so a write lock on a plain one
  // passes no flag.
  EXPECT_EQ(log().named("VertexBuffer::Lock").back().args[2], 0u);
  plain->unLock();
}

// Each injected fault hits the next call of that name and is then used up, so it is set again
// before each creation that has to fail.
TEST_F(BufferTest, VertexBufferFailuresGiveTheirTexts) {
  Renderer& r = start();
  VertexFormat format;
  RefPtr<VertexBuffer> vb = r.createVertexBuffer();
  sysInjectFault("CreateVertexBuffer");
  vb->create(4, &format, VertexBuffer::kDynamic);
  EXPECT_TRUE(debug.contains("FailedToInitialize dynamic VertexBuffer"));
  // The count is kept although the device made no buffer; a later lock is what shows the failure,
  // by returning null.
  EXPECT_EQ(vb->getVertexCount(), 4);
  EXPECT_EQ(vb->lock(0, -1, false), nullptr);
  EXPECT_TRUE(debug.contains("FailedToLock dynamic VertexBuffer"));
  sysInjectFault("CreateVertexBuffer");
  vb->create(4, &format, 0);
  EXPECT_TRUE(debug.contains("FailedToInitialize static VertexBuffer"));
  EXPECT_EQ(vb->lock(0, -1, false), nullptr);
  EXPECT_TRUE(debug.contains("FailedToLock static VertexBuffer"));

  // A working buffer that was never locked: both ways of unlocking report it, and unLockAll
  // releases 0.
  vb->create(4, &format, 0);
  vb->unLock();
  EXPECT_TRUE(debug.contains("VertexBuffer::unLock() - couldn't unlock vertexBuffer"));
  EXPECT_EQ(vb->unLockAll(), 0);
  EXPECT_TRUE(debug.contains("VertexBuffer::unLockAll() - couldn't unlock vertexBuffer"));
  vb->create(4, &format, 0);
  vb->lock(0, -1, false);
  sysInjectFault("VertexBuffer::Unlock");
  vb->unLock();
  EXPECT_TRUE(debug.contains("VertexBuffer::unLock() - couldn't unlock"));
  vb->lock(0, -1, false);
  sysInjectFault("VertexBuffer::Unlock");
  EXPECT_EQ(vb->unLockAll(), 1);
  EXPECT_TRUE(debug.contains("VertexBuffer::unLockAll() - couldn't unlock"));

  // One setActive makes both device calls, the stream source and the vertex shader, so both faults
  // are set beforehand.
  sysInjectFault("SetStreamSource");
  sysInjectFault("SetVertexShader");
  vb->setActive(0);
  EXPECT_TRUE(debug.contains("VertexBuffer::setActive - failed"));
  EXPECT_TRUE(debug.contains("VertexBuffer::setActive - failed to set vertexShader"));
}

// The renderer remembers the active buffers, and setActive skips the device when nothing changes.
// Both vertex buffers share one format, so the vertex shader is set only once.
TEST_F(BufferTest, MakingTheSameBufferActiveTwiceCallsTheDeviceOnce) {
  Renderer& r = start();
  VertexFormat format;
  RefPtr<VertexBuffer> a = r.createVertexBuffer();
  a->create(3, &format, 0);
  RefPtr<VertexBuffer> b = r.createVertexBuffer();
  b->create(3, &format, 0);
  RefPtr<IndexBuffer> ib = r.createIndexBuffer();
  ib->create(3, false);
  a->setActive(0);
  a->setActive(0);
  ib->setActive();
  ib->setActive();
  EXPECT_EQ(log().count("SetStreamSource"), 1);
  EXPECT_EQ(log().count("SetVertexShader"), 1);
  EXPECT_EQ(log().count("SetIndices"), 1);
  // Only the latest buffer is remembered, so going to b and back to a costs two more calls: 1 + 2
  // = 3.
  b->setActive(0);
  a->setActive(0);
  EXPECT_EQ(log().count("SetStreamSource"), 3);
  // A new frame forgets what was active; so does destroying the active buffer.
  r.beginScene();
  // The same buffers as before the new frame, yet each reaches the device again: stream sources go
  // from 3 to 4 and indices from 1 to 2.
  a->setActive(0);
  ib->setActive();
  EXPECT_EQ(log().count("SetStreamSource"), 4);
  EXPECT_EQ(log().count("SetIndices"), 2);
  sysInjectFault("SetIndices");
  // It has to be another buffer: making the active one active again would skip SetIndices and
  // never meet the fault.
  RefPtr<IndexBuffer> other = r.createIndexBuffer();
  other->create(3, false);
  other->setActive();
  EXPECT_TRUE(debug.contains("IndexBuffer::setActive - failed"));
}

TEST_F(BufferTest, IndexBuffersAreSixteenBitWithDiscardOnlyWhenDynamic) {
  Renderer& r = start();
  RefPtr<IndexBuffer> ib = r.createIndexBuffer();
  ib->create(6, true);
  // Six indices of 2 bytes make 12 bytes.
  EXPECT_EQ(log().named("CreateIndexBuffer").at(0).args,
            (std::vector<uint32_t>{12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED}));
  EXPECT_EQ(ib->getFlags(), IndexBuffer::kDynamic);
  // The third argument asks to discard, unlike the vertex buffer's, which asks for reading only.
  // From index 2 the lock starts at byte 4 and covers the remaining 4 * 2 = 8 bytes.
  ASSERT_NE(ib->lock(2, -1, true), nullptr);
  EXPECT_EQ(log().named("IndexBuffer::Lock").back().args, (std::vector<uint32_t>{4, 8, D3DLOCK_DISCARD}));
  ib->unLock();
  ib->create(6, false);
  EXPECT_EQ(ib->getFlags(), 0);
  // The same request on a buffer that is not dynamic: the discard is left out and the flags are 0.
  ib->lock(0, -1, true);
  EXPECT_EQ(log().named("IndexBuffer::Lock").back().args[2], 0u);
  ib->unLock();
}

// lockInt hands out the 16-bit indices widened to ints, and unLockInt(false) checks them and
// writes them back. The values 65530 to 65535 lie above the signed 16-bit range, so they show that
// widening treats them as unsigned.
TEST_F(BufferTest, IntViewReadsTheIndicesAndChecksThemWhenWritten) {
  Renderer& r = start();
  RefPtr<IndexBuffer> ib = r.createIndexBuffer();
  ib->create(6, false);
  uint16_t* raw = ib->lock(0, -1, false);
  for (uint16_t i = 0; i < 6; ++i) raw[i] = static_cast<uint16_t>(65530 + i);
  ib->unLock();
  int* ints = ib->lockInt(0, -1, false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ints[i], 65530 + i);
  // Too large for 16 bits. The value is reported but still stored, cut to its low 16 bits: 70000 -
  // 65536 = 4464. Its neighbours are unchanged.
  ints[1] = 70000;
  ib->unLockInt(false);
  EXPECT_TRUE(debug.contains("IndexBuffer::unLockInt - 16Bit out of bounds"));
  raw = ib->lock(0, -1, false);
  EXPECT_EQ(raw[1], 4464);
  EXPECT_EQ(raw[0], 65530);
  ib->unLock();
  EXPECT_EQ(ib->getLockCount(), 0);
}

TEST_F(BufferTest, TheIndexBoundIsTheDevicesLimit) {
  fresh();
  // Set between fresh() and start(), so that the renderer starts with this limit.
  d3d->caps.MaxVertexIndex = 1000;
  Renderer& r = start();
  RefPtr<IndexBuffer> ib = r.createIndexBuffer();
  ib->create(3, false);
  int* ints = ib->lockInt(0, 3, true);
  // The limit itself is allowed: 1000 passes and 1001 is the one index reported. 1001 would fit in
  // 16 bits, so the check follows the device's limit and not just the index size.
  ints[0] = 1000;
  ints[1] = 1001;
  ints[2] = 0;
  ib->unLockInt(false);
  EXPECT_EQ(debug.count("IndexBuffer::unLockInt - 16Bit out of bounds"), 1);
  // A reading view writes nothing back.
  ints = ib->lockInt(0, 3, false);
  // Passing true to unLockInt drops the view, so this 5 is lost and the next view still reads
  // 1000.
  ints[0] = 5;
  ib->unLockInt(true);
  ints = ib->lockInt(0, 3, false);
  EXPECT_EQ(ints[0], 1000);
  ib->unLockInt(true);
}

TEST_F(BufferTest, IndexBufferFailuresGiveTheirTexts) {
  Renderer& r = start();
  RefPtr<IndexBuffer> ib = r.createIndexBuffer();
  sysInjectFault("CreateIndexBuffer");
  ib->create(3, true);
  EXPECT_TRUE(debug.contains("FailedToInitialize IndexBuffer"));
  EXPECT_EQ(ib->lock(0, -1, false), nullptr);
  EXPECT_TRUE(debug.contains("IndexBuffer::lock - FailedToLock dynamic IndexBuffer"));
  ib->create(3, false);
  // The buffer itself exists here; only its lock fails.
  sysInjectFault("IndexBuffer::Lock");
  int* ints = ib->lockInt(0, -1, false);
  EXPECT_TRUE(debug.contains("IndexBuffer::lock - FailedToLock static IndexBuffer"));
  // Unlike lock, lockInt still returns a view when the device lock fails, and its first index
  // reads as zero, so a caller gets no null to test for.
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints[0], 0);
  // The failed lock was never held, so writing the view back ends in the text for unlocking a
  // buffer that is not locked.
  ib->unLockInt(false);
  EXPECT_TRUE(debug.contains("IndexBuffer::unLock() - couldn't unlock indexBuffer"));
  EXPECT_EQ(ib->unLockAll(), 0);
  EXPECT_TRUE(debug.contains("indexBuffer::unLockAll() - couldn't unlock indexBuffer"));
  // Creating again gives a working buffer for the unlock failures below.
  ib->create(3, false);
  ib->lock(0, -1, false);
  sysInjectFault("IndexBuffer::Unlock");
  ib->unLock();
  EXPECT_TRUE(debug.contains("IndexBuffer::unLock() - couldn't unlock"));
  ib->lock(0, -1, false);
  ib->lock(0, -1, false);
  sysInjectFault("IndexBuffer::Unlock");
  // unLockAll answers 2 for the two locks just taken, even though one of the device's unlocks is
  // set to fail.
  EXPECT_EQ(ib->unLockAll(), 2);
  EXPECT_TRUE(debug.contains("indexBuffer::unLockAll() - couldn't unlock"));
}

}  // namespace
