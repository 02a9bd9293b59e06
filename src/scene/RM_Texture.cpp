#include "scene/RM_Texture.h"

#include "foundation/Diagnostics.h"
#include "foundation/Image.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/CubeFaces.h"
#include "rendering/Renderer.h"

RM_Texture rmTexture;

namespace {

// A colour name and an optional alpha name, split at the first '+'. An empty
// alpha part ("wall+") means no alpha picture.
struct PictureNames {
  String colour;
  String alpha;
  bool hasAlpha = false;
};

// "wall+mask" has its '+' at 4, which leaves "wall" as colour and "mask" as alpha. A second '+'
// stays in the alpha name.
PictureNames splitName(const String& name) {
  PictureNames names;
  names.colour = name;
  const int plus = name.find('+');
  if (plus < 0) return names;
  names.colour.erase(plus, name.length() - plus);
  names.alpha = name;
  names.alpha.erase(0, plus + 1);
  names.hasAlpha = names.alpha.length() > 0;
  return names;
}

// A new image for each call, because fillTopLevel may swap its pixels into a texture.
RefPtr<Image> missingPicture() {
  RefPtr<Image> picture(new Image);
  picture->create(1, 1);
  picture->getPixels()[0] = RM_Texture::missingPictureColor;
  return picture;
}

bool checkName(const String& name) {
  if (isTextureNameInsideDirectory(name)) return true;
  consoleWarning(String("RM_Texture::checkName - texture name outside the texture directory refused:") +
                 quotedInput(name));
  return false;
}

// The picture at its own size; the missing-picture grey when the name is
// refused or the picture could not be read.
RefPtr<Image> loadPicture(const PictureNames& names) {
  if (!checkName(names.colour) || (names.hasAlpha && !checkName(names.alpha))) return missingPicture();
  RefPtr<Image> picture =
      loadImage(names.colour.getChars(), names.hasAlpha ? names.alpha.getChars() : nullptr, -1, -1);
  // An empty size is how a failed read shows itself here.
  if (picture->getWidth() <= 0 || picture->getHeight() <= 0) return missingPicture();
  return picture;
}

// Level 0 of a texture (or a cube face) made from `picture`: the picture
// scaled to width x height, or, when it has that size already, the picture
// itself, handed over instead of copied (it is not used again).
void fillTopLevel(Image& top, Image& picture, int width, int height) {
  LoadPhases::Scope phase(LoadPhase::picturesDecoded);
  // All three sizes must agree for the swap; a level 0 that came out at another size gets a scaled
  // copy.
  if (picture.getWidth() == width && picture.getHeight() == height && top.getWidth() == width &&
      top.getHeight() == height) {
    top.swap(picture);
    return;
  }
  top.blitScaled(picture, 0, 0, width, height);
}

// 300 gives 512 and 256 stays 256; zero or less gives 1. The limit of 1 << 30 keeps the doubling
// from overflowing an int.
int powerOfTwoAtLeast(int size) {
  int power = 1;
  while (power < size && power < (1 << 30)) power *= 2;
  return power;
}

}  // namespace

bool isTextureNameInsideDirectory(const String& name) {
  const char* text = name.getChars();
  const int n = name.length();
  if (n > 0 && (text[0] == '/' || text[0] == '\\')) return false;
  if (name.find(':') >= 0) return false;
  // A ".." component anywhere, between separators of either kind.
  int start = 0;
  // Runs one step past the last character, so that a final component without a separator is tested
  // too: in "a/.." it is caught at i = 4.
  for (int i = 0; i <= n; ++i) {
    if (i < n && text[i] != '/' && text[i] != '\\') continue;
    // Exactly two dots are needed, so "wall..old" and "..." pass.
    if (i - start == 2 && text[start] == '.' && text[start + 1] == '.') return false;
    start = i + 1;
  }
  return true;
}

// Lookups ----------------------------------------------------------------------

const RM_Texture::CacheEntry* RM_Texture::find(const String& name, Kind kind) const {
  // Names are compared exactly, so the caller passes the lower-cased key. The callers copy the
  // reference out at once and hold no pointer into the cache while it grows.
  for (int i = 0; i < cache.getCount(); ++i) {
    if (cache[i].kind == kind && cache[i].name == name) return cache.at(i);
  }
  return nullptr;
}

RefPtr<Texture> RM_Texture::findTexture(const String& name) {
  const CacheEntry* entry = find(name, plainKind);
  return entry != nullptr ? entry->texture : RefPtr<Texture>();
}

RefPtr<CubeTexture> RM_Texture::findCubeTexture(const String& name) {
  const CacheEntry* entry = find(name, cubeKind);
  return entry != nullptr ? entry->cubeTexture : RefPtr<CubeTexture>();
}

RefPtr<SphereMapTexture> RM_Texture::findSphereMapTexture(const String& name) {
  const CacheEntry* entry = find(name, sphereMapKind);
  return entry != nullptr ? entry->sphereMapTexture : RefPtr<SphereMapTexture>();
}

void RM_Texture::setRenderer(Renderer* owner) {
  if (owner != renderer) cache.clear();
  renderer = owner;
}

// Textures are device resources: none can be made before a part has handed
// the renderer over.
bool RM_Texture::hasRenderer(const String& name) const {
  if (renderer != nullptr) return true;
  trace(String("RM_Texture - no renderer yet, texture not made:") + quotedInput(name));
  return false;
}

// Null comes back when no renderer is set; nothing is cached then, so a later request can still
// load the texture. The pause follows a load, not a cache hit.
RefPtr<Texture> RM_Texture::getTexture(const String& name) {
  const String key = name.toLower();
  RefPtr<Texture> found = findTexture(key);
  if (found != nullptr) return found;
  if (!hasRenderer(key)) return RefPtr<Texture>(nullptr);
  RefPtr<Texture> made = loadTextureIntern(key);
  LoadPhases::pause(5);
  return made;
}

// Works as getTexture does, but the key is only the stem of the six picture names.
RefPtr<CubeTexture> RM_Texture::getCubeTexture(const String& name) {
  const String key = name.toLower();
  RefPtr<CubeTexture> found = findCubeTexture(key);
  if (found != nullptr) return found;
  if (!hasRenderer(key)) return RefPtr<CubeTexture>(nullptr);
  RefPtr<CubeTexture> made = loadCubeTextureIntern(key);
  LoadPhases::pause(5);
  return made;
}

RefPtr<SphereMapTexture> RM_Texture::getSphereMapTexture(const String& name) {
  const String key = name.toLower();
  RefPtr<SphereMapTexture> found = findSphereMapTexture(key);
  if (found != nullptr) return found;
  if (!hasRenderer(key)) return RefPtr<SphereMapTexture>(nullptr);
  RefPtr<SphereMapTexture> made = loadSphereMapTextureIntern(key);
  LoadPhases::pause(5);
  return made;
}

// Loads ------------------------------------------------------------------------

RefPtr<Texture> RM_Texture::loadTextureIntern(const String& name) {
  RefPtr<Texture> texture = renderer->createTexture();
  RefPtr<Image> picture = loadPicture(splitName(name));
  // The longer side decides: a 300 x 200 picture becomes 512 x 512 before the device limits apply.
  const int side = powerOfTwoAtLeast(picture->getWidth() > picture->getHeight() ? picture->getWidth()
                                                                                : picture->getHeight());
  int width = side;
  int height = side;
  const DeviceCaps* caps = renderer->getDeviceCaps();
  // A limit of zero or less counts as none. Each side is cut on its own, so unequal limits can
  // give a texture that is not square.
  if (caps->maxTextureWidth > 0 && width > caps->maxTextureWidth) width = caps->maxTextureWidth;
  if (caps->maxTextureHeight > 0 && height > caps->maxTextureHeight) height = caps->maxTextureHeight;
  const bool mipmapped = width <= 511 && height <= 511;
  texture->create(width, height, mipmapped, TextureFormat(defaultTextureFormat));
  RefPtr<Image> top = texture->getImage(0);
  // Without a level 0 nothing is filled, yet the texture is still cached and returned.
  if (top != nullptr) {
    fillTopLevel(*top, *picture, width, height);
    texture->generateMipLevelsFromTop();
    texture->finalize();
  }
  addTexture(name, texture);
  return texture;
}

// A '+' is not split here: the whole name with the face suffix is one colour name.
RefPtr<CubeTexture> RM_Texture::loadCubeTextureIntern(const String& name) {
  RefPtr<Image> faces[cubeFaceCount];
  PictureNames names;
  for (int f = 0; f < cubeFaceCount; ++f) {
    names.colour = name + cubeFace(f).suffix;
    faces[f] = loadPicture(names);
    // Width and height are both compared with the previous face's width, so this face must be
    // square as well as equally wide. A mismatch only warns; fillTopLevel scales the face to the
    // edge.
    if (f > 0 && (faces[f]->getWidth() != faces[f - 1]->getWidth() ||
                  faces[f]->getHeight() != faces[f - 1]->getWidth())) {
      userWarning(String("RM_Texture::loadCubeTextureIntern - cubeTextureSize must be both powers of two best is 256:") +
                  quotedInput(name));
    }
  }
  // The last face sets the edge for all six: 512 is cut to 256, 128 stays.
  int edge = faces[cubeFaceCount - 1]->getWidth();
  if (edge > 256) edge = 256;
  RefPtr<CubeTexture> cube = renderer->createCubeTexture();
  cube->create(edge, true, TextureFormat(defaultTextureFormat));
  if (cube->getD3DTexture() != nullptr) {
    for (int f = 0; f < cubeFaceCount; ++f) fillTopLevel(*cube->getImage(f), *faces[f], edge, edge);
    cube->finalize();
  }
  addCubeTexture(name, cube);
  return cube;
}

RefPtr<SphereMapTexture> RM_Texture::loadSphereMapTextureIntern(const String& name) {
  RefPtr<SphereMapTexture> texture = renderer->createSphereMapTexture();
  RefPtr<Image> picture = loadPicture(splitName(name));
  // Neither rounded to a power of two nor cut to the device limits, so level 0 can take the
  // picture by swap.
  texture->create(picture->getWidth(), picture->getHeight(), true, TextureFormat(defaultTextureFormat));
  RefPtr<Image> top = texture->getImage(0);
  if (top != nullptr) {
    fillTopLevel(*top, *picture, picture->getWidth(), picture->getHeight());
    texture->generateMipLevelsFromTop();
    texture->finalize();
  }
  addSphereMapTexture(name, texture);
  return texture;
}

// Entries ----------------------------------------------------------------------

void RM_Texture::addTexture(const String& name, const RefPtr<Texture>& texture) {
  // Does not look for an existing entry: the get method has already missed, which keeps one entry
  // per name and kind.
  CacheEntry* entry = cache.grow(1);
  entry->texture = texture;
  entry->name = name;
  entry->kind = plainKind;
}

void RM_Texture::addCubeTexture(const String& name, const RefPtr<CubeTexture>& texture) {
  CacheEntry* entry = cache.grow(1);
  entry->cubeTexture = texture;
  entry->name = name;
  entry->kind = cubeKind;
}

void RM_Texture::addSphereMapTexture(const String& name, const RefPtr<SphereMapTexture>& texture) {
  CacheEntry* entry = cache.grow(1);
  entry->sphereMapTexture = texture;
  entry->name = name;
  entry->kind = sphereMapKind;
}
