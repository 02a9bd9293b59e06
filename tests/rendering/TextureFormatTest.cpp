// Texture formats: the first candidate of every description, the fallback
// chain against devices that lack formats, the support check, and the pixel
// conversions to and from every surface format and back.
#include "rendering/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Image.h"
#include "platform/sys/Quit.h"
#include "support/DebugCapture.h"
#include "support/StopLooks.h"

namespace {

using Describe = std::function<void(TextureFormat&)>;

// Each test starts from a device that supports every format and leaves the
// flags as the program starts with them.
class TextureFormats : public ::testing::Test {
 protected:
  // The program's own flags are saved before all of them are switched on, and the order matters:
  // two tests read the start-up values back from saved. This works for every test because TearDown
  // restores the global table each time.
  void SetUp() override {
    std::copy(std::begin(textureFormatSupported), std::end(textureFormatSupported), saved);
    for (int i = 0; i < textureFormatCount; ++i) TextureFormat::setSupported(i, true);
  }
  void TearDown() override {
    std::copy(std::begin(saved), std::end(saved), textureFormatSupported);
    // A format that is not found raises a quit request, so it is taken here; otherwise it would
    // still be pending in the next test.
    sysTakeQuitRequest();
  }
  // The setup runs on a default format, 32 bits with alpha (index 5), so a table row names only
  // what differs from that. An empty setup therefore describes index 5.
  static TextureFormat described(const Describe& setup) {
    TextureFormat format;
    setup(format);
    return format;
  }

  bool saved[textureFormatCount] = {};
  DebugCapture debug;
};

// The index into this table is what getFormat returns and what the support flags are keyed by, so
// the tests below rely on this exact order.
TEST_F(TextureFormats, TableAndStartingSupport) {
  const D3DFORMAT expected[] = {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5,   D3DFMT_R8G8B8,
                                D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_V8U8,     D3DFMT_L6V5U5,
                                D3DFMT_V16U16,   D3DFMT_X8L8V8U8, D3DFMT_D16,      D3DFMT_D32,
                                D3DFMT_D15S1,    D3DFMT_D24S8,    D3DFMT_D24X8,    D3DFMT_D24X4S4};
  // The same enumerators as plain numbers, which pins their values as well as the order of the
  // table.
  const uint32_t values[] = {24, 25, 23, 20, 22, 21, 60, 61, 64, 62, 80, 71, 73, 75, 77, 79};
  for (int i = 0; i < textureFormatCount; ++i) {
    EXPECT_EQ(textureFormatTable[i], expected[i]) << i;
    EXPECT_EQ(uint32_t(textureFormatTable[i]), values[i]) << i;
    // Read from saved, since SetUp has already set every live flag to true. Only the ten colour
    // and bump rows start as supported; the six depth rows start as unsupported.
    EXPECT_EQ(saved[i], i < 10) << i;  // as the program starts
  }
  EXPECT_EQ(TextureFormat().getFormat(), 5);
  EXPECT_EQ(defaultTextureFormat.getFormat(), 5);
}

// With every format supported no fallback takes part, so each index is the direct choice for its
// description. Bump exists only at 16 and 32 bits; at 15 or 24 bits the answer is -1.
TEST_F(TextureFormats, FirstCandidateOfEveryDescription) {
  struct Case {
    const char* what;
    Describe setup;
    int index;
  };
  const Case cases[] = {
      {"default", [](TextureFormat&) {}, 5},
      {"32 no alpha", [](TextureFormat& f) { f.set32Bit(false); }, 4},
      {"15 alpha", [](TextureFormat& f) { f.set15Bit(true); }, 1},
      {"15 no alpha", [](TextureFormat& f) { f.set15Bit(false); }, 0},
      {"16", [](TextureFormat& f) { f.set16Bit(); }, 2},
      {"24", [](TextureFormat& f) { f.set24Bit(); }, 3},
      {"bump 16", [](TextureFormat& f) { f.set16Bit(); f.setBump(true); }, 6},
      {"bump 32", [](TextureFormat& f) { f.setBump(true); }, 8},
      {"bump luminance 16", [](TextureFormat& f) { f.set16Bit(); f.setBumpLuminance(true); }, 7},
      {"bump luminance 32", [](TextureFormat& f) { f.setBumpLuminance(true); }, 9},
      {"bump clears luminance", [](TextureFormat& f) { f.setBumpLuminance(true); f.setBump(true); }, 8},
      {"no bump at all", [](TextureFormat& f) { f.setBumpLuminance(true); f.setBumpLuminance(false); }, 5},
      {"bump 15 names nothing", [](TextureFormat& f) { f.set15Bit(false); f.setBump(true); }, -1},
      {"bump 24 names nothing", [](TextureFormat& f) { f.set24Bit(); f.setBump(true); }, -1},
      {"depth 16", [](TextureFormat& f) { f.setDepth16(); }, 10},
      {"depth 32", [](TextureFormat& f) { f.setDepth32(); }, 11},
      {"depth 15 stencil 1", [](TextureFormat& f) { f.setDepth15Stencil1(); }, 12},
      {"depth 24 stencil 8", [](TextureFormat& f) { f.setDepth24Stencil8(); }, 13},
      {"depth 24 x 8", [](TextureFormat& f) { f.setDepth24X8(); }, 14},
      {"depth kind decides alone",
       [](TextureFormat& f) { f.set15Bit(false); f.setBump(true); f.setDepth24X4Stencil4(); }, 15},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.setup).getFormat(), c.index) << c.what;
  // Holds for the two -1 rows as well: a description that names no format is not reported, unlike
  // a format the device lacks.
  EXPECT_TRUE(debug.lines().empty());
}

// Bump and luminance are kept apart from bit depth and alpha: setBumpLuminance sets both bump
// flags, and the later set15Bit and set24Bit leave them on while changing depth and alpha.
TEST_F(TextureFormats, SettersTouchOnlyTheirFields) {
  TextureFormat f;
  f.setBumpLuminance(true);
  f.set15Bit(true);
  EXPECT_TRUE(f.isBump());
  EXPECT_TRUE(f.isLuminance());
  EXPECT_EQ(f.getBits(), 15);
  EXPECT_TRUE(f.hasAlpha());
  f.set24Bit();
  EXPECT_FALSE(f.hasAlpha());
  EXPECT_TRUE(f.isLuminance());

  // A copy is independent: changing its depth and bump must leave the source at 24 bits with bump.
  TextureFormat copy = f;
  copy.set32Bit(true);
  copy.setBump(false);
  EXPECT_EQ(f.getBits(), 24);
  EXPECT_TRUE(f.isBump());
  TextureFormat assigned;
  assigned = f;
  // The target was a default format, which would answer 5, so -1 shows that the assigned fields
  // decide the result.
  EXPECT_EQ(assigned.getFormat(), -1);  // bump at 24 bits
}

// A missing format leads to the next candidate. Opaque colour goes round 32, 24, 16, 15 and back
// to 32 bits, which is indices 4, 3, 2, 0, 4. Alpha formats try 5, then 1, and join that ring at
// 0. V8U8 and V16U16 fall back to each other, and a depth format only to itself.
TEST_F(TextureFormats, FallbackChainOnDevicesThatLackFormats) {
  struct Case {
    const char* what;
    Describe setup;
    // Table indices switched off for this row; all others stay on.
    std::vector<int> unsupported;
    int index;
    std::string report;  // "" when the chain finds a format
  };
  auto plain = [](TextureFormat&) {};
  auto opaque = [](TextureFormat& f) { f.set32Bit(false); };
  auto bump16 = [](TextureFormat& f) { f.set16Bit(); f.setBump(true); };
  // The rest of the message gives alpha, depth, bump and luminance of the format as first
  // described, not of the last candidate tried. With no colour format at all it still says a:1
  // d:32.
  const std::string notFound = "TextureFormat::getFormat - format not found(";
  // The index after a failed search follows from the ring. For opaque 32 bits the tests run 4, 3,
  // 2, 0 and repeat, so the 17th is 4 again and the next candidate, 3, is returned. Starting with
  // alpha, the 17th test is 3 and the result is 2. For 16-bit bump the 17th is 6 and the result is
  // 8.
  const Case cases[] = {
      {"alpha to one-bit alpha", plain, {5}, 1, ""},
      {"alpha given up after one-bit alpha", plain, {5, 1}, 0, ""},
      {"32 to 24", opaque, {4}, 3, ""},
      {"32 to 16", opaque, {4, 3}, 2, ""},
      {"32 to 15", opaque, {4, 3, 2}, 0, ""},
      // After the 17th failed test the next candidate is handed out anyway.
      {"no opaque colour format", opaque, {4, 3, 2, 0}, 3, notFound + " a:0 d:32 b:0l:0"},
      {"no colour format", plain, {0, 1, 2, 3, 4, 5}, 2, notFound + " a:1 d:32 b:0l:0"},
      {"15 to 32", [](TextureFormat& f) { f.set15Bit(false); }, {0}, 4, ""},
      {"V8U8 to V16U16", bump16, {6}, 8, ""},
      {"V16U16 to V8U8", [](TextureFormat& f) { f.setBump(true); }, {8}, 6, ""},
      {"no two-channel bump", bump16, {6, 8}, 8, notFound + " a:0 d:16 b:1l:0"},
      {"L6V5U5 to V8U8", [](TextureFormat& f) { f.set16Bit(); f.setBumpLuminance(true); }, {7}, 6, ""},
      {"X8L8V8U8 to L6V5U5", [](TextureFormat& f) { f.setBumpLuminance(true); }, {9}, 7, ""},
      {"depth has no fallback", [](TextureFormat& f) { f.setDepth24Stencil8(); }, {13}, 13,
       notFound + " a:1 d:32 b:0l:0"},
  };
  for (const Case& c : cases) {
    // The flags are global, so what the previous row switched off has to be switched on again
    // first.
    for (int i = 0; i < textureFormatCount; ++i) TextureFormat::setSupported(i, true);
    for (int i : c.unsupported) TextureFormat::setSupported(i, false);
    debug.clear();
    EXPECT_EQ(described(c.setup).getFormat(), c.index) << c.what;
    if (c.report.empty()) {
      EXPECT_TRUE(debug.lines().empty()) << c.what;
    } else {
      // Comparing the whole list proves that the report comes once per search, not once per failed
      // test.
      EXPECT_EQ(debug.lines(), std::vector<std::string>{c.report}) << c.what;
    }
  }
  // The flags as the program starts: a depth format is never found.
  std::copy(std::begin(saved), std::end(saved), textureFormatSupported);
  debug.clear();
  EXPECT_EQ(described([](TextureFormat& f) { f.setDepth16(); }).getFormat(), 10);
  EXPECT_EQ(debug.count(notFound + " a:1 d:32 b:0l:0"), 1);
  EXPECT_TRUE(sysIsQuitRequested());
}

// The callback stands in for the device: it must be asked once per row in table order, and a
// success code turns the row's flag on while a failure turns it off, even though SetUp had set it.
TEST_F(TextureFormats, SupportCheckAsksTheDeviceForEveryRow) {
  std::vector<D3DFORMAT> asked;
  TextureFormat::checkSupport([&asked](D3DFORMAT format) {
    asked.push_back(format);
    return format == D3DFMT_A1R5G5B5 || format == D3DFMT_D24S8 ? S_OK : E_FAIL;
  });
  EXPECT_EQ(asked, std::vector<D3DFORMAT>(std::begin(textureFormatTable), std::end(textureFormatTable)));
  for (int i = 0; i < textureFormatCount; ++i) EXPECT_EQ(textureFormatSupported[i], i == 1 || i == 13) << i;
  // Index 5 was refused, so the default description falls back to one-bit alpha at index 1, which
  // was accepted.
  EXPECT_EQ(TextureFormat().getFormat(), 1);
  TextureFormat depth;
  depth.setDepth24Stencil8();
  EXPECT_EQ(depth.getFormat(), 13);
}

// ---------------------------------------------------------------------------
// Conversions. A 2 x 2 picture holds the pixel at (0, 0) and (1, 1) and zero
// elsewhere; the surface rows carry three bytes of padding that must stay.

struct Conversion {
  const char* what;
  Describe setup;
  uint32_t pixel;
  // Lowest byte first, as words lie in memory: the 16-bit word 0xFE08 is listed as 0x08, 0xFE.
  std::vector<uint8_t> stored;  // the pixel's bytes in surface memory
  // False for the four bump formats, which can be written but not read back; back and zeroBack are
  // then not looked at.
  bool readsBack;
  uint32_t back;      // the pixel read back
  // Zero except for R8G8B8, which stores no alpha and reads back as opaque, 0xFF000000.
  uint32_t zeroBack;  // a zero pixel read back
};

// Channels are cut to their top bits and come back with zeros below. For 0xC8FF8040 in A1R5G5B5,
// red is 31, green 16, blue 8 and the alpha bit 1, since 200 is at least 128; that makes 0xFE08,
// read back as 0x80F88040. Bump formats take U from blue, V from green and luminance from red:
// 0x123456 in L6V5U5 gives 4, 6 and 10, or 0x10CA.
const Conversion conversions[] = {
    {"A1R5G5B5 alpha 200", [](TextureFormat& f) { f.set15Bit(true); }, 0xC8FF8040u, {0x08, 0xFE}, true, 0x80F88040u, 0},
    {"A1R5G5B5 alpha 100", [](TextureFormat& f) { f.set15Bit(true); }, 0x64FFFFFFu, {0xFF, 0x7F}, true, 0x00F8F8F8u, 0},
    {"A1R5G5B5 white", [](TextureFormat& f) { f.set15Bit(true); }, 0xFFFFFFFFu, {0xFF, 0xFF}, true, 0x80F8F8F8u, 0},
    {"X1R5G5B5 keeps the alpha bit", [](TextureFormat& f) { f.set15Bit(false); }, 0xFF123456u, {0xCA, 0x88}, true,
     0x80103050u, 0},
    {"R5G6B5 white", [](TextureFormat& f) { f.set16Bit(); }, 0xFFFFFFFFu, {0xFF, 0xFF}, true, 0x00F8FCF8u, 0},
    {"R5G6B5", [](TextureFormat& f) { f.set16Bit(); }, 0x80123456u, {0xAA, 0x11}, true, 0x00103450u, 0},
    {"R8G8B8", [](TextureFormat& f) { f.set24Bit(); }, 0x00123456u, {0x56, 0x34, 0x12}, true, 0xFF123456u,
     0xFF000000u},
    {"X8R8G8B8 keeps the X byte", [](TextureFormat& f) { f.set32Bit(false); }, 0x7F123456u, {0x56, 0x34, 0x12, 0x7F},
     true, 0x7F123456u, 0},
    {"A8R8G8B8", [](TextureFormat&) {}, 0x80FEDCBAu, {0xBA, 0xDC, 0xFE, 0x80}, true, 0x80FEDCBAu, 0},
    {"V8U8", [](TextureFormat& f) { f.set16Bit(); f.setBump(true); }, 0xFF123456u, {0x56, 0x34}, false, 0, 0},
    {"L6V5U5", [](TextureFormat& f) { f.set16Bit(); f.setBumpLuminance(true); }, 0xFF123456u, {0xCA, 0x10}, false,
     0, 0},
    {"V16U16", [](TextureFormat& f) { f.setBump(true); }, 0xFF123456u, {0x00, 0x56, 0x00, 0x34}, false, 0, 0},
    {"X8L8V8U8", [](TextureFormat& f) { f.setBumpLuminance(true); }, 0xFF123456u, {0x56, 0x34, 0x12, 0x00}, false,
     0, 0},
};

TEST_F(TextureFormats, PicturesToEverySurfaceFormatAndBack) {
  const uint8_t pad = 0xEE;
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(c.what);
    const TextureFormat format = TextureFormats::described(c.setup);
    const int pixelBytes = static_cast<int>(c.stored.size());
    // The three extra bytes make the pitch differ from the row's own length, 7 against 4 for a
    // 16-bit format, so a copy that ignored the pitch would misplace the second row.
    const int pitch = 2 * pixelBytes + 3;
    Image picture;
    picture.create(2, 2);
    picture.getPixels()[0] = c.pixel;
    picture.getPixels()[3] = c.pixel;
    std::vector<uint8_t> surface(size_t(pitch) * 2, pad);
    copyTextureUp(picture, surface.data(), pitch, format);

    const std::vector<uint8_t> zero(c.stored.size(), 0);
    std::vector<uint8_t> expected;
    auto append = [&expected](const std::vector<uint8_t>& part) {
      expected.insert(expected.end(), part.begin(), part.end());
    };
    const std::vector<uint8_t> padding(3, pad);
    // Row by row: pixel, zero, padding, then zero, pixel, padding.
    for (const auto& part : {c.stored, zero, padding, zero, c.stored, padding}) append(part);
    EXPECT_EQ(surface, expected);

    Image back;
    back.create(2, 2);
    // A marker none of the conversions yields, so a pixel that was not written back can be told
    // from a zero one.
    std::fill(back.getPixels(), back.getPixels() + 4, 0xDEADBEEFu);
    debug.clear();
    copyTextureDown(back, surface.data(), pitch, format);
    std::vector<uint32_t> got(back.getPixels(), back.getPixels() + 4);
    if (c.readsBack) {
      EXPECT_EQ(got, (std::vector<uint32_t>{c.back, c.zeroBack, c.zeroBack, c.back}));
      EXPECT_TRUE(debug.lines().empty());
    } else {
      // A refused format leaves the picture exactly as it was and only reports.
      EXPECT_EQ(got, std::vector<uint32_t>(4, 0xDEADBEEFu));
      EXPECT_TRUE(debug.contains("copyTextureDown - format can't be download at the moment"));
    }
  }
}

// Filling a huge texture is a long step a stop signal can end: its rows
// look at the stop request once per rowsPerStopLook.
TEST_F(TextureFormats, FillingATextureLooksAtTheStopRequestEverySoManyRows) {
  // A whole multiple of the interval, so exactly 8 looks are expected.
  const int rows = 8 * Image::rowsPerStopLook;
  Image picture;
  picture.create(2, rows);
  // Two pixels of four bytes make a row of 8 bytes, which is also the pitch passed below, without
  // padding.
  std::vector<uint8_t> surface(size_t(rows) * 8);
  StopLooks looks;
  copyTextureUp(picture, surface.data(), 8, TextureFormat());
  EXPECT_EQ(looks.count(), rows / Image::rowsPerStopLook);
}

// Neither direction touches its destination for a depth format, and neither reports it, unlike
// reading back a bump format. Picture and surface start with different bytes, so a copy either way
// would show.
TEST_F(TextureFormats, DepthSurfacesAreLeftAlone) {
  TextureFormat depth;
  depth.setDepth24Stencil8();
  Image picture;
  picture.create(2, 2);
  std::fill(picture.getPixels(), picture.getPixels() + 4, 0x12345678u);
  std::vector<uint8_t> surface(16, 0xEE);
  copyTextureUp(picture, surface.data(), 8, depth);
  EXPECT_EQ(surface, std::vector<uint8_t>(16, 0xEE));
  copyTextureDown(picture, surface.data(), 8, depth);
  EXPECT_EQ(picture.getPixels()[3], 0x12345678u);
  EXPECT_TRUE(debug.lines().empty());
}

}  // namespace
