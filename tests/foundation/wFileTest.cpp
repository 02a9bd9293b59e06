// wFile: plain and packed files, the inflating budget, damaged content, failed
// writes, the container, the open hook and the stop signal at every open.
#include "foundation/wFile.h"

#include <signal.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/FileLayerFixture.h"
#include "platform/sys/Signals.h"

namespace {

// `content` deflated and flushed, the stream left open, then a byte no
// deflate block begins with: whatever inflates past `content` fails.
std::string packedThenDamaged(const std::string& content) {
  // Zeroed because deflateInit reads the allocator pointers, and null ones select zlib's own
  // allocator.
  z_stream z{};
  deflateInit(&z, 9);
  // deflateBound covers a stream that is finished in one call; the 16 extra bytes leave space for
  // the marker a flush appends, so one deflate call can take all the input.
  std::string packed(deflateBound(&z, content.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  // A full flush ends on a byte boundary and puts out all of the content without a final block.
  // The inflater therefore expects another block header next; after Z_FINISH it would take the
  // added byte for part of the check sum.
  deflate(&z, Z_FULL_FLUSH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  // The low three bits of 0xff are all set: the final-block flag is 1 and the block type is 3,
  // which deflate reserves, so inflating fails on this very byte.
  return packed + "\xff";
}

// The extension in the name decides whether the file is packed. The close is what puts the content
// on disk, so a test can read the file as soon as this returns.
void writeAll(const std::string& name, const std::string& content) {
  wFile file(String(name.c_str()), true);
  file.write(content.data(), static_cast<int>(content.size()));
  file.close();
}

}  // namespace

// What follows the last dot decides, so "model.vyn.bak" is plain. A name without a dot counts as
// its own extension, which makes a bare "vyn" packed.
TEST(wFileNames, PackedExtensionsAreExactAndLowerCase) {
  const struct {
    const char* name;
    bool packed;
  } cases[] = {{"model.vyn", true},  {"rec.dmo", true},        {"data.pkd", true},  {"vyn", true},
               {"pkd", true},        {"model.VYN", false},     {"model.vyn.bak", false}, {"model", false},
               {"dir\\x.vyn", true}, {"model.vynx", false}};
  for (const auto& c : cases) EXPECT_EQ(wFile::isPackedName(c.name), c.packed) << c.name;
}

using wFileTest = FileLayerTest;

// A limit of 1 MiB: content up to it inflates whole; past it the stream is
// refused as over the limit, as soon as inflating passes it (the damage
// beyond is never reached), and damage before it is damage.
TEST_F(wFileTest, InflatingStopsAsSoonAsItPassesTheLimit) {
  const int32_t limit = 1 << 20;
  const std::string atLimit(limit, 'z');
  // The third case holds 1 MiB plus 65536 bytes before its bad byte, so the limit is passed first
  // and the answer is overLimit. The fourth holds only 65536 bytes before it, well under the
  // limit, so the damage is met first.
  const struct {
    const char* what;
    std::string packed;
    Unpacked result;
    size_t size;
  } cases[] = {
      {"exactly the limit", zlibPack(atLimit), Unpacked::whole, size_t(limit)},
      {"one byte past it", zlibPack(atLimit + "z"), Unpacked::overLimit, 0},
      {"past it, damaged further on", packedThenDamaged(atLimit + std::string(65536, 'z')), Unpacked::overLimit, 0},
      {"damaged before it", packedThenDamaged(std::string(65536, 'z')), Unpacked::damaged, 0},
  };
  for (const auto& c : cases) {
    ByteBlock unpacked;
    EXPECT_EQ(uncompressWithin(c.packed.data(), static_cast<int32_t>(c.packed.size()), unpacked, limit), c.result)
        << c.what;
    // A refused stream leaves no partial output behind: the block's size is 0 for both overLimit
    // and damaged.
    EXPECT_EQ(unpacked.size(), c.size) << c.what;
  }
}

TEST_F(wFileTest, PackedFilesRoundTripAndAreOneZlibStream) {
  // 17 MiB: larger than any fixed packing area would hold.
  for (size_t size : {size_t{0}, size_t{1}, size_t{70000}, size_t{17} << 20}) {
    std::string name = path("round.vyn");
    // Below 100000 bytes the whole content is sample data. The 17 MiB case starts from 4096 bytes
    // and is doubled by the loop to 16 MiB, and a last partial copy adds the remaining 1 MiB. For
    // size 0 the loop does not run.
    std::string content = sampleContent(size < 100000 ? size : 4096, static_cast<unsigned>(size));
    while (content.size() < size) content += content.substr(0, size - content.size());  // packs fast
    writeAll(name, content);

    std::string onDisk = readBytes(name);
    // Even empty content packs to a stream with a header, so both header bytes must exist before
    // they are indexed.
    ASSERT_GE(onDisk.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(onDisk[0]), 0x78) << size;  // zlib header, level 9
    EXPECT_EQ(static_cast<unsigned char>(onDisk[1]), 0xDA) << size;
    std::string inflated;
    // The bytes on disk are unpacked here without wFile. A writer and a reader that shared one
    // mistake would still pass the round trip below.
    ASSERT_TRUE(zlibUnpack(onDisk, inflated, size)) << size;
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of up to 17 MiB.
    EXPECT_TRUE(inflated == content) << size;

    wFile file(String(name.c_str()), false);
    ASSERT_TRUE(file.isOpened());
    EXPECT_EQ(file.size(true), static_cast<int>(size));
    EXPECT_TRUE(readAll(file) == content) << size;
    // Checked after the read: taking exactly the whole content must not count as reading past the
    // end.
    EXPECT_FALSE(file.isDamaged());
  }
}

TEST_F(wFileTest, PackedFileWrittenByZlibReadsBack) {
  std::string content = sampleContent(5000);
  writeBytes(path("z.dmo"), zlibPack(content));
  wFile file(String(path("z.dmo").c_str()), false);
  EXPECT_EQ(readAll(file), content);
  EXPECT_FALSE(file.isDamaged());
}

TEST_F(wFileTest, PlainFileRoundTripWithSizeTellAndSeek) {
  std::string name = path("plain.txt");
  writeAll(name, "0123456789");
  EXPECT_EQ(readBytes(name), "0123456789");

  wFile file(String(name.c_str()), false);
  EXPECT_EQ(file.size(true), 10);
  EXPECT_EQ(file.size(false), 10);
  // From offset 4 the two bytes read are "45", which moves the position to 6 and leaves 10 - 6 = 4
  // bytes.
  file.seek(4);
  char two[2];
  file.read(two, 2);
  EXPECT_EQ(std::string(two, 2), "45");
  EXPECT_EQ(file.tell(), 6);
  EXPECT_EQ(file.bytesRemaining(), 4);
  EXPECT_FALSE(file.isDamaged());
}

// Contents ending just before, at and just after powers of two: content
// that packs like records (the first room to spare) and content that packs
// to almost nothing (the room grows by doubling from its smallest size and
// is exactly full when the stream ends at a power of two).
TEST_F(wFileTest, PackedContentAroundRoomSizesReadsBack) {
  const struct {
    const char* what;
    std::string (*make)(size_t size);
  } kinds[] = {{"records", [](size_t size) { return sampleContent(size, static_cast<unsigned>(size)); }},
               {"one byte repeated", [](size_t size) { return std::string(size, 'v'); }}};
  for (const auto& kind : kinds) {
    for (size_t power : {size_t{1} << 16, size_t{1} << 18, size_t{1} << 20}) {
      // For the power 65536 this gives 65535, 65536 and 65537, so growth that is off by one byte
      // shows on one side or the other.
      for (size_t size : {power - 1, power, power + 1}) {
        std::string content = kind.make(size);
        std::string name = path("steps.vyn");
        writeBytes(name, zlibPack(content));
        wFile file(String(name.c_str()), false);
        // Asked before anything is read: damage in a packed file is already known once it is open.
        EXPECT_FALSE(file.isDamaged()) << kind.what << " " << size;
        EXPECT_EQ(file.size(true), static_cast<int>(size)) << kind.what;
        EXPECT_TRUE(readAll(file) == content) << kind.what << " " << size;
      }
    }
  }
}

// A closed file's blocks go to the next one: files read one after another,
// growing, shrinking and open at the same time, keep their own contents.
TEST_F(wFileTest, PackedFilesReadInTurnAndTogetherKeepTheirContent) {
  std::vector<std::string> contents;
  // The order matters: the sizes go up and down, with an empty file between large ones, so a block
  // left by one file is too small for some successors and far too large for others.
  for (size_t size : {size_t{300000}, size_t{1000}, size_t{3} << 20, size_t{70000}, size_t{0}, size_t{2} << 20}) {
    contents.push_back(sampleContent(size < 100000 ? size : 4096, static_cast<unsigned>(size)));
    while (contents.back().size() < size) contents.back() += contents.back().substr(0, size - contents.back().size());
    // The number is taken after the push, so contents[0] is in f1.vyn; the name lambda adds 1 to
    // match.
    writeBytes(path("f" + std::to_string(contents.size()) + ".vyn"), zlibPack(contents.back()));
  }
  auto name = [&](size_t i) { return String(path("f" + std::to_string(i + 1) + ".vyn").c_str()); };
  // The second pass begins with whatever blocks the first one left, so even the first file is then
  // read after others.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < contents.size(); ++i) {
      wFile file(name(i), false);
      EXPECT_TRUE(readAll(file) == contents[i]) << i;
    }
  }
  wFile first(name(2), false);
  wFile second(name(0), false);
  wFile third(name(5), false);
  EXPECT_TRUE(readAll(second) == contents[0]);
  second.close();
  // Opened after second has closed and while first and third are still unread. If it were given a
  // block still in use by either of them, their comparisons below would fail.
  wFile fourth(name(3), false);
  EXPECT_TRUE(readAll(first) == contents[2]);
  EXPECT_TRUE(readAll(third) == contents[5]);
  EXPECT_TRUE(readAll(fourth) == contents[3]);
}

TEST_F(wFileTest, DamagedPackedFilesOpenEmptyAndDamaged) {
  // A small stream and one of 1.5 MiB, damaged at the start, the middle and
  // near the end.
  for (size_t size : {size_t{4000}, size_t{3} << 19}) {
    std::string good = zlibPack(sampleContent(size));
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
    std::string flippedLate = good;
    // The last four bytes of a zlib stream are its check sum, so 40 bytes from the end is still
    // compressed data.
    flippedLate[good.size() - 40] = static_cast<char>(flippedLate[good.size() - 40] ^ 0x55);
    std::string badCheck = good;
    // Only the check sum changes here: all the data inflates correctly, and the file must still be
    // refused.
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    // Cutting 20 bytes removes the 4 of the check sum and 16 of compressed data; cutting 1 leaves
    // all the data and an incomplete check sum. Stray bytes after a complete stream are damage as
    // well.
    const struct {
      const char* what;
      std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut before the last data", good.substr(0, good.size() - 20)},
        {"check sum cut off", good.substr(0, good.size() - 1)},
        {"wrong check sum", badCheck},
        {"flipped data", flipped},
        {"flipped data near the end", flippedLate},
        {"not zlib", "plain text, not packed"},
        {"stray bytes after the stream", good + "xx"},
    };
    for (const auto& c : cases) {
      debug.clear();
      std::string name = path("bad.vyn");
      writeBytes(name, c.bytes);
      wFile file(String(name.c_str()), false);
      // A damaged file counts as open, unlike one that is missing, so callers must ask isDamaged
      // to tell it from an empty file.
      EXPECT_TRUE(file.isOpened()) << c.what << " " << size;
      EXPECT_TRUE(file.isDamaged()) << c.what << " " << size;
      EXPECT_EQ(file.size(true), 0) << c.what << " " << size;
      EXPECT_EQ(file.getDamage(), "not one whole packed stream") << c.what;
      // Starts at 7 so that the 0 expected below can only come from the read, which fills the
      // buffer even when there is no content.
      int32_t value = 7;
      file.read(&value, 4);
      EXPECT_EQ(value, 0) << c.what;
    }
  }
}

TEST_F(wFileTest, ReadsPastTheEndGiveZerosAndMarkDamaged) {
  for (const char* name : {"short.txt", "short.vyn"}) {
    writeAll(path(name), "abc");
    wFile file(String(path(name).c_str()), false);
    char out[6];
    // The filler shows that the read itself writes the zeros after "abc" and does not leave the
    // tail of the buffer alone.
    std::memset(out, 'x', sizeof(out));
    file.read(out, 6);
    EXPECT_EQ(std::string(out, 6), std::string("abc\0\0\0", 6)) << name;
    EXPECT_TRUE(file.isDamaged()) << name;

    // A new file object, because the first is already marked damaged. Seeking before the start and
    // then reading gives the same result as reading past the end.
    wFile again(String(path(name).c_str()), false);
    again.seek(-5);
    std::memset(out, 'x', sizeof(out));
    again.read(out, 2);
    EXPECT_EQ(std::string(out, 2), std::string("\0\0", 2)) << name;
    EXPECT_TRUE(again.isDamaged()) << name;
  }
}

TEST_F(wFileTest, FailedWriteKeepsThePreviousFile) {
  for (const char* name : {"keep.txt", "keep.vyn"}) {
    writeAll(path(name), "good old content");
    std::string before = readBytes(path(name));

    wFile file(String(path(name).c_str()), true);
    file.write("new", 3);
    // Set after writeAll has committed the old content and just before the close it is meant for;
    // set earlier, it could hit the wrong commit.
    sysInjectFault("sysCommitReplace");
    file.close();
    EXPECT_TRUE(file.isDamaged()) << name;
    EXPECT_EQ(readBytes(path(name)), before) << name;
    // A failed commit must also clean up: no file with "zd-tmp" in its name may remain beside the
    // kept one.
    for (const std::string& left : allFiles()) EXPECT_EQ(left.find("zd-tmp"), std::string::npos) << left;
  }
}

// A file that could not be created is a failed write, however its writer
// asks: it is not open, and it is damaged, before and after its close.
TEST_F(wFileTest, WriteOpenThatFailsStaysClosedAndDamaged) {
  for (const char* name : {"missing-dir/x.txt", "missing-dir/x.dmo"}) {
    wFile file(String(path(name).c_str()), true);
    EXPECT_FALSE(file.isOpened()) << name;
    EXPECT_TRUE(file.isDamaged()) << name;
    EXPECT_EQ(file.getDamage(), "the file could not be created") << "for its writer to tell";
    // Writing to a file that never opened is reported and otherwise ignored, so a writer may carry
    // on to its close and check for damage once.
    file.write("x", 1);
    EXPECT_TRUE(debug.contains("wFile::write - error"));
    file.close();
    EXPECT_TRUE(file.isDamaged()) << name;
  }
}

TEST_F(wFileTest, NothingReachesTheDiskBeforeClose) {
  std::string name = path("late.vyn");
  wFile file(String(name.c_str()), true);
  file.write("abc", 3);
  EXPECT_FALSE(std::filesystem::exists(name));
  file.close();
  EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(wFileTest, MisuseIsReported) {
  // With the container off, a missing file ends in the "not known" errors below; with it on, the
  // open reports that the container lacks the file too.
  readFromContainer = false;
  std::string missing = path("none.txt");
  wFile closed(String(missing.c_str()), false);
  EXPECT_FALSE(closed.isOpened());
  EXPECT_TRUE(debug.contains("wFile::open - error not known1"));
  EXPECT_TRUE(debug.contains("NotFoundContainerFile1" + missing));
  char c;
  closed.read(&c, 1);
  // Each fatal error names the file it could not use.
  EXPECT_TRUE(debug.contains("wFile::read - error:[" + missing + "]"));
  EXPECT_TRUE(sysTakeQuitRequest()) << "a fatal error";
  EXPECT_EQ(closed.size(true), 0);
  EXPECT_TRUE(debug.contains("wFile::size - file not opened:[" + missing + "]"));
  closed.close();
  EXPECT_TRUE(debug.contains("wFile::close - file not opened"));

  // Packed files take their own path through open and close, with different messages, so both are
  // checked again.
  wFile packed(String(path("none.vyn").c_str()), false);
  EXPECT_TRUE(debug.contains("wFile::open - error not known2"));
  packed.close();
  EXPECT_TRUE(debug.contains("wFile::close - file not opened packomat"));

  writeAll(path("r.txt"), "abc");
  wFile reading(String(path("r.txt").c_str()), false);
  // Cleared so that the write error looked for next comes from this write and not from an earlier
  // step.
  debug.clear();
  reading.write("zz", 2);
  EXPECT_TRUE(debug.contains("wFile::write - error"));
  reading.close();
  wFile writing(String(path("w.txt").c_str()), true);
  writing.read(&c, 1);
  EXPECT_TRUE(debug.contains("wFile::read - error:[" + path("w.txt") + "] open for writing"));
  // Takes any quit request left by the read above, so that it does not outlive this test.
  sysTakeQuitRequest();
  // The refused write changed nothing, even though the file was closed afterwards.
  EXPECT_EQ(readBytes(path("r.txt")), "abc");
}

TEST_F(wFileTest, MissingEverywhereIsTraced) {
  for (const char* name : {"gone.txt", "gone.vyn"}) {
    std::string full = path(name);
    wFile file(String(full.c_str()), false);
    EXPECT_FALSE(file.isOpened());
    bool packed = std::string(name).find(".vyn") != std::string::npos;
    std::string expected = std::string(packed ? "wFile::open - packed fileNotFound:[" : "wFile::open - fileNotFound:[") +
                           full + "] not in container too";
    EXPECT_TRUE(debug.contains(expected)) << name;
  }
}

TEST_F(wFileTest, ContainerServesWhatTheDiskLacksAndTheDiskWins) {
  writeBytes(path("only.txt"), "from container");
  writeBytes(path("only.vyn"), zlibPack("packed in container"));
  writeBytes(path("both.txt"), "container");
  for (const char* name : {"only.txt", "only.vyn", "both.txt"}) fileContainer.addFile(String(path(name).c_str()));
  // The files must still be on disk at this point, since their content is loaded now. Only
  // afterwards are two removed and the third overwritten, which makes the source of each later
  // read recognisable.
  fileContainer.loadFiles();
  std::filesystem::remove(path("only.txt"));
  std::filesystem::remove(path("only.vyn"));
  writeBytes(path("both.txt"), "disk");

  wFile plain(String(path("only.txt").c_str()), false);
  EXPECT_EQ(readAll(plain), "from container");
  EXPECT_TRUE(debug.contains("wFile::open - loaded file from container:[" + path("only.txt") + "]"));
  wFile packed(String(path("only.vyn").c_str()), false);
  EXPECT_EQ(readAll(packed), "packed in container");
  EXPECT_TRUE(debug.contains("wFile::open - loaded packed file from container:[" + path("only.vyn") + "]"));
  wFile both(String(path("both.txt").c_str()), false);
  EXPECT_EQ(readAll(both), "disk");

  // The same name opened from the container a moment ago, so the failure shows that this switch
  // alone decides whether the container is asked.
  readFromContainer = false;
  wFile off(String(path("only.txt").c_str()), false);
  EXPECT_FALSE(off.isOpened());
}

TEST_F(wFileTest, ReadOpensAreRecordedWhileRecording) {
  writeBytes(path("a.txt"), "a");
  recordUsedFiles = true;
  { wFile file(String(path("a.txt").c_str()), false); }
  { wFile file(String(path("never-written.txt").c_str()), true); }
  recordUsedFiles = false;
  { wFile file(String(path("a.txt").c_str()), false); }
  // Of the three opens only the first counts: the second is for writing and the third comes after
  // recording ended. The entry's name is relative, without the test's directory.
  ASSERT_EQ(fileContainer.getEntryCount(), 1);
  EXPECT_EQ(fileContainer.getEntry(0).getName(), "a.txt");
}

namespace {
int opensSeen = 0;
void countOpen() { ++opensSeen; }
}  // namespace

TEST_F(wFileTest, EveryOpenCallsTheOpenHookFirst) {
  writeBytes(path("a.txt"), "a");
  opensSeen = 0;
  { wFile file(String(path("a.txt").c_str()), false); }  // no hook: nothing happens
  wFile::setOpenHook(countOpen);
  { wFile file(String(path("a.txt").c_str()), false); }
  { wFile file(String(path("b.txt").c_str()), true); }
  { wFile file(String(path("missing.txt").c_str()), false); }
  // The read, the write and the open of a missing file count one each; the open before the hook
  // was set does not.
  EXPECT_EQ(opensSeen, 3);
  // The hook is shared by all wFile objects, so it would keep counting opens in later tests if it
  // were left set.
  wFile::setOpenHook(nullptr);
  { wFile file(String(path("a.txt").c_str()), false); }
  EXPECT_EQ(opensSeen, 3);
}

namespace {
// Starts at -1, so a stop routine that never ran cannot be mistaken for one that ran before any
// open was counted, which gives 0.
int opensWhenStopped = -1;
void noteStop() { opensWhenStopped = opensSeen; }
}  // namespace

// Every open is a step at which a stop signal ends the run: before the
// loading screen's frame, before the file is touched.
TEST_F(wFileTest, EveryOpenHonoursAStopSignalFirst) {
  opensSeen = 0;
  wFile::setOpenHook(countOpen);
  sysSetStopRoutine(noteStop);
  // Set last, when the hook and the routine are in place, so the next open is the first to meet
  // the signal.
  sysSetStopSignal(SIGINT);
  { wFile file(String(path("new.dmo").c_str()), true); }
  sysSetStopSignal(0);
  sysSetStopRoutine(nullptr);
  wFile::setOpenHook(nullptr);
  // The routine ran while the count was still 0, so the signal is handled before the hook is
  // called.
  EXPECT_EQ(opensWhenStopped, 0);
  EXPECT_EQ(opensSeen, 1) << "the routine of a test returns: the open goes on";
}

TEST_F(wFileTest, CaseDiffersFromTheDisk) {
  writeBytes(path("Data/Tex/Wall.JPG"), "picture");
  // The name differs from the disk in its separators and in the case of both directories, the file
  // and its extension; all of these must be resolved for the open to succeed.
  wFile file(String((base + "data\\tex\\wall.jpg").c_str()), false);
  EXPECT_EQ(readAll(file), "picture");
}
