// Hostile stored files: packed files that would unpack past the budget of
// their kind, and counts that fit the bytes that follow (within the budget)
// but whose elements could never be held. Each is a clear error naming the
// file, nothing is allocated for the elements, and nothing crashes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "app/MidiDemo.h"
#include "foundation/FileLayerFixture.h"
#include "foundation/System.h"
#include "foundation/wContainer.h"
#include "foundation/wFile.h"
#include "support/PackedZeros.h"

namespace {

std::string int32Bytes(int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Why a packed file past its budget is refused.
std::string refusal(int budget, const char* kind) {
  return "refused, it unpacks to more than " + std::to_string(budget) + " MiB, the most a ." + std::string(kind) +
         " file may hold";
}

class HostileFilesTest : public FileLayerTest {
 protected:
  // A container holding one file: `name` with `bytes`, packed whole.
  static std::string containerOf(const std::string& name, const std::string& bytes) {
    std::string content = int32Bytes(1) + int32Bytes(static_cast<int32_t>(name.size())) + name +
                          std::string(1, '\0') + int32Bytes(static_cast<int32_t>(bytes.size())) + bytes;
    return zlibPack(content);
  }
};

TEST_F(HostileFilesTest, PackedFilesPastTheBudgetOfTheirKindAreRefusedNamingTheFile) {
  const size_t mib = size_t(1) << 20;
  struct Case {
    const char* what;
    const char* file;
    std::string header;
    size_t unpacked;
    std::function<int32_t(const std::string&)> read;  // what the reader kept
    std::string told;                                 // the reader's one console line, or ""
  };
  const auto readDemo = [](const std::string& path) {
    MidiDemo demo;
    wFile file(String(path.c_str()), false);
    demo.import(file);
    return demo.getCount();
  };
  const auto readContainer = [](const std::string&) {
    fileContainer.setup("run", false);
    readFromContainer = true;
    fileContainer.load();
    return fileContainer.getEntryCount();
  };
  // A file read on its own keeps the refusal for the reader that gives up
  // on it to tell (the object's loader does, RM_ObjectTest).
  const auto readObject = [](const std::string& path) {
    wFile file(String(path.c_str()), false);
    return std::string(file.getDamage().getChars()) == refusal(256, "vyn") ? file.size(true) : -1;
  };
  const Case cases[] = {
      // The sweep's: a 1 MB stream of 1 GiB of zeros.
      {"a recorded stream of 1 GiB", "rec.dmo", int32Bytes(67108863), size_t(1) << 30, readDemo,
       "MidiDemo::import - damaged stream (" + refusal(64, "dmo") + "):[" + path("rec.dmo") + "]"},
      {"a recorded stream one byte past its budget", "rec.dmo", int32Bytes(0), 64 * mib + 1, readDemo,
       "MidiDemo::import - damaged stream (" + refusal(64, "dmo") + "):[" + path("rec.dmo") + "]"},
      {"a container one byte past its budget", "run.pkd", int32Bytes(0), 512 * mib + 1, readContainer,
       "wContainer::load - damaged container file (" + refusal(512, "pkd") + "):run"},
      {"an object one byte past its budget", "big.vyn", int32Bytes(0), 256 * mib + 1, readObject, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writePackedZeros(path(c.file), c.header, c.unpacked);
    debug.clear();
    EXPECT_EQ(c.read(path(c.file)), 0);
    // One line for the fault, on the console, naming the file.
    EXPECT_EQ(debug.consoleLines(), c.told.empty() ? std::vector<std::string>() : std::vector<std::string>{c.told});
    sysTakeQuitRequest();
    fileContainer.reset();
  }
}

// A packed file inside the container keeps to the budget of its kind too.
TEST_F(HostileFilesTest, APackedFileInTheContainerPastItsBudgetIsRefused) {
  writePackedZeros(path("bomb.vyn"), int32Bytes(0), (size_t(256) << 20) + 1);
  writeBytes(path("run.pkd"), containerOf("objects/big.vyn", readBytes(path("bomb.vyn"))));
  fileContainer.setup("run", false);
  readFromContainer = true;
  fileContainer.load();
  ASSERT_EQ(fileContainer.getEntryCount(), 1);
  debug.clear();
  wFile file(String(path("objects/big.vyn").c_str()), false);
  EXPECT_TRUE(file.isDamaged());
  EXPECT_EQ(file.size(true), 0);
  EXPECT_EQ(std::string(file.getDamage().getChars()), refusal(256, "vyn"));
}

// A packed write keeps to the same budget, so nothing is written that would
// be refused when read: the previous file stays.
TEST_F(HostileFilesTest, APackedWritePastItsBudgetFailsAndKeepsThePreviousFile) {
  writeBytes(path("take.dmo"), zlibPack("previous"));
  std::string block(size_t(1) << 20, '\0');
  wFile file(String(path("take.dmo").c_str()), true);
  for (int i = 0; i < 64; ++i) file.write(block.data(), static_cast<int>(block.size()));
  EXPECT_FALSE(file.isDamaged()) << "exactly the budget";
  file.write(block.data(), 1);
  file.close();
  EXPECT_TRUE(file.isDamaged());
  EXPECT_EQ(file.getDamage(), "more than 64 MiB to pack, the most a .dmo file may hold");
  std::string kept;
  EXPECT_TRUE(zlibUnpack(readBytes(path("take.dmo")), kept, 8));
  EXPECT_EQ(kept, "previous");
}

TEST_F(HostileFilesTest, CountsWhoseElementsCannotBeHeldAreClearErrors) {
  const int32_t entries = 30000000;       // 9 stored bytes each when empty: 270 MB, within the budget
  const size_t bound = size_t(64) << 20;  // far below what the count asks for
  struct Case {
    const char* what;
    const char* file;
    std::string header;
    size_t unpacked;
    std::function<int32_t(const std::string&)> read;  // the elements kept
    std::string told;                                 // the reader's report, naming count, size and file
  };
  const Case cases[] = {
      {"a container of 30 million empty entries", "run.pkd", int32Bytes(entries), 4 + 9 * size_t(entries),
       [](const std::string&) {
         fileContainer.setup("run", false);
         readFromContainer = true;
         fileContainer.load();
         return fileContainer.getEntryCount();
       },
       "wContainer::load - damaged container file (30000000 elements of " +
           std::to_string(sizeof(wContainerFileEntry)) + " bytes cannot be allocated):run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writePackedZeros(path(c.file), c.header, c.unpacked);
    debug.clear();
    memResetLargestRequest();
    EXPECT_EQ(c.read(path(c.file)), 0);
    EXPECT_LT(memLargestRequest(), bound);
    EXPECT_EQ(debug.consoleLines(), std::vector<std::string>{c.told});
    sysTakeQuitRequest();
  }
}

}  // namespace
