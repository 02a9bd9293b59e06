// Draw throughput of the Direct3D 8 layer against a minimal OpenGL program
// drawing the same scene in the same run: 400 small lit meshes (cubes with
// their own vertex and index buffers and world matrix), a texture toggled
// every fourth mesh. The layer's overhead is the ratio of the two
// "draws_per_second" figures; "state_calls_per_draw" counts what the layer
// was asked per draw.
#include <SDL.h>
#include <benchmark/benchmark.h>

// Must stand before the header below, which declares the gl* functions as callable prototypes only
// when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/d3d8/d3d8.h"
#include "platform/sys/WindowHandle.h"
#include "support/HeadlessDevice.h"

namespace {

constexpr int kMeshes = 400;
constexpr UINT kTarget = 256;

// Both sides read this layout by offset, 36 bytes in all: position at 0, normal at 12, colour at
// 24, texture coordinates at 28. A change of order or size must be carried into kFvf and into the
// attribute pointers in openBaseline.
struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A cube of half size 0.04: 24 vertices, 36 indices.
void cube(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices) {
  const float h = 0.04f;
  const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    const float* n = faces[f];
    // Tangents with a x b = n: every face winds the same way seen from outside.
    const float a[3] = {std::fabs(n[1]), std::fabs(n[2]), std::fabs(n[0])};
    // b is the cross product n x a. For n = (1, 0, 0), a is (0, 0, 1) and b is (0, -1, 0), and a x
    // b gives (1, 0, 0) again.
    const float b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
    // Taken before the face's four vertices are added, so it is the index of its first corner: the
    // third face starts at 8 and uses 8 to 11.
    const auto base = static_cast<uint16_t>(vertices.size());
    for (int k = 0; k < 4; ++k) {
      // Bit 0 of k picks the side along a, bit 1 the side along b, so corners 0 to 3 are (-,-),
      // (+,-), (-,+) and (+,+).
      const float s = (k & 1) ? 1.0f : -1.0f, t = (k & 2) ? 1.0f : -1.0f;
      vertices.push_back({h * (n[0] + s * a[0] + t * b[0]), h * (n[1] + s * a[1] + t * b[1]),
                          h * (n[2] + s * a[2] + t * b[2]), n[0], n[1], n[2], 0xFFC08040, (s + 1) / 2, (t + 1) / 2});
    }
    // Two triangles sharing the edge between corners 1 and 2. The second lists that edge in the
    // opposite order, so both wind the same way and culling treats them alike.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    for (uint16_t q : quad) indices.push_back(static_cast<uint16_t>(base + q));
  }
}

// Places the meshes on a grid of 20 by 20. Neighbours are 0.09 apart and a cube is 0.08 wide, so
// they never overlap. Mesh 45 is column 5, row 2, at x = -0.45, y = -0.72; mesh 399 ends the grid
// at 0.81, 0.81. Neither side applies a view or projection matrix, so these values are already
// clip coordinates and must stay within -1 to 1.
D3DMATRIX worldOf(int mesh) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  m._41 = -0.9f + 0.09f * static_cast<float>(mesh % 20);
  m._42 = -0.9f + 0.09f * static_cast<float>(mesh / 20);
  m._43 = 0.5f;
  return m;
}

// Holds what both renderers need for the whole run. In the two-element arrays, index 0 belongs to
// the untextured program and index 1 to the textured one.
struct Shared {
  SDL_Window* layerWindow = nullptr;
  SDL_Window* glWindow = nullptr;
  // Passed by address when the device is created, so it lives here with the device and not on
  // openLayer's stack.
  HWND__ handle;
  SDL_GLContext layerContext = nullptr;
  SDL_GLContext glContext = nullptr;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  std::vector<IDirect3DVertexBuffer8*> vertexBuffers;
  std::vector<IDirect3DIndexBuffer8*> indexBuffers;
  IDirect3DTexture8* texture = nullptr;
  // Baseline objects.
  GLuint program[2] = {}, framebuffer = 0, colour = 0, depth = 0, glTexture = 0;
  GLint worldViewProjection[2] = {-1, -1}, normalMatrix[2] = {-1, -1}, materialLocation[2] = {-1, -1};
  std::vector<GLuint> arrays, buffers;
  // Set only after both sides are open. It keeps scene() from building twice and closeScene() from
  // releasing objects that were never made.
  bool ready = false;
};

Shared& shared() {
  static Shared s;
  return s;
}

void openLayer(Shared& s, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
  s.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  s.layerWindow = SDL_CreateWindow("layer", 0, 0, kTarget, kTarget, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  s.handle.sdlWindow = s.layerWindow;
  D3DPRESENT_PARAMETERS pp = windowedPresentParameters(&s.handle, kTarget);
  s.d3d->CreateDevice(0, D3DDEVTYPE_HAL, &s.handle, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &s.device);
  // Remembers the context that is current once the device exists. Both sides issue GL calls on
  // this thread, so each must make its own context current before it draws or frees anything.
  s.layerContext = SDL_GL_GetCurrentContext();
  const UINT vbBytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
  const UINT ibBytes = static_cast<UINT>(indices.size() * sizeof(uint16_t));
  // Each mesh gets buffers of its own although the contents are identical, so every draw has to
  // change the vertex and index bindings.
  for (int i = 0; i < kMeshes; ++i) {
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    s.device->CreateVertexBuffer(vbBytes, 0, kFvf, D3DPOOL_MANAGED, &vb);
    s.device->CreateIndexBuffer(ibBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    BYTE* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vbBytes);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), ibBytes);
    ib->Unlock();
    s.vertexBuffers.push_back(vb);
    s.indexBuffers.push_back(ib);
  }
  s.device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s.texture);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  // The same direction is written out in kVertexShader; change both together.
  light.Direction = {0.3f, -0.5f, 0.8f};
  s.device->SetLight(0, &light);
  s.device->LightEnable(0, TRUE);
}

// The attribute locations 0, 3, 5 and 7 must match the glVertexAttribPointer calls in
// openBaseline. The light is negated because its vector points away from the source, while the dot
// product needs the direction towards it.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec3 aNormal;
layout(location = 5) in vec4 aDiffuse;
layout(location = 7) in vec2 aTex;
uniform mat4 uWorldViewProjection;
uniform mat3 uNormalMatrix;
out vec4 vColour;
out vec2 vTex;
void main() {
  vec3 n = normalize(uNormalMatrix * aNormal);
  vColour = vec4(aDiffuse.rgb * max(dot(n, -normalize(vec3(0.3, -0.5, 0.8))), 0.0), aDiffuse.a);
  vTex = aTex;
  gl_Position = uWorldViewProjection * vec4(aPosition, 1.0);
}
)";

// Two programs, as a hand-written renderer would have: with and without
// the texture.
const char* kFragmentShader = R"(
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTexture;
uniform vec4 uMaterial;
out vec4 fragColour;
void main() {
#ifdef TEXTURED
  fragColour = vColour * uMaterial * texture(uTexture, vTex);
#else
  fragColour = vColour * uMaterial;
#endif
}
)";

// GL joins the two strings into one source. A #version line has to come before any other code, so
// the fragment shader, which has none, receives it through the prefix together with the optional
// TEXTURED define.
GLuint compile(GLenum type, const char* source, const char* prefix = "") {
  GLuint shader = glCreateShader(type);
  const char* parts[2] = {prefix, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  return shader;
}

void openBaseline(Shared& s, const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
  s.glWindow = SDL_CreateWindow("baseline", 0, 0, kTarget, kTarget, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  s.glContext = SDL_GL_CreateContext(s.glWindow);
  SDL_GL_MakeCurrent(s.glWindow, s.glContext);
  for (int textured = 0; textured < 2; ++textured) {
    GLuint& program = s.program[textured];
    program = glCreateProgram();
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader,
                              textured ? "#version 330 core\n#define TEXTURED\n" : "#version 330 core\n");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; it goes when its program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    s.worldViewProjection[textured] = glGetUniformLocation(program, "uWorldViewProjection");
    s.normalMatrix[textured] = glGetUniformLocation(program, "uNormalMatrix");
    s.materialLocation[textured] = glGetUniformLocation(program, "uMaterial");
  }
  // The baseline draws into its own framebuffer, because the pixels of a hidden window's default
  // framebuffer are not guaranteed to exist.
  glGenFramebuffers(1, &s.framebuffer);
  glGenRenderbuffers(1, &s.colour);
  glGenRenderbuffers(1, &s.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, s.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, kTarget, kTarget);
  glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kTarget, kTarget);
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
  glGenTextures(1, &s.glTexture);
  glBindTexture(GL_TEXTURE_2D, s.glTexture);
  std::vector<uint32_t> texels(16 * 16, 0xFFFFFFFF);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  // Only level 0 is uploaded. This limit and the filter without mipmaps keep the texture complete;
  // GL's default minifying filter would expect the smaller levels too.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  const GLsizei stride = sizeof(Vertex);
  for (int i = 0; i < kMeshes; ++i) {
    GLuint vao = 0, vbo = 0, ibo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    // The vertex array records this binding, so it must be made while vao is bound. Drawing then
    // needs only glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(5);
    // A D3DCOLOR is 0xAARRGGBB, which lies in little-endian memory as blue, green, red, alpha.
    // GL_BGRA restores the order, and normalising maps 0 to 255 onto 0 to 1.
    glVertexAttribPointer(5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
    s.arrays.push_back(vao);
    s.buffers.push_back(vbo);
    s.buffers.push_back(ibo);
  }
  glBindVertexArray(0);
}

// Everything both sides made goes back, so the sanitizer build reports no
// leaks. The windows stay: closing the last one unloads the GL driver, whose
// own allocations would then have no module to be recognised by.
void closeScene(Shared& s) {
  if (!s.ready) return;
  // The layer's objects are released under the layer's context, the resources first, then the
  // device, then the interface that made it.
  SDL_GL_MakeCurrent(s.layerWindow, s.layerContext);
  for (IDirect3DVertexBuffer8* vb : s.vertexBuffers) vb->Release();
  for (IDirect3DIndexBuffer8* ib : s.indexBuffers) ib->Release();
  s.texture->Release();
  s.device->Release();
  s.d3d->Release();
  SDL_GL_MakeCurrent(s.glWindow, s.glContext);
  glDeleteVertexArrays(static_cast<GLsizei>(s.arrays.size()), s.arrays.data());
  glDeleteBuffers(static_cast<GLsizei>(s.buffers.size()), s.buffers.data());
  // Programs, framebuffer, renderbuffers and texture are not deleted one by one; they go with the
  // context.
  SDL_GL_DeleteContext(s.glContext);
  s = Shared();
}

// Builds everything on first use and returns the same objects afterwards. The first call leaves
// the baseline's context current, so callers must select their own before drawing.
Shared& scene() {
  Shared& s = shared();
  if (s.ready) return s;
  SDL_Init(SDL_INIT_VIDEO);
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  cube(vertices, indices);
  openLayer(s, vertices, indices);
  openBaseline(s, vertices, indices);
  s.ready = true;
  return s;
}


void drawLayerFrame(Shared& s) {
  IDirect3DDevice8* d = s.device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  D3DMATERIAL8 material{};
  material.Diffuse = {1, 1, 1, 1};
  for (int i = 0; i < kMeshes; ++i) {
    const D3DMATRIX world = worldOf(i);
    d->SetTransform(D3DTS_WORLDMATRIX(0), &world);
    // Meshes 0, 4, 8 and so on are textured, 100 of the 400, so the texture changes twice in every
    // four draws.
    d->SetTexture(0, (i % 4) == 0 ? s.texture : nullptr);
    // Green alternates between 0.5 and 1, so each mesh's material differs from the one before it.
    material.Diffuse.g = (i % 2) ? 1.0f : 0.5f;
    d->SetMaterial(&material);
    d->SetStreamSource(0, s.vertexBuffers[static_cast<size_t>(i)], sizeof(Vertex));
    d->SetVertexShader(kFvf);
    d->SetIndices(s.indexBuffers[static_cast<size_t>(i)], 0);
    // The 24 is the number of vertices the indices may reach and the 12 is triangles, which makes
    // 36 indices, as in the baseline's glDrawElements.
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, 0, 12);
  }
  d->EndScene();
  // Waits until GL has finished the frame, so that its rendering falls inside the measured
  // iteration. It acts on the current context, which must be the layer's.
  glFinish();
}

void drawBaselineFrame(Shared& s) {
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glViewport(0, 0, kTarget, kTarget);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // the scene is wound for Direct3D's default culling
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float normal[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  glBindTexture(GL_TEXTURE_2D, s.glTexture);
  for (int i = 0; i < kMeshes; ++i) {
    const D3DMATRIX world = worldOf(i);
    const int textured = (i % 4) == 0 ? 1 : 0;
    glUseProgram(s.program[textured]);
    // Needs no transpose: Direct3D's row-vector matrix, stored by rows, has the same memory order
    // as GL's column-vector matrix stored by columns, with the translation in elements 12 to 14.
    glUniformMatrix4fv(s.worldViewProjection[textured], 1, GL_FALSE, &world.m[0][0]);
    // Uniform values belong to a program, so they are set after glUseProgram and through that
    // program's own locations. The identity suffices because the meshes are only moved, never
    // rotated or scaled.
    glUniformMatrix3fv(s.normalMatrix[textured], 1, GL_FALSE, normal);
    const float material[4] = {1, (i % 2) ? 1.0f : 0.5f, 1, 1};
    glUniform4fv(s.materialLocation[textured], 1, material);
    glBindVertexArray(s.arrays[static_cast<size_t>(i)]);
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
  }
  glFinish();
}

// The first frames of a context build the driver's shader variants and
// caches; both sides run them before anything is measured.
void warm(Shared& s) {
  // The library may call a benchmark function several times while it settles the iteration count;
  // this flag limits the warm-up to the first call in the process.
  static bool done = false;
  if (done) return;
  done = true;
  for (int frame = 0; frame < 30; ++frame) {
    SDL_GL_MakeCurrent(s.layerWindow, s.layerContext);
    drawLayerFrame(s);
    SDL_GL_MakeCurrent(s.glWindow, s.glContext);
    drawBaselineFrame(s);
  }
}

void BM_D3D8LayerDraws(benchmark::State& state) {
  Shared& s = scene();
  warm(s);
  SDL_GL_MakeCurrent(s.layerWindow, s.layerContext);
  // Comes after the warm-up so that only draws of the measured loop are counted.
  d3d8ResetStatistics();
  for (auto _ : state) drawLayerFrame(s);
  const D3D8Statistics stats = d3d8GetStatistics();
  const double draws = static_cast<double>(stats.drawCalls);
  const double stateCalls = static_cast<double>(stats.renderStateCalls + stats.textureStageCalls + stats.textureCalls +
                                                stats.transformCalls + stats.otherStateCalls);
  // kIsRate divides the count by the measured time, which is processor time unless UseRealTime is
  // set. Both benchmarks must be registered alike for their ratio to mean anything.
  state.counters["draws_per_second"] = benchmark::Counter(draws, benchmark::Counter::kIsRate);
  state.counters["state_calls_per_draw"] = draws > 0 ? stateCalls / draws : 0.0;
  state.counters["program_switches_per_draw"] = draws > 0 ? static_cast<double>(stats.programSwitches) / draws : 0.0;
}
BENCHMARK(BM_D3D8LayerDraws)->Unit(benchmark::kMillisecond);

void BM_DirectOpenGLDraws(benchmark::State& state) {
  Shared& s = scene();
  warm(s);
  SDL_GL_MakeCurrent(s.glWindow, s.glContext);
  int64_t frames = 0;
  for (auto _ : state) {
    drawBaselineFrame(s);
    ++frames;
  }
  // Here the draws are computed, not counted by the layer: 10 frames make 4000.
  state.counters["draws_per_second"] =
      benchmark::Counter(static_cast<double>(frames * kMeshes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DirectOpenGLDraws)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Uses shared() and not scene(), so a run whose filter selects no benchmark does not open
  // windows just to close them.
  closeScene(shared());
  return 0;
}
