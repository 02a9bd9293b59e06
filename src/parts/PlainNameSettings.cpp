#include "parts/PlainNameSettings.h"

#include "foundation/FilePaths.h"
#include "scene/RM_Object.h"
#include "scene/SkyBox.h"

RefPtr<MeshContainer> PlainNameSettings::loadObject(Renderer* renderer, const char* key) {
  String name;
  if (readPlainNameSetting(key, name)) return rmObject.getShownObject(name);
  RefPtr<MeshContainer> empty(new MeshContainer(renderer));
  empty->link();
  return empty;
}

bool PlainNameSettings::initSkyBox(SkyBox& skyBox, const char* key) {
  String name;
  if (!readPlainNameSetting(key, name)) return false;
  skyBox.init(name);
  return true;
}
