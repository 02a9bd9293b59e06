#pragma once
// What the device's GL context holds, as far as the device sets it: switches,
// depth, blend, stencil and raster state, the program, the vertex array, the
// buffer and texture bindings and the unpack parameters. Each setter calls GL
// only when the value differs from what GL has; an entry starts unknown, so
// its first setting always reaches GL.
#include <cstdint>

#include "platform/d3d8/GL.h"

class GLStateCache {
 public:
  // The texture unit uploads and texture creation bind on, apart from the
  // eight units the stages sample.
  static constexpr GLuint kUploadUnit = 8;

  GLStateCache() { forgetAll(); }

  void enable(GLenum capability, bool on);
  void depthFunc(GLenum function);
  void depthMask(bool on);
  void colorMask(bool red, bool green, bool blue, bool alpha);
  void blendFunc(GLenum source, GLenum destination);
  void blendEquation(GLenum mode);
  void stencilFunc(GLenum function, GLint reference, GLuint mask);
  void stencilOp(GLenum fail, GLenum depthFail, GLenum pass);
  void stencilMask(GLuint mask);
  void cullFace(GLenum face);
  void polygonMode(GLenum mode);
  void polygonOffset(float factor, float units);

  // True when the program changed.
  bool useProgram(GLuint program);
  // A program just linked and left current by its builder.
  void programIsCurrent(GLuint program) { currentProgram = program; }
  void bindVertexArray(GLuint array);
  // GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER or GL_UNIFORM_BUFFER.
  void bindBuffer(GLenum target, GLuint buffer);
  // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP on `unit`.
  void bindTexture(GLuint unit, GLenum target, GLuint texture);
  // The row length, skipped pixels and skipped rows of the next upload.
  void unpackRows(GLint rowLength, GLint skipPixels, GLint skipRows);

  // Names GL is about to delete: bindings of them are forgotten.
  void forgetBuffer(GLuint buffer);
  void forgetTexture(GLuint texture);
  void forgetVertexArray(GLuint array);
  // Everything unknown again (a context another party drew with).
  void forgetAll();
  // A hash of what a draw's driver code depends on here: the switches, the
  // depth, blend, stencil and raster state, the program, the vertex array
  // and the textures the stages' units hold (not reference values).
  uint64_t drawStateHash() const;

 private:
  static constexpr int kCapabilities = 16;
  static constexpr GLuint kUnits = kUploadUnit + 1;
  static int slotOf(GLenum capability);
  void activeTexture(GLuint unit);

  int8_t enabled[kCapabilities];
  GLenum depthFunction;
  int8_t depthWrites;
  int8_t colourMask;  // four bits, -1 unknown
  GLenum blendSource, blendDestination, blendMode;
  GLenum stencilFunction;
  GLint stencilReference;
  GLuint stencilReadMask;
  GLenum stencilFail, stencilDepthFail, stencilPass;
  GLuint stencilWriteMask;
  bool stencilWriteMaskKnown;
  GLenum culledFace, fillMode;
  float offsetFactor, offsetUnits;
  bool offsetKnown;
  GLuint currentProgram;
  GLuint vertexArray;
  GLuint arrayBuffer, copyWriteBuffer, uniformBuffer;
  GLuint activeUnit;
  GLuint textures2D[kUnits], texturesCube[kUnits];
  GLint unpackRowLength, unpackSkipPixels, unpackSkipRows;
};
