#pragma once
// Pictures of one colour each in a texture directory of the test's own, for
// effect and scene tests that fetch their pictures by name: the texture
// directory setting points there while the object lives. Header-only.
#include <string>

#include "foundation/Color.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "support/TempDir.h"

class OneColourPictures {
 public:
  OneColourPictures() : savedTexturePath(iniFile.getString("texturePath")) {
    iniFile.setString("texturePath", directory.path().c_str());
  }
  ~OneColourPictures() { iniFile.setString("texturePath", savedTexturePath); }
  OneColourPictures(const OneColourPictures&) = delete;
  OneColourPictures& operator=(const OneColourPictures&) = delete;

  // The picture `name` (16 x 16) in one colour.
  void add(const std::string& name, const Color& colour) {
    Image image;
    image.create(16, 16);
    image.fillRect(0, 0, 16, 16, colour);
    image.saveJPG(directory.file(name).c_str(), 95);
  }
  // The six face pictures of the cube texture `name`, all in one colour.
  void addCube(const std::string& name, const Color& colour) {
    for (const char* face : {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"}) add(name + face, colour);
  }

 private:
  TempDir directory;
  String savedTexturePath;
};
