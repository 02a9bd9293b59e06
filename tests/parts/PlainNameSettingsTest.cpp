// The parts' file-name settings: a refused name loads nothing.
#include "parts/PlainNameSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/IniFile.h"
#include "support/DebugCapture.h"

namespace {

// Puts a name that climbs out of its directory into the global settings, then judges the refusal
// by the scene returned and the captured output.
TEST(PlainNameSettings, ARefusedObjectGivesAnEmptySceneWithoutLoading) {
  iniFile.setString("loadedObject", "../elsewhere/model");
  DebugCapture debug;
  RefPtr<MeshContainer> scene = PlainNameSettings::loadObject(nullptr, SettingKey::loadedObject);
  ASSERT_FALSE(scene.isNull());
  EXPECT_EQ(scene->getOneMeshCount(), 0);
  EXPECT_TRUE(scene->isLinked());
  // An empty scene alone does not show that no load was tried; this text in the trace would.
  for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("Object not found"), std::string::npos) << line;
  EXPECT_EQ(debug.consoleLines().size(), 1u) << "the refusal, naming the setting";
  // The settings outlive the test, so the name is blanked for later ones.
  iniFile.setString("loadedObject", "");
}

}  // namespace
