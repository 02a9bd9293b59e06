// What the Renderer and the Direct3D 8 layer add to the GL work of the
// drawing the effects do. Each case draws its frames and those of a
// minimal direct-GL baseline in turn and reports both times and their ratio:
//  - StateToggleDraws: 3000 small draws a frame, every other one an additive
//    effect that switches blending (ONE, ONE) and its texture on and depth
//    writes off, draws immediately and puts the defaults back, the others
//    opaque untextured meshes; the baseline makes the same program switches,
//    matrix uniform updates, blend, depth-mask, texture and vertex-array
//    toggles with hand-written shaders.
//  - DynamicMesh: a grid of 10,000 vertices whose positions and colours are
//    rebuilt every frame through a dynamic vertex buffer; the baseline sends
//    the same vertices with glBufferSubData.
//  - SceneSwitch: frames of one scene, then a switch to a scene of other
//    materials; the counters give the worst frame after the switch against
//    the median. With prepared:1 both scenes are drawn once through
//    Renderer::prepareDrawing before the first frame, as a part's load
//    does with the scenes it may switch to.
// Headless on llvmpipe, rasterising in the calling thread; each frame ends
// with glFinish, and the figures are that thread's CPU time, so the driver's
// own work is in them and other load on the machine hardly is.
#include <SDL.h>
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <vector>

#include "foundation/Vector.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "rendering/Light.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderable.h"
#include "rendering/Renderer.h"
#include "rendering/Texture.h"
#include "support/HeadlessRenderer.h"

namespace {

constexpr int kSize = 64;
constexpr int kToggleDraws = 3000;
constexpr int kGridSide = 100;  // 10,000 vertices

// The CPU time of this thread, which does all of the driver's work too
// (llvmpipe rasterises in the calling thread): a figure other processes on
// the machine disturb far less than wall time.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Frame>
double timed(Frame frame) {
  const double start = threadSeconds();
  frame();
  return threadSeconds() - start;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The CPU seconds of the Renderer's frames and of the baseline's, drawn in
// turn; the medians and their ratio (a frame that another process's load
// slowed weighs nothing).
struct Pair {
  std::vector<double> layer;
  std::vector<double> direct;
  void report(benchmark::State& state) const {
    const double l = median(layer), d = median(direct);
    state.counters["renderer_ms"] = l * 1000.0;
    state.counters["directGL_ms"] = d * 1000.0;
    if (d > 0.0) state.counters["ratio"] = l / d;
  }
};

// The layer's own per-frame figures, averaged over the loop.
void reportDeviceWork(benchmark::State& state) {
  const D3D8Statistics s = d3d8GetStatistics();
  const double frames = static_cast<double>(state.iterations());
  state.counters["draws/frame"] = static_cast<double>(s.drawCalls) / frames;
  state.counters["programSwitches/frame"] = static_cast<double>(s.programSwitches) / frames;
  state.counters["programsBuilt/frame"] = static_cast<double>(s.programsBuilt) / frames;
  state.counters["glCalls/frame"] = static_cast<double>(s.glCalls) / frames;
  state.counters["bytesUploaded/frame"] = static_cast<double>(s.bytesUploaded) / frames;
}

// The projection of the headless view (x and y from -1 to 1 at the near
// plane 1, far 100), which the baselines use as the layer does.
Matrix headlessProjection() {
  Matrix m;
  m.setProjection(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false), 1.0f);
  return m;
}

// --- The baseline's own context -----------------------------------------

struct BaselineContext {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint framebuffer = 0, colour = 0, depth = 0;
  void makeCurrent() const { SDL_GL_MakeCurrent(window, context); }
};

BaselineContext& baselineContext() {
  static BaselineContext b = [] {
    BaselineContext made;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    made.window = SDL_CreateWindow("baseline", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    made.context = SDL_GL_CreateContext(made.window);
    SDL_GL_MakeCurrent(made.window, made.context);
    glGenFramebuffers(1, &made.framebuffer);
    glGenRenderbuffers(1, &made.colour);
    glGenRenderbuffers(1, &made.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, made.colour);
    // The formats of the renderer's back buffer: X8R8G8B8 with a 16-bit
    // depth buffer.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, kSize, kSize);
    glBindRenderbuffer(GL_RENDERBUFFER, made.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSize, kSize);
    glBindFramebuffer(GL_FRAMEBUFFER, made.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made.depth);
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    return made;
  }();
  SDL_GL_MakeCurrent(b.window, b.context);
  return b;
}

GLuint compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

GLuint link(const char* vertexSource, const char* fragmentSource) {
  GLuint program = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource), fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return program;
}

// --- The renderer's side ---------------------------------------------------

// The layer's context is current whenever the renderer draws.
struct RendererScene {
  std::unique_ptr<Renderer> renderer;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  RendererScene() {
    renderer = startHeadlessRenderer(kSize, thirtyTwoBitFormat());
    context = SDL_GL_GetCurrentContext();
    window = SDL_GL_GetCurrentWindow();
  }
  void makeCurrent() const { SDL_GL_MakeCurrent(window, context); }
};

// Frames of the renderer's side and of the baseline in turn, each in its
// own context and timed on its own: five of each to warm up, then one of
// each per iteration; `step` runs before each pair, outside the timing.
// Reports the medians, their ratio and the layer's device work.
template <class Step, class LayerFrame, class DirectFrame>
void inTurn(benchmark::State& state, const RendererScene& scene, const BaselineContext& baseline, Step step,
            LayerFrame layerFrame, DirectFrame directFrame) {
  for (int i = 0; i < 5; ++i) {
    step();
    scene.makeCurrent();
    layerFrame();
    baseline.makeCurrent();
    directFrame();
  }
  scene.makeCurrent();
  d3d8ResetStatistics();
  Pair pair;
  for (auto _ : state) {
    step();
    scene.makeCurrent();
    pair.layer.push_back(timed(layerFrame));
    baseline.makeCurrent();
    pair.direct.push_back(timed(directFrame));
  }
  pair.report(state);
  reportDeviceWork(state);
}

struct TexturedVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
struct PlainVertex {
  float x, y, z;
  uint32_t colour;
};

// The direct baselines' vertex arrays, bound as the layer binds them:
// position at 0, colour at 5 and, for textured vertices, coordinates at 7.
struct DirectArray {
  GLuint array, vertexBuffer, indexBuffer;
  const void* vertices;
  GLsizeiptr vertexBytes;
  GLenum vertexUsage;
  const void* indices;
  GLsizeiptr indexBytes;
  GLsizei stride;
  bool textured;
};

void setUpDirectArray(const DirectArray& a) {
  glBindVertexArray(a.array);
  glBindBuffer(GL_ARRAY_BUFFER, a.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, a.vertexBytes, a.vertices, a.vertexUsage);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, a.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, a.indexBytes, a.indices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, a.stride, nullptr);
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, a.stride, reinterpret_cast<void*>(12));
  if (a.textured) {
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, a.stride, reinterpret_cast<void*>(16));
  }
}

// In the default texture format, with its mip levels, as textures made
// from pictures are.
RefPtr<Texture> checkerTexture(Renderer& renderer, int size) {
  RefPtr<Texture> texture = renderer.createTexture();
  texture->create(size, size, true, TextureFormat());
  uint32_t* pixels = texture->getImage(0)->getPixels();
  for (int i = 0; i < size * size; ++i) pixels[i] = ((i + i / size) % 2) ? 0xFF404040u : 0xFFC0C0C0u;
  texture->generateMipLevelsFromTop();
  texture->finalize();
  return texture;
}

Matrix placement(int draw) {
  return Matrix(Vector(static_cast<float>(draw % 16) * 0.1f - 0.8f, static_cast<float>(draw % 11) * 0.1f - 0.5f,
                       5.0f + static_cast<float>(draw % 7)));
}

struct ToggleScene : RendererScene {
  DeviceQuad textured, plain;
  RefPtr<Texture> texture;

  ToggleScene() {
    VertexFormat texturedFormat;
    texturedFormat.useNormal(false);
    const TexturedVertex t[4] = {{-0.2f, -0.2f, 0, 0xFF808080u, 0, 1}, {-0.2f, 0.2f, 0, 0xFF808080u, 0, 0},
                                 {0.2f, 0.2f, 0, 0xFF808080u, 1, 0}, {0.2f, -0.2f, 0, 0xFF808080u, 1, 1}};
    textured = makeDeviceQuad(*renderer, t, texturedFormat);
    VertexFormat plainFormat;
    plainFormat.useNormal(false);
    plainFormat.setTexCoordSetCount(0);
    const PlainVertex p[4] = {{-0.1f, -0.1f, 0, 0xFF2040A0u}, {-0.1f, 0.1f, 0, 0xFF2040A0u},
                              {0.1f, 0.1f, 0, 0xFF2040A0u}, {0.1f, -0.1f, 0, 0xFF2040A0u}};
    plain = makeDeviceQuad(*renderer, p, plainFormat);
    texture = checkerTexture(*renderer, 16);
  }
  ~ToggleScene() {
    textured = DeviceQuad();
    plain = DeviceQuad();
    texture = RefPtr<Texture>();
    renderer.reset();
  }
};

// An additive effect's draw: its states on, one immediate draw, defaults back.
void additiveDraw(Renderer& r, ToggleScene& s, int draw) {
  r.setDeferredMode(0);
  r.setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  r.setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  r.setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  r.setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  r.setTexture(0, s.texture.get());
  r.setObjectTransform(placement(draw), 0);
  r.drawIndexedTriangles(s.textured.vb, s.textured.ib, 0, -1);
  r.setTexture(0, nullptr);
  r.setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  r.setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  r.setDeferredMode(1);
}

void toggleFrame(ToggleScene& s) {
  Renderer& r = *s.renderer;
  r.beginScene();
  r.clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  for (int d = 0; d < kToggleDraws; ++d) {
    if (d % 2 == 0) {
      additiveDraw(r, s, d);
    } else {
      r.setObjectTransform(placement(d), 0);
      r.drawIndexedTriangles(s.plain.vb, s.plain.ib, 0, -1);
    }
  }
  r.endScene();
  glFinish();
}

// The same GL work by hand: two programs, two vertex arrays, one texture.
struct DirectToggle {
  GLuint program[2] = {}, arrays[2] = {}, buffers[4] = {}, texture = 0;
  GLint worldView[2] = {-1, -1}, projection[2] = {-1, -1};

  DirectToggle() {
    const char* vertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 5) in vec4 aDiffuse;
layout(location = 7) in vec2 aTex;
uniform mat4 uWorldView;
uniform mat4 uProjection;
out vec4 vColour;
out vec2 vTex;
void main() {
  vColour = aDiffuse;
  vTex = aTex;
  vec4 c = uProjection * (uWorldView * vec4(aPosition, 1.0));
  gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);
})";
    const char* texturedFragment = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = vColour * texture(uTexture, vTex); })";
    const char* plainFragment = R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; })";
    program[0] = link(vertex, texturedFragment);
    program[1] = link(vertex, plainFragment);
    for (int i = 0; i < 2; ++i) {
      worldView[i] = glGetUniformLocation(program[i], "uWorldView");
      projection[i] = glGetUniformLocation(program[i], "uProjection");
    }
    glGenVertexArrays(2, arrays);
    glGenBuffers(4, buffers);
    const TexturedVertex t[4] = {{-0.2f, -0.2f, 0, 0xFF808080u, 0, 1}, {-0.2f, 0.2f, 0, 0xFF808080u, 0, 0},
                                 {0.2f, 0.2f, 0, 0xFF808080u, 1, 0}, {0.2f, -0.2f, 0, 0xFF808080u, 1, 1}};
    const PlainVertex p[4] = {{-0.1f, -0.1f, 0, 0xFF2040A0u}, {-0.1f, 0.1f, 0, 0xFF2040A0u},
                              {0.1f, 0.1f, 0, 0xFF2040A0u}, {0.1f, -0.1f, 0, 0xFF2040A0u}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    setUpDirectArray({arrays[0], buffers[0], buffers[1], t, sizeof t, GL_STATIC_DRAW, indices, sizeof indices,
                      sizeof(TexturedVertex), true});
    setUpDirectArray({arrays[1], buffers[2], buffers[3], p, sizeof p, GL_STATIC_DRAW, indices, sizeof indices,
                      sizeof(PlainVertex), false});
    glBindVertexArray(0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint32_t> texels(16 * 16);
    for (int i = 0; i < 256; ++i) texels[static_cast<size_t>(i)] = ((i + i / 16) % 2) ? 0xFF404040u : 0xFFC0C0C0u;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~DirectToggle() {
    glDeleteProgram(program[0]);
    glDeleteProgram(program[1]);
    glDeleteVertexArrays(2, arrays);
    glDeleteBuffers(4, buffers);
    glDeleteTextures(1, &texture);
  }
};

void directToggleFrame(const DirectToggle& d) {
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBlendFunc(GL_ONE, GL_ONE);
  const Matrix projection = headlessProjection();
  for (int i = 0; i < 2; ++i) {
    glUseProgram(d.program[i]);
    glUniformMatrix4fv(d.projection[i], 1, GL_FALSE, projection.m);
  }
  for (int draw = 0; draw < kToggleDraws; ++draw) {
    const int plain = draw % 2;
    // The camera is the identity: world-view is the placement.
    const Matrix m = placement(draw);
    glUseProgram(d.program[plain]);
    glUniformMatrix4fv(d.worldView[plain], 1, GL_FALSE, m.m);
    if (plain) {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      glBindTexture(GL_TEXTURE_2D, 0);
    } else {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      glBindTexture(GL_TEXTURE_2D, d.texture);
    }
    glBindVertexArray(d.arrays[plain]);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  }
  glFinish();
}

void BM_StateToggleDraws(benchmark::State& state) {
  ToggleScene scene;
  BaselineContext& baseline = baselineContext();
  DirectToggle direct;
  inTurn(state, scene, baseline, [] {}, [&] { toggleFrame(scene); }, [&] { directToggleFrame(direct); });
}

// --- A dynamic mesh rebuilt every frame ----------------------------------

// Vertex v of the grid at time t: a wave over the plane and a colour ramp.
void gridVertex(int v, float t, PlainVertex& out) {
  const int x = v % kGridSide, y = v / kGridSide;
  const float fx = static_cast<float>(x) / (kGridSide - 1) * 2.0f - 1.0f;
  const float fy = static_cast<float>(y) / (kGridSide - 1) * 2.0f - 1.0f;
  out.x = fx;
  out.y = fy;
  out.z = 3.0f + 0.2f * std::sin(fx * 4.0f + t) * std::cos(fy * 3.0f + t);
  const auto level = static_cast<uint32_t>(127.0f + 127.0f * std::sin(fx + fy + t));
  out.colour = 0xFF000000u | (level << 16) | ((255u - level) << 8) | 0x40u;
}

std::vector<uint16_t> gridIndices() {
  std::vector<uint16_t> indices;
  for (int y = 0; y + 1 < kGridSide; ++y) {
    for (int x = 0; x + 1 < kGridSide; ++x) {
      const auto a = static_cast<uint16_t>(y * kGridSide + x);
      const auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + kGridSide);
      const auto e = static_cast<uint16_t>(c + 1);
      const uint16_t quad[6] = {a, c, b, b, c, e};
      indices.insert(indices.end(), quad, quad + 6);
    }
  }
  return indices;
}

constexpr int kGridVertices = kGridSide * kGridSide;

struct MeshScene : RendererScene {
  RefPtr<VertexBuffer> vb;
  RefPtr<IndexBuffer> ib;
  MeshScene() {
    VertexFormat format;
    format.useNormal(false);
    format.setTexCoordSetCount(0);
    vb = renderer->createVertexBuffer();
    vb->create(kGridVertices, &format, VertexBuffer::kDynamic);
    const std::vector<uint16_t> indices = gridIndices();
    ib = renderer->createIndexBuffer();
    ib->create(static_cast<int>(indices.size()), false);
    std::memcpy(ib->lock(0, -1, false), indices.data(), indices.size() * 2);
    ib->unLock();
  }
  ~MeshScene() {
    vb = RefPtr<VertexBuffer>();
    ib = RefPtr<IndexBuffer>();
    renderer.reset();
  }
};

void meshFrame(MeshScene& s, float t) {
  Renderer& r = *s.renderer;
  r.beginScene();
  r.clear(3, Color(0.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f);
  auto* vertices = static_cast<PlainVertex*>(s.vb->lock(0, -1, false));
  for (int v = 0; v < kGridVertices; ++v) gridVertex(v, t, vertices[v]);
  s.vb->unLock();
  r.setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  r.drawIndexedTriangles(s.vb, s.ib, 0, -1);
  r.endScene();
  glFinish();
}

struct DirectMesh {
  GLuint program = 0, array = 0, buffers[2] = {};
  GLint worldView = -1, projection = -1;
  GLsizei indexCount = 0;
  std::vector<PlainVertex> vertices = std::vector<PlainVertex>(kGridVertices);

  DirectMesh() {
    program = link(R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 5) in vec4 aDiffuse;
uniform mat4 uWorldView;
uniform mat4 uProjection;
out vec4 vColour;
void main() {
  vColour = aDiffuse;
  vec4 c = uProjection * (uWorldView * vec4(aPosition, 1.0));
  gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);
})",
                   R"(#version 330 core
in vec4 vColour;
out vec4 fragColour;
void main() { fragColour = vColour; })");
    worldView = glGetUniformLocation(program, "uWorldView");
    projection = glGetUniformLocation(program, "uProjection");
    const std::vector<uint16_t> indices = gridIndices();
    indexCount = static_cast<GLsizei>(indices.size());
    glGenVertexArrays(1, &array);
    glGenBuffers(2, buffers);
    setUpDirectArray({array, buffers[0], buffers[1], nullptr,
                      static_cast<GLsizeiptr>(vertices.size() * sizeof(PlainVertex)), GL_DYNAMIC_DRAW,
                      indices.data(), static_cast<GLsizeiptr>(indices.size() * 2), sizeof(PlainVertex), false});
  }
  ~DirectMesh() {
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &array);
    glDeleteBuffers(2, buffers);
  }
};

void directMeshFrame(DirectMesh& d, float t) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (int v = 0; v < kGridVertices; ++v) gridVertex(v, t, d.vertices[static_cast<size_t>(v)]);
  glBindBuffer(GL_ARRAY_BUFFER, d.buffers[0]);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(PlainVertex)),
                  d.vertices.data());
  glUseProgram(d.program);
  const Matrix identity, projection = headlessProjection();
  glUniformMatrix4fv(d.worldView, 1, GL_FALSE, identity.m);
  glUniformMatrix4fv(d.projection, 1, GL_FALSE, projection.m);
  glBindVertexArray(d.array);
  glDrawElements(GL_TRIANGLES, d.indexCount, GL_UNSIGNED_SHORT, nullptr);
  glFinish();
}

void BM_DynamicMesh(benchmark::State& state) {
  MeshScene scene;
  BaselineContext& baseline = baselineContext();
  DirectMesh direct;
  float t = 0.0f;
  inTurn(
      state, scene, baseline, [&] { t += 0.01f; }, [&] { meshFrame(scene, t); }, [&] { directMeshFrame(direct, t); });
}

// --- A scene switch ---------------------------------------------------------

constexpr int kMaterialsPerScene = 16;
constexpr int kDrawsPerMaterial = 12;

// Material m of the thirty-two distinct set-ups the two scenes draw (the
// second scene's all have specular on): the stage-0 operation, fog,
// lighting and specular differ.
void applyMaterial(Renderer& r, int m) {
  static const int ops[4] = {TextureStateValue::opModulate, TextureStateValue::opAdd,
                             TextureStateValue::opModulate2x, TextureStateValue::opSelectArg1};
  r.setTextureState(0, TextureStateId::colorOp, ops[m % 4]);
  r.setRenderState(RenderStateId::fog, (m / 4) % 2);
  r.setRenderState(RenderStateId::fogVertexMode, RenderStateValue::fogLinear);
  r.setRenderState(RenderStateId::fogEnd, static_cast<int>(0x42C80000u));  // 100.0
  r.setRenderState(RenderStateId::lighting, (m / 8) % 2);
  r.setRenderState(RenderStateId::specular, (m / 16) % 2);
}

class MaterialScene : public Renderable {
 public:
  MaterialScene(Renderer* owner, int firstMaterial, const DeviceQuad& mesh, Texture* picture)
      : renderer(owner), first(firstMaterial), quad(mesh), texture(picture) {}

  void render(Renderable*, int) override {
    renderer->clear(3, Color(0.1f, 0.1f, 0.1f, 1.0f), 0, 1.0f);
    renderer->setTexture(0, texture);
    for (int m = 0; m < kMaterialsPerScene; ++m) {
      applyMaterial(*renderer, first + m);
      for (int d = 0; d < kDrawsPerMaterial; ++d) {
        renderer->setObjectTransform(placement(m * kDrawsPerMaterial + d), 0);
        renderer->drawIndexedTriangles(quad.vb, quad.ib, 0, -1);
      }
    }
  }

 private:
  Renderer* renderer;
  int first;
  DeviceQuad quad;
  Texture* texture;
};

struct NormalVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};

double frameSeconds(Renderer& r, Renderable& scene) {
  const double start = threadSeconds();
  r.beginScene();
  scene.render(nullptr, PassFlag::normal);
  r.endScene();
  r.present();
  glFinish();
  return threadSeconds() - start;
}

// Per switch, the worst of the frames after it and their median; the
// counters give the medians over the switches (a switch that another
// process's load slowed weighs nothing) and the worst frame of all.
void BM_Renderer_SceneSwitch(benchmark::State& state) {
  std::vector<double> worsts, medians, ratios;
  double builtAfterSwitch = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      RendererScene fresh;  // a new device: no program built yet
      Renderer& r = *fresh.renderer;
      const NormalVertex corners[4] = {{-0.3f, -0.3f, 0, 0, 0, -1, 0xFFC08040u, 0, 1},
                                       {-0.3f, 0.3f, 0, 0, 0, -1, 0xFFC08040u, 0, 0},
                                       {0.3f, 0.3f, 0, 0, 0, -1, 0xFFC08040u, 1, 0},
                                       {0.3f, -0.3f, 0, 0, 0, -1, 0xFFC08040u, 1, 1}};
      VertexFormat format;
      DeviceQuad quad = makeDeviceQuad(r, corners, format);
      RefPtr<Texture> picture = checkerTexture(r, 32);
      DirectionalLight light(&r);
      light.setColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
      light.setDirection(Vector(0.0f, 0.0f, 1.0f));
      light.setEnabled(true);
      MaterialScene first(&r, 0, quad, picture.get());
      MaterialScene second(&r, kMaterialsPerScene, quad, picture.get());
      // Arg 1: both scenes' drawing is prepared while they load.
      if (state.range(0) != 0) {
        r.prepareDrawing(first, PassFlag::normal);
        r.prepareDrawing(second, PassFlag::normal);
      }
      for (int frame = 0; frame < 10; ++frame) frameSeconds(r, first);
      d3d8ResetStatistics();
      std::vector<double> frames;
      for (int frame = 0; frame < 30; ++frame) frames.push_back(frameSeconds(r, second));
      builtAfterSwitch += static_cast<double>(d3d8GetStatistics().programsBuilt);
      worsts.push_back(*std::max_element(frames.begin(), frames.end()));
      medians.push_back(median(frames));
      ratios.push_back(worsts.back() / medians.back());
      light.setEnabled(false);
    }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["worst_ms"] = median(worsts) * 1000.0;
  state.counters["median_ms"] = median(medians) * 1000.0;
  state.counters["worst/median"] = median(ratios);
  state.counters["worstOfAll_ms"] = *std::max_element(worsts.begin(), worsts.end()) * 1000.0;
  state.counters["programsBuiltAfterSwitch"] = builtAfterSwitch / n;
}

}  // namespace

BENCHMARK(BM_StateToggleDraws)->MinTime(4.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynamicMesh)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Renderer_SceneSwitch)
    ->ArgName("prepared")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Every run starts without the driver's on-disk shader cache, as a first
  // run on a new machine does.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "0", 0);
  // Freed memory stays in the heap: otherwise the driver's per-frame
  // allocations fault their pages in again every frame, which dwarfs the
  // drawing itself (for both sides alike).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
