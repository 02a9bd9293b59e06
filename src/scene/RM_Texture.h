#pragma once
// RM_Texture: loads textures by name from JPEG pictures of the texture
// directory and keeps every texture it made for the rest of the run, keyed
// by the lower-cased name and the kind, so a name asked for twice yields the
// same texture. Names reach it as their users write them: the key is the one
// place a texture name is lower-cased. Three kinds: plain textures (scaled to
// a power-of-two square within the device limits, with mipmaps below 512),
// cube textures (six face pictures name_LF, _RT, _TP, _BM, _FR, _BA) and
// sphere-map textures (the picture's own size).
//
// "colour+alpha" names a colour picture with a separate alpha picture. Names
// come from data files, so a name that would leave the texture directory
// (a ".." component, an absolute path, a drive letter) is refused; it and a
// missing picture both give a one-pixel texture of a defined grey.
#include <cstdint>

#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "rendering/CubeTexture.h"
#include "rendering/SphereMapTexture.h"
#include "rendering/Texture.h"

class Renderer;

class RM_Texture {
 public:
  // The colour given to a picture that is missing or refused.
  static constexpr uint32_t missingPictureColor = 0xFF808080u;

  RM_Texture() = default;
  virtual ~RM_Texture() = default;
  RM_Texture(const RM_Texture&) = delete;
  RM_Texture& operator=(const RM_Texture&) = delete;

  RefPtr<Texture> getTexture(const String& name);
  RefPtr<CubeTexture> getCubeTexture(const String& name);
  RefPtr<SphereMapTexture> getSphereMapTexture(const String& name);
  // Must be set before the first load. Textures belong to the device they
  // were made on: another renderer (or none) empties the cache.
  void setRenderer(Renderer* owner);
  // Entries made so far (one per name and kind).
  int getCacheCount() const { return cache.getCount(); }

 private:
  enum Kind : int32_t { plainKind = 1, cubeKind = 2, sphereMapKind = 3 };
  struct CacheEntry {
    RefPtr<Texture> texture;
    RefPtr<SphereMapTexture> sphereMapTexture;
    RefPtr<CubeTexture> cubeTexture;
    String name;
    int32_t kind = 0;
  };

  bool hasRenderer(const String& name) const;
  const CacheEntry* find(const String& name, Kind kind) const;
  RefPtr<Texture> findTexture(const String& name);
  RefPtr<CubeTexture> findCubeTexture(const String& name);
  RefPtr<SphereMapTexture> findSphereMapTexture(const String& name);
  RefPtr<Texture> loadTextureIntern(const String& name);
  RefPtr<CubeTexture> loadCubeTextureIntern(const String& name);
  RefPtr<SphereMapTexture> loadSphereMapTextureIntern(const String& name);
  void addTexture(const String& name, const RefPtr<Texture>& texture);
  void addCubeTexture(const String& name, const RefPtr<CubeTexture>& texture);
  void addSphereMapTexture(const String& name, const RefPtr<SphereMapTexture>& texture);

  Array<CacheEntry> cache;
  Renderer* renderer = nullptr;
};

// The one texture manager of the program.
extern RM_Texture rmTexture;

// False for a picture name that would leave the texture directory.
bool isTextureNameInsideDirectory(const String& name);
