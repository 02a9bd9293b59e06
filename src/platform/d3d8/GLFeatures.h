#pragma once
// GLFeatures: what a device's GL context offers beyond 3.3 core, learned
// once when the device opens it, from its version and its extension list.
// The layer uses such a feature only where the context has it, and the
// capabilities it reports say so (layerCaps): a 3.3 driver without an
// extension never meets the enum that needs it.
struct GLFeatures {
  int version = 33;  // major * 10 + minor
  // GL_TEXTURE_MAX_ANISOTROPY: 4.6, or EXT/ARB_texture_filter_anisotropic.
  bool anisotropy = false;
  float maxAnisotropy = 1.0f;
  // GL_MIRROR_CLAMP_TO_EDGE: 4.4, ARB_texture_mirror_clamp_to_edge,
  // EXT_texture_mirror_clamp or ATI_texture_mirror_once.
  bool mirrorClamp = false;
  // Debug output (the error watch): 4.3 or KHR_debug.
  bool debugOutput = false;
  // The largest edges the driver allows: of a texture (GL_MAX_TEXTURE_SIZE),
  // of a cube texture's face (GL_MAX_CUBE_MAP_TEXTURE_SIZE) and of a
  // renderbuffer (GL_MAX_RENDERBUFFER_SIZE); 3.3 promises 1024 each.
  int maxTextureSize = 1024;
  int maxCubeMapSize = 1024;
  int maxRenderbufferSize = 1024;

  // The largest edge the layer makes, whatever the driver allows (the edge
  // Direct3D 8 hardware offered at most).
  static constexpr int kLargestEdge = 4096;
  // The largest edge of a texture and of a cube texture, as the device
  // reports and makes them; a target (a render-target or depth texture, a
  // depth surface) also within the renderbuffer limit, since a target of a
  // size is drawn with a depth surface of that size.
  int largestTexture(bool target) const;
  int largestCubeTexture(bool target) const;
  int largestTarget() const;

  // Of the current context, as the test seam may limit it
  // (d3d8LimitGlContext); also kept as lastLearned().
  static GLFeatures learnFromCurrentContext();
  // Those of the context learned last: the 3.3 core baseline until a device
  // has opened one.
  static const GLFeatures& lastLearned();
};
