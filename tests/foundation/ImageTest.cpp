// Pictures: JPEG files made by other encoders read back pixel by pixel, saves
// read back, the separate alpha picture, damaged files, and the integer
// pixel operations the textures and effects rely on.
#include "foundation/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sys/FaultInjection.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/SmallDisk.h"
#include "support/StopLooks.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;
using PixelRule = std::function<uint32_t(int x, int y)>;

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

int largestChannelError(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) worst = std::max(worst, std::abs(channel(a, shift) - channel(b, shift)));
  return worst;
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// A binary PPM (colour) or PGM (grey, from the blue byte) of the rule's pixels.
void writeNetpbm(const std::string& path, int w, int h, bool grey, const PixelRule& rule) {
  std::ostringstream header;
  header << (grey ? "P5\n" : "P6\n") << w << ' ' << h << "\n255\n";
  std::string text = header.str();
  Bytes bytes(text.begin(), text.end());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = rule(x, y);
      if (!grey) {
        bytes.push_back(static_cast<unsigned char>(p >> 16));
        bytes.push_back(static_cast<unsigned char>(p >> 8));
      }
      bytes.push_back(static_cast<unsigned char>(p));
    }
  }
  writeBytes(path, bytes);
}

// Pixels 0xFFRRGGBB of a binary PPM or PGM as another decoder wrote it.
std::vector<uint32_t> readNetpbm(const std::string& path, int& w, int& h) {
  Bytes bytes = readBytes(path);
  std::string text(bytes.begin(), bytes.end());
  std::istringstream in(text);
  std::string magic;
  int maxValue = 0;
  in >> magic >> w >> h >> maxValue;
  size_t at = static_cast<size_t>(in.tellg()) + 1;
  bool grey = magic == "P5";
  std::vector<uint32_t> pixels;
  for (int i = 0; i < w * h; ++i, at += grey ? 1 : 3) {
    uint32_t r = bytes.at(at), g = grey ? r : bytes.at(at + 1), b = grey ? r : bytes.at(at + 2);
    pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
  }
  return pixels;
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

uint32_t gradient(int x, int y) {
  return 0xFF000000u | uint32_t(x * 6 + 10) << 16 | uint32_t(y * 9 + 20) << 8 | uint32_t(200 - x - y);
}

// Every test below sees the pictures of its own directory, its debug lines
// and its message boxes, and leaves no quit request behind.
class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setPictureLocator([this](String& path, const String& name) {
      path = String(dir.path().c_str()) + name + ".jpg";
      return fileExists(path.getChars());
    });
    sysSetMessageBoxHook([this](const MessageBoxRecord& box) { boxes.push_back(box); });
  }
  void TearDown() override {
    setPictureLocator(nullptr);
    sysSetMessageBoxHook(nullptr);
    sysTakeQuitRequest();
  }

  std::string encode(const std::string& name, int w, int h, const std::string& options, bool grey = false,
                     const PixelRule& rule = gradient) {
    std::string source = dir.file(name + (grey ? ".pgm" : ".ppm"));
    writeNetpbm(source, w, h, grey, rule);
    run("cjpeg " + options + " -outfile " + dir.file(name + ".jpg") + " " + source);
    return dir.file(name + ".jpg");
  }

  bool sawBox(const std::string& text, const std::string& caption) const {
    for (const MessageBoxRecord& box : boxes) {
      if (box.text == text && box.caption == caption) return true;
    }
    return false;
  }

  // The image holds exactly what djpeg makes of the file, and lies within
  // `tolerance` of the pixels the file was encoded from.
  void expectDecoded(const Image& image, const std::string& file, int tolerance, const PixelRule& rule) {
    run("djpeg -pnm -outfile " + file + ".pnm " + file);
    int w = 0, h = 0;
    std::vector<uint32_t> reference = readNetpbm(file + ".pnm", w, h);
    ASSERT_EQ(image.getWidth(), w);
    ASSERT_EQ(image.getHeight(), h);
    int worst = 0, mismatches = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t got = image.getPixels()[y * w + x];
        if (got != reference[size_t(y * w + x)]) ++mismatches;
        worst = std::max(worst, largestChannelError(got, rule(x, y)));
      }
    }
    EXPECT_EQ(mismatches, 0) << file;
    EXPECT_LE(worst, tolerance) << file;
  }

  TempDir dir;
  DebugCapture debug;
  std::vector<MessageBoxRecord> boxes;
};

TEST_F(ImageFiles, DecodesPicturesOfAnotherEncoder) {
  struct Case {
    const char* options;
    bool grey;
    int tolerance;
  };
  const Case cases[] = {
      {"-quality 100 -sample 1x1", false, 4},
      {"-quality 95 -sample 2x2 -restart 1", false, 24},  // chroma halved, restart markers
      {"-quality 100 -sample 1x1 -progressive", false, 4},
      {"-quality 100 -grayscale", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // Odd sizes: rows and columns that do not fill a whole block.
    std::string file = encode("picture", 37, 21, c.options, c.grey);
    Image image;
    image.loadJPG("picture");
    PixelRule rule = gradient;
    if (c.grey) rule = [](int x, int y) { return 0xFF000000u | (gradient(x, y) & 0xFF) * 0x010101u; };
    expectDecoded(image, file, c.tolerance, rule);
    for (int i = 0; i < 37 * 21; ++i) {
      uint32_t p = image.getPixels()[i];
      ASSERT_EQ(p >> 24, 0xFFu);
      if (c.grey) {
        ASSERT_TRUE(channel(p, 0) == channel(p, 8) && channel(p, 8) == channel(p, 16));
      }
    }
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageFiles, SavedPictureReadsBack) {
  Image image;
  image.create(13, 7);  // rows of 39 bytes
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 13; ++x) image.getPixels()[y * 13 + x] = 0x12000000u | (gradient(x, y) & 0xFFFFFF);
  }
  std::string name = dir.file("shot");
  image.saveJPG(name.c_str(), 100);
  ASSERT_TRUE(fileExists(name + ".jpg"));
  Image back;
  ASSERT_TRUE(back.decodeJPG((name + ".jpg").c_str()));
  // Alpha is not stored: it comes back 255.
  expectDecoded(back, name + ".jpg", 6, gradient);

  // Lower quality, smaller file.
  std::string rough = dir.file("rough");
  image.saveJPG(rough.c_str(), 25);
  EXPECT_LT(readBytes(rough + ".jpg").size(), readBytes(name + ".jpg").size());
  EXPECT_TRUE(boxes.empty());
}

// Every way a save can fail is reported in one line that names the save, the
// file and why (a fatal error: its box's text), and the picture saved before
// under that name stays as it was, with no other file left beside it.
TEST_F(ImageFiles, SaveFailuresReportAndKeepThePreviousPicture) {
  enum class Disk { Ordinary, Full };
  struct Case {
    const char* what;
    const char* name;
    bool empty;        // the library refuses an empty picture
    Disk disk;
    const char* fault;  // injected, or null
    const char* why;
  };
  const Case cases[] = {
      {"a directory that is not there", "no-such-dir/shot", false, Disk::Ordinary, nullptr,
       "the file could not be created"},
      {"the library refuses an empty picture", "empty", true, Disk::Ordinary, nullptr,
       "Empty JPEG image (DNL not supported)"},
      {"a full disk", "full", false, Disk::Full, nullptr, "writing to the disk failed"},
      {"the file cannot be completed (injected)", "cut", false, Disk::Ordinary, "sysCommitReplace",
       "writing to the disk failed"},
  };
  Image previous;
  previous.create(2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    TempDir place;
    if (c.disk == Disk::Full && !mountSmallDisk(place.path())) {
      std::cout << "no tmpfs can be mounted here: " << c.what << " is left to the injected fault\n";
      continue;
    }
    const std::string name = place.file(c.name);
    const std::string file = name + ".jpg";
    const bool reachable = std::string(c.name).find('/') == std::string::npos;
    Bytes before;
    if (reachable) {
      previous.saveJPG(name.c_str(), 90);
      before = readBytes(file);
      ASSERT_FALSE(before.empty());
    }
    if (c.disk == Disk::Full) fillDisk(place.file("filler"));
    Image image;
    if (!c.empty) image.create(4, 4);
    if (c.fault != nullptr) sysInjectFault(c.fault);
    DebugCapture debug;
    const std::string line = "Image::saveJPG - couldn't write the picture (" + std::string(c.why) + "):" + file;
    debug.expectOnConsole(line, c.what);
    image.saveJPG(name.c_str(), 90);
    EXPECT_EQ(debug.consoleLines(), std::vector<std::string>{line});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, line);
    EXPECT_EQ(boxes[0].caption, line);
    EXPECT_TRUE(sysTakeQuitRequest());
    if (reachable) {
      EXPECT_EQ(readBytes(file), before) << "the previous picture is kept";
      int others = 0;
      for (const auto& entry : std::filesystem::directory_iterator(place.path())) {
        const std::string kept = entry.path().filename().string();
        others += kept != std::string(c.name) + ".jpg" && kept != "filler" ? 1 : 0;
      }
      EXPECT_EQ(others, 0) << "no other file";
    } else {
      EXPECT_FALSE(fileExists(file));
    }
    if (c.disk == Disk::Full) unmountSmallDisk(place.path());
  }
}

TEST_F(ImageFiles, WidestPictureStillLoads) {
  encode("widest", Image::maxSide, 2, "-quality 50");
  Image image;
  image.loadJPG("widest");
  EXPECT_EQ(image.getWidth(), Image::maxSide);
  EXPECT_EQ(image.getHeight(), 2);
  EXPECT_TRUE(boxes.empty());
}

// Decoding a huge picture is a long step a stop signal can end: the
// decoder looks at the stop request once per group of rows it decodes (at
// most 16), in the scans of a progressive picture as well.
TEST_F(ImageFiles, DecodingLooksAtTheStopRequestEverySoManyRows) {
  const int height = 4096;
  for (const char* options : {"-quality 50", "-quality 50 -progressive"}) {
    SCOPED_TRACE(options);
    encode("tall", 16, height, options);
    Image image;
    StopLooks looks;
    image.loadJPG("tall");
    EXPECT_GE(looks.count(), height / 16);
    EXPECT_EQ(image.getHeight(), height);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageFiles, MissingPictureNamesTheName) {
  Image image;
  image.create(1, 1);
  image.getPixels()[0] = 0x11223344u;
  image.loadJPG("nowhere");
  EXPECT_TRUE(debug.contains("Image::loadJPG - file not found:nowhere"));
  EXPECT_TRUE(sawBox("Image::loadJPG - file not found:nowhere", "Image::loadJPG - file not found:nowhere"));
  ASSERT_EQ(image.getWidth(), 1);
  EXPECT_EQ(image.getPixels()[0], 0x11223344u);
}

// Offset of the frame header's height field in a baseline file.
size_t sizeFieldOffset(const Bytes& jpeg) {
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
  }
  return 0;
}

TEST_F(ImageFiles, BadFilesFailCleanlyOrDecodeWithWarning) {
  // Busy enough that the middle of the file lies well inside the scan data.
  std::string good = encode("good", 128, 96, "-quality 90", false,
                            [](int x, int y) { return uint32_t(x * y * 2654435761u) | 0xFF000000u; });
  Bytes valid = readBytes(good);
  run("convert " + dir.file("good.ppm") + " -colorspace CMYK " + dir.file("cmyk.jpg"));
  const size_t field = sizeFieldOffset(valid);
  ASSERT_NE(field, 0u);
  // The file with another size in its frame header.
  auto claiming = [&](int w, int h) {
    Bytes bytes = valid;
    bytes[field] = static_cast<unsigned char>(h >> 8);
    bytes[field + 1] = static_cast<unsigned char>(h);
    bytes[field + 2] = static_cast<unsigned char>(w >> 8);
    bytes[field + 3] = static_cast<unsigned char>(w);
    return bytes;
  };
  Bytes damagedScan = valid;
  // Zeros inside the scan: nonsense coefficients, but no marker.
  for (size_t i = valid.size() / 2; i < valid.size() / 2 + 40; ++i) damagedScan[i] = 0;
  // Pictures of other formats under a .jpg name.
  run("convert " + dir.file("good.ppm") + " png:" + dir.file("png.jpg"));
  run("convert " + dir.file("good.ppm") + " gif:" + dir.file("gif.jpg"));
  // As a 12-bit encoder marks its frame: extended sequential, precision 12.
  Bytes twelveBit = valid;
  twelveBit[field - 4] = 0xC1;
  twelveBit[field - 1] = 12;

  struct Case {
    const char* name;
    Bytes bytes;       // empty with `existing`: the file is already there
    bool existing;
    bool decodes;      // else: the image keeps its contents
    std::string line;  // the line that must appear ("" for none): traced for
                       // a picture refused, on the console for one that decodes
    std::string box;   // a "JPEG Fatal Error" box text ("" for none)
  };
  const std::string dirText = dir.path();
  auto firstError = [&](const char* name) { return "Image::loadJPG - first error:" + dirText + name + ".jpg"; };
  auto box = [&](const char* text, const char* name) { return text + (":" + dirText) + name + ".jpg"; };
  const Case cases[] = {
      {"empty", {}, false, false, firstError("empty"), box("Empty input file", "empty")},
      {"text", {'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, false, false, firstError("text"),
       box("Not a JPEG file: starts with 0x68 0x65", "text")},
      {"header", Bytes(valid.begin(), valid.begin() + 30), false, false, firstError("header"), ""},
      {"png", {}, true, false, firstError("png"), box("Not a JPEG file: starts with 0x89 0x50", "png")},
      {"gif", {}, true, false, firstError("gif"), box("Not a JPEG file: starts with 0x47 0x49", "gif")},
      {"twelve-bit", twelveBit, false, false, firstError("twelve-bit"),
       box("Unsupported JPEG data precision 12", "twelve-bit")},
      {"no-image", {0xFF, 0xD8, 0xFF, 0xD9}, false, false, firstError("no-image"),
       box("JPEG datastream contains no image", "no-image")},
      {"cut", Bytes(valid.begin(), valid.begin() + long(valid.size() / 2)), false, true,
       "Image::loadJPG - Premature end of JPEG file:" + dirText + "cut.jpg", ""},
      {"scan", damagedScan, false, true, "", ""},
      {"cmyk", {}, true, false, "Image::loadJPG - CMYK pictures are not supported:" + dirText + "cmyk.jpg", ""},
      {"huge", claiming(60000, 60000), false, false, "Image::loadJPG - picture too large:" + dirText + "huge.jpg", ""},
      {"wide", claiming(Image::maxSide + 1, 16), false, false,
       "Image::loadJPG - picture too large:" + dirText + "wide.jpg", ""},
      {"many", claiming(8192, 4097), false, false, "Image::loadJPG - picture too large:" + dirText + "many.jpg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.existing) writeBytes(dir.file(std::string(c.name) + ".jpg"), c.bytes);
    debug.clear();
    boxes.clear();
    Image image;
    image.create(2, 3);
    image.getPixels()[0] = 0x01020304u;
    image.loadJPG(c.name);
    if (c.decodes) {
      EXPECT_EQ(image.getWidth(), 128);
      EXPECT_EQ(image.getHeight(), 96);
      EXPECT_FALSE(sysIsQuitRequested());
    } else {
      EXPECT_EQ(image.getWidth(), 2);
      EXPECT_EQ(image.getPixels()[0], 0x01020304u);
      EXPECT_TRUE(sysIsQuitRequested());
    }
    // A refusal is a fatal error (a trace and its box's console line); the
    // library's warning on a picture that decodes is a console line only.
    if (!c.line.empty() && !c.decodes) {
      EXPECT_TRUE(debug.contains(c.line)) << c.line;
    }
    if (c.decodes && !c.line.empty()) {
      EXPECT_EQ(debug.consoleLines(), std::vector<std::string>{c.line});
      EXPECT_FALSE(debug.contains(c.line));
    }
    if (!c.box.empty()) {
      EXPECT_TRUE(sawBox(c.box, "JPEG Fatal Error")) << c.box;
    }
    // Whatever the user is told names the picture.
    const std::string path = dirText + c.name + ".jpg";
    for (const MessageBoxRecord& shown : boxes) EXPECT_NE(shown.text.find(path), std::string::npos) << shown.text;
    for (const std::string& line : debug.consoleLines()) EXPECT_NE(line.find(path), std::string::npos) << line;
    sysTakeQuitRequest();
  }
}

// Every prefix of a picture, and the picture with each byte inverted in
// turn, either decodes to a picture or fails with the report: never a crash,
// a hang or a read outside the file.
TEST_F(ImageFiles, EveryCutAndEveryFlippedByteIsSafe) {
  std::string good = encode("small", 16, 16, "-quality 75 -restart 1");
  Bytes valid = readBytes(good);
  std::string path = dir.file("variant.jpg");
  auto decodes = [&](const Bytes& bytes) {
    writeBytes(path, bytes);
    Image image;
    bool ok = image.decodeJPG(path.c_str());
    EXPECT_EQ(ok, image.getWidth() > 0) << bytes.size();
    sysTakeQuitRequest();
    return ok;
  };
  for (size_t length = 0; length <= valid.size(); ++length) decodes(Bytes(valid.begin(), valid.begin() + long(length)));
  for (size_t i = 0; i < valid.size(); ++i) {
    Bytes flipped = valid;
    flipped[i] ^= 0xFF;
    decodes(flipped);
  }
  EXPECT_TRUE(decodes(valid));
}

TEST_F(ImageFiles, AlphaPictureIsScaledAndBecomesAlpha) {
  // Flat block-aligned areas survive JPEG almost exactly.
  encode("colour", 32, 32, "-quality 100 -sample 1x1", false,
         [](int x, int) { return x < 16 ? 0xFF2040A0u : 0xFFC08010u; });
  encode("mask", 16, 8, "-quality 100 -grayscale", true, [](int x, int) { return x < 8 ? 40u : 220u; });

  RefPtr<Image> plain = loadImage("colour", nullptr, -1, -1);
  ASSERT_EQ(plain->getWidth(), 32);
  ASSERT_EQ(plain->getHeight(), 32);
  for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(plain->getPixels()[i] >> 24, 0xFFu);

  RefPtr<Image> masked = loadImage("colour", "mask", -1, -1);
  ASSERT_EQ(masked->getWidth(), 32);
  // Column c samples the mask at c / 2: 40 on the left, 220 on the right,
  // and the mean of both where column 15 samples between mask columns 7 and 8.
  const int expectedAlpha[][2] = {{0, 40}, {14, 40}, {15, 130}, {16, 220}, {31, 220}};
  for (int y : {0, 17, 31}) {
    for (const auto& column : expectedAlpha) {
      uint32_t p = masked->getPixels()[y * 32 + column[0]];
      EXPECT_NEAR(int(p >> 24), column[1], 3) << "column " << column[0];
      EXPECT_EQ(p & 0xFFFFFF, plain->getPixels()[y * 32 + column[0]] & 0xFFFFFF);
    }
  }

  RefPtr<Image> small = loadImage("colour", "mask", 8, 4);
  EXPECT_EQ(small->getWidth(), 8);
  EXPECT_EQ(small->getHeight(), 4);
  EXPECT_NEAR(int(small->getPixels()[0] >> 24), 40, 3);
  EXPECT_NEAR(int(small->getPixels()[7] >> 24), 220, 3);
  EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------
// Pixel operations.

Image* imageOf(int w, int h, std::vector<uint32_t> values) {
  auto* image = new Image;
  image->create(w, h);
  for (size_t i = 0; i < values.size(); ++i) image->getPixels()[i] = values[i];
  return image;
}

std::vector<uint32_t> pixelsOf(const Image& image) {
  return std::vector<uint32_t>(image.getPixels(), image.getPixels() + image.getWidth() * image.getHeight());
}

// Copying or scaling a huge picture (into a texture, say) is a long step a
// stop signal can end: every copy looks at the stop request at least once
// per rowsPerStopLook rows it writes.
TEST(ImagePixels, CopiesLookAtTheStopRequestEverySoManyRows) {
  const int rows = 8 * Image::rowsPerStopLook;
  Image source;
  source.create(4, rows / 2);
  const struct {
    const char* what;
    std::function<void(Image&)> copy;
    int written;
  } copies[] = {
      {"blit", [&](Image& to) { to.blit(source, 0, 0); }, rows / 2},
      {"blitScaled", [&](Image& to) { to.blitScaled(source, 0, 0, -1, -1); }, rows},
      {"blitScaledBilinear", [&](Image& to) { to.blitScaledBilinear(source, 0, 0, -1, -1); }, rows},
  };
  for (const auto& c : copies) {
    SCOPED_TRACE(c.what);
    Image target;
    target.create(4, rows);
    StopLooks looks;
    c.copy(target);
    EXPECT_GE(looks.count(), c.written / Image::rowsPerStopLook);
  }
}

TEST(ImagePixels, BilinearScalingWalksFromTheCorner) {
  RefPtr<Image> source(imageOf(2, 1, {0xFF000000u, 0xFF0000FFu}));
  Image wide;
  wide.create(4, 1);
  wide.blitScaledBilinear(*source, 0, 0, -1, -1);
  EXPECT_EQ(pixelsOf(wide), (std::vector<uint32_t>{0xFF000000u, 0xFF00007Fu, 0xFF0000FFu, 0xFF0000FFu}));

  // Placed at x = -1: the first drawn column samples source position 0.5.
  Image shifted;
  shifted.create(4, 1);
  shifted.blitScaledBilinear(*source, -1, 0, 4, 1);
  EXPECT_EQ(pixelsOf(shifted)[0], 0xFF00007Fu);
  EXPECT_EQ(pixelsOf(shifted)[3], 0u);  // outside the rectangle: untouched

  // Rows interpolate too; the alpha byte is interpolated like the others.
  RefPtr<Image> column(imageOf(1, 2, {0x00000000u, 0xFFFFFFFFu}));
  Image tall;
  tall.create(1, 4);
  tall.blitScaledBilinear(*column, 0, 0, -1, -1);
  EXPECT_EQ(pixelsOf(tall), (std::vector<uint32_t>{0u, 0x7F7F7F7Fu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(ImagePixels, NearestScalingAndPlainBlitsClip) {
  RefPtr<Image> source(imageOf(3, 2, {1, 2, 3, 4, 5, 6}));
  Image copy;
  copy.create(3, 2);
  copy.blitScaled(*source, 0, 0, -1, -1);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(*source));
  copy.blitScaledBilinear(*source, 0, 0, -1, -1);
  EXPECT_EQ(pixelsOf(copy), pixelsOf(*source));

  Image doubled;
  doubled.create(6, 4);
  doubled.blitScaled(*source, 0, 0, -1, -1);
  EXPECT_EQ(pixelsOf(doubled), (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3,  //
                                                      4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6}));
  // At negative x and y the sampling starts at the matching source offset.
  Image cut;
  cut.create(2, 2);
  cut.blitScaled(*source, -2, -2, 6, 4);
  EXPECT_EQ(pixelsOf(cut), (std::vector<uint32_t>{5, 5, 5, 5}));

  Image target;
  target.create(3, 3);
  target.blit(*source, 1, 2);  // only the top source row fits
  EXPECT_EQ(pixelsOf(target), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 1, 2}));
  target.blit(*source, -2, -1);
  EXPECT_EQ(pixelsOf(target), (std::vector<uint32_t>{6, 0, 0, 0, 0, 0, 0, 1, 2}));
  target.blit(*source, 4, 0);  // beyond the right edge
  target.blit(*source, 0, -3);  // above the top
  EXPECT_EQ(pixelsOf(target), (std::vector<uint32_t>{6, 0, 0, 0, 0, 0, 0, 1, 2}));

  // Empty sources and empty rectangles draw nothing.
  Image empty;
  target.blitScaled(empty, 0, 0, 3, 3);
  target.blitScaledBilinear(empty, 0, 0, 3, 3);
  target.blitScaled(*source, 0, 0, 0, 3);
  target.blitScaledBilinear(*source, 0, 0, 3, 0);
  EXPECT_EQ(pixelsOf(target), (std::vector<uint32_t>{6, 0, 0, 0, 0, 0, 0, 1, 2}));

  RefPtr<Image> twin(source->clone());
  EXPECT_EQ(pixelsOf(*twin), pixelsOf(*source));
}

TEST(ImagePixels, HalfSizeAveragesBytesByHalving) {
  RefPtr<Image> square(imageOf(2, 2, {0xFF000000u, 0xFF0000FFu, 0xFF0000FFu, 0x010000FFu}));
  RefPtr<Image> half(square->halfSize());
  ASSERT_EQ(half->getWidth(), 1);
  ASSERT_EQ(half->getHeight(), 1);
  // Blue: 0x3F + 0x7F = 190, not the mean 191; alpha halves each byte too.
  EXPECT_EQ(half->getPixels()[0], 0xBE0000BEu);

  RefPtr<Image> odd(imageOf(3, 3, {4, 8, 999, 12, 16, 999, 999, 999, 999}));
  RefPtr<Image> oddHalf(odd->halfSize());
  ASSERT_EQ(oddHalf->getWidth(), 1);
  EXPECT_EQ(oddHalf->getPixels()[0], 10u);

  RefPtr<Image> thin(imageOf(1, 4, {1, 2, 3, 4}));
  RefPtr<Image> thinHalf(thin->halfSize());
  EXPECT_EQ(thinHalf->getWidth(), 0);
  EXPECT_EQ(thinHalf->getPixels(), nullptr);
}

TEST(ImagePixels, GreyAndAlphaFromGrey) {
  RefPtr<Image> image(imageOf(2, 1, {0x80FF0000u, 0x12010203u}));
  image->toGreyScale();
  EXPECT_EQ(pixelsOf(*image), (std::vector<uint32_t>{0x80555555u, 0x12020202u}));

  RefPtr<Image> colour(imageOf(2, 1, {0xFF123456u, 0x00ABCDEFu}));
  RefPtr<Image> grey(imageOf(2, 1, {0x000000C8u, 0xFFFFFF07u}));
  colour->getAlphaFromGreyScale(grey.get());
  EXPECT_EQ(pixelsOf(*colour), (std::vector<uint32_t>{0xC8123456u, 0x07ABCDEFu}));
  colour->getAlphaFromGreyScale(nullptr);  // its own blue byte
  EXPECT_EQ(pixelsOf(*colour), (std::vector<uint32_t>{0x56123456u, 0xEFABCDEFu}));

  DebugCapture debug;
  RefPtr<Image> other(imageOf(1, 2, {0, 0}));
  colour->getAlphaFromGreyScale(other.get());
  EXPECT_TRUE(debug.contains("Image::getAlphaFromGreyScale - failed"));
  EXPECT_EQ(pixelsOf(*colour), (std::vector<uint32_t>{0x56123456u, 0xEFABCDEFu}));
  sysTakeQuitRequest();
}

TEST(ImagePixels, FillsAndPixelsClip) {
  const Color red(1.0f, 0.0f, 0.0f, 1.0f);
  Image image;
  image.create(3, 2);
  EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>(6, 0u)));  // new pixels are cleared
  image.clear(Color(0.0f, 0.0f, 1.0f, 0.5f));
  EXPECT_EQ(image.getPixels()[5], 0x7F0000FFu);
  image.fillRect(-1, 1, 3, 5, red);
  EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x7F0000FFu, 0x7F0000FFu, 0x7F0000FFu,  //
                                                    0xFFFF0000u, 0xFFFF0000u, 0x7F0000FFu}));
  image.fillRect(3, 0, 5, 5, Color());
  image.fillRect(-2, 0, 2, 2, Color());
  image.setPixel(-1, 0, Color());
  image.setPixel(3, 0, Color());
  image.setPixel(0, 2, Color());
  EXPECT_EQ(image.getPixels()[0], 0x7F0000FFu);
  image.setPixel(2, 1, Color());
  EXPECT_EQ(image.getPixels()[5], 0u);
}

TEST(ImagePixels, LinesLeaveOutTheirEndPoint) {
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  struct Case {
    int x0, y0, x1, y1;
    std::vector<int> lit;  // indexes into a 4 x 4 image
  };
  const Case cases[] = {
      {0, 0, 3, 0, {0, 1, 2}},
      {0, 0, 0, 0, {}},
      {-5, -5, -1, -1, {}},
      {0, 0, 3, 3, {0, 5, 10}},
      {3, 3, 0, 0, {15, 10, 5}},
      {-2, 1, 6, 1, {4, 5, 6, 7}},   // both ends outside, on different sides
      {1, -3, 1, 9, {1, 5, 9, 13}},
      {0, 0, 2, 1, {0, 1}},          // (0, 0), (1, 0.5) truncated
  };
  for (const Case& c : cases) {
    Image image;
    image.create(4, 4);
    image.drawLine(c.x0, c.y0, c.x1, c.y1, white);
    std::vector<uint32_t> expected(16, 0u);
    for (int i : c.lit) expected[size_t(i)] = 0xFFFFFFFFu;
    EXPECT_EQ(pixelsOf(image), expected) << c.x0 << ',' << c.y0 << " -> " << c.x1 << ',' << c.y1;
  }
}

TEST(ImagePixels, CreateGivesAnEmptyImageForNoSize) {
  Image image;
  image.create(0, 5);
  EXPECT_EQ(image.getPixels(), nullptr);
  image.create(-3, -3);
  EXPECT_EQ(image.getWidth(), 0);
  image.clear(Color());
  image.toGreyScale();
  RefPtr<Image> copy(image.clone());
  EXPECT_EQ(copy->getWidth(), 0);
}

}  // namespace
