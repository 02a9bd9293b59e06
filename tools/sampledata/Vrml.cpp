/*
 * Builds triangle meshes in memory and turns them, with materials, placements, lights and
 * animation keys, into VRML 2 text. A builder fills the separate point, normal and texture lists
 * of a MeshData and ties them together through face indices; the mesh may then be moved, scaled,
 * rotated or appended before faceSet writes it out. The text functions return fragments that nest
 * by plain concatenation: appearance and geometry go into shape, shapes into transform, and the
 * finished parts into vrmlFile. Coordinates, keys and fields pass through num and so share one
 * number format. Nothing is kept between calls.
 */
#include "Vrml.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

Vec3 vec(double x, double y, double z) { return Vec3{x, y, z}; }
Vec3 operator+(const Vec3& a, const Vec3& b) { return vec(a.x + b.x, a.y + b.y, a.z + b.z); }
Vec3 operator-(const Vec3& a, const Vec3& b) { return vec(a.x - b.x, a.y - b.y, a.z - b.z); }
Vec3 operator*(const Vec3& a, double s) { return vec(a.x * s, a.y * s, a.z * s); }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: x cross y gives z. So cross(b - a, c - a) points towards the viewer who sees a, b,
// c counter-clockwise, which the winding tests and smoothNormals rely on.
Vec3 cross(const Vec3& a, const Vec3& b) {
  return vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
// A vector without length has no direction, so it becomes (0, 1, 0) instead of dividing by zero.
// Callers can count on a unit vector even for a point that no face touches.
Vec3 normalized(const Vec3& a) {
  double l = length(a);
  return l > 0 ? a * (1 / l) : vec(0, 1, 0);
}

int MeshData::addPoint(const Vec3& p) {
  points.push_back(p);
  return static_cast<int>(points.size()) - 1;
}

// Takes a vector of any length and stores it as a unit vector; the returned index is what faces
// refer to.
int MeshData::addNormal(const Vec3& n) {
  normals.push_back(normalized(n));
  return static_cast<int>(normals.size()) - 1;
}

int MeshData::addUv(double u, double v) {
  uvs.push_back(Vec2{u, v});
  return static_cast<int>(uvs.size()) - 1;
}

// Fits only meshes whose three lists run in parallel, as in icosphere and grid. Where the lists
// differ in size, as in box with 8 points, 6 normals and 4 texture corners, addFace is needed.
void MeshData::addTriangle(int a, int b, int c) {
  Face face;
  face.point = {a, b, c};
  face.normal = {a, b, c};
  face.uv = {a, b, c};
  faces.push_back(face);
}

// The other mesh's colour is not taken over; this mesh keeps its own. `other` must be a different
// object, since a vector cannot insert its own range into itself.
void MeshData::append(const MeshData& other) {
  // The sizes must be read before the lists grow, because they are the shifts for the new faces:
  // appended to a mesh of 8 points, the point indices 0, 1, 2 become 8, 9, 10.
  const int p = static_cast<int>(points.size()), n = static_cast<int>(normals.size());
  const int t = static_cast<int>(uvs.size());
  points.insert(points.end(), other.points.begin(), other.points.end());
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  // Each face is a copy, so the shifts leave `other` unchanged.
  for (Face face : other.faces) {
    for (int k = 0; k < 3; ++k) {
      face.point[k] += p;
      face.normal[k] += n;
      face.uv[k] += t;
    }
    faces.push_back(face);
  }
}

void MeshData::translate(const Vec3& offset) {
  for (Vec3& p : points) p = p + offset;
}

// No factor may be zero, as the normals are divided by it. An odd number of negative factors
// mirrors the mesh and so reverses the winding, because the faces stay as they are.
void MeshData::scale(const Vec3& f) {
  for (Vec3& p : points) p = vec(p.x * f.x, p.y * f.y, p.z * f.z);
  // Dividing keeps normals perpendicular to the stretched surface: with x doubled, the direction
  // (1, 1, 0) becomes (0.5, 1, 0), tilting away from the stretched axis. Multiplying would tilt it
  // the wrong way.
  for (Vec3& n : normals) n = normalized(vec(n.x / f.x, n.y / f.y, n.z / f.z));
}

namespace {

// Right-handed rotation by radians about x (0), y (1) or z (any other value): a quarter turn about
// z takes (1, 0, 0) to (0, 1, 0). Lengths are kept, so the rotated normals need no new
// normalizing.
Vec3 turn(const Vec3& v, int axis, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  if (axis == 0) return vec(v.x, c * v.y - s * v.z, s * v.y + c * v.z);
  if (axis == 1) return vec(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
  return vec(c * v.x - s * v.y, s * v.x + c * v.y, v.z);
}

}  // namespace

void MeshData::rotateX(double angle) {
  for (Vec3& p : points) p = turn(p, 0, angle);
  for (Vec3& n : normals) n = turn(n, 0, angle);
}

void MeshData::rotateY(double angle) {
  for (Vec3& p : points) p = turn(p, 1, angle);
  for (Vec3& n : normals) n = turn(n, 1, angle);
}

void MeshData::rotateZ(double angle) {
  for (Vec3& p : points) p = turn(p, 2, angle);
  for (Vec3& n : normals) n = turn(n, 2, angle);
}

// Replaces all normals, so hard edges between faces that share points are rounded off. Points at
// the same place but with different indices are not joined and keep separate normals.
void MeshData::smoothNormals() {
  std::vector<Vec3> sum(points.size());
  for (const Face& f : faces) {
    Vec3 a = points[f.point[0]], b = points[f.point[1]], c = points[f.point[2]];
    Vec3 n = cross(b - a, c - a);  // length = twice the area: an area weight
    for (int k = 0; k < 3; ++k) sum[f.point[k]] = sum[f.point[k]] + n;
  }
  normals.clear();
  // One normal per point, in point order, is what lets the faces reuse their point indices below.
  for (const Vec3& n : sum) normals.push_back(normalized(n));
  for (Face& f : faces) f.normal = f.point;
}

MeshData box(const Vec3& size, const Vec3& centre) {
  MeshData m;
  const Vec3 h = size * 0.5;
  for (int k = 0; k < 8; ++k) {
    // The bits of k pick the sign of each axis: 1 for x, 2 for y, 4 for z. Corner 5 is therefore
    // at +x, -y, +z, and the table of sides counts on this numbering.
    m.addPoint(centre + vec((k & 1) ? h.x : -h.x, (k & 2) ? h.y : -h.y, (k & 4) ? h.z : -h.z));
  }
  m.addUv(0, 0);
  m.addUv(1, 0);
  m.addUv(1, 1);
  m.addUv(0, 1);
  // Each side: its four corners counter-clockwise seen from outside.
  const int sides[6][4] = {{1, 3, 7, 5}, {4, 6, 2, 0}, {2, 6, 7, 3}, {4, 0, 1, 5}, {5, 7, 6, 4}, {0, 2, 3, 1}};
  // In the same order as the rows of `sides`, since one index s picks from both.
  const Vec3 normals[6] = {vec(1, 0, 0), vec(-1, 0, 0), vec(0, 1, 0), vec(0, -1, 0), vec(0, 0, 1), vec(0, 0, -1)};
  for (int s = 0; s < 6; ++s) {
    int n = m.addNormal(normals[s]);
    const int* c = sides[s];
    // Corners in order (0,0) (1,0) (1,1) (0,1) of the texture.
    m.addFace({{c[0], c[1], c[2]}, {n, n, n}, {0, 1, 2}});
    m.addFace({{c[0], c[2], c[3]}, {n, n, n}, {0, 2, 3}});
  }
  return m;
}

// The profile must run upwards for the triangles to face outward. Its first and last radius should
// be 0, as each gives a single point, placed at x = radius. Three rows are the least that yield
// any triangle.
MeshData lathe(const std::vector<std::array<double, 2>>& profile, int segments) {
  MeshData m;
  const int rows = static_cast<int>(profile.size());
  // Point indices: the bottom pole, rings 1..rows-2 of `segments` points,
  // the top pole.
  std::vector<std::vector<int>> ring(rows);
  for (int r = 0; r < rows; ++r) {
    const double radius = profile[r][0], height = profile[r][1];
    const bool pole = r == 0 || r == rows - 1;
    for (int s = 0; s < (pole ? 1 : segments); ++s) {
      double a = 2 * kPi * s / segments;
      // The minus sign on z makes the rings run counter-clockwise seen from above, which turns the
      // side triangles outward.
      ring[r].push_back(m.addPoint(vec(radius * std::cos(a), height, -radius * std::sin(a))));
    }
  }
  // Texture coordinates: a (segments + 1) x rows grid.
  auto uv = [&](int s, int r) { return r * (segments + 1) + s; };
  for (int r = 0; r < rows; ++r) {
    // One column more than there are points in a ring: the last segment ends at u = 1, while its
    // point wraps round to column 0. With a shared coordinate it would run back from nearly 1 to
    // 0.
    for (int s = 0; s <= segments; ++s) m.addUv(static_cast<double>(s) / segments, static_cast<double>(r) / (rows - 1));
  }
  // A pole answers with its one point for every s; on a ring, s = segments wraps to the first
  // point.
  auto point = [&](int s, int r) { return ring[r].size() == 1 ? ring[r][0] : ring[r][s % segments]; };
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      int a = point(s, r), b = point(s + 1, r), c = point(s + 1, r + 1), d = point(s, r + 1);
      // At a pole two corners of the quad are the same point. Next to the bottom pole a equals b
      // and this triangle is left out; next to the top pole c equals d and the second one is.
      if (a != b) m.addFace({{a, b, c}, {a, b, c}, {uv(s, r), uv(s + 1, r), uv(s + 1, r + 1)}});
      if (c != d) m.addFace({{a, c, d}, {a, c, d}, {uv(s, r), uv(s + 1, r + 1), uv(s, r + 1)}});
    }
  }
  m.smoothNormals();
  for (MeshData::Face& f : m.faces) f.normal = f.point;
  return m;
}

// Starts from the 12 corners and 20 faces of an icosahedron and splits every triangle into four
// per level, pushing the new points out to the unit sphere. Level 1 has 80 triangles and 42
// points. The radius is applied only at the end.
MeshData icosphere(int level, double radius) {
  const double t = (1 + std::sqrt(5.0)) / 2;
  std::vector<Vec3> points = {vec(-1, t, 0), vec(1, t, 0), vec(-1, -t, 0), vec(1, -t, 0),
                              vec(0, -1, t), vec(0, 1, t), vec(0, -1, -t), vec(0, 1, -t),
                              vec(t, 0, -1), vec(t, 0, 1), vec(-t, 0, -1), vec(-t, 0, 1)};
  for (Vec3& p : points) p = normalized(p);
  std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                           {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                           {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                           {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int l = 0; l < level; ++l) {
    std::map<std::pair<int, int>, int> middles;
    auto middle = [&](int a, int b) {
      // The sorted pair gives an edge the same key from both of its triangles, which walk it in
      // opposite directions, so they share one middle point and the surface stays closed.
      auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto found = middles.find(key);
      if (found != middles.end()) return found->second;
      points.push_back(normalized(points[a] + points[b]));
      int index = static_cast<int>(points.size()) - 1;
      middles[key] = index;
      return index;
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& f : faces) {
      int a = middle(f[0], f[1]), b = middle(f[1], f[2]), c = middle(f[2], f[0]);
      // Three corner triangles and the one in the middle, each wound like its parent.
      finer.push_back({f[0], a, c});
      finer.push_back({f[1], b, a});
      finer.push_back({f[2], c, b});
      finer.push_back({a, b, c});
    }
    faces = finer;
  }
  MeshData m;
  for (const Vec3& p : points) {
    m.addPoint(p * radius);
    m.addNormal(p);
    // Longitude and latitude of the unit point: +z gives u = 0.5, +x gives 0.75, and v runs from 0
    // at the bottom to 1 at the top.
    m.addUv(0.5 + std::atan2(p.x, p.z) / (2 * kPi), 0.5 + std::asin(p.y) / kPi);
  }
  for (const auto& f : faces) {
    // Counter-clockwise seen from outside.
    Vec3 n = cross(points[f[1]] - points[f[0]], points[f[2]] - points[f[0]]);
    // The sphere is centred on the origin, so a corner's own position serves as the outward
    // direction; a triangle facing inward has two corners swapped.
    if (dot(n, points[f[0]]) >= 0) {
      m.addTriangle(f[0], f[1], f[2]);
    } else {
      m.addTriangle(f[0], f[2], f[1]);
    }
  }
  return m;
}

// Sets a ring of points square to the path at each step and joins neighbouring rings. `steps` and
// `sides` must be at least 1, as the winding test at the end reads the first face.
MeshData tube(const std::function<Vec3(double)>& path, int steps, double radius, int sides, bool closed) {
  MeshData m;
  // A closed tube needs no extra ring, because its last segment leads back to ring 0.
  const int rings = closed ? steps : steps + 1;
  Vec3 side;
  for (int i = 0; i < rings; ++i) {
    double t = static_cast<double>(i) / steps;
    // The tangent spans both neighbours, but at the ends of an open path only the inner one. A
    // closed path is also evaluated at -1 / steps for the first ring, so it must repeat beyond its
    // range.
    double back = closed || i > 0 ? 1.0 / steps : 0, ahead = closed || i < steps ? 1.0 / steps : 0;
    Vec3 here = path(t);
    Vec3 tangent = normalized(path(t + ahead) - path(t - back));
    if (closed) {
      // Depends on this ring alone, so no twist adds up before the loop closes. The path must not
      // head straight towards or away from the origin, where this product vanishes.
      side = normalized(cross(tangent, here));  // no seam for loops around the origin
    } else if (i == 0) {
      // The helper axis must not be parallel to the tangent, or the product would be zero; a path
      // starting nearly along z uses x instead.
      side = normalized(cross(tangent, std::fabs(tangent.z) < 0.9 ? vec(0, 0, 1) : vec(1, 0, 0)));
    } else {
      side = normalized(side - tangent * dot(side, tangent));  // carried along without twisting
    }
    // A unit vector already, since side and tangent are perpendicular and of length 1.
    Vec3 up = cross(side, tangent);
    for (int s = 0; s < sides; ++s) {
      double a = 2 * kPi * s / sides;
      Vec3 n = side * std::cos(a) + up * std::sin(a);
      m.addPoint(here + n * radius);
      m.addNormal(n);
    }
  }
  for (int i = 0; i <= steps; ++i) {
    // The texture coordinate grows to 8 along the whole path: with 16 steps, each segment covers
    // half a texture. The extra row and column give the joins their own end values.
    for (int s = 0; s <= sides; ++s) m.addUv(static_cast<double>(i) * 8 / steps, static_cast<double>(s) / sides);
  }
  // For an open tube i never reaches `rings`, so only a closed one wraps from end to start.
  auto p = [&](int i, int s) { return (i % rings) * sides + (s % sides); };
  auto uv = [&](int i, int s) { return i * (sides + 1) + s; };
  for (int i = 0; i < steps; ++i) {
    for (int s = 0; s < sides; ++s) {
      int a = p(i, s), b = p(i + 1, s), c = p(i + 1, s + 1), d = p(i, s + 1);
      m.addFace({{a, b, c}, {a, b, c}, {uv(i, s), uv(i + 1, s), uv(i + 1, s + 1)}});
      m.addFace({{a, c, d}, {a, c, d}, {uv(i, s), uv(i + 1, s + 1), uv(i, s + 1)}});
    }
  }
  // Keep the outside outward whichever way the frame turned.
  const MeshData::Face& f = m.faces[0];
  Vec3 faceNormal = cross(m.points[f.point[1]] - m.points[f.point[0]], m.points[f.point[2]] - m.points[f.point[0]]);
  if (dot(faceNormal, m.normals[f.normal[0]]) < 0) {
    for (MeshData::Face& face : m.faces) {
      std::swap(face.point[1], face.point[2]);
      std::swap(face.normal[1], face.normal[2]);
      std::swap(face.uv[1], face.uv[2]);
    }
  }
  return m;
}

MeshData grid(double width, double height, int columns, int rows) {
  MeshData m;
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      double u = static_cast<double>(c) / columns, v = static_cast<double>(r) / rows;
      m.addPoint(vec((u - 0.5) * width, (v - 0.5) * height, 0));
      m.addNormal(vec(0, 0, 1));
      m.addUv(u, v);
    }
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Lower left, lower right, upper left and upper right corner of the cell. With 2 columns a
      // row holds 3 points, so the first cell of row 1 has 3, 4, 6 and 7.
      int a = r * (columns + 1) + c, b = a + 1, d = a + columns + 1, e = d + 1;
      m.addTriangle(a, b, e);
      m.addTriangle(a, e, d);
    }
  }
  return m;
}

// The caps are fans from corner 0, so the polygon needs at least three corners and must be convex,
// or at least fully visible from that corner. z1 must be above z0, as the z1 cap is given the
// normal +z.
MeshData prism(const std::vector<Vec2>& polygon, double z0, double z1) {
  MeshData m;
  const int n = static_cast<int>(polygon.size());
  // Points 0 to n - 1 are the front outline and n to 2n - 1 the back one, so n + i lies straight
  // behind i.
  for (int i = 0; i < n; ++i) m.addPoint(vec(polygon[i].u, polygon[i].v, z1));
  for (int i = 0; i < n; ++i) m.addPoint(vec(polygon[i].u, polygon[i].v, z0));
  for (int i = 0; i < n; ++i) m.addUv(polygon[i].u, polygon[i].v);
  int front = m.addNormal(vec(0, 0, 1)), back = m.addNormal(vec(0, 0, -1));
  for (int i = 1; i + 1 < n; ++i) {
    m.addFace({{0, i, i + 1}, {front, front, front}, {0, i, i + 1}});
    // Reversed order, because this cap is seen from the other side.
    m.addFace({{n, n + i + 1, n + i}, {back, back, back}, {0, i + 1, i}});
  }
  int u0 = m.addUv(0, 0), u1 = m.addUv(1, 0), u2 = m.addUv(1, 1), u3 = m.addUv(0, 1);
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    Vec3 edge = m.points[j] - m.points[i];
    // The edge turned clockwise by a quarter points out of a counter-clockwise polygon: a bottom
    // edge (1, 0) gives (0, -1).
    int side = m.addNormal(vec(edge.y, -edge.x, 0));
    m.addFace({{i, n + i, n + j}, {side, side, side}, {u3, u0, u1}});
    m.addFace({{i, n + j, j}, {side, side, side}, {u3, u1, u2}});
  }
  return m;
}

std::string num(double value) {
  // Anything that would round to zero is written as plain 0, which also avoids "-0" for tiny
  // negative values.
  if (std::fabs(value) < 0.00005) return "0";
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s(text);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Stripping zeros stops at the decimal point, so 12.5 comes out as "12.5" and 10 as "10", not
  // "1".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string vec3Text(const Vec3& v) { return num(v.x) + " " + num(v.y) + " " + num(v.z); }

// Without a material or texture the node stays empty but valid. Emissive, specular, shininess and
// transparency are written only above zero; otherwise the reader's default applies.
std::string appearance(const MaterialSpec* material, const std::string& texture) {
  std::string text = "appearance Appearance {";
  if (material != nullptr) {
    text += " material Material { diffuseColor " + vec3Text(material->diffuse);
    if (length(material->emissive) > 0) text += " emissiveColor " + vec3Text(material->emissive);
    if (length(material->specular) > 0) text += " specularColor " + vec3Text(material->specular);
    if (material->shininess > 0) text += " shininess " + num(material->shininess);
    if (material->transparency > 0) text += " transparency " + num(material->transparency);
    text += " }";
  }
  if (!texture.empty()) text += " texture ImageTexture { url \"" + texture + ".jpg\" }";
  return text + " }";
}

namespace {

// The member pointer selects the point, normal or texture indices, so the three lists keep the
// same face order. In VRML, -1 ends a polygon: "0 1 2 -1 ".
std::string indexList(const std::vector<MeshData::Face>& faces, std::array<int, 3> MeshData::Face::*member) {
  std::string text;
  for (const MeshData::Face& f : faces) {
    const std::array<int, 3>& i = f.*member;
    text += std::to_string(i[0]) + " " + std::to_string(i[1]) + " " + std::to_string(i[2]) + " -1 ";
  }
  return text;
}

}  // namespace

// Points are written in mesh order, so the frames of a morph that drives `coordName` must keep
// that order and count.
std::string faceSet(const std::string& name, const MeshData& mesh, bool oneSided, const std::string& coordName) {
  std::string text = "geometry DEF " + name + " IndexedFaceSet {\n";
  if (oneSided) text += "  ccw TRUE\n";
  text += "  coord " + (coordName.empty() ? std::string() : "DEF " + coordName + " ") + "Coordinate { point [ ";
  for (const Vec3& p : mesh.points) text += vec3Text(p) + " ";
  text += "] }\n  normal Normal { vector [ ";
  for (const Vec3& n : mesh.normals) text += vec3Text(n) + " ";
  text += "] }\n  normalPerVertex TRUE\n";
  if (!mesh.uvs.empty()) {
    text += "  texCoord TextureCoordinate { point [ ";
    for (const Vec2& t : mesh.uvs) text += num(t.u) + " " + num(t.v) + " ";
    text += "] }\n";
  }
  if (mesh.colour) {
    // A single colour entry, with index 0 repeated once per face.
    text += "  color Color { color [ " + vec3Text(*mesh.colour) + " ] }\n  colorPerVertex FALSE\n  colorIndex [ ";
    for (size_t f = 0; f < mesh.faces.size(); ++f) text += "0 ";
    text += "]\n";
  }
  text += "  coordIndex [ " + indexList(mesh.faces, &MeshData::Face::point) + "]\n";
  text += "  normalIndex [ " + indexList(mesh.faces, &MeshData::Face::normal) + "]\n";
  // Left out together with the coordinates, so that no index refers to a missing list.
  if (!mesh.uvs.empty()) text += "  texCoordIndex [ " + indexList(mesh.faces, &MeshData::Face::uv) + "]\n";
  return text + "}";
}

std::string shape(const std::string& appearanceText, const std::string& geometryText) {
  return "Shape {\n" + appearanceText + "\n" + geometryText + "\n}";
}

std::string sphereShape(double radius) {
  return "Shape { appearance Appearance { } geometry Sphere { radius " + num(radius) + " } }";
}

// VRML applies the scale first, then the rotation, then the translation, whatever the order of the
// fields. `children` must hold complete nodes.
std::string transform(const std::string& name, const Placement& placement, const std::string& children) {
  const auto& r = placement.rotation;
  return "DEF " + name + " Transform {\n  translation " + vec3Text(placement.translation) + "\n  rotation " +
         num(r[0]) + " " + num(r[1]) + " " + num(r[2]) + " " + num(r[3]) + "\n  scale " + vec3Text(placement.scale) +
         "\n  children [\n" + children + "\n  ]\n}";
}

std::string timeSensor(const std::string& name, double cycle, bool loop) {
  return "DEF " + name + " TimeSensor { loop " + (loop ? "TRUE" : "FALSE") + " cycleInterval " + num(cycle) + " }";
}

namespace {

// Keys are rounded to 4 decimals, so keys closer together than that can become equal.
std::string keyList(const std::vector<double>& keys) {
  std::string text = "key [ ";
  for (double k : keys) text += num(k) + " ";
  return text + "]";
}

}  // namespace

// Needs one value per key; the counts are not compared. `keyword` allows another node type with
// the same layout of three numbers per key.
std::string positionInterpolator(const std::string& name, const std::vector<double>& keys,
                                 const std::vector<Vec3>& values, const char* keyword) {
  std::string text = "DEF " + name + " " + keyword + " { " + keyList(keys) + " keyValue [ ";
  for (const Vec3& v : values) text += vec3Text(v) + "  ";
  return text + "] }";
}

std::string orientationInterpolator(const std::string& name, const std::vector<double>& keys,
                                    const std::vector<std::array<double, 4>>& values) {
  // Each key as the same rotation with negated axis and angle when its
  // angle is positive: the importer negates angles, and its key repair
  // gives a key whose angle is then below zero the axis of the next key,
  // which would shift every varying axis by one key.
  std::string text = "DEF " + name + " OrientationInterpolator { " + keyList(keys) + " keyValue [ ";
  for (const auto& v : values) {
    // A turn of 1.57 about (0, 1, 0) is written as "0 -1 0 -1.57"; zero and negative angles go out
    // as given.
    const double sign = v[3] > 0 ? -1 : 1;
    text += num(sign * v[0]) + " " + num(sign * v[1]) + " " + num(sign * v[2]) + " " + num(sign * v[3]) + "  ";
  }
  return text + "] }";
}

// Every frame must have as many points as the driven mesh, since the text marks no frame borders:
// 3 keys for 8 points make 24 vectors in a row.
std::string coordinateInterpolator(const std::string& name, const std::vector<double>& keys,
                                   const std::vector<std::vector<Vec3>>& frames) {
  std::string text = "DEF " + name + " CoordinateInterpolator { " + keyList(keys) + "\n  keyValue [ ";
  for (const auto& frame : frames) {
    for (const Vec3& p : frame) text += vec3Text(p) + " ";
    text += "\n  ";
  }
  return text + "] }";
}

std::string route(const std::string& from, const std::string& to) { return "ROUTE " + from + " TO " + to; }

// The orientation is an axis and an angle, as lookRotation returns it; VRML takes the field of
// view in radians.
std::string viewpoint(const std::string& name, const Vec3& position, const std::array<double, 4>& orientation,
                      double fieldOfView) {
  return "DEF " + name + " Viewpoint { position " + vec3Text(position) + " orientation " + num(orientation[0]) + " " +
         num(orientation[1]) + " " + num(orientation[2]) + " " + num(orientation[3]) + " fieldOfView " +
         num(fieldOfView) + " }";
}

std::string directionalLight(const std::string& name, const Vec3& direction, const Vec3& colour, double intensity) {
  return "DEF " + name + " DirectionalLight { on TRUE intensity " + num(intensity) + " color " + vec3Text(colour) +
         " direction " + vec3Text(direction) + " }";
}

// Attenuation 1 0 0 means no falloff with distance, so the light is equally strong up to `radius`
// and ends there.
std::string pointLight(const std::string& name, const Vec3& location, const Vec3& colour, double intensity,
                       double radius) {
  return "DEF " + name + " PointLight { on TRUE intensity " + num(intensity) + " color " + vec3Text(colour) +
         " location " + vec3Text(location) + " radius " + num(radius) + " attenuation 1 0 0 }";
}

// The header must be the very first line for a VRML reader. `comment` must be a single line, and
// parts that define a name must come before the routes that use it.
std::string vrmlFile(const std::string& comment, const std::vector<std::string>& parts) {
  std::string text = "#VRML V2.0 utf8\n# " + comment + "\n";
  for (const std::string& part : parts) text += part + "\n";
  return text;
}

// Needs n of at least 2, as a single key would divide zero by zero. n = 5 gives 0, 0.25, 0.5,
// 0.75, 1.
std::vector<double> evenKeys(int n) {
  std::vector<double> keys;
  for (int i = 0; i < n; ++i) keys.push_back(static_cast<double>(i) / (n - 1));
  return keys;
}

std::array<double, 4> lookRotation(const Vec3& direction) {
  // Yaw about y, then pitch about the turned x axis, combined into one
  // axis-angle through quaternions.
  Vec3 d = normalized(direction);
  // Both angles are zero for a view along -z. The direction (1, 0, 0) gives a yaw of -90 degrees
  // and no pitch, and so ends as the axis (0, -1, 0) with the angle 1.5708.
  double yaw = std::atan2(-d.x, -d.z), pitch = std::asin(d.y);
  double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  // q = qYaw * qPitch, qYaw = (0, sy, 0, cy), qPitch = (sp, 0, 0, cp).
  double x = cy * sp, y = sy * cp, z = -sy * sp, w = cy * cp;
  // Rounding can push w just past 1, where acos has no result, hence the clamp.
  double angle = 2 * std::acos(std::max(-1.0, std::min(1.0, w)));
  double s = std::sqrt(std::max(0.0, 1 - w * w));
  // s is the sine of half the angle. Near zero there is no turn and no axis to divide out, so any
  // axis with the angle 0 will do.
  if (s < 1e-9) return {0, 1, 0, 0};
  return {x / s, y / s, z / s, angle};
}
