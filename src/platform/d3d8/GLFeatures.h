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

  // Of the current context, as the test seam may limit it
  // (d3d8LimitGlContext); also kept as lastLearned().
  static GLFeatures learnFromCurrentContext();
  // Those of the context learned last: the 3.3 core baseline until a device
  // has opened one.
  static const GLFeatures& lastLearned();
};
