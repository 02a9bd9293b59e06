// Object's reference count and RefPtr: sharing, assignment, upcasts, and the
// default serialisation slots.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Color.h"
#include "foundation/RefPtr.h"
#include "foundation/wFile.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

namespace {

// Counts its own destructions so tests can see exactly when RefPtr deletes.
// Where a test holds further references to one object, they live in a
// vector: several RefPtr locals to one object, released one after another
// at the end of a scope, look to GCC's use-after-free check like a use after
// a possible delete.
class Probe : public Object {
 public:
  explicit Probe(int* deaths) : deathCounter(deaths) {}
  ~Probe() override { ++*deathCounter; }

 private:
  int* deathCounter;
};

class DerivedProbe : public Probe {
 public:
  using Probe::Probe;
};

TEST(RefPtrTest, LastHolderDeletesAndCopiesShareTheCount) {
  int deaths = 0;
  Probe* raw = new Probe(&deaths);
  {
    RefPtr<Probe> a(raw);
    EXPECT_EQ(raw->getRefCount(), 1);
    {
      std::vector<RefPtr<Probe>> copies;
      copies.reserve(2);
      copies.emplace_back(a);
      EXPECT_EQ(raw->getRefCount(), 2);
      copies.emplace_back(raw);  // made independently from the plain pointer
      EXPECT_EQ(raw->getRefCount(), 3);
    }
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(raw->getRefCount(), 1);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(RefPtrTest, SelfAssignmentNeverDeletes) {
  int deaths = 0;
  RefPtr<Probe> a(new Probe(&deaths));
  Probe* raw = a.get();
  const RefPtr<Probe>& same = a;
  a = same;
  EXPECT_EQ(raw->getRefCount(), 1);
  a = raw;  // the plain pointer it already holds
  EXPECT_EQ(raw->getRefCount(), 1);
  a.assign(raw);
  EXPECT_EQ(raw->getRefCount(), 1);
  EXPECT_EQ(deaths, 0);
}

TEST(RefPtrTest, AssignmentMovesOneReference) {
  int deathsA = 0, deathsB = 0;
  RefPtr<Probe> a(new Probe(&deathsA));
  RefPtr<Probe> b(new Probe(&deathsB));
  std::vector<RefPtr<Probe>> keepB(1, b);
  a = b;  // a's old object had its last reference
  EXPECT_EQ(deathsA, 1);
  EXPECT_EQ(b->getRefCount(), 3);
  a = nullptr;
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(keepB[0]->getRefCount(), 2);
  EXPECT_EQ(deathsB, 0);
}

TEST(RefPtrTest, EmptyPointer) {
  RefPtr<Probe> e(nullptr);
  EXPECT_TRUE(e.isNull());
  EXPECT_TRUE(e == nullptr);
  EXPECT_FALSE(e != nullptr);
  EXPECT_EQ(e.get(), nullptr);
}

TEST(RefPtrTest, UpcastKeepsTheCallersReference) {
  int deaths = 0;
  RefPtr<DerivedProbe> derived(new DerivedProbe(&deaths));
  {
    RefPtr<Probe> base = upcast<Probe>(derived);
    EXPECT_EQ(base.get(), derived.get());
    EXPECT_EQ(derived->getRefCount(), 2);
  }
  EXPECT_EQ(derived->getRefCount(), 1);
  EXPECT_EQ(deaths, 0);
}

TEST(ObjectTest, ReleaseHasNoLowerBoundAndNeverDeletes) {
  Object o;
  o.release();
  EXPECT_EQ(o.getRefCount(), -1);
  EXPECT_FALSE(o.isReferenced());
}

TEST(ObjectTest, ValueCopiesCarryTheCount) {
  Color c(1, 0, 0, 1);
  c.addRef();
  Color copy(c);
  EXPECT_EQ(copy.getRefCount(), 1);
  Color fresh;
  Color other(fresh);
  EXPECT_EQ(other.getRefCount(), 0);
}

TEST(ObjectTest, DefaultSlotsTraceOnceAndLeaveTheFileUntouched) {
  TempDir dir;
  DebugCapture capture;
  Object o;
  {
    wFile out(String(dir.file("o.bin").c_str()), true);
    o.serialize(out);
    EXPECT_EQ(out.tell(), 0);
  }
  {
    wFile in(String(dir.file("o.bin").c_str()), false);
    o.import(in);
    EXPECT_EQ(in.tell(), 0);
  }
  EXPECT_EQ(capture.count("Object::serialize - called but not implemented"), 1);
  EXPECT_EQ(capture.count("Object::import - called but not implemented"), 1);
}

}  // namespace

namespace {

// A class with a release of its own (freeing device resources, say).
class WithOwnRelease : public Object {
 public:
  explicit WithOwnRelease(int* deaths) : deathCounter(deaths) {}
  ~WithOwnRelease() override { ++*deathCounter; }
  void release() { ++ownReleases; }
  int ownReleases = 0;

 private:
  int* deathCounter;
};

TEST(RefPtrTest, CountsThroughObjectEvenWhenTheClassHasItsOwnRelease) {
  int deaths = 0;
  {
    RefPtr<WithOwnRelease> a(new WithOwnRelease(&deaths));
    std::vector<RefPtr<WithOwnRelease>> copies(1, a);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(a->ownReleases, 0);
  }
  EXPECT_EQ(deaths, 1);
}

}  // namespace
