#pragma once
// Parses VRML text with a renderer on the recording device and converts it.
#include <string>

#include "foundation/RefPtr.h"
#include "rendering/RendererFixture.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

class VrmlConversionFixture : public RendererFixture {
 protected:
  RefPtr<MeshContainer> convert(const std::string& source) {
    Renderer& r = renderer ? *renderer : start();
    text = source + "\n";
    importer = new VrmlImport(&r);
    importer->setText(text.data(), static_cast<int>(text.size()));
    importer->parse();
    return RefPtr<MeshContainer>(importer->createMeshContainer());
  }

  // The triangles of a mesh as "a b c|a b c|".
  static std::string triangles(Mesh& mesh) {
    std::string out;
    for (int t = 0; t < mesh.triangles.getCount(); ++t) {
      const Triangle& tri = mesh.triangles[t];
      out += std::to_string(tri.vertex[0]) + " " + std::to_string(tri.vertex[1]) + " " +
             std::to_string(tri.vertex[2]) + "|";
    }
    return out;
  }

  bool loggedStart(const std::string& start) const {
    for (const std::string& line : debug.lines()) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }

  std::string text;
  RefPtr<VrmlImport> importer;
};
