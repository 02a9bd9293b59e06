// The part interfaces: the slots a part leaves to MainPart and
// PartSTDFunctions only leave their trace; part children answer the five
// services through their parent; the controller store grows as it is set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ControllerValues.h"
#include "app/MainPart.h"
#include "app/PartChild.h"
#include "support/DebugCapture.h"

namespace {

// Each base class has its own trace text, and the tests compare captured lines with it. A slot
// that moved from one base to the other would fail here even if its return value stayed the same.
constexpr const char* kMainPartTrace = "MainPart - function not implemented";
constexpr const char* kStdTrace = "PartSTDFunctions - function not implemented";

// A part that implements none of its slots.
class EmptyPart : public MainPart {
 public:
  EmptyPart() : MainPart(nullptr) {}
};

// A part that answers the five services itself.
class AnsweringPart : public MainPart {
 public:
  AnsweringPart() : MainPart(nullptr) {}
  int32_t getSyncValue() override { return 7; }
  // Only index 3 gives 100, so asking for 3 and then 4 shows that the index itself travels up the
  // chain, not just that some call arrived.
  int32_t isNoteOn(int32_t index) override { return index == 3 ? 100 : 0; }
  // Reads the global controllerTable, so a test using this part has to fill the table first and
  // clear it afterwards.
  float getController(int32_t index) override { return controllerTable.get(index); }
  float getBeat() override { return 0.25f; }
  // The cast only makes an address to compare with. This object is no Renderer, so the pointer
  // must not be dereferenced.
  Renderer* getRenderer() override { return reinterpret_cast<Renderer*>(this); }
};

class Scene : public PartChild {
 public:
  explicit Scene(PartSTDFunctions* parentPart) : PartChild(parentPart) {}
  void render(Renderable*, int) override {}
  void update(double) override {}
};

TEST(MainPart, EverySlotLeftToTheBaseLeavesOneTraceAndDoesNothingElse) {
  EmptyPart part;
  const std::vector<std::function<void()>> slots = {
      [&] { part.render(nullptr, 1); },  [&] { part.update(0.02); },       [&] { part.screenShot(); },
      [&] { part.key(65, false); },      [&] { part.setController(3, 1.0f); }, [&] { part.setSyncValue(2); },
      [&] { part.setNote(1, 90); },      [&] { part.mouseMove(0.5f, 0.5f); }, [&] { part.mouseLeft(true); },
      [&] { part.mouseMiddle(false); },  [&] { part.mouseRight(true); },   [&] { part.setGlow(true); },
      [&] { part.create(); },            [&] { part.load(); },
  };
  // The table is shared by the whole program. Starting from empty gives the count at the end its
  // meaning: if setController(3, 1.0f) stored its value, the count would be 4.
  controllerTable.clear();
  for (size_t i = 0; i < slots.size(); ++i) {
    // A new capture for each slot means the exact comparison below fails on a missing trace as
    // well as on a second one.
    DebugCapture debug;
    slots[i]();
    EXPECT_EQ(debug.lines(), std::vector<std::string>{kMainPartTrace}) << "slot " << i;
  }
  EXPECT_EQ(controllerTable.getCount(), 0) << "the base's setController stores nothing";
}

TEST(MainPart, TheFiveServicesDefaultToNeutralAnswersWithATrace) {
  EmptyPart part;
  DebugCapture debug;
  EXPECT_EQ(part.getSyncValue(), 0);
  EXPECT_EQ(part.isNoteOn(3), 0);
  EXPECT_EQ(part.getController(12), 0.0f);
  EXPECT_EQ(part.getBeat(), 0.0f);
  EXPECT_EQ(part.getRenderer(), nullptr);
  // Five standard traces out of five lines in total: one for each call, and nothing from MainPart.
  EXPECT_EQ(debug.count(kStdTrace), 5);
  EXPECT_EQ(static_cast<int>(debug.lines().size()), 5);
}

TEST(PartChild, ServicesAreAnsweredByTheParentAlongTheWholeChain) {
  AnsweringPart part;
  Scene scene(&part);
  Scene layer(&scene);  // a child whose parent is itself a child
  controllerTable.clear();
  controllerTable.set(12, 0.75f);
  DebugCapture debug;
  // The calls go through the base pointer, as a part's callers see it. For scene the answer is one
  // step away; for layer it passes through scene first.
  for (PartSTDFunctions* child : {static_cast<PartSTDFunctions*>(&scene), static_cast<PartSTDFunctions*>(&layer)}) {
    EXPECT_EQ(child->getSyncValue(), 7);
    EXPECT_EQ(child->isNoteOn(3), 100);
    EXPECT_EQ(child->isNoteOn(4), 0);
    EXPECT_EQ(child->getController(12), 0.75f);
    EXPECT_EQ(child->getBeat(), 0.25f);
    EXPECT_EQ(child->getRenderer(), reinterpret_cast<Renderer*>(&part));
  }
  // A service answered by a base default instead of the parent would have left a trace here.
  EXPECT_TRUE(debug.lines().empty());
  controllerTable.clear();
}

TEST(ControllerValues, TheTableGrowsToTheHighestIndexSetAndReadsZeroBeyond) {
  ControllerValues table;
  EXPECT_EQ(table.get(10), 0.0f) << "before any tick";
  table.set(4, 0.5f);
  EXPECT_EQ(table.getCount(), 5);
  EXPECT_EQ(table.get(4), 0.5f);
  EXPECT_EQ(table.get(3), 0.0f) << "entries made by growing are 0";
  // Dividing by 254 makes the last entry exactly 254/254 = 1. The count is the highest index plus
  // one, so 255 entries end at index 254 and index 255 already reads 0.
  for (int i = 0; i < 255; ++i) table.set(i, static_cast<float>(i) / 254.0f);
  EXPECT_EQ(table.getCount(), 255);
  EXPECT_EQ(table.get(254), 1.0f);
  EXPECT_EQ(table.get(255), 0.0f);
  EXPECT_EQ(table.get(-1), 0.0f);
  table.set(-1, 1.0f);
  EXPECT_EQ(table.getCount(), 255) << "a negative index writes nothing";
}

}  // namespace
