#pragma once
// MeshFont: single characters as 3D meshes. The font is one scene object
// holding a mesh node per character, named after it ('A' to 'Z' by the
// letter, digits "_0" to "_9", and "_AUF" '(', "_ZU" ')', "_COMMA",
// "_POINT", "_FRAGEZEICHEN" '?', "_AUSRUFEZEICHEN" '!', "_PLUS", "_MINUS").
// renderChar draws a character's mesh at the renderer's world matrix 0 as
// the caller set it, turned and scaled by the node's own matrix (its
// position in the font scene has no effect), and leaves world matrix 0 as it
// found it. A space draws nothing.
//
// A character the font has no node for draws nothing and is reported once;
// while the font scene failed to load nothing is drawn at all.
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"

class Renderer;

class MeshFont : public Object {
 public:
  explicit MeshFont(Renderer* renderer);

  void load(const String& name);
  void renderChar(char c);
  // The font scene; null before load.
  MeshContainer* getScene() const { return scene.get(); }

  // The node name of a character; "" for a space and for characters the
  // font has no name for.
  static String nodeName(char c);

  static constexpr int kCharacters = 256;

 private:
  Renderer* renderer;
  RefPtr<MeshContainer> scene;
  // Per character code, its node in the scene (null: none).
  OneMesh* letters[kCharacters] = {};
  bool reported[kCharacters] = {};
};
