// Decoding a 1024 x 1024 JPEG picture into an Image (through the wFile data
// source, packed to 0xAARRGGBB) against the baseline: libjpeg's own decode
// of the same file with its stdio source into an RGB buffer, as djpeg does;
// a second baseline adds the packing into a new picture. loadJPG adds a
// fixed 5 ms pause and the path lookup on top of decodeJPG.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "foundation/Image.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

constexpr int side = 1024;

// A picture with detail everywhere, so the entropy decoder has work to do,
// written once with quality 90 into a fresh temporary directory.
class Fixture {
 public:
  Fixture() {
    char pattern[] = "/tmp/zdbench-XXXXXX";
    const char* made = mkdtemp(pattern);
    directory = made != nullptr ? made : "/tmp";
    Image picture;
    picture.create(side, side);
    uint32_t noise = 12345;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        noise = noise * 1664525u + 1013904223u;
        uint32_t r = uint32_t(x / 4) ^ (noise >> 28), g = uint32_t(y / 4), b = uint32_t((x + y) / 8) ^ (noise >> 29);
        picture.getPixels()[y * side + x] = 0xFF000000u | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
      }
    }
    picture.saveJPG((directory + "/picture").c_str(), 90);
    path = directory + "/picture.jpg";
  }
  ~Fixture() {
    std::remove(path.c_str());
    std::remove(directory.c_str());
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  std::string directory;
  std::string path;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// libjpeg's stdio decode of the file, each scan line handed to `row`.
template <class RowSink>
bool libjpegStdioDecode(const std::string& path, std::vector<JSAMPLE>& line, RowSink row);

// The picture decodeJPG makes is the one libjpeg's RGB decode gives.
bool decodeMatchesLibjpeg(const std::string& path) {
  Image image;
  if (!image.decodeJPG(path.c_str()) || image.getWidth() != side || image.getHeight() != side) return false;
  std::vector<JSAMPLE> line;
  bool same = true;
  libjpegStdioDecode(path, line, [&](JDIMENSION y, const JSAMPLE* from) {
    const uint32_t* to = image.getPixels() + size_t(y) * side;
    for (int i = 0; i < side; ++i, from += 3) {
      same = same && to[i] == (0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2]);
    }
  });
  return same;
}

void ImageDecodeJPG(benchmark::State& state) {
  const std::string& path = fixture().path;
  if (!decodeMatchesLibjpeg(path)) state.SkipWithError("decodeJPG differs from libjpeg's RGB decode");
  for (auto _ : state) {
    Image image;
    bool ok = image.decodeJPG(path.c_str());
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(image.getPixels());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(ImageDecodeJPG)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

template <class RowSink>
bool libjpegStdioDecode(const std::string& path, std::vector<JSAMPLE>& line, RowSink row) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  line.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
  while (cinfo.output_scanline < cinfo.output_height) {
    JDIMENSION y = cinfo.output_scanline;
    JSAMPROW at = line.data();
    jpeg_read_scanlines(&cinfo, &at, 1);
    row(y, line.data());
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return true;
}

// The baseline: the decode alone, every line copied into one RGB buffer.
void BaselineLibjpegStdioDecode(benchmark::State& state) {
  std::vector<JSAMPLE> rgb(size_t(side) * side * 3);
  std::vector<JSAMPLE> line;
  for (auto _ : state) {
    bool ok = libjpegStdioDecode(fixture().path, line, [&rgb](JDIMENSION y, const JSAMPLE* from) {
      std::copy(from, from + side * 3, rgb.begin() + long(y) * side * 3);
    });
    if (!ok) state.SkipWithError("picture missing");
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BaselineLibjpegStdioDecode)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

// The same decode packed into a new 0xAARRGGBB picture, as an Image holds it:
// the difference to ImageDecodeJPG is the data source and the error handling.
void BaselineLibjpegStdioDecodeToPixels(benchmark::State& state) {
  std::vector<JSAMPLE> line;
  for (auto _ : state) {
    std::vector<uint32_t> pixels(size_t(side) * side);
    bool ok = libjpegStdioDecode(fixture().path, line, [&pixels](JDIMENSION y, const JSAMPLE* from) {
      uint32_t* to = pixels.data() + size_t(y) * side;
      for (int i = 0; i < side; ++i, from += 3) to[i] = 0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2];
    });
    if (!ok) state.SkipWithError("picture missing");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BaselineLibjpegStdioDecodeToPixels)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv, {{"ImageDecodeJPG", "BaselineLibjpegStdioDecode", 0.9}});
}
