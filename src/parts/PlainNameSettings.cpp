#include "parts/PlainNameSettings.h"

#include "foundation/Diagnostics.h"
#include "foundation/IniFile.h"
#include "scene/RM_Object.h"
#include "scene/SkyBox.h"

bool PlainNameSettings::isPlainName(const String& name) {
  const char* text = name.getChars();
  for (int i = 0; i < name.length(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  return name.find("..") < 0;
}

bool PlainNameSettings::read(const char* key, String& value) {
  value = iniFile.getString(key);
  if (isPlainName(value)) return true;
  trace(String("PlainNameSettings::read - setting ") + key + " is not a plain name, refused:" + quotedInput(value));
  value = String("");
  return false;
}

RefPtr<MeshContainer> PlainNameSettings::loadObject(Renderer* renderer, const char* key) {
  String name;
  if (read(key, name)) return rmObject.getObject(name);
  RefPtr<MeshContainer> empty(new MeshContainer(renderer));
  empty->link();
  return empty;
}

bool PlainNameSettings::initSkyBox(SkyBox& skyBox, const char* key) {
  String name;
  if (!read(key, name)) return false;
  skyBox.init(name);
  return true;
}
