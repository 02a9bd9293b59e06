// Array: growth, shrinking and assignment of its block, the stored forms, and
// damaged or impossible counts, which are reported rather than allocated.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Array.h"
#include "foundation/Vector.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/System.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

// Checks how Array sizes, fills, moves and releases its block, and how it is stored and read back.
// A block has a power of two of slots, and for owning elements the slots past the count hold
// constructed, empty ones. Lowering the count keeps the block, while clear gives it up. Counted
// objects make copies and releases visible through their reference counts. The file tests write a
// count and elements through wFile, or bytes by hand, and expect a bad count to leave the array
// empty and the file marked as damaged.
class Counted : public Object {};

struct CapacityCase {
  int count;
  int capacity;
};

TEST(ArrayTest, CapacityIsTheSmallestPowerOfTwoOfAtLeastFour) {
  // Exact powers stay as they are and the next count doubles: 8 gives 8, 9 gives 16. Counts below
  // four, zero included, share the smallest block.
  const CapacityCase cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {100, 128}, {1024, 1024}};
  for (const auto& c : cases) {
    Array<int> a;
    a.setCount(c.count);
    EXPECT_EQ(a.getCapacity(), c.capacity) << "count " << c.count;
    EXPECT_EQ(a.getCount(), c.count);
  }
}

TEST(ArrayTest, NewArraysAndInitialCounts) {
  Array<int> plain;
  EXPECT_EQ(plain.getCount(), 0);
  EXPECT_EQ(plain.getCapacity(), 4);
  // The second template argument is the initial count; 255 elements take a block of 256, and index
  // 254 is the last in use.
  Array<String, 255> glyphs;
  EXPECT_EQ(glyphs.getCount(), 255);
  EXPECT_EQ(glyphs.getCapacity(), 256);
  EXPECT_EQ(glyphs[254].length(), 0);
  Array<RefPtr<Counted>, 4> four;
  EXPECT_EQ(four.getCount(), 4);
  EXPECT_TRUE(four[3].isNull());
}

TEST(ArrayTest, AddGrowsByDoublingAndKeepsOrder) {
  Array<String> a;
  const char* names[] = {"a", "b", "c", "d", "e"};
  // add returns the index of the new element. The fifth one no longer fits the first block of four
  // and moves everything to a block of eight.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.add(String(names[i])), i);
  EXPECT_EQ(a.getCount(), 5);
  EXPECT_EQ(a.getCapacity(), 8);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], names[i]);
}

TEST(ArrayTest, GrowingPastEveryPowerOfTwoKeepsElementsAndConstructsEverySpareSlot) {
  Array<String> names;
  Array<RefPtr<Counted>> shared;
  RefPtr<Counted> one(new Counted);
  // 131073 is one more than 2^17, so the last add forces a final growth to 262144 slots and leaves
  // 131071 of them spare.
  const int last = (1 << 17) + 1;
  for (int i = 0; i < last; ++i) {
    names.add(String(i));
    shared.add(one);
    // i & (i + 1) is zero only when i + 1 is a power of two: 7 & 8 is 0, so a count of 8 is
    // checked, while 8 & 9 is 8 and is skipped. The last index is let through separately.
    if ((i & (i + 1)) != 0 && i != last - 1) continue;  // check after each doubling
    ASSERT_EQ(names.getCapacity(), Array<String>::capacityFor(i + 1));
    // The stride grows with k (0, 1, 2, 3, 4, 6, 8, 11 and so on), which samples the whole range
    // without comparing every string at every check.
    for (int k = 0; k <= i; k += 1 + k / 4) ASSERT_EQ(names[k], String(k)) << k;
    // The slots past the count hold constructed, empty elements.
    for (int k = i + 1; k < names.getCapacity(); ++k) ASSERT_EQ(names.at(k)->length(), 0) << k;
    for (int k = i + 1; k < shared.getCapacity(); ++k) ASSERT_TRUE(shared.at(k)->isNull()) << k;
  }
  // One reference for each slot in use and one for the local pointer; a growth that copied without
  // releasing would leave more.
  EXPECT_EQ(one->getRefCount(), last + 1);
  EXPECT_TRUE(names.trySetCount(1 << 19));
  EXPECT_EQ(names[last - 1], String(last - 1));
  // Index 262144 is the first slot beyond the previous block, so it shows that the newly gained
  // part is constructed too.
  EXPECT_EQ(names[1 << 18].length(), 0);
  shared.clear();
  EXPECT_EQ(one->getRefCount(), 1);
}

TEST(ArrayTest, ShrinkingReleasesReferencesButKeepsTheBlock) {
  Array<RefPtr<Counted>> a;
  std::vector<Counted*> objects;
  RefPtr<Counted> keep[10];
  for (int i = 0; i < 10; ++i) {
    keep[i] = new Counted;
    a.add(keep[i]);
  }
  // The moves during growth must not touch the counts.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(keep[i]->getRefCount(), 2);
  // Slots 3 to 9 must let go of their objects at once, although the block of 16 stays.
  a.setCount(3);
  EXPECT_EQ(a.getCapacity(), 16);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(keep[i]->getRefCount(), 2);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(keep[i]->getRefCount(), 1);
}

// For plain values a smaller count clears nothing, so elements 3 to 9 reappear when the count
// rises again within the same block. Code that regrows such an array must not expect zeros.
TEST(ArrayTest, ShrinkAndRegrowOfPlainValuesKeepsOldValues) {
  Array<float> a;
  for (int i = 0; i < 10; ++i) a.add(static_cast<float>(i));
  a.setCount(3);
  a.setCount(10);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(a[i], static_cast<float>(i));
}

TEST(ArrayTest, SetPastTheEndGrows) {
  Array<String> a;
  a.set(7, String("x"));
  EXPECT_EQ(a.getCount(), 8);
  EXPECT_EQ(a[6].length(), 0);
  EXPECT_EQ(a[7], "x");
}

TEST(ArrayTest, ClearGivesTheMemoryBack) {
  Array<int> a;
  a.setCount(100);
  // Unlike setCount(0), which leaves a block of four, clear goes down to no block at all; the next
  // add has to start a new one.
  a.clear();
  EXPECT_EQ(a.getCapacity(), 0);
  EXPECT_EQ(a.getCount(), 0);
  a.add(1);
  EXPECT_EQ(a.getCapacity(), 4);
}

// Removal does not keep the order: taking index 1 from a, b, c, d gives a, d, c. A loop that
// removes while counting upwards must look at the same index again.
TEST(ArrayTest, RemoveMovesTheLastElementIntoTheGap) {
  Array<String> a;
  for (const char* s : {"a", "b", "c", "d"}) a.add(String(s));
  a.remove(1);
  ASSERT_EQ(a.getCount(), 3);
  EXPECT_EQ(a[0], "a");
  EXPECT_EQ(a[1], "d");
  EXPECT_EQ(a[2], "c");
  Array<String> one;
  one.add(String("only"));
  // Here the removed element is itself the last one, so there is nothing to move into the gap.
  one.remove(0);
  EXPECT_EQ(one.getCount(), 0);
}

TEST(ArrayTest, GrowZeroAndFill) {
  Array<int> a;
  a.setCount(3);
  int* block = a.at(0);
  // grow(0) adds nothing and returns the start of the block, whereas grow(2) below returns the
  // first new element, at index 3. That second call goes from 3 to 5 elements and so past the four
  // slots, after which the old block pointer must not be used.
  EXPECT_EQ(a.grow(0), block);
  EXPECT_EQ(a.getCount(), 3);
  a.fill(9);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], 9);
  int* tail = a.grow(2);
  EXPECT_EQ(tail, a.at(3));
  EXPECT_EQ(a.getCount(), 5);
}

TEST(ArrayTest, AssignmentCopiesElementsIntoAFreshBlock) {
  Array<float> source;
  for (int i = 0; i < 5; ++i) source.add(i * 1.5f);
  Array<float> target;
  // A count of 20 gives 32 slots. The capacity of 8 after the assignment shows that the block is
  // sized for the source and not reused.
  target.setCount(20);
  target = source;
  EXPECT_EQ(target.getCount(), 5);
  EXPECT_EQ(target.getCapacity(), 8);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(target[i], i * 1.5f);
  const Array<float>& same = target;
  // Assigning an array to itself must not free the block before it is read.
  target = same;
  EXPECT_EQ(target.getCount(), 5);
}

class ArrayFileTest : public ::testing::Test {
 protected:
  String path(const char* name) { return String(dir.file(name).c_str()); }
  TempDir dir;
};

TEST_F(ArrayFileTest, RawFormIsCountThenBytes) {
  Array<float> a;
  a.add(1.0f);
  a.add(2.0f);
  a.add(3.0f);
  {
    // The inner block ends the writer's life before the same file is opened for reading.
    wFile out(path("raw.bin"), true);
    a.serialize(out);
  }
  wFile in(path("raw.bin"), false);
  // Four bytes of count and three floats of four bytes each.
  EXPECT_EQ(in.size(true), 16);
  Array<float> back;
  back.import(in);
  EXPECT_FALSE(in.isDamaged());
  EXPECT_EQ(back.getCount(), 3);
  EXPECT_EQ(back.getCapacity(), 4);
  EXPECT_EQ(back[2], 3.0f);
}

TEST_F(ArrayFileTest, ImportOfZeroLeavesNoBlock) {
  Array<int> empty;
  {
    wFile out(path("zero.bin"), true);
    empty.serialize(out);
  }
  wFile in(path("zero.bin"), false);
  Array<int> back;
  // Importing into an array that already has a block shows that a stored count of zero also
  // releases what was there.
  back.add(5);
  back.import(in);
  EXPECT_EQ(back.getCount(), 0);
  EXPECT_EQ(back.getCapacity(), 0);
}

TEST_F(ArrayFileTest, ElementWiseRoundTrip) {
  Array<String> a;
  for (const char* s : {"", "mesh", "a longer name"}) a.add(String(s));
  {
    wFile out(path("names.bin"), true);
    // Strings own characters outside the array's block, so each element has to write itself; the
    // raw form would not carry the text.
    a.serializeElements(out);
  }
  wFile in(path("names.bin"), false);
  Array<String> back;
  back.importElements(in);
  ASSERT_EQ(back.getCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], a[i]);
}

// Records of a fixed stored size are built straight from the bytes of a
// file held in memory (a packed file), and read one by one from a file on
// disk: both give the same elements, and both refuse records cut short.
TEST_F(ArrayFileTest, FixedSizeRecordsReadAlikeFromMemoryAndFromDisk) {
  Array<Vector> a;
  for (int i = 0; i < 5; ++i) a.add(Vector(i * 1.5f, -2.0f * i, 0.25f + i));
  for (const char* name : {"points.vyn", "points.bin"}) {
    {
      wFile out(path(name), true);
      a.serializeElements(out);
    }
    wFile in(path(name), false);
    Array<Vector> back;
    back.importElements(in);
    EXPECT_FALSE(in.isDamaged()) << name;
    ASSERT_EQ(back.getCount(), 5) << name;
    EXPECT_EQ(back.getCapacity(), 8) << name;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(back[i].x, a[i].x) << name;
      EXPECT_EQ(back[i].y, a[i].y) << name;
      EXPECT_EQ(back[i].z, a[i].z) << name;
    }
    for (int i = 5; i < 8; ++i) EXPECT_EQ(back.at(i)->x, 0.0f) << name;  // spare slots constructed
  }
  for (const char* name : {"cut.vyn", "cut.bin"}) {
    {
      wFile out(path(name), true);
      // The count promises three records and only two follow. The two complete ones are dropped as
      // well, so a caller never sees a partly filled array.
      int32_t promised = 3;
      out.write(&promised, 4);
      a[0].serialize(out);
      a[1].serialize(out);
    }
    DebugCapture capture;
    wFile in(path(name), false);
    Array<Vector> back;
    back.importElements(in);
    EXPECT_TRUE(in.isDamaged()) << name;
    EXPECT_EQ(back.getCount(), 0) << name;
  }
}

// Damaged counts must never allocate absurdly or read out of bounds.
TEST_F(ArrayFileTest, DamagedCountsLeaveTheArrayEmpty) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  // The count is stored with its lowest byte first: four FF bytes are -1, and FF FF FF 7F is
  // 2147483647. In the third case three ints need 12 bytes and four are left.
  const Case cases[] = {
      {"negative", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
      {"longer than the file", {3, 0, 0, 0, 1, 0, 0, 0}},
      {"cut inside the count", {3, 0}},
  };
  for (const auto& c : cases) {
    std::string file = dir.file("damaged.bin");
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    DebugCapture capture;
    wFile in(String(file.c_str()), false);
    Array<int> back;
    back.import(in);
    EXPECT_EQ(back.getCount(), 0) << c.name;
    EXPECT_TRUE(in.isDamaged()) << c.name;
    // The first reader has already consumed bytes and is marked as damaged, so the element-wise
    // import gets a fresh one.
    wFile again(String(file.c_str()), false);
    Array<String> records;
    records.importElements(again);
    EXPECT_EQ(records.getCount(), 0) << c.name;
  }
}

// A record far larger in memory than stored: a count that fits the file's
// bytes may still ask for more than any block holds (2^20 of them were 4 GiB,
// which a 32-bit size multiplication made 0).
struct Bulky {
  char payload[4096] = {};
  // One stored byte stands for 4096 in memory, so a count can agree with the file's length and
  // still be far too large to allocate.
  void serialize(wFile& file) { file.write(payload, 1); }
  void import(wFile& file) { file.read(payload, 1); }
};

TEST(ArrayTest, LimitsAreComputedWithoutOverflow) {
  // The limit works out at 2^30 bytes for a block: 2^30 chars, or 2^28 ints. One int more would
  // round up to 2^29 slots, or 2^31 bytes. The parameter must be wider than 32 bits, as 2^31 does
  // not fit an int.
  EXPECT_EQ(Array<char>::capacityFor(Array<char>::maxCount), 1 << 30);
  EXPECT_TRUE(Array<char>::canHold(1 << 30));
  EXPECT_FALSE(Array<char>::canHold(int64_t(1) << 31));
  EXPECT_TRUE(Array<int>::canHold(1 << 28));
  EXPECT_FALSE(Array<int>::canHold((1 << 28) + 1));
  EXPECT_FALSE(Array<Bulky>::canHold(1 << 20));
  EXPECT_FALSE(Array<int>::canHold(-1));
}

TEST_F(ArrayFileTest, AStoredCountWhoseElementsCannotBeHeldIsReportedNotAllocated) {
  std::string file = dir.file("bulky.bin");
  FILE* f = std::fopen(file.c_str(), "wb");
  int32_t count = 1 << 20;
  std::fwrite(&count, 4, 1, f);
  // One byte for each promised record, so the length of the file gives no reason to refuse the
  // count.
  std::vector<char> records(static_cast<size_t>(count), 0);
  std::fwrite(records.data(), 1, records.size(), f);
  std::fclose(f);
  DebugCapture capture;
  wFile in(String(file.c_str()), false);
  Array<Bulky> back;
  // Forgets earlier requests, so the figure read below covers the import alone.
  memResetLargestRequest();
  back.importElements(in);
  EXPECT_EQ(back.getCount(), 0);
  EXPECT_TRUE(in.isDamaged());
  EXPECT_LT(memLargestRequest(), size_t(1) << 20);
  EXPECT_EQ(in.getDamage(), "1048576 elements of 4096 bytes cannot be allocated");
}

// The diagnostic reaches the console before the program ends.
TEST(ArrayDeathTest, GrowthBeyondTheLimitsStopsTheProgramWithADiagnostic) {
  Array<Bulky> bulky;
  // EXPECT_DEATH runs the call in a child process, so the test program itself goes on. Where
  // import reports a count it cannot hold, setCount has no way to return failure and ends the
  // program.
  EXPECT_DEATH(bulky.setCount(1 << 20), "Array::setCount - can't allocate 1048576 elements of 4096 bytes");
}

}  // namespace

namespace {

TEST(ArrayTest, AssigningArraysOfOwningElementsCopiesWhatTheyOwn) {
  Array<String> source;
  source.add(String("first"));
  source.add(String("second"));
  {
    Array<String> copy;
    copy = source;
    ASSERT_EQ(copy.getCount(), 2);
    // Had the assignment copied only the bytes of the strings, both arrays would share characters
    // and this append could show up in the source.
    copy[0].append("!");
    EXPECT_EQ(source[0], "first");  // the copy owns its own characters
  }
  EXPECT_EQ(source[1], "second");  // and ending the copy freed nothing of the source

  Array<RefPtr<Counted>> shared;
  RefPtr<Counted> object(new Counted);
  shared.add(object);
  {
    Array<RefPtr<Counted>> copy;
    copy = shared;
    // The local pointer, the source array and the copy hold one reference each; the copy's goes
    // with its scope.
    EXPECT_EQ(object->getRefCount(), 3);
  }
  EXPECT_EQ(object->getRefCount(), 2);
}

}  // namespace
