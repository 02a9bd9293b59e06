// Settings that name a data file take plain names only.
#include "parts/PlainNameSettings.h"

#include <gtest/gtest.h>

#include "foundation/IniFile.h"
#include "support/DebugCapture.h"

namespace {

TEST(PlainNameSettings, OnlyPlainNamesAreTaken) {
  const struct {
    const char* value;
    bool plain;
  } cases[] = {
      {"dorinobj1", true},     {"DPT - hochglanzlackweiss1", true}, {"sky.box", true},  {"", true},
      {"../secret", false},    {"objects/../../etc", false},         {"..", false},       {"a..b", false},
      {"sub/sky", false},      {"sub\\sky", false},                  {"/etc/passwd", false},
      {"C:sky", false},        {"c:\\sky", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainNameSettings::isPlainName(c.value), c.plain) << c.value;
    DebugCapture debug;
    iniFile.setString("loadedObject", c.value);
    String read;
    EXPECT_EQ(PlainNameSettings::read("loadedObject", read), c.plain) << c.value;
    EXPECT_STREQ(read.getChars(), c.plain ? c.value : "") << c.value;
    const std::string warning =
        std::string("PlainNameSettings::read - setting loadedObject is not a plain name, refused:") + c.value;
    EXPECT_EQ(debug.contains(warning), !c.plain) << c.value;
  }
  iniFile.setString("loadedObject", "");
}

TEST(PlainNameSettings, ARefusedObjectGivesAnEmptySceneWithoutLoading) {
  iniFile.setString("loadedObject", "../elsewhere/model");
  DebugCapture debug;
  RefPtr<MeshContainer> scene = PlainNameSettings::loadObject(nullptr, "loadedObject");
  ASSERT_FALSE(scene.isNull());
  EXPECT_EQ(scene->getOneMeshCount(), 0);
  EXPECT_TRUE(scene->isLinked());
  EXPECT_FALSE(debug.contains("RM_Object::loadObjectIntern - Object not found:../elsewhere/model"));
  iniFile.setString("loadedObject", "");
}

}  // namespace
