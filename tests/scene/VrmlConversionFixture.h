#pragma once
// Parses VRML text with a renderer on the recording device and converts it.
#include <string>

#include "foundation/RefPtr.h"
#include "rendering/RendererFixture.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

// As a modeller's exporter writes it: header and comments, DEF and USE,
// commas between array elements, tabs and spaces, CRLF and LF line ends.
inline const char* const exporterScene =
    "#VRML V2.0 utf8\r\n"
    "\r\n"
    "# Produced by the exporter\r\n"
    "DEF Clock TimeSensor { cycleInterval 4 loop TRUE }\r\n"
    "DEF Cam Viewpoint {\n"
    "  position 0 50 200\n"
    "  orientation 0 1 0 0.5\n"
    "  fieldOfView 0.8\n"
    "  description \"Front view\"\n"
    "}\n"
    "DEF Lamp PointLight { on TRUE intensity 0.5 color 1 0.5 0.25 location 10 20 30 radius 100 }\n"
    "DEF Box01 Transform {\r\n"
    "\ttranslation 10 0 -20\r\n"
    "\trotation 0 1 0 1.5708\r\n"
    "\tscale 2 2 2\r\n"
    "\tchildren [\r\n"
    "\t\tShape {\n"
    "\t\t\tappearance Appearance {\n"
    "\t\t\t\tmaterial DEF Red Material { diffuseColor 1 0 0 ambientIntensity 0.5 shininess 0.25 "
    "transparency 0.5 }\n"
    "\t\t\t\ttexture ImageTexture { url \"maps\\brick.jpg\" }\n"
    "\t\t\t}\n"
    "\t\t\tgeometry DEF Box01-FACES IndexedFaceSet {\n"
    "\t\t\t\tccw TRUE\n"
    "\t\t\t\tcoord DEF Box01-COORD Coordinate { point [ 0 0 0, 10 0 0, 10 10 0, 0 10 0 ] }\n"
    "\t\t\t\ttexCoord DEF Box01-UV TextureCoordinate { point [ 0 0, 1 0, 1 1, 0.25 0.75 ] }\n"
    "\t\t\t\tcoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
    "\t\t\t\ttexCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
    "\t\t\t}\n"
    "\t\t}\n"
    "    DEF Child Transform { translation 0 10 0 children [\n"
    "      Shape { appearance Appearance { material USE Red }\n"
    "              geometry IndexedFaceSet { coord USE Box01-COORD coordIndex [ 0 1 2 3 -1 ] } }\n"
    "    ] }\n"
    "\t]\r\n"
    "}\r\n"
    "DEF Box01-POS-INTERP PositionInterpolator {\n"
    "  key [ 0, 0.5, 1 ]\n"
    "  keyValue [ 0 0 0, 10 0 0, 30 0 0 ]\n"
    "}\n"
    "ROUTE Clock.fraction_changed TO Box01-POS-INTERP.set_fraction\n"
    "ROUTE Box01-POS-INTERP.value_changed TO Box01.set_translation\n";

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

  // A line that starts so on either channel: the reader's traces and fatal
  // errors on the debug channel, its warnings for the user on the console.
  bool loggedStart(const std::string& start) const {
    for (const auto* lines : {&debug.lines(), &debug.consoleLines()}) {
      for (const std::string& line : *lines) {
        if (line.compare(0, start.size(), start) == 0) return true;
      }
    }
    return false;
  }

  std::string text;
  RefPtr<VrmlImport> importer;
};
