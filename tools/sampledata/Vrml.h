#pragma once
// Geometry and VRML text for the default data's objects. MeshData is an
// indexed triangle mesh in VRML units (the importer scales by 0.1 and
// mirrors z); the builders below make the shapes the objects are made of,
// every triangle counter-clockwise seen from outside. The text functions
// write the subset of VRML 2 the importer reads: triangles only, Normal with
// normalIndex always, DEF names on everything that is looked up by name,
// no commas inside values.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 vec(double x, double y, double z);
Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, double s);
double dot(const Vec3& a, const Vec3& b);
Vec3 cross(const Vec3& a, const Vec3& b);
double length(const Vec3& a);
Vec3 normalized(const Vec3& a);

struct Vec2 {
  double u = 0, v = 0;
};

struct MeshData {
  struct Face {
    std::array<int, 3> point{}, normal{}, uv{};
  };
  std::vector<Vec3> points;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<Face> faces;
  // One colour for every face, for objects drawn unlit without a Material
  // (written as a Color node, one entry per face); none: the importer's white.
  std::optional<Vec3> colour;

  int addPoint(const Vec3& p);
  int addNormal(const Vec3& n);
  int addUv(double u, double v);
  // A triangle whose normal and texture indices equal its point indices.
  void addTriangle(int a, int b, int c);
  void addFace(const Face& face) { faces.push_back(face); }
  // Appends another mesh, its indices shifted.
  void append(const MeshData& other);
  // Moves every point (normals follow the linear part).
  void translate(const Vec3& offset);
  void scale(const Vec3& factors);
  void rotateY(double angle);
  void rotateX(double angle);
  void rotateZ(double angle);
  // Per-vertex normals averaged over the faces around each point (normal
  // index = point index).
  void smoothNormals();
};

// A box centred on `centre`: 8 shared corners, one normal per side, every
// side showing the whole texture.
MeshData box(const Vec3& size, const Vec3& centre);
// A surface of revolution about the y axis: `profile` gives (radius,
// height) pairs from the bottom pole to the top pole; shared points (the
// poles and the seam included), smooth normals, u around, v along the
// profile.
MeshData lathe(const std::vector<std::array<double, 2>>& profile, int segments);
// A sphere of 20 x 4^level triangles.
MeshData icosphere(int level, double radius);
// A tube of `sides` around a path (t from 0 to 1) in `steps` segments; a
// closed path (round the origin) joins its end to its start, an open one
// keeps both ends open.
MeshData tube(const std::function<Vec3(double t)>& path, int steps, double radius, int sides, bool closed);
// A flat rectangle in the x-y plane facing +z, columns x rows cells.
MeshData grid(double width, double height, int columns, int rows);
// A prism: the polygon (counter-clockwise in x-y) extruded from z0 to z1.
MeshData prism(const std::vector<Vec2>& polygon, double z0, double z1);

// Numbers as the importer reads them: fixed point, at most 4 decimals.
std::string num(double value);
std::string vec3Text(const Vec3& v);

// A Material node's fields.
struct MaterialSpec {
  Vec3 diffuse = vec(0.8, 0.8, 0.8);
  Vec3 emissive = vec(0, 0, 0);
  Vec3 specular = vec(0, 0, 0);
  double shininess = 0;
  double transparency = 0;
};

// An Appearance: with a Material when `material` is set, with an
// ImageTexture when `texture` is not empty ("name.jpg" is added).
std::string appearance(const MaterialSpec* material, const std::string& texture);
// "geometry DEF <name> IndexedFaceSet {...}"; ccw TRUE makes it one-sided.
// A coordName names the Coordinate (the target of a morph).
std::string faceSet(const std::string& name, const MeshData& mesh, bool oneSided, const std::string& coordName = "");
std::string shape(const std::string& appearanceText, const std::string& geometryText);
// A sphere marker's shape: an Appearance and "geometry Sphere".
std::string sphereShape(double radius);

struct Placement {
  Vec3 translation;
  std::array<double, 4> rotation{0, 1, 0, 0};
  Vec3 scale = vec(1, 1, 1);
};
// "DEF <name> Transform { fields children [ ... ] }".
std::string transform(const std::string& name, const Placement& placement, const std::string& children);

std::string timeSensor(const std::string& name, double cycle, bool loop);
std::string positionInterpolator(const std::string& name, const std::vector<double>& keys,
                                 const std::vector<Vec3>& values, const char* keyword = "PositionInterpolator");
// Keys of a positive angle are written as the same rotation with negated
// axis and angle (so they reach the scene with the axis they were given).
std::string orientationInterpolator(const std::string& name, const std::vector<double>& keys,
                                    const std::vector<std::array<double, 4>>& values);
// The points of every key, one after another.
std::string coordinateInterpolator(const std::string& name, const std::vector<double>& keys,
                                   const std::vector<std::vector<Vec3>>& frames);
std::string route(const std::string& from, const std::string& to);
std::string viewpoint(const std::string& name, const Vec3& position, const std::array<double, 4>& orientation,
                      double fieldOfView);
std::string directionalLight(const std::string& name, const Vec3& direction, const Vec3& colour, double intensity);
std::string pointLight(const std::string& name, const Vec3& location, const Vec3& colour, double intensity,
                       double radius);

// The file: header line, the parts, a final line break.
std::string vrmlFile(const std::string& comment, const std::vector<std::string>& parts);

// Evenly spaced keys 0, 1/(n-1), ..., 1.
std::vector<double> evenKeys(int n);
// The rotation that turns (0, 0, -1) (the view direction of a viewpoint)
// towards `direction`, keeping the picture upright, as axis and angle.
std::array<double, 4> lookRotation(const Vec3& direction);
