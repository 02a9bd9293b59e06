// The file container: generating, saving and serving files, extraction,
// setup in each mode, and unsafe names and damaged or hostile containers.
#include "foundation/wContainer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/IniFile.h"
#include "foundation/wFile.h"
#include "foundation/FileLayerFixture.h"

namespace {

// The unpacked container format, built and read by hand.
std::string int32Bytes(int32_t value) {
  // The string gets its four bytes first, so that memcpy has room to write into. The bytes are in
  // the order of the machine running the test.
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// An entry is the name's length, the name, a zero byte that the length does not count, the data's
// size and the data. Name "a" with data "b" takes 4 + 1 + 1 + 4 + 1 = 11 bytes.
std::string entryBytes(const std::string& name, const std::string& data) {
  return int32Bytes(static_cast<int32_t>(name.size())) + name + std::string(1, '\0') +
         int32Bytes(static_cast<int32_t>(data.size())) + data;
}

struct StoredEntry {
  std::string name;
  std::string data;
};

// Gives true only if the content is well formed up to its last byte. After a failure, out still
// holds the entries read before it, so callers check the result first.
bool parseContainer(const std::string& content, std::vector<StoredEntry>& out) {
  size_t at = 0;
  auto take = [&](size_t n, std::string& into) {
    // The position does not pass the size, so this subtraction cannot wrap. Testing at + n against
    // the size could, for a huge n.
    if (content.size() - at < n) return false;
    into = content.substr(at, n);
    at += n;
    return true;
  };
  auto takeInt = [&](int32_t& value) {
    std::string bytes;
    if (!take(4, bytes)) return false;
    std::memcpy(&value, bytes.data(), 4);
    return true;
  };
  int32_t count = 0;
  if (!takeInt(count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    StoredEntry entry;
    int32_t n = 0, s = 0;
    std::string zero;
    // A negative length turns into a huge size_t in the cast and then fails the check in take.
    if (!takeInt(n) || !take(static_cast<size_t>(n), entry.name) || !take(1, zero) || zero[0] != '\0') return false;
    if (!takeInt(s) || !take(static_cast<size_t>(s), entry.data)) return false;
    out.push_back(entry);
  }
  // Bytes left over after the last entry count as an error, so a stored count that is too low is
  // noticed as well.
  return at == content.size();
}

// The names come in the container's own order, which the duplicate test compares exactly.
std::vector<std::string> namesOf(wContainer& container) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < container.getEntryCount(); ++i) names.push_back(container.getEntry(i).getName().getChars());
  return names;
}

}  // namespace

// Gives the tests both ends of a container's life: generate records names for a later save, while
// installContainer and useContainer put handmade content on disk and load it. The container and
// its flags are shared objects, so tests with several runs reset in between.
class wContainerTest : public FileLayerTest {
 protected:
  // A generating run that reads `names` (relative to the base directory).
  void generate(const std::vector<std::string>& names) {
    // This must come before the files are opened, as it switches the recording on.
    fileContainer.setup("run", true);
    for (const std::string& name : names) {
      // Opening is enough to record the name, even if the file does not exist. The object closes
      // again at the end of each pass.
      wFile file(String(path(name).c_str()), false);
    }
  }
  std::string containerFile() const { return path("run.pkd"); }
  // The content is packed here, so a test can write the unpacked layout by hand, including a
  // broken one.
  void installContainer(const std::string& unpackedContent) { writeBytes(containerFile(), zlibPack(unpackedContent)); }
  void useContainer() {
    fileContainer.setup("run", false);  // useContainer is not set: nothing loads
    // The flag is set by hand and the container loaded directly, which leaves the global settings
    // untouched.
    readFromContainer = true;
    fileContainer.load();
  }
};

TEST_F(wContainerTest, GeneratingRunStoresEachFileReadOnceWithPackedBytesUnchanged) {
  std::string packedObject = zlibPack(sampleContent(3000));
  writeBytes(path("textures/a.jpg"), "jpeg bytes");
  writeBytes(path("objects/b.vyn"), packedObject);
  generate({"textures\\a.jpg", "objects\\b.vyn", "textures\\a.jpg", "textures\\a.jpg"});
  // A generating run still reads from the disk.
  EXPECT_FALSE(readFromContainer);
  fileContainer.save();

  std::string unpacked;
  ASSERT_TRUE(zlibUnpack(readBytes(containerFile()), unpacked, 1 << 20));
  std::vector<StoredEntry> stored;
  ASSERT_TRUE(parseContainer(unpacked, stored));
  // Four openings of two names give two entries, in the order of first use.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].name, "textures\\a.jpg");
  EXPECT_EQ(stored[0].data, "jpeg bytes");
  EXPECT_EQ(stored[1].name, "objects\\b.vyn");
  // The file was already packed on disk and must be stored byte for byte, not unpacked. Comparing
  // inside EXPECT_TRUE keeps the binary data out of a failure message.
  EXPECT_TRUE(stored[1].data == packedObject);
}

TEST_F(wContainerTest, SavedContainerServesTheFilesInALaterRun) {
  std::string content = sampleContent(200000);
  writeBytes(path("data/big.txt"), content);
  writeBytes(path("data/m.vyn"), zlibPack("mesh"));
  writeBytes(path("data/empty.txt"), "");
  generate({"data/big.txt", "data/m.vyn", "data/empty.txt"});
  fileContainer.save();
  // With the directory gone, the container is the only place the files can come from below.
  std::filesystem::remove_all(path("data"));

  // The recorded entries are dropped first, so the count of three checked next comes from loading.
  fileContainer.reset();
  useContainer();
  ASSERT_EQ(fileContainer.getEntryCount(), 3);
  // The second file was packed on disk, yet its expected text is the plain "mesh": a file served
  // from the container is unpacked on reading just as one from the disk is.
  for (const auto& c : {std::make_pair("data/big.txt", content), std::make_pair("data/m.vyn", std::string("mesh")),
                        std::make_pair("data/empty.txt", std::string())}) {
    EXPECT_TRUE(fileExists(String(path(c.first).c_str()))) << c.first;
    wFile file(String(path(c.first).c_str()), false);
    ASSERT_TRUE(file.isOpened()) << c.first;
    std::string got(static_cast<size_t>(file.size(true)), '\0');
    // The empty file has nothing to read; its check is that it opens and has size zero.
    if (!got.empty()) file.read(got.data(), static_cast<int>(got.size()));
    EXPECT_TRUE(got == c.second) << c.first;
    EXPECT_FALSE(file.isDamaged()) << c.first;
  }
}

// Loaded entries keep their bytes in the container's one unpacked block:
// loading again replaces them, and a copy of an entry owns its bytes.
TEST_F(wContainerTest, LoadedEntriesAndTheirCopiesServeTheirBytes) {
  // The second entry is packed twice, once by itself and once with the whole container.
  std::string first = int32Bytes(2) + entryBytes("a.txt", "first a") + entryBytes("b.vyn", zlibPack("first b"));
  std::string second = int32Bytes(1) + entryBytes("a.txt", sampleContent(100000));
  installContainer(first);
  useContainer();
  ASSERT_EQ(fileContainer.getEntryCount(), 2);
  // One copy is made by the constructor and one by assignment, both before the next load replaces
  // the block they were made from.
  wContainerFileEntry copy(fileContainer.getEntry(0));
  wContainerFileEntry assigned;
  assigned = fileContainer.getEntry(1);
  wFile packed(String(path("b.vyn").c_str()), false);
  EXPECT_EQ(readAll(packed), "first b");

  installContainer(second);
  fileContainer.load();
  ASSERT_EQ(fileContainer.getEntryCount(), 1);
  wFile plain(String(path("a.txt").c_str()), false);
  EXPECT_TRUE(readAll(plain) == sampleContent(100000));
  // Reset comes before the copies are read. A copy that merely pointed into the container's block
  // would now read freed memory.
  fileContainer.reset();
  EXPECT_EQ(std::string(copy.getData(), static_cast<size_t>(copy.getSize())), "first a");
  // The entry holds the stored bytes, still packed, whereas wFile above gave the plain text of the
  // same entry.
  EXPECT_EQ(std::string(assigned.getData(), static_cast<size_t>(assigned.getSize())), zlibPack("first b"));
}

// The first of each name stays, but the order may change: in the third row the second "A" goes and
// the last entry, "C", takes its place ahead of "B". In the first row the last entry is itself a
// duplicate, so an entry moved into a gap has to be checked too.
TEST_F(wContainerTest, RemoveDuplicatesKeepsTheFirstOfEachName) {
  const struct {
    std::vector<std::string> recorded;
    std::vector<std::string> left;
  } cases[] = {
      {{"A", "B", "A", "C", "A"}, {"A", "B", "C"}},
      {{"A", "B", "B", "C"}, {"A", "B", "C"}},
      {{"A", "A", "B", "C"}, {"A", "C", "B"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    fileContainer.reset();
    for (const std::string& name : c.recorded) fileContainer.addFile(String(name.c_str()));
    fileContainer.removeDuplicates();
    EXPECT_EQ(namesOf(fileContainer), c.left);
  }
}

TEST_F(wContainerTest, LookupsAreExactAndNeedLoadedData) {
  installContainer(int32Bytes(2) + entryBytes("textures\\a.jpg", "x") + entryBytes("textures/b.jpg", "y"));
  useContainer();
  // A name is found with or without the base directory in front. Letter case and the kind of slash
  // must match the stored name, as the two failing lookups below show.
  EXPECT_NE(fileContainer.findFile(String((base + "textures\\a.jpg").c_str())), nullptr);
  EXPECT_NE(fileContainer.findFile("textures\\a.jpg"), nullptr);
  EXPECT_EQ(fileContainer.findFile(String((base + "Textures\\A.jpg").c_str())), nullptr);
  EXPECT_EQ(fileContainer.findFile(String((base + "textures/a.jpg").c_str())), nullptr);
  // Recording stores only a name. Without data the entry has nothing to serve, so the lookup
  // passes over it.
  fileContainer.addFile(String((base + "recorded.txt").c_str()));
  EXPECT_EQ(fileContainer.findFile(String((base + "recorded.txt").c_str())), nullptr) << "recorded, not loaded";
  EXPECT_TRUE(debug.contains("Name:[textures\\a.jpg] fileSize:1"));
}

TEST_F(wContainerTest, EmptyAndMissingContainers) {
  // A count of zero is a valid container: the listing still prints its heading, and no entry
  // follows.
  installContainer(int32Bytes(0));
  useContainer();
  EXPECT_EQ(fileContainer.getEntryCount(), 0);
  EXPECT_TRUE(debug.contains("--  wContainer Debug Output ------------------"));

  std::filesystem::remove(containerFile());
  fileContainer.reset();
  useContainer();
  // The message gives the name passed to setup, without the ending of the file.
  EXPECT_TRUE(debug.contains("wContainer::load - file not found:run"));
}

TEST_F(wContainerTest, UnreadableRecordedFileIsLeftOut) {
  writeBytes(path("here.txt"), "here");
  generate({"here.txt", "gone.txt"});
  // The recorded files are read only now, which is when the missing one is noticed.
  fileContainer.save();
  EXPECT_TRUE(debug.contains("wContainerFileEntry::loadFile - file not found"));
  EXPECT_TRUE(debug.consoleContains("wContainer::save - left out, not readable:gone.txt"));
  std::string unpacked;
  std::vector<StoredEntry> stored;
  ASSERT_TRUE(zlibUnpack(readBytes(containerFile()), unpacked, 1 << 16));
  // The stored count must leave out the missing file too. With a count of two the parser would run
  // out of content and fail.
  ASSERT_TRUE(parseContainer(unpacked, stored));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "here.txt");
}

TEST_F(wContainerTest, FailedSaveKeepsTheOldContainer) {
  installContainer(int32Bytes(0));
  std::string before = readBytes(containerFile());
  writeBytes(path("a.txt"), "a");
  generate({"a.txt"});
  // The fault is set after the generating run and just before the save, so it strikes when the
  // finished file should replace the old one.
  sysInjectFault("sysCommitReplace");
  fileContainer.save();
  EXPECT_TRUE(debug.contains("wContainer::save - couldn't write container (writing to the disk failed):" +
                             containerFile()));
  // The old container must be unchanged to the byte, not merely present.
  EXPECT_EQ(readBytes(containerFile()), before);
}

TEST_F(wContainerTest, ExtractionCreatesTheDirectoriesBelowTheBase) {
  // The test creates no directories for these entries. Backslashes in a stored name separate
  // directories, so the first one needs two levels made for it.
  installContainer(int32Bytes(2) + entryBytes("textures\\sub\\x.jpg", "picture") + entryBytes("top.txt", "top"));
  useContainer();
  fileContainer.extractContainer();
  EXPECT_EQ(readBytes(path("textures/sub/x.jpg")), "picture");
  EXPECT_EQ(readBytes(path("top.txt")), "top");
}

// A file asked for in two letter cases is stored under both spellings (a
// lookup keeps to the case) and comes back from an extraction under the
// name it had on disk, whichever spelling was asked for first.
TEST_F(wContainerTest, AFileAskedForInTwoLetterCasesIsExtractedUnderItsOwnName) {
  // Both orders are tried, because an extraction that simply used the first recorded spelling
  // would pass in one of them.
  const std::vector<std::vector<std::string>> orders = {{"textures/TRONIC.jpg", "textures/tronic.jpg"},
                                                        {"textures/tronic.jpg", "textures/TRONIC.jpg"}};
  for (const std::vector<std::string>& asked : orders) {
    SCOPED_TRACE(asked[0] + " asked for first");
    fileContainer.reset();
    std::filesystem::remove_all(base);
    writeBytes(path("textures/tronic.jpg"), "picture");
    generate(asked);
    fileContainer.save();
    // The original is removed, so that the file found at the end was written by the extraction.
    std::filesystem::remove_all(path("textures"));

    fileContainer.reset();
    useContainer();
    for (const std::string& name : asked) EXPECT_NE(fileContainer.findFile(String(path(name).c_str())), nullptr);
    fileContainer.extractContainer();
    std::vector<std::string> files = allFiles();
    std::sort(files.begin(), files.end());
    // Exactly one picture may come back. On a disk that tells letter cases apart, writing both
    // spellings would leave two files here.
    EXPECT_EQ(files, (std::vector<std::string>{"base/run.pkd", "base/textures/tronic.jpg"}));
    EXPECT_EQ(readBytes(path("textures/tronic.jpg")), "picture");
  }
}

// The settings are global and only ever appended to, so this runs in a
// child process of its own.
TEST_F(wContainerTest, SetupInUsingModeLoadsAndExtracts) {
  installContainer(int32Bytes(1) + entryBytes("out\\file.txt", "extracted"));
  auto run = [this] {
    // 39 is the number of characters in the text.
    iniFile.parseText("useContainer true extractContainer true", 39);
    fileContainer.setup("run", false);
    // Neither load nor extractContainer is called here, so the loaded entry and the file on disk
    // show that setup did both on its own.
    bool good = readFromContainer && !recordUsedFiles && fileContainer.getEntryCount() == 1 &&
                readBytes(path("out/file.txt")) == "extracted";
    // The result travels as the exit code, the one thing the parent process checks.
    std::exit(good ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// Two dots are refused only as a whole part of the path, between slashes of either kind: "a..b"
// and "..x\a" pass, "a\.." does not. Also refused are names that start at a root or a drive, the
// empty name, and one that ends in a separator and so names no file.
TEST_F(wContainerTest, UnsafeNames) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"textures\\a.jpg", true}, {"a/b/c.txt", true},       {"..x\\a", true},       {"a..b", true},
      {"..\\evil.txt", false},   {"a/../../evil", false},    {"a\\..", false},       {"/etc/evil", false},
      {"\\rooted", false},       {"C:\\evil.txt", false},    {"c:evil", false},      {"", false},
      {"dir\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wContainer::isSafeEntryName(c.name), c.safe) << c.name;
}

// Damaged and hostile containers: each gives its error, loads nothing it
// cannot trust, and nothing is written outside the base directory.
TEST_F(wContainerTest, DamagedAndHostileContainers) {
  std::string outside = dir.path() + "outside.txt";  // beside the base directory
  // This content is valid. Some rows damage it by a few bytes, such as the one that drops the last
  // byte, leaving three bytes of data for a stored size of four.
  std::string good = int32Bytes(1) + entryBytes("good.txt", "good");
  std::string packedGood = zlibPack(good);
  const auto damaged = [](const std::string& why) {
    return "wContainer::load - damaged container file (" + why + "):run";
  };
  const std::string cut = damaged("it ends before its content does");
  const std::string unpacked = damaged("not one whole packed stream");
  // The rows go from the outside in: the packed stream, the count, a name's length, a data size,
  // and last the names. Only the last row loads its entries, all six, because names are judged at
  // extraction and not at loading.
  const struct {
    const char* what;
    std::string packed;
    std::string message;  // on the console
    int entries;
  } cases[] = {
      {"truncated stream", packedGood.substr(0, packedGood.size() - 3), unpacked, 0},
      {"corrupt stream", std::string("\x78\xDA\xFF\xFF\xFF\xFF", 6), unpacked, 0},
      {"count cut off", zlibPack(std::string("\x01\x00", 2)), cut, 0},
      {"negative count", zlibPack(int32Bytes(-1)), damaged("stored count -1 does not fit the file"), 0},
      {"huge count", zlibPack(int32Bytes(1000000000) + entryBytes("a", "b")),
       damaged("stored count 1000000000 does not fit the file"), 0},
      {"count above entries", zlibPack(int32Bytes(3) + entryBytes("a", "b") + entryBytes("c", "d")),
       damaged("stored count 3 does not fit the file"), 0},
      {"negative name length", zlibPack(int32Bytes(1) + int32Bytes(-5) + std::string(20, 'x')),
       damaged("stored length -5 does not fit the file"), 0},
      {"name longer than the file", zlibPack(int32Bytes(1) + int32Bytes(1 << 30) + std::string(20, 'x')),
       damaged("stored length 1073741824 does not fit the file"), 0},
      {"negative size", zlibPack(int32Bytes(1) + int32Bytes(1) + std::string("a\0", 2) + int32Bytes(-1)),
       damaged("stored size -1 does not fit the file"), 0},
      {"size beyond the data", zlibPack(good.substr(0, good.size() - 1)),
       damaged("stored size 4 does not fit the file"), 0},
      {"hostile names", zlibPack(int32Bytes(6) + entryBytes("..\\..\\evil.txt", "evil") +
                                 entryBytes(outside, "evil") + entryBytes("C:\\evil.txt", "evil") +
                                 entryBytes("sub/../../evil.txt", "evil") + entryBytes("\\evil.txt", "evil") +
                                 entryBytes("good.txt", "good")),
       "wContainer::extractContainer - refused unsafe name:..\\..\\evil.txt", 6},
  };
  for (const auto& c : cases) {
    fileContainer.reset();
    // Starting from an empty directory makes the file list at the end of the pass belong to this
    // row alone.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    // Without this, a message from an earlier row could satisfy the check for a later one.
    debug.clear();
    writeBytes(containerFile(), c.packed);
    useContainer();
    EXPECT_EQ(fileContainer.getEntryCount(), c.entries) << c.what;
    // Extraction also runs after a failed load, when it must find nothing to write.
    fileContainer.extractContainer();
    EXPECT_TRUE(debug.consoleContains(c.message)) << c.what << ": " << c.message;
    std::vector<std::string> expected{"base/run.pkd"};
    if (c.entries > 0) expected.push_back("base/good.txt");
    // The list starts one level above the base directory, as its "base/" prefixes show, so a file
    // written beside the base would appear in it.
    std::vector<std::string> files = allFiles();
    // Directory listings come in no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << c.what;
  }
  // The entry with a leading backslash would land here if its name were taken as a path from the
  // root.
  EXPECT_FALSE(std::filesystem::exists("/evil.txt"));
  // The debug output is cleared for each row, so this sees the messages of the last one. The row
  // with the hostile names must therefore stay at the end of the table.
  EXPECT_TRUE(debug.consoleContains("wContainer::extractContainer - refused unsafe name:" + outside));
}
