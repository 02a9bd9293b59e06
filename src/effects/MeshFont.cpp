/*
 * Turns a character into a mesh in two stages: load resolves the names from nodeName into a table
 * of nodes indexed by character code, and renderChar only indexes that table. The table holds
 * plain pointers, so the scene reference kept beside it must last as long as they do.
 */
#include "effects/MeshFont.h"

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

namespace {

struct NamedSign {
  char sign;
  const char* name;
};
const NamedSign kSigns[] = {{'(', "_AUF"},          {')', "_ZU"},
                            {',', "_COMMA"},        {'.', "_POINT"},
                            {'?', "_FRAGEZEICHEN"}, {'!', "_AUSRUFEZEICHEN"},
                            {'+', "_PLUS"},         {'-', "_MINUS"}};

}  // namespace

MeshFont::MeshFont(Renderer* fontRenderer) : renderer(fontRenderer) {}

// Lower-case letters have no name here, so 'a' gives "" and load leaves its entry null.
String MeshFont::nodeName(char c) {
  if (c >= 'A' && c <= 'Z') return String(c);
  if (c >= '0' && c <= '9') return String("_") + c;
  for (const NamedSign& sign : kSigns) {
    if (sign.sign == c) return String(sign.name);
  }
  return String("");
}

// The letters are looked up once; a scene that did not load or link holds
// none.
void MeshFont::load(const String& name) {
  scene = rmObject.getObject(name);
  // Cleared before the early returns, so a failed load leaves no pointers into the previous scene.
  for (OneMesh*& letter : letters) letter = nullptr;
  if (scene.isNull()) return;
  if (!scene->isLinked()) scene->link();
  if (!scene->isLinked()) return;
  for (int code = 0; code < kCharacters; ++code) {
    const String wanted = nodeName(static_cast<char>(code));
    if (wanted.length() == 0) continue;
    for (int i = 0; i < scene->getOneMeshCount(); ++i) {
      OneMesh* node = scene->getOneMesh(i).get();
      if (node->getName() == wanted && !node->getMesh().isNull()) {
        letters[code] = node;
        break;
      }
    }
  }
}

void MeshFont::renderChar(char c) {
  if (c == ' ' || scene.isNull() || !scene->isLinked() || scene->getOneMeshCount() == 0) return;
  // Where char is signed, codes above 127 would be negative indices without this cast.
  const int code = static_cast<unsigned char>(c);
  OneMesh* letter = letters[code];
  if (letter == nullptr) {
    if (!reported[code]) consoleWarning(String("MeshFont::renderChar - no letter for:") + c);
    reported[code] = true;
    return;
  }
  Matrix turn = letter->getWorldMatrix();
  turn.setPosition(0.0f, 0.0f, 0.0f);
  const Matrix placed = renderer->getObjectTransform(0);
  renderer->setObjectTransform(placed * turn, 0);
  letter->getMesh()->renderMeshDisplay();
  renderer->setObjectTransform(placed, 0);
}
