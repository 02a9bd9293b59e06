// FuzzSeeds <directory>: writes the starting corpus of every fuzz target,
// one folder per target, each file a small valid (or nearly valid) input.
// Stored forms come from the project's own writers, JPEG pictures from
// libjpeg, so the seeds follow the formats as they change.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MidiDemo.h"
#include "app/MidiEvent.h"
#include "foundation/Image.h"
#include "foundation/Packing.h"
#include "foundation/SettingsTable.h"
#include "foundation/String.h"
#include "foundation/wFile.h"
#include "scene/CoordInterPolator.h"
#include "scene/CoordKeys.h"
#include "scene/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "scene/OneSpotLight.h"
#include "scene/OneCamera.h"
#include "scene/OneMesh.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"
#include "scene/Route.h"
#include "scene/Timer.h"
#include "scene/VrmlImport.h"
#include "support/FuzzDevice.h"
#include "support/FuzzSupport.h"
#include "support/SampleScene.h"
#include "rendering/Renderer.h"

// After the project's headers: the library defines TRUE and FALSE as macros.
extern "C" {
#include <jpeglib.h>
}

namespace {

std::string outDir;
// Inputs of a real file's size go beneath it, one folder per target:
// scripts/run-fuzz.sh runs each once through its target, whole.
const std::string realSize = "real-size/";

void writeSeed(const std::string& target, const std::string& name, const std::vector<char>& bytes) {
  std::filesystem::create_directories(outDir + target);
  fuzzWriteFile(outDir + target + "/" + name, bytes.data(), bytes.size());
}

void writeSeed(const std::string& target, const std::string& name, const std::string& text) {
  writeSeed(target, name, std::vector<char>(text.begin(), text.end()));
}

std::vector<char> packed(const std::vector<char>& content) {
  std::vector<char> out;
  compressMemory(content.data(), static_cast<int32_t>(content.size()), out);
  return out;
}

std::vector<char> bytesOf(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// The stored form of a record, as its serialize writes it.
std::vector<char> storedForm(Object& record) {
  std::string path = fuzzScratch() + "seed.bin";
  wFile out(String(path.c_str()), true);
  record.serialize(out);
  out.close();
  return fuzzReadFile(path);
}

// ---------------------------------------------------------------------------
// Text: settings and scripts.

const char* const settingsTexts[] = {
    "# settings of a run\n"
    "objectPath \"objects\\\\\"\ntexturePath \"textures/\"\nvrmlPath objectPath\n"
    "fullScreen false\nscreenWidth 640\nscreenHeight 480.5\nmode 2\nmusicOn TRUE\n"
    "useContainer FALSE\ncontainerFileName \"data\"\n",
    "a 1 b a c \"two\nlines\" d -3.5e2 e true f FALSE g b # trailing comment",
    "scene { name = \"intro\", time = [ 0 , 1.5 ] ( x ) }\n#\r\nnext\t\"\"",
    "key \"unterminated",
    "",
};

// Every key of the settings table: a seed that gives each its missing
// value, and the keys' part of the fuzzer's dictionary (dict/SettingsFuzz.dict,
// which run-fuzz.sh adds to fuzz/dict/SettingsFuzz.dict's tokens).
void settingsSeeds() {
  int i = 0;
  for (const char* text : settingsTexts) writeSeed("SettingsFuzz", "text" + std::to_string(i++), std::string(text));
  std::string everyKey;
  std::string dictionary = "# Every key of the settings table\n";
  for (const SettingRow& row : kSettingsTable) {
    everyKey += std::string(row.name) + " " + settingMissingValue(row.type) + "\n";
    dictionary += "\"" + std::string(row.name) + "\"\n";
  }
  writeSeed("SettingsFuzz", "everyKey", everyKey);
  writeSeed("dict", "SettingsFuzz.dict", dictionary);
}

// ---------------------------------------------------------------------------
// Packed files and the container.

std::vector<char> sampleContent(size_t size) {
  std::vector<char> content(size);
  unsigned state = 7;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    content[i] = "abcdefgh \n\0\xff"[(state >> 16) % 12];
  }
  return content;
}

void packedSeeds() {
  writeSeed("PackedFileFuzz", "empty", packed({}));
  writeSeed("PackedFileFuzz", "hello", packed(bytesOf("hello, packed world")));
  writeSeed("PackedFileFuzz", "sample", packed(sampleContent(3000)));
  writeSeed("PackedFileFuzz", "settings", packed(bytesOf(settingsTexts[0])));
  std::vector<char> twice = packed(bytesOf("one"));
  std::vector<char> second = packed(bytesOf("two"));
  twice.insert(twice.end(), second.begin(), second.end());
  writeSeed("PackedFileFuzz", "two-streams", twice);
  writeSeed("PackedFileFuzz", "plain", bytesOf("not packed at all"));
  // Unpacks to a thousand times its size: measured before it is unpacked.
  writeSeed("PackedFileFuzz", "zeros", packed(std::vector<char>(size_t(1) << 20, '\0')));
}

// A container's content: count, then per entry the name (String form),
// the size and the bytes.
class ContainerWriter {
 public:
  void add(const char* name, const std::vector<char>& bytes) {
    ++count;
    String text(name);
    std::string path = fuzzScratch() + "name.bin";
    {
      wFile out(String(path.c_str()), true);
      text.serialize(out);
      int32_t size = static_cast<int32_t>(bytes.size());
      out.write(&size, 4);
      out.write(bytes.data(), size);
    }
    std::vector<char> entry = fuzzReadFile(path);
    body.insert(body.end(), entry.begin(), entry.end());
  }
  std::vector<char> content() const {
    std::vector<char> all(4);
    std::memcpy(all.data(), &count, 4);
    all.insert(all.end(), body.begin(), body.end());
    return all;
  }

 private:
  int32_t count = 0;
  std::vector<char> body;
};

void containerSeeds() {
  ContainerWriter empty;
  writeSeed("ContainerFuzz", "empty", empty.content());

  ContainerWriter files;
  files.add("demo.cfg", bytesOf(settingsTexts[0]));
  files.add("textures\\wall.jpg", sampleContent(200));
  files.add("objects/ship.vyn", packed(sampleContent(500)));
  files.add("demo/run.dmo", bytesOf("not a zlib stream"));
  files.add("misc/sub/dir/text.txt", bytesOf("deep"));
  files.add("demo.cfg", bytesOf("duplicate"));
  writeSeed("ContainerFuzz", "files", files.content());

  ContainerWriter hostile;
  hostile.add("../outside.txt", bytesOf("out"));
  hostile.add("/absolute.txt", bytesOf("abs"));
  hostile.add("C:\\drive.txt", bytesOf("drive"));
  hostile.add("a/../../b.txt", bytesOf("up"));
  hostile.add("dir/", bytesOf("slash"));
  hostile.add("ok.txt", bytesOf("fine"));
  writeSeed("ContainerFuzz", "hostile", hostile.content());

  // A count of 60 million entries ahead of three empty ones: the shape of a
  // container whose entries fill 0.5 GiB but could never be held.
  ContainerWriter counted;
  for (int i = 0; i < 3; ++i) counted.add("", {});
  std::vector<char> content = counted.content();
  int32_t claimed = 60000000;
  std::memcpy(content.data(), &claimed, 4);
  writeSeed("ContainerFuzz", "huge-count", content);
}

// ---------------------------------------------------------------------------
// JPEG pictures.

struct JpegSettings {
  const char* name;
  int width, height, components;
  bool progressive, arithmetic, optimize;
  int restartRows;
  int quality;
  bool fullChroma;
};

const JpegSettings jpegKinds[] = {
    {"baseline", 16, 16, 3, false, false, false, 0, 75, false},
    {"grey", 8, 8, 1, false, false, false, 0, 90, false},
    {"progressive", 17, 9, 3, true, false, false, 0, 60, false},
    {"restarts", 24, 16, 3, false, false, true, 1, 50, true},
    {"arithmetic", 12, 20, 3, false, true, false, 0, 80, false},
    {"tiny", 1, 1, 3, false, false, false, 0, 100, false},
    {"grey-progressive", 33, 3, 1, true, false, false, 0, 30, false},
};

// Pictures of a camera's size and of the reader's own limits (the widest
// side and the most pixels at once), progressive as many on the web are:
// real files that fuzzing, kept to small pictures for speed, never sees.
const JpegSettings realSizeJpegKinds[] = {
    {"photo", 3072, 2048, 3, false, false, false, 0, 85, false},
    {"at-the-limits", Image::maxSide, int(Image::maxPixels / Image::maxSide), 3, true, false, false, 0, 75, false},
};

// Sample i of row y: busy for the small pictures, smooth (as photos are, so
// that they pack small) for the large ones.
JSAMPLE sampleAt(const JpegSettings& s, size_t i, int y) {
  if (int64_t(s.width) * s.height <= 4096) return static_cast<JSAMPLE>((i * 37 + static_cast<size_t>(y) * 11) & 0xFF);
  size_t x = i / static_cast<size_t>(s.components);
  return static_cast<JSAMPLE>((x / 8 + static_cast<size_t>(y) / 4 + (i % 3) * 85) & 0xFF);
}

std::vector<char> encodeJpeg(const JpegSettings& s) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;  // NOLINT: the library's type
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = static_cast<JDIMENSION>(s.width);
  cinfo.image_height = static_cast<JDIMENSION>(s.height);
  cinfo.input_components = s.components;
  cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  if (s.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = s.arithmetic ? TRUE : FALSE;
  cinfo.optimize_coding = s.optimize ? TRUE : FALSE;
  cinfo.restart_in_rows = s.restartRows;
  if (s.fullChroma && s.components == 3) {
    for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(s.width * s.components));
  for (int y = 0; y < s.height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = sampleAt(s, i, y);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<char> bytes(buffer, buffer + length);
  free(buffer);  // NOLINT: allocated by the library
  return bytes;
}

void writeJpegSeeds() {
  for (const JpegSettings& s : jpegKinds) writeSeed("JpegImageFuzz", s.name, encodeJpeg(s));
  std::vector<char> cut = encodeJpeg(jpegKinds[0]);
  cut.resize(cut.size() / 2);
  writeSeed("JpegImageFuzz", "cut-off", cut);
  for (const JpegSettings& s : realSizeJpegKinds) writeSeed(realSize + "JpegImageFuzz", s.name, encodeJpeg(s));
}

// ---------------------------------------------------------------------------
// Scene records: one selector byte (as MeshRecordFuzz reads it), then the
// stored form.

void recordSeed(const std::string& name, uint8_t selector, Object& record) {
  std::vector<char> bytes(1, static_cast<char>(selector));
  std::vector<char> body = storedForm(record);
  bytes.insert(bytes.end(), body.begin(), body.end());
  writeSeed("MeshRecordFuzz", name, bytes);
}

void buildMesh(Mesh& mesh) {
  mesh.setName("quad");
  Vector* v = mesh.setVertexCount(4);
  v[0].set(0, 0, 0);
  v[1].set(1, 0, 0);
  v[2].set(1, 1, 0);
  v[3].set(0, 1, 0);
  mesh.setNormalCount(4);
  Color* c = mesh.setColorCount(4);
  c[1] = Color(1, 0, 0, 1);
  mesh.setMaterialCount(2);
  mesh.getMaterial(0).name = "stone";
  mesh.getMaterial(0).textureNames.add(String("wall"));
  mesh.getMaterial(1).textureNames.add(String("glass+glassAlpha"));
  Triangle* t = mesh.setTriangleCount(2);
  t[0].setVertices(0, 1, 2).setNormalsFromVertices().setColorsFromVertices().setMaterial(0);
  t[1].setVertices(0, 2, 3).setNormalsFromVertices().setColorsFromVertices().setMaterial(1);
  mesh.setTextureChannelCount(1);
  TextureCoord* uv = mesh.getTextureCoordChannel(0)->setCoordCount(4, 2);
  uv[2].set(1, 1, 0, 0);
  TextureFace* faces = mesh.getTextureFaceChannel(0)->setFaceCount(2);
  faces[0].set(0, 1, 2);
  faces[1].set(0, 2, 3);
  VertexWeights* w = mesh.setVertexWeightCount(1);
  BoneWeight bone;
  bone.set(0.5f, 1);
  w[0].weights.add(bone);
  mesh.calculateFaceNormals();
  mesh.generateBoundingBox(Matrix());
}

void recordSeeds() {
  Mesh emptyMesh;
  recordSeed("mesh-empty", 0, emptyMesh);
  Mesh quad;
  buildMesh(quad);
  recordSeed("mesh-quad", 0, quad);

  OneMesh owning(RefPtr<Mesh>(new Mesh), String("node"));
  buildMesh(*owning.getMesh());
  owning.setTranslation(Vector(1, 2, 3));
  recordSeed("node-own-mesh", 1, owning);
  OneMesh instance;
  instance.setName("copy");
  instance.setSource("node");
  recordSeed("node-instance", 1, instance);

  OneCamera camera(String("view"));
  camera.setPosition(Vector(0, 1, -5));
  recordSeed("camera", 2, camera);

  PositionInterPolator position(String("move"));
  position.addKeyAndValue(0.0f, Vector(0, 0, 0));
  position.addKeyAndValue(0.5f, Vector(1, 0, 0));
  position.addKeyAndValue(1.0f, Vector(1, 1, 0));
  recordSeed("position", 3, position);
  // Equal key fractions (a finding once division by zero was checked).
  PositionInterPolator repeated(String("move"));
  repeated.addKeyAndValue(0.0f, Vector(0, 0, 0));
  repeated.addKeyAndValue(0.0f, Vector(1, 0, 0));
  repeated.addKeyAndValue(1.0f, Vector(2, 0, 0));
  recordSeed("position-equal-keys", 3, repeated);

  RotationInterPolator rotation(String("turn"));
  rotation.addKeyAndValue(0.0f, Quaternion(0, 1, 0, 0));
  rotation.addKeyAndValue(1.0f, Quaternion(0, 1, 0, 3.1f));
  recordSeed("rotation", 4, rotation);

  Timer timer(String("clock"));
  timer.setLoop(true);
  timer.setCycleInterval(2.5f);
  recordSeed("timer", 5, timer);
  // A cycle of no length (a finding once the division by zero was checked).
  Timer still(String("clock"));
  recordSeed("timer-no-cycle", 5, still);

  Route route(String("clock"), String("move"), String("fraction_changed"), String("set_fraction"));
  recordSeed("route", 6, route);

  CoordInterPolator coords(String("morph"));
  recordSeed("coord-interpolator", 7, coords);

  CoordKeys keys;
  for (int k = 0; k < 3; ++k) {
    keys.keys.add(0.5f * static_cast<float>(k));
    for (int j = 0; j < 4; ++j) keys.keyValues.add(Vector(static_cast<float>(j), static_cast<float>(k), 0.25f * static_cast<float>(j * k)));
  }
  recordSeed("coord-keys", 8, keys);
}

// ---------------------------------------------------------------------------
// VRML scenes.

const char* const vrmlTexts[] = {
    "#VRML V2.0 utf8\n"
    "DEF Cam Viewpoint { position 0 1 10 orientation 0 1 0 0.5 fieldOfView 0.8 description \"front\" }\n"
    "DEF Box Transform {\n"
    "  translation 1 2 3 rotation 0 1 0 1.57 scale 1 1 1 scaleOrientation 1 0 0 0\n"
    "  children [\n"
    "    Shape {\n"
    "      appearance Appearance {\n"
    "        material Material { diffuseColor 1 0 0 specularColor 1 1 1 emissiveColor 0 0 0\n"
    "                            ambientIntensity 0.2 shininess 0.5 transparency 0.1 }\n"
    "        texture ImageTexture { url \"wall.jpg\" }\n"
    "        textureTransform TextureTransform { scale 2 2 translation 0.5 0 rotation 0.1 }\n"
    "      }\n"
    "      geometry DEF BoxFaces IndexedFaceSet {\n"
    "        ccw TRUE solid FALSE colorPerVertex FALSE normalPerVertex TRUE\n"
    "        coord DEF BoxCoords Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "        coordIndex [ 0 1 2 -1 0 2 3 -1 ]\n"
    "        texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
    "        texCoordIndex [ 0 1 2 -1 0 2 3 -1 ]\n"
    "        color Color { color [ 1 0 0, 0 1 0 ] } colorIndex [ 0 1 ]\n"
    "        normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 0 -1 0 0 0 -1 ]\n"
    "      }\n"
    "    }\n"
    "    DEF Copy Transform { children [ Shape { geometry USE BoxFaces } ] }\n"
    "  ]\n"
    "}\n",
    "DEF Clock TimeSensor { cycleInterval 4 loop TRUE }\n"
    "DEF Move PositionInterpolator { key [ 0 0.5 1 ] keyValue [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
    "DEF Turn OrientationInterpolator { key [ 0 1 ] keyValue [ 0 1 0 0, 0 1 0 3.14 ] }\n"
    "DEF Morph CoordinateInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 1 1, 2 2 2, 3 3 3 ] }\n"
    "DEF Fade ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 0 0 1 ] }\n"
    "DEF Ball Transform { children [ Shape { geometry Sphere { radius 2 } } ] }\n"
    "ROUTE Clock.fraction_changed TO Move.set_fraction\n"
    "ROUTE Move.value_changed TO Ball.set_translation\n",
    "DEF Lamp PointLight { intensity 0.8 color 1 1 1 location 0 5 0 on TRUE radius 100 attenuation 1 0 0 }\n"
    "DEF Sun DirectionalLight { direction 0 -1 0 intensity 1 ambientIntensity 0.1 on TRUE }\n"
    "DEF Spot SpotLight { location 0 2 0 direction 0 -1 0 cutOffAngle 0.7 beamWidth 0.5 }\n"
    "DEF Pick Switch { whichChoice 1 choice [ Transform { } DEF Inner Transform { children [ USE Ball ] } ] }\n",
    "DEF A Transform { children [ DEF B Transform { children [ USE A ] } ] }\n# a node that names itself",
    "Transform { children [ Transform { children [ Transform { children [ ] } ] } ] }",
    // Shared materials and coordinates, and the uses that may not be made:
    // a node using itself, a node around it, a name never defined.
    "DEF Base Transform { children [\n"
    "  Shape { appearance Appearance { material DEF Red Material { diffuseColor 1 0 0 } }\n"
    "    geometry IndexedFaceSet { coord DEF Corners Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "      texCoord DEF Uvs TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
    "      coordIndex [ 0 1 2 -1 0 2 3 -1 ] texCoordIndex [ 0 1 2 -1 0 2 3 -1 ] } }\n"
    "  Shape { appearance Appearance { material USE Red }\n"
    "    geometry IndexedFaceSet { coord USE Corners texCoord USE Uvs coordIndex [ 0 1 2 -1 ] texCoordIndex [ 0 1 2 -1 ] } }\n"
    "  Shape { appearance DEF Self Appearance { material USE Self }\n"
    "    geometry DEF Face IndexedFaceSet { coord USE Face coordIndex [ 0 1 2 -1 ] } }\n"
    "  Shape { appearance Appearance { material USE Nobody } geometry IndexedFaceSet { coord USE Base } }\n"
    "] }\n",
    // Every kind of route the scene links: a timer to each interpolator, a
    // path and a turn to the camera, the lights and a node's scale, a
    // colour to the lights, a morph to a shape's coordinates.
    "DEF Cam Viewpoint { position 0 0 10 orientation 0 1 0 0 }\n"
    "DEF Lamp PointLight { location 0 5 0 }\n"
    "DEF Spot SpotLight { location 0 2 0 direction 0 -1 0 }\n"
    "DEF Sun DirectionalLight { direction 0 -1 0 }\n"
    "DEF Clock TimeSensor { cycleInterval 2 loop TRUE }\n"
    "DEF Path PositionInterpolator { key [ 0 0.5 1 ] keyValue [ 0 0 0, 1 2 3, 0 0 5 ] }\n"
    "DEF Spin OrientationInterpolator { key [ 0 0.5 1 ] keyValue [ 0 1 0 0, 0 1 0 3.14, 1 0 0 1 ] }\n"
    "DEF Grow PositionInterpolator { key [ 0 1 ] keyValue [ 1 1 1, 2 3 4 ] }\n"
    "DEF Tint ColorInterpolator { key [ 0 1 ] keyValue [ 1 0 0, 0 0 1 ] }\n"
    "DEF Morph CoordinateInterpolator { key [ 0 1 ] keyValue [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }\n"
    "DEF Body Transform { children [ Shape { geometry IndexedFaceSet {\n"
    "  coord DEF Skin Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 0 2 3 -1 ] } } ] }\n"
    "ROUTE Clock.fraction_changed TO Path.set_fraction\n"
    "ROUTE Clock.fraction_changed TO Spin.set_fraction\n"
    "ROUTE Clock.fraction_changed TO Grow.set_fraction\n"
    "ROUTE Clock.fraction_changed TO Tint.set_fraction\n"
    "ROUTE Clock.fraction_changed TO Morph.set_fraction\n"
    "ROUTE Path.value_changed TO Cam.set_position\n"
    "ROUTE Spin.value_changed TO Cam.set_orientation\n"
    "ROUTE Path.value_changed TO Lamp.set_translation\n"
    "ROUTE Tint.value_changed TO Lamp.set_color\n"
    "ROUTE Path.value_changed TO Spot.set_translation\n"
    "ROUTE Spin.value_changed TO Spot.set_rotation\n"
    "ROUTE Spin.value_changed TO Sun.set_rotation\n"
    "ROUTE Tint.value_changed TO Sun.set_color\n"
    "ROUTE Grow.value_changed TO Body.set_scale\n"
    "ROUTE Spin.value_changed TO Body.set_scaleOrientation\n"
    "ROUTE Path.value_changed TO Body.set_translation\n"
    "ROUTE Spin.value_changed TO Body.set_rotation\n"
    "ROUTE Morph.value_changed TO Skin.set_point\n",
};

// Transforms nested `depth` deep around one sphere.
std::string nestedTransforms(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "Transform { children [\n";
  text += "Shape { geometry Sphere { radius 1 } }\n";
  for (int i = 0; i < depth; ++i) text += "] }\n";
  return text;
}

// A model of a real file's size, as an exporter writes a subdivided
// surface: one face set of side x side points in quads, with texture
// coordinates and the empty colour and normal index lists exporters leave.
std::string gridModel(int side) {
  std::string points, uvs, quads;
  char line[96];
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      std::snprintf(line, sizeof line, "%d %d %.3f,\n", x, y, 0.125 * ((x * y) % 17));
      points += line;
      std::snprintf(line, sizeof line, "%.4f %.4f,\n", double(x) / (side - 1), double(y) / (side - 1));
      uvs += line;
      if (x + 1 == side || y + 1 == side) continue;
      int corner = y * side + x;
      std::snprintf(line, sizeof line, "%d, %d, %d, %d, -1,\n", corner, corner + 1, corner + side + 1, corner + side);
      quads += line;
    }
  }
  return "#VRML V2.0 utf8\n\nDEF Surface Transform {\n  children [\n    Shape {\n"
         "      appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 }\n"
         "        texture ImageTexture { url \"maps\\surface.jpg\" } }\n"
         "      geometry DEF Surface-FACES IndexedFaceSet {\n"
         "        coord DEF Surface-COORD Coordinate { point [\n" + points + "] }\n"
         "        texCoord DEF Surface-UV TextureCoordinate { point [\n" + uvs + "] }\n"
         "        coordIndex [\n" + quads + "]\n        texCoordIndex [\n" + quads + "]\n"
         "        colorIndex [ ]\n        normalIndex [ ]\n      }\n    }\n  ]\n}\n";
}

void vrmlSeeds() {
  int i = 0;
  for (const char* text : vrmlTexts) writeSeed("VrmlFuzz", "scene" + std::to_string(i++), std::string(text));
  // At the nesting limit, and past it.
  writeSeed("VrmlFuzz", "nested-at-limit", nestedTransforms(VrmlImport::maxNesting - 2));
  writeSeed("VrmlFuzz", "nested-too-deep", nestedTransforms(VrmlImport::maxNesting + 8));
  // A USE of a name never defined, then a node of that name (a finding).
  writeSeed("VrmlFuzz", "use-before-its-node", "Transform{children Shape IndexedFaceSet{coord USE s Coordinate}");
  // Key fractions that repeat: the thinning's quotients by zero (a finding).
  writeSeed("VrmlFuzz", "equal-key-fractions",
            "DEF Spin OrientationInterpolator { key [ 0 0.5 0 ] keyValue [ 0 1 0 0, 0 1 0 3.14, 1 0 0 1 ] }\n"
            "DEF Path PositionInterpolator { key [ 0 0 1 ] keyValue [ 0 0 0, 1 2 3, 0 0 5 ] }\n");
  // Lights of no radius: the attenuation per radius (a finding).
  writeSeed("VrmlFuzz", "lights-without-radius",
            "DEF Lamp PointLight { radius 0 attenuation 1 0 0 on TRUE }\n"
            "DEF Spot SpotLight { radius 0 attenuation 1 2 3 on TRUE }\n");
  writeSeed(realSize + "VrmlFuzz", "surface-of-a-few-mebibytes", gridModel(200));
}

// ---------------------------------------------------------------------------
// VYN scenes.

// Every route target the linking knows: a camera's position and
// orientation, each light kind's translation, colour and direction, a
// node's scale and scale orientation, and a morph bound by the name of the
// node's coordinates.
void vynRoutedSeed(Renderer& renderer) {
  MeshContainer scene(&renderer, "routed");
  addParentChildAndInstance(scene);
  RefPtr<Mesh> quad(new Mesh);
  buildMesh(*quad);
  RefPtr<OneMesh> skin(new OneMesh(quad, "skin"));
  skin->setScale(Vector(1, 1, 1));
  skin->setCoordName("skinPoints");
  scene.addOneMesh(skin, "parent");
  RefPtr<Timer> timer(new Timer("clock"));
  timer->setCycleInterval(4.0f);
  timer->setLoop(true);
  scene.addTimer(timer);
  const char* paths[] = {"path", "grow", "tint"};
  for (const char* name : paths) {
    RefPtr<PositionInterPolator> p(new PositionInterPolator(name));
    p->addKeyAndValue(0.0f, Vector(0, 0, 0));
    p->addKeyAndValue(0.5f, Vector(1, 2, 3));
    p->addKeyAndValue(1.0f, Vector(1, 1, 1));
    scene.addPositionInterPolator(p);
    scene.addRoute("clock", name, "fraction_changed", "fraction");
  }
  RefPtr<RotationInterPolator> turn(new RotationInterPolator("turn"));
  turn->addKeyAndValue(0.0f, Quaternion(0, 1, 0, 0));
  turn->addKeyAndValue(0.5f, Quaternion(0, 1, 0, 3));
  turn->addKeyAndValue(1.0f, Quaternion(1, 0, 0, 1));
  scene.addRotationInterPolator(turn);
  scene.addRoute("clock", "turn", "fraction_changed", "fraction");
  RefPtr<CoordInterPolator> morph(new CoordInterPolator("morph"));
  for (int k = 0; k < 3; ++k) {
    morph->addKey(0.5f * static_cast<float>(k));
    for (int j = 0; j < 4; ++j) morph->addKeyValue(Vector(static_cast<float>(j), static_cast<float>(k), 0.5f));
  }
  scene.addCoordInterPolator(morph);
  scene.addRoute("clock", "morph", "fraction_changed", "fraction");
  scene.addRoute("morph", "skinPoints", "value_changed", "point");
  scene.addCamera(RefPtr<OneCamera>(new OneCamera("view")));
  scene.addRoute("path", "view", "value_changed", "position");
  scene.addRoute("turn", "view", "value_changed", "orientation");
  scene.addLight(RefPtr<OneLight>(new OnePointLight("lamp", &renderer)), "child");
  scene.addLight(RefPtr<OneLight>(new OneSpotLight("spot", &renderer)), "");
  scene.addLight(RefPtr<OneLight>(new OneDirectionalLight("sun", &renderer)), "parent");
  for (const char* light : {"lamp", "spot"}) scene.addRoute("path", light, "value_changed", "translation");
  for (const char* light : {"lamp", "spot", "sun"}) scene.addRoute("tint", light, "value_changed", "color");
  for (const char* light : {"spot", "sun"}) scene.addRoute("turn", light, "value_changed", "rotation");
  scene.addRoute("grow", "child", "value_changed", "scale");
  scene.addRoute("turn", "child", "value_changed", "scaleOrientation");
  scene.addRoute("path", "nobody", "value_changed", "translation");
  scene.link();
  writeSeed("VynSceneFuzz", "routed", storedForm(scene));
}

// A parent a timer moves, a child below it, an instance of the
// child's mesh, a camera, lights and a morphing node.

void vynSeeds() {
  Renderer& renderer = fuzzRenderer();
  MeshContainer empty(&renderer);
  writeSeed("VynSceneFuzz", "empty", storedForm(empty));

  MeshContainer scene(&renderer, "scene");
  addParentChildAndInstance(scene);
  RefPtr<Mesh> quad(new Mesh);
  buildMesh(*quad);
  RefPtr<OneMesh> morphing(new OneMesh(quad, "morphing"));
  morphing->setScale(Vector(1, 1, 1));
  scene.addOneMesh(morphing, "child");
  RefPtr<Timer> timer(new Timer("clock"));
  timer->setCycleInterval(10.0f);
  timer->setLoop(true);
  scene.addTimer(timer);
  RefPtr<PositionInterPolator> path(new PositionInterPolator("path"));
  path->addKeyAndValue(0.0f, Vector(0, 0, 0));
  path->addKeyAndValue(1.0f, Vector(10, 0, 0));
  scene.addPositionInterPolator(path);
  RefPtr<RotationInterPolator> turn(new RotationInterPolator("turn"));
  turn->addKeyAndValue(0.0f, Quaternion(0, 1, 0, 0));
  turn->addKeyAndValue(1.0f, Quaternion(0, 1, 0, 3));
  scene.addRotationInterPolator(turn);
  RefPtr<CoordInterPolator> morph(new CoordInterPolator("morph"));
  for (int k = 0; k < 2; ++k) {
    morph->addKey(static_cast<float>(k));
    for (int j = 0; j < 4; ++j) morph->addKeyValue(Vector(static_cast<float>(j), static_cast<float>(k), 0));
  }
  scene.addCoordInterPolator(morph);
  scene.addRoute("clock", "path", "fraction_changed", "set_fraction");
  scene.addRoute("clock", "turn", "fraction_changed", "set_fraction");
  scene.addRoute("clock", "morph", "fraction_changed", "set_fraction");
  scene.addRoute("path", "parent", "value_changed", "translation");
  scene.addRoute("turn", "child", "value_changed", "rotation");
  scene.addRoute("morph", "morphing", "value_changed", "set_point");
  scene.addCamera(RefPtr<OneCamera>(new OneCamera("view")));
  scene.addLight(RefPtr<OneLight>(new OnePointLight("lamp", &renderer)), "child");
  scene.addLight(RefPtr<OneLight>(new OneDirectionalLight("sun", &renderer)), "");
  scene.addLight(RefPtr<OneLight>(new OneSpotLight("spot", &renderer)), "parent");
  scene.link();
  writeSeed("VynSceneFuzz", "scene", storedForm(scene));
  vynRoutedSeed(renderer);
}

// ---------------------------------------------------------------------------
// Recorded MIDI streams: the content of the packed file (MidiStreamFuzz packs it).

void midiSeeds() {
  MidiDemo empty;
  writeSeed("MidiStreamFuzz", "empty", storedForm(empty));
  MidiDemo run;
  run.addEvent(MidiEvent(MidiEvent::note, 48, 100.0f, 0.5f));
  run.addEvent(MidiEvent(MidiEvent::controllerChange, 7, 64.0f, 0.25f));
  run.addEvent(MidiEvent(MidiEvent::controllerChange, 254, 127.0f, 1.0f));
  run.addEvent(MidiEvent(MidiEvent::note, 48, 0.0f, 1.5f));
  run.addEvent(MidiEvent(MidiEvent::note, 72, 1.0f, 1.5f));
  run.addEvent(MidiEvent(MidiEvent::note, 60, 90.0f, 3.0f));
  writeSeed("MidiStreamFuzz", "run", storedForm(run));
  // A count of 67,108,863 events ahead of the six: the shape of a stream
  // that fills 1 GiB but whose events could never be held.
  std::vector<char> counted = storedForm(run);
  int32_t claimed = 67108863;
  std::memcpy(counted.data(), &claimed, 4);
  writeSeed("MidiStreamFuzz", "huge-count", counted);
}

// ---------------------------------------------------------------------------
// The scripted scene part's text files and the bitmap font's glyph tables.

const char* const timingScripts[] = {
    "# the show\n0 cam = Camera01\n0 cam scaling 1\n1.5 cam time 12.5\n2 text color 1 0.5 0 time 2\n"
    "2 fog color 0.3 0.5 0.6\n3 fog plane 120 time 2.5\n4 ambientLight 1 1 1 time 4 Box01\n"
    "4.5 ambientLight 0 0 1 Box02 # no fade\n5 cam=Camera02\n60 end\n",
    "1 text colour 1 1 1\n2 sky\n3 camera = Top\n4 theend",
    "  \n# only comments\n",
};

const char* const textObjectTexts[] = {
    "# captions\nSign01 {\n  \"HELLO WORLD\" 1.5 2 0\n  \"(1+2)?\" 4 0.5 7\n}\nSign02 { \"A # B\nC\" 6 1 0 }\n",
    "Empty } dropped Bare { } 3 4 Open { BAD\" 1 2 3 \"unterminated",
    "",
};

void scriptSeeds() {
  int i = 0;
  for (const char* text : timingScripts) {
    writeSeed("TimingScriptFuzz", "script" + std::to_string(i++), std::string(text));
  }
  i = 0;
  for (const char* text : textObjectTexts) {
    writeSeed("TextObjectsFuzz", "texte" + std::to_string(i++), std::string(text));
  }
}

// A choice byte (kind, second table, proportional), then the table.
void glyphTableSeeds() {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,!?()+-abcdefghijklmnopqrstuvwxyz";
  writeSeed("GlyphTableFuzz", "proportional", std::string(1, '\x0c') + alphabet);
  writeSeed("GlyphTableFuzz", "fixed", std::string(1, '\x01') + alphabet);
  writeSeed("GlyphTableFuzz", "short", std::string(1, '\x08') + "AI E");
  std::string everyCode(1, '\x0e');
  for (int code = 0; code < 512; ++code) everyCode += static_cast<char>(code & 0xFF);
  writeSeed("GlyphTableFuzz", "everyCode", everyCode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: FuzzSeeds <directory>\n");
    return 2;
  }
  fuzzSetUp();
  outDir = std::string(argv[1]) + "/";
  settingsSeeds();
  packedSeeds();
  containerSeeds();
  writeJpegSeeds();
  recordSeeds();
  vrmlSeeds();
  vynSeeds();
  midiSeeds();
  scriptSeeds();
  glyphTableSeeds();
  return 0;
}
