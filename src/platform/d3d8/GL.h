/*
 * Reroutes GL calls through a macro that notes the function's name, raises a counter and then
 * makes the real call. The prototypes switch has to be set before glcorearb.h is read, and that
 * header has to be read before the wrappers are defined, since they would otherwise rewrite its
 * declarations. The counter and the last name are inline variables, so the translation units that
 * include this header share one of each. A GL function left off the list still compiles and runs,
 * but goes uncounted and unnamed.
 */
#pragma once
// OpenGL 3.3 core entry points for the d3d8 layer only. GLVND's libOpenGL
// exports the core functions, so they are called directly. Every entry
// point the layer calls is counted (the test seam's glCalls) and leaves its
// name behind, for the report of a GL error met inside it: a name the layer
// starts to call is added to the list below.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <cstdint>

// Not part of 3.3 core: used only where the context has them (GLFeatures).
#ifndef GL_MIRROR_CLAMP_TO_EDGE
#define GL_MIRROR_CLAMP_TO_EDGE 0x8743
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
// GL 4.6 and the EXT and ARB extensions share this value, so one name serves whichever of them
// GLFeatures::anisotropy was set by.
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY
// learnFromCurrentContext queries this only once it knows the feature is there; on another context
// the enum would raise GL_INVALID_ENUM.
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

// GL calls made by the layer since the program started.
inline uint64_t d3d8GlCalls = 0;
// The entry point the layer called last.
inline const char* d3d8GlCallName = "";

// A comma expression: the name is stored first, so a report raised while GL runs already finds it,
// then the count rises, and the value is that of the call, so functions with a result can still
// stand in an expression. #name takes its argument unexpanded, which gives the plain function
// name. The call does not expand again, because the preprocessor leaves a macro's own name alone
// during its expansion. Arguments are evaluated after the name is stored, so a GL call nested in
// them leaves its own name behind.
#define D3D8_GL_CALL(name, ...) (d3d8GlCallName = #name, ++d3d8GlCalls, ::name(__VA_ARGS__))

// These macros match a name only when a parenthesis follows, so a call through a function pointer
// goes around them. They ignore scope: a method with a listed name would be rewritten too.
#define glActiveTexture(...) D3D8_GL_CALL(glActiveTexture, __VA_ARGS__)
#define glAttachShader(...) D3D8_GL_CALL(glAttachShader, __VA_ARGS__)
// GLStateCache mirrors three targets of this binding. A direct call elsewhere leaves its entry
// stale, and a later bindBuffer may then skip a call that GL needs.
#define glBindBuffer(...) D3D8_GL_CALL(glBindBuffer, __VA_ARGS__)
// Besides the indexed binding, GL changes the general binding of the target, so a
// GL_UNIFORM_BUFFER call also replaces what GLStateCache mirrors in uniformBuffer; that entry does
// not follow by itself.
#define glBindBufferBase(...) D3D8_GL_CALL(glBindBufferBase, __VA_ARGS__)
#define glBindFramebuffer(...) D3D8_GL_CALL(glBindFramebuffer, __VA_ARGS__)
#define glBindRenderbuffer(...) D3D8_GL_CALL(glBindRenderbuffer, __VA_ARGS__)
#define glBindSampler(...) D3D8_GL_CALL(glBindSampler, __VA_ARGS__)
#define glBindTexture(...) D3D8_GL_CALL(glBindTexture, __VA_ARGS__)
#define glBindVertexArray(...) D3D8_GL_CALL(glBindVertexArray, __VA_ARGS__)
#define glBlendEquation(...) D3D8_GL_CALL(glBlendEquation, __VA_ARGS__)
#define glBlendFunc(...) D3D8_GL_CALL(glBlendFunc, __VA_ARGS__)
#define glBlitFramebuffer(...) D3D8_GL_CALL(glBlitFramebuffer, __VA_ARGS__)
#define glBufferData(...) D3D8_GL_CALL(glBufferData, __VA_ARGS__)
#define glBufferSubData(...) D3D8_GL_CALL(glBufferSubData, __VA_ARGS__)
// Obeys the scissor and the colour, depth and stencil write masks, so these have to be set before
// a clear and not only before a draw.
#define glClear(...) D3D8_GL_CALL(glClear, __VA_ARGS__)
#define glClearColor(...) D3D8_GL_CALL(glClearColor, __VA_ARGS__)
#define glClearDepth(...) D3D8_GL_CALL(glClearDepth, __VA_ARGS__)
#define glClearStencil(...) D3D8_GL_CALL(glClearStencil, __VA_ARGS__)
#define glClientWaitSync(...) D3D8_GL_CALL(glClientWaitSync, __VA_ARGS__)
#define glColorMask(...) D3D8_GL_CALL(glColorMask, __VA_ARGS__)
#define glCompileShader(...) D3D8_GL_CALL(glCompileShader, __VA_ARGS__)
// With no arguments __VA_ARGS__ is empty and the call becomes ::glCreateProgram(); glFlush takes
// the same path.
#define glCreateProgram(...) D3D8_GL_CALL(glCreateProgram, __VA_ARGS__)
#define glCreateShader(...) D3D8_GL_CALL(glCreateShader, __VA_ARGS__)
#define glCullFace(...) D3D8_GL_CALL(glCullFace, __VA_ARGS__)
// Not in 3.3 core: GLFeatures::debugOutput tells whether the context has this and
// glDebugMessageControl. KHR_debug uses the same names without a suffix on desktop GL, so one pair
// of wrappers covers both sources.
#define glDebugMessageCallback(...) D3D8_GL_CALL(glDebugMessageCallback, __VA_ARGS__)
#define glDebugMessageControl(...) D3D8_GL_CALL(glDebugMessageControl, __VA_ARGS__)
#define glDeleteBuffers(...) D3D8_GL_CALL(glDeleteBuffers, __VA_ARGS__)
#define glDeleteFramebuffers(...) D3D8_GL_CALL(glDeleteFramebuffers, __VA_ARGS__)
#define glDeleteProgram(...) D3D8_GL_CALL(glDeleteProgram, __VA_ARGS__)
#define glDeleteRenderbuffers(...) D3D8_GL_CALL(glDeleteRenderbuffers, __VA_ARGS__)
#define glDeleteSamplers(...) D3D8_GL_CALL(glDeleteSamplers, __VA_ARGS__)
#define glDeleteShader(...) D3D8_GL_CALL(glDeleteShader, __VA_ARGS__)
#define glDeleteSync(...) D3D8_GL_CALL(glDeleteSync, __VA_ARGS__)
// One call counts once, however many names its array holds. Bindings of the deleted textures in
// the current context fall back to 0, which forgetTexture repeats in the cache.
#define glDeleteTextures(...) D3D8_GL_CALL(glDeleteTextures, __VA_ARGS__)
#define glDeleteVertexArrays(...) D3D8_GL_CALL(glDeleteVertexArrays, __VA_ARGS__)
#define glDepthFunc(...) D3D8_GL_CALL(glDepthFunc, __VA_ARGS__)
#define glDepthMask(...) D3D8_GL_CALL(glDepthMask, __VA_ARGS__)
#define glDepthRange(...) D3D8_GL_CALL(glDepthRange, __VA_ARGS__)
#define glDisable(...) D3D8_GL_CALL(glDisable, __VA_ARGS__)
#define glDisableVertexAttribArray(...) D3D8_GL_CALL(glDisableVertexAttribArray, __VA_ARGS__)
#define glDrawArrays(...) D3D8_GL_CALL(glDrawArrays, __VA_ARGS__)
#define glDrawElements(...) D3D8_GL_CALL(glDrawElements, __VA_ARGS__)
#define glDrawElementsBaseVertex(...) D3D8_GL_CALL(glDrawElementsBaseVertex, __VA_ARGS__)
#define glEnable(...) D3D8_GL_CALL(glEnable, __VA_ARGS__)
#define glEnableVertexAttribArray(...) D3D8_GL_CALL(glEnableVertexAttribArray, __VA_ARGS__)
#define glFenceSync(...) D3D8_GL_CALL(glFenceSync, __VA_ARGS__)
#define glFlush(...) D3D8_GL_CALL(glFlush, __VA_ARGS__)
#define glFramebufferRenderbuffer(...) D3D8_GL_CALL(glFramebufferRenderbuffer, __VA_ARGS__)
#define glFramebufferTexture2D(...) D3D8_GL_CALL(glFramebufferTexture2D, __VA_ARGS__)
#define glFrontFace(...) D3D8_GL_CALL(glFrontFace, __VA_ARGS__)
#define glGenBuffers(...) D3D8_GL_CALL(glGenBuffers, __VA_ARGS__)
#define glGenFramebuffers(...) D3D8_GL_CALL(glGenFramebuffers, __VA_ARGS__)
#define glGenRenderbuffers(...) D3D8_GL_CALL(glGenRenderbuffers, __VA_ARGS__)
#define glGenSamplers(...) D3D8_GL_CALL(glGenSamplers, __VA_ARGS__)
#define glGenTextures(...) D3D8_GL_CALL(glGenTextures, __VA_ARGS__)
#define glGenVertexArrays(...) D3D8_GL_CALL(glGenVertexArrays, __VA_ARGS__)
#define glGetFloatv(...) D3D8_GL_CALL(glGetFloatv, __VA_ARGS__)
#define glGetIntegerv(...) D3D8_GL_CALL(glGetIntegerv, __VA_ARGS__)
#define glGetProgramInfoLog(...) D3D8_GL_CALL(glGetProgramInfoLog, __VA_ARGS__)
#define glGetProgramiv(...) D3D8_GL_CALL(glGetProgramiv, __VA_ARGS__)
#define glGetShaderInfoLog(...) D3D8_GL_CALL(glGetShaderInfoLog, __VA_ARGS__)
#define glGetShaderiv(...) D3D8_GL_CALL(glGetShaderiv, __VA_ARGS__)
// A core profile lists its extensions through this indexed form; the single GL_EXTENSIONS string
// is gone there.
#define glGetStringi(...) D3D8_GL_CALL(glGetStringi, __VA_ARGS__)
#define glGetUniformBlockIndex(...) D3D8_GL_CALL(glGetUniformBlockIndex, __VA_ARGS__)
#define glGetUniformLocation(...) D3D8_GL_CALL(glGetUniformLocation, __VA_ARGS__)
#define glLinkProgram(...) D3D8_GL_CALL(glLinkProgram, __VA_ARGS__)
// Unpack values stay in force for later texture uploads until they are set again, which is why
// GLStateCache::unpackRows remembers them.
#define glPixelStorei(...) D3D8_GL_CALL(glPixelStorei, __VA_ARGS__)
#define glPointParameteri(...) D3D8_GL_CALL(glPointParameteri, __VA_ARGS__)
#define glPolygonMode(...) D3D8_GL_CALL(glPolygonMode, __VA_ARGS__)
#define glPolygonOffset(...) D3D8_GL_CALL(glPolygonOffset, __VA_ARGS__)
// Direct3D takes the colour of a flat-shaded triangle from its first vertex, GL by default from
// its last.
#define glProvokingVertex(...) D3D8_GL_CALL(glProvokingVertex, __VA_ARGS__)
#define glReadPixels(...) D3D8_GL_CALL(glReadPixels, __VA_ARGS__)
#define glRenderbufferStorage(...) D3D8_GL_CALL(glRenderbufferStorage, __VA_ARGS__)
#define glSamplerParameterf(...) D3D8_GL_CALL(glSamplerParameterf, __VA_ARGS__)
#define glSamplerParameterfv(...) D3D8_GL_CALL(glSamplerParameterfv, __VA_ARGS__)
#define glSamplerParameteri(...) D3D8_GL_CALL(glSamplerParameteri, __VA_ARGS__)
#define glScissor(...) D3D8_GL_CALL(glScissor, __VA_ARGS__)
#define glShaderSource(...) D3D8_GL_CALL(glShaderSource, __VA_ARGS__)
#define glStencilFunc(...) D3D8_GL_CALL(glStencilFunc, __VA_ARGS__)
#define glStencilMask(...) D3D8_GL_CALL(glStencilMask, __VA_ARGS__)
#define glStencilOp(...) D3D8_GL_CALL(glStencilOp, __VA_ARGS__)
#define glTexImage2D(...) D3D8_GL_CALL(glTexImage2D, __VA_ARGS__)
#define glTexParameteri(...) D3D8_GL_CALL(glTexParameteri, __VA_ARGS__)
#define glTexParameteriv(...) D3D8_GL_CALL(glTexParameteriv, __VA_ARGS__)
#define glTexSubImage2D(...) D3D8_GL_CALL(glTexSubImage2D, __VA_ARGS__)
#define glUniform1f(...) D3D8_GL_CALL(glUniform1f, __VA_ARGS__)
#define glUniform1fv(...) D3D8_GL_CALL(glUniform1fv, __VA_ARGS__)
#define glUniform1i(...) D3D8_GL_CALL(glUniform1i, __VA_ARGS__)
#define glUniform2f(...) D3D8_GL_CALL(glUniform2f, __VA_ARGS__)
#define glUniform2fv(...) D3D8_GL_CALL(glUniform2fv, __VA_ARGS__)
#define glUniform3f(...) D3D8_GL_CALL(glUniform3f, __VA_ARGS__)
#define glUniform3fv(...) D3D8_GL_CALL(glUniform3fv, __VA_ARGS__)
#define glUniform4f(...) D3D8_GL_CALL(glUniform4f, __VA_ARGS__)
#define glUniform4fv(...) D3D8_GL_CALL(glUniform4fv, __VA_ARGS__)
#define glUniformBlockBinding(...) D3D8_GL_CALL(glUniformBlockBinding, __VA_ARGS__)
#define glUniformMatrix2fv(...) D3D8_GL_CALL(glUniformMatrix2fv, __VA_ARGS__)
#define glUniformMatrix3fv(...) D3D8_GL_CALL(glUniformMatrix3fv, __VA_ARGS__)
#define glUniformMatrix4fv(...) D3D8_GL_CALL(glUniformMatrix4fv, __VA_ARGS__)
#define glUseProgram(...) D3D8_GL_CALL(glUseProgram, __VA_ARGS__)
// Records the buffer bound to GL_ARRAY_BUFFER at this moment in the current vertex array, so both
// bindings have to be right before the call.
#define glVertexAttribPointer(...) D3D8_GL_CALL(glVertexAttribPointer, __VA_ARGS__)
#define glViewport(...) D3D8_GL_CALL(glViewport, __VA_ARGS__)
