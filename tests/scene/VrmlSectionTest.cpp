// VrmlSection: answering for its own kind only, and the life of a shared list.
#include "scene/VrmlSection.h"

#include <gtest/gtest.h>

#include "scene/VrmlArray.h"
#include "scene/VrmlSectionList.h"

namespace {

TEST(VrmlSection, AnswersOnlyForItsOwnKind) {
  VrmlSection section;
  EXPECT_EQ(section.getKind(), VrmlSection::kindNone);
  section.setVector(Vector(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(section.getKind(), VrmlSection::kindVector);
  EXPECT_FLOAT_EQ(section.getVector()->getY(), 2.0f);
  // A getter of another kind does not convert: it answers zero or null, so a caller can ask
  // without checking the kind first.
  EXPECT_EQ(section.getFloat(), 0.0f);
  EXPECT_EQ(section.getList(), nullptr);
  EXPECT_EQ(section.getString(), nullptr);

  // Replacing the value frees the old one (the sanitizers watch this).
  section.setString("text");
  EXPECT_EQ(section.getVector(), nullptr);
  EXPECT_STREQ(section.getString()->getChars(), "text");
  section.setQuaternion(Quaternion(0.0f, 1.0f, 0.0f, 3.0f));
  EXPECT_FLOAT_EQ(section.getQuaternion()->getW(), 3.0f);
  section.setInt(-1);
  EXPECT_EQ(section.getInt(), -1);
  // The stored -1 is nonzero, yet getBool() says false, because an int section is not read as a
  // bool.
  EXPECT_FALSE(section.getBool());
  section.setArray(new VrmlArray);
  EXPECT_EQ(section.getArray()->getCount(), 0);
  section.setBool(true);
  EXPECT_TRUE(section.getBool());
}

TEST(VrmlSection, ASharedListLivesUntilItsLastSectionGoes) {
  auto* outer = new VrmlSectionList;
  auto* shared = new VrmlSectionList;
  shared->addSection().setFloat(0.5f);
  {
    VrmlSection first;
    first.setList(shared);
    outer->addSection().setList(shared);
    // Only the two sections holding the list count; the pointer from new adds nothing of its own.
    EXPECT_EQ(shared->getRefCount(), 2);
  }
  // The end of the block destroyed `first`, which dropped one reference, and the one in `outer`
  // keeps the list alive.
  EXPECT_EQ(shared->getRefCount(), 1);
  const VrmlSectionList* kept = outer->getSection(0).getList();
  ASSERT_NE(kept, nullptr);
  EXPECT_FLOAT_EQ(kept->getSection(0).getFloat(), 0.5f);
  VrmlSection owner;
  owner.setList(outer);  // freeing the owner frees both lists
  VrmlSection empty;
  // A null list still sets the kind, so kindList alone does not promise a list to dereference.
  empty.setList(nullptr);
  EXPECT_EQ(empty.getKind(), VrmlSection::kindList);
  EXPECT_EQ(empty.getList(), nullptr);
}

}  // namespace
