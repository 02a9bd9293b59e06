// The shared effects' cost in whole frames at 640 x 480, headless on llvmpipe:
//  - GlowFrame: a frame of a small scene with the glow filter at its end
//    (the glow pass of the scene into 256 x 256, two blurs of 20 copies,
//    the composite), against FrameWithoutGlow, the same frame without it.
//  - PrintText: 2000 characters printed and drawn every frame by the bitmap
//    font (its pages' buffers rewritten in place), against
//    PrintTextRebuildingDisplays, the same text drawn through page mesh
//    displays built anew every frame, and FrameWithoutText, the frame alone.
// Every frame is begun, cleared, ended and presented.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "effects/Effect13.h"
#include "effects/FullScreenDrawing.h"
#include "effects/GlowFilter.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/DebugOutput.h"
#include "platform/win/WinUser.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "support/HeadlessRenderer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A hidden 640 x 480 window and a renderer on it, made once for the run.
Renderer& screen() {
  // The initialiser runs on the first call only. The renderer is never deleted, so every benchmark
  // in the run shares one device, along with whatever render states an earlier benchmark left set
  // on it.
  static Renderer* renderer = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = headlessWindowProc;
    windowClass.lpszClassName = "EffectsBench";
    // The class has to be registered before CreateWindowExA can find it by name.
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "EffectsBench", "bench", WS_OVERLAPPED, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    direct3DInterface = Direct3DCreate8(D3D_SDK_VERSION);
    auto* made = new Renderer;
    made->init(window, kWidth, kHeight, false, false, false, thirtyTwoBitFormat(), 0, 0);
    made->setViewport(Viewport(0.0f, 0.0f, kWidth, kHeight, 0.0f, 1.0f));
    made->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false));
    made->setCameraMatrix(Matrix());
    setResourceManagerRenderer(made);
    initMath();
    // The file layer's traces of files looked for in the container.
    sysSetDebugSink([](const std::string&) {}, false);
    return made;
  }();
  return *renderer;
}

// The corners run round the square from the upper left at a depth of 10. Vertex must match the
// format built below field for field: a position, then a colour, with no normal and no texture
// coordinates.
DeviceQuad square(Renderer& renderer, float x, float y, float half, uint32_t argb) {
  struct Vertex {
    float x, y, z;
    uint32_t colour;
  };
  const Vertex corners[4] = {{x - half, y + half, 10, argb}, {x + half, y + half, 10, argb},
                             {x + half, y - half, 10, argb}, {x - half, y - half, 10, argb}};
  VertexFormat format;
  format.useNormal(false);
  format.setTexCoordSetCount(0);
  return makeDeviceQuad(renderer, corners, format);
}

void drawSquare(Renderer& renderer, const DeviceQuad& quad) {
  renderer.setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  renderer.setRenderState(RenderStateId::lighting, RenderStateValue::off);
  // The stage passes on its second argument alone, so a texture left bound by earlier drawing is
  // not multiplied in. Modulate is put back after the draw for whatever follows; culling and
  // lighting stay as set here.
  renderer.setTextureState(0, TextureStateId::colorOp, TextureStateValue::opSelectArg2);
  renderer.drawIndexedTriangles(quad.vb, quad.ib, 0, -1);
  renderer.setTextureState(0, TextureStateId::colorOp, TextureStateValue::opModulate);
}

// The active part of the glow frames: 64 dim squares, of which 8 glow.
class GlowScene : public Renderable {
 public:
  explicit GlowScene(Renderer& sceneRenderer) : renderer(sceneRenderer) {
    for (int i = 0; i < kSquares; ++i) {
      // Column and row come from i, and the offset centres the grid on the origin: centres run
      // from -8.75 to 7 * 2.5 - 8.75 = 8.75. With a half size of 1 the squares lie 0.5 apart and
      // the outer edges fall at 9.75 either way.
      const float x = static_cast<float>(i % 8) * 2.5f - 8.75f, y = static_cast<float>(i / 8) * 2.5f - 8.75f;
      dim[i] = square(renderer, x, y, 1.0f, 0xFF404040u);
      bright[i] = square(renderer, x, y, 1.0f, 0xFFFFFFFFu);
    }
    // glowFrame hands the filter no scene, so the scene is made known as the active part here,
    // before any frame is drawn.
    setActivePart();
  }
  // Serves both passes. The normal pass draws all 64 squares dim; the glow pass draws only the
  // fourth of each row (i = 3, 11, ... 59) in white and leaves the rest black from the clear. The
  // flags are compared for equality, so any other value, a combination included, draws the normal
  // picture.
  void render(Renderable*, int passFlags) override {
    renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    renderer.setObjectTransform(Matrix(), 0);
    for (int i = 0; i < kSquares; ++i) {
      const bool glows = i % 8 == 3;
      if (passFlags == PassFlag::glow && !glows) continue;
      drawSquare(renderer, passFlags == PassFlag::glow ? bright[i] : dim[i]);
    }
  }

 private:
  // The constructor's grid relies on this being 8 rows of 8.
  static constexpr int kSquares = 64;
  Renderer& renderer;
  // Both colours of each square are built up front, so a timed frame creates no buffers for the
  // scene.
  DeviceQuad dim[kSquares], bright[kSquares];
};

// The filter comes after the scene because it works on top of the finished picture. A null filter
// gives the baseline, with everything else in the frame the same.
void glowFrame(Renderer& renderer, GlowScene& scene, GlowFilter* glow) {
  renderer.beginScene();
  scene.render(nullptr, PassFlag::normal);
  if (glow != nullptr) glow->render(nullptr, PassFlag::normal);
  renderer.endScene();
  renderer.present();
}

void BM_FrameWithoutGlow(benchmark::State& state) {
  Renderer& renderer = screen();
  GlowScene scene(renderer);
  // One frame outside the timed loop keeps first-use costs out of the measurement.
  glowFrame(renderer, scene, nullptr);
  for (auto _ : state) glowFrame(renderer, scene, nullptr);
}
BENCHMARK(BM_FrameWithoutGlow)->Unit(benchmark::kMillisecond);

void BM_GlowFrame(benchmark::State& state) {
  Renderer& renderer = screen();
  GlowScene scene(renderer);
  GlowFilter glow(&renderer);
  glow.init(10, 0.05f);
  glowFrame(renderer, scene, &glow);
  // Reset after the untimed frame, so the draw calls counted belong to the same frames that
  // iterations() counts below.
  d3d8ResetStatistics();
  for (auto _ : state) glowFrame(renderer, scene, &glow);
  state.counters["draws/frame"] =
      static_cast<double>(d3d8GetStatistics().drawCalls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GlowFrame)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Text: two font pages of 64 printable characters each, in a data directory
// made for the run.

constexpr int kLines = 40;
constexpr int kColumns = 50;  // 2000 characters a frame

// Draws 8 x 8 cells of 32 pixels, each with one white bar whose offset and width vary by cell.
// Cell 10 starts at (64, 32) and gets a bar at (68, 34), 13 wide and 28 high. The widest reach is
// 4 + 4 + 20 = 28 pixels, so no bar enters the next cell. The directory must end in a slash, as
// names are simply appended.
void writeFontPage(const std::string& directory, const char* name, char first) {
  Image picture;
  picture.create(256, 256);
  picture.clear(Color(0, 0, 0, 1));
  std::string table;
  for (int cell = 0; cell < 64; ++cell) {
    const int x = cell % 8 * 32, y = cell / 8 * 32;
    picture.fillRect(x + 4 + cell % 5, y + 2, 12 + cell % 9, 28, Color(1, 1, 1, 1));
    // The byte at position n is the character of cell n, so the table must follow the order in
    // which the cells are drawn.
    table += static_cast<char>(first + cell);
  }
  picture.saveJPG((directory + name).c_str(), 90);
  picture.saveJPG((directory + name + "Alpha").c_str(), 90);
  FILE* file = std::fopen((directory + name + ".rlc").c_str(), "wb");
  std::fwrite(table.data(), 1, table.size(), file);
  std::fclose(file);
}

// The first call writes the pages and points the settings at them; later calls only return the
// path. It has to run before a font is initialised.
const std::string& fontDirectory() {
  static const std::string directory = [] {
    // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zd-bench-XXXXXX";
    std::string made = std::string(mkdtemp(pattern)) + "/";
    writeFontPage(made, "FONT1", ' ');  // ' ' to '_'
    writeFontPage(made, "FONT2", '`');  // '`' and the lower case
    const std::string settings = "texturePath \"" + made + "\" miscPath \"" + made + "\"";
    iniFile.parseText(settings.c_str(), static_cast<int32_t>(settings.size()));
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(fontDirectory(), ignored);
    });
    return made;
  }();
  return directory;
}

// 40 lines of 50 characters from both pages.
void printPage(Effect13& font) {
  static char lines[kLines][kColumns + 1];
  static bool made = false;
  if (!made) {
    for (int l = 0; l < kLines; ++l) {
      for (int c = 0; c < kColumns; ++c) lines[l][c] = static_cast<char>('!' + (l * 7 + c * 3) % 94);
      lines[l][kColumns] = '\0';
    }
    made = true;
  }
  // Without this the text of earlier frames would pile up and the count would not stay at 2000.
  font.clearText();
  for (int l = 0; l < kLines; ++l) {
    // Forty lines at a spacing of 0.025 run from 0 to 0.975.
    font.printText(0.0f, static_cast<float>(l) * 0.025f, lines[l], Color(1, 1, 0.5f, 1), 0.025f);
  }
}

// A null font gives the baseline frame, cleared and presented but without text.
void textFrame(Renderer& renderer, Effect13* font) {
  renderer.beginScene();
  renderer.clear(3, Color(0, 0, 0.2f, 1), 0, 1.0f);
  if (font != nullptr) {
    printPage(*font);
    font->render(nullptr, PassFlag::normal);
  }
  renderer.endScene();
  renderer.present();
}

// The same text drawn through mesh displays built anew each frame.
void textFrameRebuildingDisplays(Renderer& renderer, Effect13& font) {
  renderer.beginScene();
  renderer.clear(3, Color(0, 0, 0.2f, 1), 0, 1.0f);
  printPage(font);
  {
    // The enclosing braces end the life of view before endScene is called.
    FullScreenDrawing view(&renderer);
    renderer.setRenderState(RenderStateId::lighting, RenderStateValue::off);
    renderer.setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
    renderer.setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
    renderer.setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
    renderer.setRenderState(RenderStateId::zWrite, RenderStateValue::off);
    renderer.setDeferredMode(0);
    for (int p = 0; p < font.getPageCount(); ++p) {
      FontPage& page = *font.getPage(p);
      if (page.quadCount() == 0) continue;
      // This rebuild on every frame is the cost that the comparison with BM_PrintText brings out.
      page.mesh->createMeshDisplay(&renderer, false);
      renderer.setTexture(0, page.texture.get());
      page.mesh->renderMeshDisplay();
    }
    // Depth writing and blending are put back by hand; the blend factors and the lighting state
    // are left as set above.
    renderer.setRenderState(RenderStateId::zWrite, RenderStateValue::on);
    renderer.setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
    renderer.setDeferredMode(1);
  }
  renderer.endScene();
  renderer.present();
}

void BM_FrameWithoutText(benchmark::State& state) {
  Renderer& renderer = screen();
  textFrame(renderer, nullptr);
  for (auto _ : state) textFrame(renderer, nullptr);
}
BENCHMARK(BM_FrameWithoutText)->Unit(benchmark::kMillisecond);

void BM_PrintText(benchmark::State& state) {
  Renderer& renderer = screen();
  // Called for its effect, not its result: the pages and paths must exist before font.init.
  fontDirectory();
  Effect13 font(&renderer);
  font.init(true, 0);
  textFrame(renderer, &font);
  d3d8ResetStatistics();
  for (auto _ : state) textFrame(renderer, &font);
  state.counters["characters/frame"] = kLines * kColumns;
  state.counters["draws/frame"] =
      static_cast<double>(d3d8GetStatistics().drawCalls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrintText)->Unit(benchmark::kMillisecond);

void BM_PrintTextRebuildingDisplays(benchmark::State& state) {
  Renderer& renderer = screen();
  fontDirectory();
  Effect13 font(&renderer);
  font.init(true, 0);
  textFrameRebuildingDisplays(renderer, font);
  for (auto _ : state) textFrameRebuildingDisplays(renderer, font);
  state.counters["characters/frame"] = kLines * kColumns;
}
BENCHMARK(BM_PrintTextRebuildingDisplays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
