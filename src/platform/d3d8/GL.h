#pragma once
// OpenGL 3.3 core entry points for the d3d8 layer only. GLVND's libOpenGL
// exports the core functions, so they are called directly. Every entry
// point the layer calls is counted (the test seam's glCalls): a name the
// layer starts to call is added to the list below.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <cstdint>

// Not part of 3.3 core, present on the machines we run on.
#ifndef GL_MIRROR_CLAMP_TO_EDGE
#define GL_MIRROR_CLAMP_TO_EDGE 0x8743
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

// GL calls made by the layer since the program started.
inline uint64_t d3d8GlCalls = 0;

#define glActiveTexture(...) (++d3d8GlCalls, ::glActiveTexture(__VA_ARGS__))
#define glAttachShader(...) (++d3d8GlCalls, ::glAttachShader(__VA_ARGS__))
#define glBindBuffer(...) (++d3d8GlCalls, ::glBindBuffer(__VA_ARGS__))
#define glBindBufferBase(...) (++d3d8GlCalls, ::glBindBufferBase(__VA_ARGS__))
#define glBindFramebuffer(...) (++d3d8GlCalls, ::glBindFramebuffer(__VA_ARGS__))
#define glBindRenderbuffer(...) (++d3d8GlCalls, ::glBindRenderbuffer(__VA_ARGS__))
#define glBindSampler(...) (++d3d8GlCalls, ::glBindSampler(__VA_ARGS__))
#define glBindTexture(...) (++d3d8GlCalls, ::glBindTexture(__VA_ARGS__))
#define glBindVertexArray(...) (++d3d8GlCalls, ::glBindVertexArray(__VA_ARGS__))
#define glBlendEquation(...) (++d3d8GlCalls, ::glBlendEquation(__VA_ARGS__))
#define glBlendFunc(...) (++d3d8GlCalls, ::glBlendFunc(__VA_ARGS__))
#define glBlitFramebuffer(...) (++d3d8GlCalls, ::glBlitFramebuffer(__VA_ARGS__))
#define glBufferData(...) (++d3d8GlCalls, ::glBufferData(__VA_ARGS__))
#define glBufferSubData(...) (++d3d8GlCalls, ::glBufferSubData(__VA_ARGS__))
#define glClear(...) (++d3d8GlCalls, ::glClear(__VA_ARGS__))
#define glClearColor(...) (++d3d8GlCalls, ::glClearColor(__VA_ARGS__))
#define glClearDepth(...) (++d3d8GlCalls, ::glClearDepth(__VA_ARGS__))
#define glClearStencil(...) (++d3d8GlCalls, ::glClearStencil(__VA_ARGS__))
#define glColorMask(...) (++d3d8GlCalls, ::glColorMask(__VA_ARGS__))
#define glCompileShader(...) (++d3d8GlCalls, ::glCompileShader(__VA_ARGS__))
#define glCreateProgram(...) (++d3d8GlCalls, ::glCreateProgram(__VA_ARGS__))
#define glCreateShader(...) (++d3d8GlCalls, ::glCreateShader(__VA_ARGS__))
#define glCullFace(...) (++d3d8GlCalls, ::glCullFace(__VA_ARGS__))
#define glDebugMessageCallback(...) (++d3d8GlCalls, ::glDebugMessageCallback(__VA_ARGS__))
#define glDeleteBuffers(...) (++d3d8GlCalls, ::glDeleteBuffers(__VA_ARGS__))
#define glDeleteFramebuffers(...) (++d3d8GlCalls, ::glDeleteFramebuffers(__VA_ARGS__))
#define glDeleteProgram(...) (++d3d8GlCalls, ::glDeleteProgram(__VA_ARGS__))
#define glDeleteRenderbuffers(...) (++d3d8GlCalls, ::glDeleteRenderbuffers(__VA_ARGS__))
#define glDeleteSamplers(...) (++d3d8GlCalls, ::glDeleteSamplers(__VA_ARGS__))
#define glDeleteShader(...) (++d3d8GlCalls, ::glDeleteShader(__VA_ARGS__))
#define glDeleteTextures(...) (++d3d8GlCalls, ::glDeleteTextures(__VA_ARGS__))
#define glDeleteVertexArrays(...) (++d3d8GlCalls, ::glDeleteVertexArrays(__VA_ARGS__))
#define glDepthFunc(...) (++d3d8GlCalls, ::glDepthFunc(__VA_ARGS__))
#define glDepthMask(...) (++d3d8GlCalls, ::glDepthMask(__VA_ARGS__))
#define glDepthRange(...) (++d3d8GlCalls, ::glDepthRange(__VA_ARGS__))
#define glDisable(...) (++d3d8GlCalls, ::glDisable(__VA_ARGS__))
#define glDisableVertexAttribArray(...) (++d3d8GlCalls, ::glDisableVertexAttribArray(__VA_ARGS__))
#define glDrawArrays(...) (++d3d8GlCalls, ::glDrawArrays(__VA_ARGS__))
#define glDrawElements(...) (++d3d8GlCalls, ::glDrawElements(__VA_ARGS__))
#define glDrawElementsBaseVertex(...) (++d3d8GlCalls, ::glDrawElementsBaseVertex(__VA_ARGS__))
#define glEnable(...) (++d3d8GlCalls, ::glEnable(__VA_ARGS__))
#define glEnableVertexAttribArray(...) (++d3d8GlCalls, ::glEnableVertexAttribArray(__VA_ARGS__))
#define glFlush(...) (++d3d8GlCalls, ::glFlush(__VA_ARGS__))
#define glFramebufferRenderbuffer(...) (++d3d8GlCalls, ::glFramebufferRenderbuffer(__VA_ARGS__))
#define glFramebufferTexture2D(...) (++d3d8GlCalls, ::glFramebufferTexture2D(__VA_ARGS__))
#define glFrontFace(...) (++d3d8GlCalls, ::glFrontFace(__VA_ARGS__))
#define glGenBuffers(...) (++d3d8GlCalls, ::glGenBuffers(__VA_ARGS__))
#define glGenFramebuffers(...) (++d3d8GlCalls, ::glGenFramebuffers(__VA_ARGS__))
#define glGenRenderbuffers(...) (++d3d8GlCalls, ::glGenRenderbuffers(__VA_ARGS__))
#define glGenSamplers(...) (++d3d8GlCalls, ::glGenSamplers(__VA_ARGS__))
#define glGenTextures(...) (++d3d8GlCalls, ::glGenTextures(__VA_ARGS__))
#define glGenVertexArrays(...) (++d3d8GlCalls, ::glGenVertexArrays(__VA_ARGS__))
#define glGetIntegerv(...) (++d3d8GlCalls, ::glGetIntegerv(__VA_ARGS__))
#define glGetProgramInfoLog(...) (++d3d8GlCalls, ::glGetProgramInfoLog(__VA_ARGS__))
#define glGetProgramiv(...) (++d3d8GlCalls, ::glGetProgramiv(__VA_ARGS__))
#define glGetShaderInfoLog(...) (++d3d8GlCalls, ::glGetShaderInfoLog(__VA_ARGS__))
#define glGetShaderiv(...) (++d3d8GlCalls, ::glGetShaderiv(__VA_ARGS__))
#define glGetUniformBlockIndex(...) (++d3d8GlCalls, ::glGetUniformBlockIndex(__VA_ARGS__))
#define glGetUniformLocation(...) (++d3d8GlCalls, ::glGetUniformLocation(__VA_ARGS__))
#define glLinkProgram(...) (++d3d8GlCalls, ::glLinkProgram(__VA_ARGS__))
#define glPixelStorei(...) (++d3d8GlCalls, ::glPixelStorei(__VA_ARGS__))
#define glPointParameteri(...) (++d3d8GlCalls, ::glPointParameteri(__VA_ARGS__))
#define glPolygonMode(...) (++d3d8GlCalls, ::glPolygonMode(__VA_ARGS__))
#define glPolygonOffset(...) (++d3d8GlCalls, ::glPolygonOffset(__VA_ARGS__))
#define glProvokingVertex(...) (++d3d8GlCalls, ::glProvokingVertex(__VA_ARGS__))
#define glReadPixels(...) (++d3d8GlCalls, ::glReadPixels(__VA_ARGS__))
#define glRenderbufferStorage(...) (++d3d8GlCalls, ::glRenderbufferStorage(__VA_ARGS__))
#define glSamplerParameterf(...) (++d3d8GlCalls, ::glSamplerParameterf(__VA_ARGS__))
#define glSamplerParameterfv(...) (++d3d8GlCalls, ::glSamplerParameterfv(__VA_ARGS__))
#define glSamplerParameteri(...) (++d3d8GlCalls, ::glSamplerParameteri(__VA_ARGS__))
#define glScissor(...) (++d3d8GlCalls, ::glScissor(__VA_ARGS__))
#define glShaderSource(...) (++d3d8GlCalls, ::glShaderSource(__VA_ARGS__))
#define glStencilFunc(...) (++d3d8GlCalls, ::glStencilFunc(__VA_ARGS__))
#define glStencilMask(...) (++d3d8GlCalls, ::glStencilMask(__VA_ARGS__))
#define glStencilOp(...) (++d3d8GlCalls, ::glStencilOp(__VA_ARGS__))
#define glTexImage2D(...) (++d3d8GlCalls, ::glTexImage2D(__VA_ARGS__))
#define glTexParameteri(...) (++d3d8GlCalls, ::glTexParameteri(__VA_ARGS__))
#define glTexParameteriv(...) (++d3d8GlCalls, ::glTexParameteriv(__VA_ARGS__))
#define glTexSubImage2D(...) (++d3d8GlCalls, ::glTexSubImage2D(__VA_ARGS__))
#define glUniform1f(...) (++d3d8GlCalls, ::glUniform1f(__VA_ARGS__))
#define glUniform1fv(...) (++d3d8GlCalls, ::glUniform1fv(__VA_ARGS__))
#define glUniform1i(...) (++d3d8GlCalls, ::glUniform1i(__VA_ARGS__))
#define glUniform2f(...) (++d3d8GlCalls, ::glUniform2f(__VA_ARGS__))
#define glUniform2fv(...) (++d3d8GlCalls, ::glUniform2fv(__VA_ARGS__))
#define glUniform3f(...) (++d3d8GlCalls, ::glUniform3f(__VA_ARGS__))
#define glUniform3fv(...) (++d3d8GlCalls, ::glUniform3fv(__VA_ARGS__))
#define glUniform4f(...) (++d3d8GlCalls, ::glUniform4f(__VA_ARGS__))
#define glUniform4fv(...) (++d3d8GlCalls, ::glUniform4fv(__VA_ARGS__))
#define glUniformBlockBinding(...) (++d3d8GlCalls, ::glUniformBlockBinding(__VA_ARGS__))
#define glUniformMatrix2fv(...) (++d3d8GlCalls, ::glUniformMatrix2fv(__VA_ARGS__))
#define glUniformMatrix3fv(...) (++d3d8GlCalls, ::glUniformMatrix3fv(__VA_ARGS__))
#define glUniformMatrix4fv(...) (++d3d8GlCalls, ::glUniformMatrix4fv(__VA_ARGS__))
#define glUseProgram(...) (++d3d8GlCalls, ::glUseProgram(__VA_ARGS__))
#define glVertexAttribPointer(...) (++d3d8GlCalls, ::glVertexAttribPointer(__VA_ARGS__))
#define glViewport(...) (++d3d8GlCalls, ::glViewport(__VA_ARGS__))
