#include "Objects.h"

#include <cmath>

#include "Glyphs.h"
#include "Picture.h"
#include "Vrml.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A lit material with a faint highlight: the viewers' coloured lights shine
// straight along the view, and a flat face turned to the camera would take
// a strong highlight all over and show as a white patch.
MaterialSpec lit(double r, double g, double b, double shininess = 0.2) {
  MaterialSpec m;
  m.diffuse = vec(r, g, b);
  m.specular = vec(0.15, 0.15, 0.15);
  m.shininess = shininess;
  return m;
}

std::string meshShape(const std::string& meshName, const MeshData& mesh, const MaterialSpec* material,
                      const std::string& texture, bool oneSided = false, const std::string& coordName = "") {
  return shape(appearance(material, texture), faceSet(meshName, mesh, oneSided, coordName));
}

Placement at(double x, double y, double z) {
  Placement p;
  p.translation = vec(x, y, z);
  return p;
}

// A camera path for a viewpoint: the angle around the y axis of key i of n,
// swinging from `from` to `to` radians and back. The orientation keys then
// keep their axes near y: a full circle would pass through an orientation
// whose axis lies across (a pure tilt), and the interpolation between
// axis-angle keys would turn the wrong way there.
double swing(int i, int n, double from, double to) {
  double t = 1 - std::fabs(1 - 2.0 * i / (n - 1));
  return from + (to - from) * t;
}

// A ring of round tube lying flat round the y axis at `height`.
MeshData hoop(double radius, double height, double thickness, int steps, int sides) {
  auto path = [=](double t) { return vec(radius * std::cos(2 * kPi * t), height, radius * std::sin(2 * kPi * t)); };
  return tube(path, steps, thickness, sides, true);
}

// A full turn about an axis in `n` keys (consecutive angles well below pi).
std::vector<std::array<double, 4>> fullTurn(const Vec3& axis, int n, double start = 0) {
  std::vector<std::array<double, 4>> values;
  for (int i = 0; i < n; ++i) values.push_back({axis.x, axis.y, axis.z, start + 2 * kPi * i / (n - 1)});
  return values;
}

// The ink of a line of block glyphs as boxes, one per horizontal run of
// ink pixels: `pixel` units a glyph pixel, left edge at 0, bottom at 0.
MeshData blockText(const std::string& text, double pixel, double depth) {
  MeshData m;
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph g = blockGlyph(text[i]);
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        if (!g.ink(x, y) || (x > 0 && g.ink(x - 1, y))) continue;
        int end = x;
        while (end + 1 < g.width && g.ink(end + 1, y)) ++end;
        double x0 = (static_cast<double>(i) * 6 + x) * pixel, x1 = (static_cast<double>(i) * 6 + end + 1) * pixel;
        double y0 = (g.height - 1 - y) * pixel, y1 = y0 + pixel;
        m.append(box(vec(x1 - x0, y1 - y0, depth), vec((x0 + x1) / 2, (y0 + y1) / 2, 0)));
      }
    }
  }
  return m;
}

// Flat quads (facing +z) of the ink pixels, texture coordinates spanning
// the whole line.
MeshData flatText(const std::string& text, double pixel) {
  MeshData m;
  const double width = (static_cast<double>(text.size()) * 6 - 1) * pixel, height = 5 * pixel;
  const int normal = m.addNormal(vec(0, 0, 1));
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph g = blockGlyph(text[i]);
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        if (!g.ink(x, y)) continue;
        double x0 = (static_cast<double>(i) * 6 + x) * pixel, y0 = (g.height - 1 - y) * pixel;
        int p[4], t[4];
        const double cx[4] = {x0, x0 + pixel, x0 + pixel, x0}, cy[4] = {y0, y0, y0 + pixel, y0 + pixel};
        for (int k = 0; k < 4; ++k) {
          p[k] = m.addPoint(vec(cx[k] - width / 2, cy[k] - height / 2, 0));
          t[k] = m.addUv(cx[k] / width, cy[k] / height);
        }
        m.addFace({{p[0], p[1], p[2]}, {normal, normal, normal}, {t[0], t[1], t[2]}});
        m.addFace({{p[0], p[2], p[3]}, {normal, normal, normal}, {t[0], t[2], t[3]}});
      }
    }
  }
  return m;
}

// A path in the x-y plane: an arch rising from the floor at x = -15 and
// going over, ending in a hook that curls inwards above the floor.
Vec3 hookPath(double t) {
  const double radius = 22, hook = 4.5;
  if (t <= 0.75) {
    double a = 0.8 * kPi * t / 0.75;
    return vec(-radius * std::cos(a), radius * std::sin(a), 0);
  }
  const Vec3 end = vec(-radius * std::cos(0.8 * kPi), radius * std::sin(0.8 * kPi), 0);
  double a = 0.2 * kPi - 1.3 * kPi * (t - 0.75) / 0.25;
  return end * (1 - hook / radius) + vec(hook * std::cos(a), hook * std::sin(a), 0);
}

}  // namespace

std::string saucerObject() {
  // Colours of its own, which the texture left bound modulates where it is
  // drawn unlit (the ufo scene), and the mirrored copies' chrome.
  MeshData hull = lathe({{0, -40}, {110, -46}, {230, -32}, {300, 0}, {250, 20}, {140, 36}, {0, 42}}, 24);
  hull.colour = vec(0.85, 0.88, 0.95);
  MeshData dome = lathe({{0, 36}, {115, 36}, {108, 70}, {85, 112}, {48, 140}, {0, 150}}, 20);
  dome.colour = vec(0.6, 0.9, 1);
  MeshData fins;
  fins.colour = vec(1, 0.5, 0.35);
  for (int k = 0; k < 3; ++k) {
    MeshData fin = prism({{150, -30}, {290, -20}, {330, -80}, {200, -60}}, -8, 8);
    fin.rotateY(2 * kPi * k / 3 + kPi / 6);
    fins.append(fin);
  }
  const std::string none = appearance(nullptr, "");
  return vrmlFile(
      "A flying saucer: hull, dome and three fins; materials are left to the effect that draws it.",
      {timeSensor("spin", 4, true), orientationInterpolator("finsTurn", evenKeys(5), fullTurn(vec(0, 1, 0), 5)),
       transform("saucer", Placement(),
                 shape(none, faceSet("hullMesh", hull, false)) + "\n" +
                     transform("dome", Placement(), shape(none, faceSet("domeMesh", dome, false))) + "\n" +
                     transform("fins", Placement(), shape(none, faceSet("finsMesh", fins, false)))),
       route("spin.fraction_changed", "finsTurn.set_fraction"), route("finsTurn.value_changed", "fins.set_rotation")});
}

std::string spaceStationObject() {
  // A wheel: a hub, a ring on four spokes with four modules on it, turning
  // once in 12 s, and a long thin mast through the hub. The mast makes the
  // bounds tall, so the orbit camera, which sits on them, stands far enough
  // back to see the wheel whole; the orbit keeps it level with the hub or
  // below, and from below it looks up the mast into the wheel, lit by a
  // light of its own from beneath. The camera stays inside the orbits of
  // the eight copies (their middles 100 to 141 units out), which keep the
  // wheel's 26 units clear of it.
  MeshData spokes, modules;
  for (int k = 0; k < 4; ++k) {
    MeshData spoke = box(vec(195, 14, 14), vec(137.5, 0, 0));
    spoke.rotateY(kPi / 2 * k);
    spokes.append(spoke);
    MeshData module = box(vec(50, 40, 50), vec(230, 0, 0));
    module.rotateY(kPi / 2 * k + kPi / 4);
    modules.append(module);
  }
  // The mast ends in a pointed tip either way.
  MeshData mast = box(vec(14, 1000, 14), vec(0, 0, 0));
  mast.append(lathe({{0, -530}, {10, -500}, {0, -500}}, 8));
  mast.append(lathe({{0, 500}, {10, 500}, {0, 530}}, 8));
  const MaterialSpec hub = lit(0.3, 0.24, 0.13, 0.5), ring = lit(0.3, 0.32, 0.36, 0.4), arm = lit(0.25, 0.25, 0.28);
  const MaterialSpec module = lit(0.14, 0.2, 0.42, 0.4);
  return vrmlFile(
      "A space station: a wheel of a hub, a ring, spokes and modules, turning once in 12 s, and a mast, lit from "
      "below; every mesh closed for the stencil shadows.",
      {directionalLight("underLight", vec(0.3, 1, 0.2), vec(0.9, 0.8, 0.7), 0.8),
       timeSensor("spin", 12, true), orientationInterpolator("stationTurn", evenKeys(9), fullTurn(vec(0, 1, 0), 9)),
       transform("station", Placement(),
                 meshShape("hubMesh", icosphere(2, 45), &hub, "", true) + "\n" +
                     meshShape("ringMesh", hoop(230, 0, 25, 64, 10), &ring, "", true) + "\n" +
                     meshShape("spokesMesh", spokes, &arm, "", true) + "\n" +
                     meshShape("modulesMesh", modules, &module, "", true)),
       transform("mast", Placement(), meshShape("mastMesh", mast, &arm, "", true)),
       route("spin.fraction_changed", "stationTurn.set_fraction"),
       route("stationTurn.value_changed", "station.set_rotation")});
}

std::string coloramaObject() {
  auto knot = [](double t) {
    double a = 2 * kPi * t;
    double r = 100 + 45 * std::cos(3 * a);
    return vec(r * std::cos(2 * a), 45 * std::sin(3 * a), r * std::sin(2 * a));
  };
  const MeshData mesh = tube(knot, 128, 18, 8, true);
  return vrmlFile(
      "A (2,3) torus knot, turning slowly; its material is the effect's.",
      {timeSensor("turnClock", 20, true), orientationInterpolator("knotTurn", evenKeys(9), fullTurn(vec(0, 1, 0), 9)),
       transform("knot", Placement(), shape(appearance(nullptr, ""), faceSet("knotMesh", mesh, false))),
       route("turnClock.fraction_changed", "knotTurn.set_fraction"),
       route("knotTurn.value_changed", "knot.set_rotation")});
}

std::string hookArchObject() {
  std::vector<std::string> parts;
  // The camera swings round the arches at about 6.5 engine units, looking
  // at their middle.
  const int keys = 17;
  std::vector<Vec3> positions;
  std::vector<std::array<double, 4>> turns;
  const Vec3 target = vec(0, 13, 0);
  for (int i = 0; i < keys; ++i) {
    double a = swing(i, keys, 0.25 * kPi, 1.75 * kPi);
    Vec3 eye = vec(62 * std::sin(a), 22 + 8 * std::sin(2 * a), 62 * std::cos(a));
    positions.push_back(eye);
    turns.push_back(lookRotation(target - eye));
  }
  parts.push_back(viewpoint("cam1", positions[0], turns[0], 0.8));
  parts.push_back(timeSensor("camClock", 12, true));
  parts.push_back(positionInterpolator("camPath", evenKeys(keys), positions));
  parts.push_back(orientationInterpolator("camTurn", evenKeys(keys), turns));
  parts.push_back(directionalLight("sun", vec(-0.3, -1, -0.4), vec(1, 0.92, 0.8), 0.8));
  parts.push_back(pointLight("lamp", vec(0, 30, 0), vec(1, 0.6, 0.3), 1, 600));
  parts.push_back(timeSensor("lampClock", 6, true));
  parts.push_back(positionInterpolator("lampColour", evenKeys(4),
                                       {vec(1, 0.6, 0.3), vec(0.3, 0.6, 1), vec(0.8, 0.3, 1), vec(1, 0.6, 0.3)},
                                       "ColorInterpolator"));
  const MaterialSpec floorMaterial = lit(0.15, 0.2, 0.35, 0.1);
  parts.push_back(
      transform("floor", Placement(),
                meshShape("floorMesh", lathe({{0, -2}, {40, -2}, {40, 0}, {0, 0}}, 32), &floorMaterial, "", true)));
  const Vec3 colours[3] = {vec(1, 0.75, 0.2), vec(0.2, 0.85, 0.8), vec(0.95, 0.3, 0.7)};
  parts.push_back(timeSensor("archClock", 16, true));
  for (int k = 0; k < 3; ++k) {
    const std::string name = "arc" + std::to_string(k + 1);
    const MaterialSpec material = lit(colours[k].x, colours[k].y, colours[k].z, 0.5);
    MeshData arch = tube(hookPath, 72, 2.2, 10, false);
    Placement place;
    place.rotation = {0, 1, 0, 2 * kPi * k / 3};
    parts.push_back(transform(name, place, meshShape(name + "Mesh", arch, &material, "")));
    parts.push_back(orientationInterpolator(name + "Turn", evenKeys(9), fullTurn(vec(0, 1, 0), 9, 2 * kPi * k / 3)));
    parts.push_back(route("archClock.fraction_changed", name + "Turn.set_fraction"));
    parts.push_back(route(name + "Turn.value_changed", name + ".set_rotation"));
  }
  parts.push_back(route("camClock.fraction_changed", "camPath.set_fraction"));
  parts.push_back(route("camClock.fraction_changed", "camTurn.set_fraction"));
  parts.push_back(route("camPath.value_changed", "cam1.set_position"));
  parts.push_back(route("camTurn.value_changed", "cam1.set_orientation"));
  parts.push_back(route("lampClock.fraction_changed", "lampColour.set_fraction"));
  parts.push_back(route("lampColour.value_changed", "lamp.set_color"));
  return vrmlFile("Three hook-shaped arches turning on a disc, seen by a circling camera.", parts);
}

std::string lyricLineObject(const std::string& text, double height, const std::string& texture) {
  // The layer's view shows x within 3.2 and y within 2.4 VRML units (its
  // orthographic frustum of 6.4 x 4.8 is projected at double scale); the
  // line is at most 6 wide and lies 1 engine unit beyond the near plane.
  Placement place = at(0, height, -10);
  const double pixel = std::min(0.05, 6.0 / (6.0 * static_cast<double>(text.size()) - 1));
  return vrmlFile(
      "A lyric line: \"" + text + "\", growing from the middle when its timer starts.",
      {timeSensor("build", 1.5, false), positionInterpolator("grow", {0, 1}, {vec(0.02, 1, 1), vec(1, 1, 1)}),
       transform("line", place, shape(appearance(nullptr, texture), faceSet("lineMesh", flatText(text, pixel), false))),
       route("build.fraction_changed", "grow.set_fraction"), route("grow.value_changed", "line.set_scale")});
}

std::string flagObject() {
  std::vector<std::string> parts;
  const MaterialSpec wood = lit(0.55, 0.4, 0.25), hullColour = lit(0.3, 0.32, 0.4);
  parts.push_back(transform("hull", Placement(),
                            meshShape("hullMesh", box(vec(3400, 200, 400), vec(0, -100, 0)), &hullColour, "", true)));
  for (int m = 0; m < 2; ++m) {
    const double x = m == 0 ? -1500 : 1500;
    const std::string mast = "mast" + std::to_string(m + 1);
    const std::string flag = "flag" + std::to_string(m + 1);
    parts.push_back(transform(mast, Placement(),
                              meshShape(mast + "Mesh", box(vec(40, 1500, 40), vec(x, 750, 0)), &wood, "", true)));
    parts.push_back(transform(flag + "Point0", at(x, 1400, 0), sphereShape(20)));
    parts.push_back(transform(flag + "Point1", at(x, 1000, 0), sphereShape(20)));
  }
  return vrmlFile("Two masts on a hull; each flag hangs between its two marker spheres.", parts);
}

std::string furObject() {
  MeshData ball = icosphere(2, 500);
  Random random(seedOf("envitest1"));
  const uint64_t seed = random.next();
  for (Vec3& p : ball.points) {
    Vec3 d = normalized(p);
    double bump = valueNoise(d.x * 3 + 5, d.y * 3 + d.z * 2 + 5, 64, seed);
    p = d * (500 * (0.9 + 0.2 * bump));
  }
  ball.smoothNormals();
  const MaterialSpec material = lit(0.9, 0.9, 0.9, 0.3);
  return vrmlFile(
      "A bumpy ball with an environment map, for fur shells.",
      {transform("furBall", Placement(), meshShape("furBallMesh", ball, &material, "!envi-sv1_spheres", true))});
}

std::string blossomObject() {
  MeshData m;
  const Vec3 corners[6] = {vec(30, 0, 0), vec(-30, 0, 0), vec(0, 30, 0), vec(0, -30, 0), vec(0, 0, 30), vec(0, 0, -30)};
  for (const Vec3& c : corners) {
    m.addPoint(c);
    m.addNormal(c);
    m.addUv(0.5 + c.x / 60, 0.5 + c.y / 60);
  }
  const int faces[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0}, {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
  for (const auto& f : faces) m.addTriangle(f[0], f[1], f[2]);
  const MaterialSpec pink = lit(1, 0.6, 0.8);
  return vrmlFile("A tiny blossom: an octahedron.",
                  {transform("blossom", Placement(), meshShape("blossomMesh", m, &pink, "", true))});
}

std::string meshFontObject() {
  struct Letter {
    char character;
    const char* node;
  };
  static const Letter named[] = {{'(', "_AUF"},   {')', "_ZU"},           {',', "_COMMA"},
                                 {'.', "_POINT"}, {'?', "_FRAGEZEICHEN"}, {'!', "_AUSRUFEZEICHEN"},
                                 {'+', "_PLUS"},  {'-', "_MINUS"}};
  std::vector<std::string> parts;
  const MaterialSpec white = lit(1, 1, 1, 0.3);
  int index = 0;
  for (char c : blockCharacters()) {
    std::string node;
    if (c >= 'A' && c <= 'Z') node = std::string(1, c);
    if (c >= '0' && c <= '9') node = std::string("_") + c;
    for (const Letter& letter : named) {
      if (letter.character == c) node = letter.node;
    }
    // Laid out in rows of eight, so the font reads as an alphabet when the
    // object is viewed; the font itself ignores the node positions.
    Placement place = at((index % 8) * 4.0, -(index / 8) * 5.0, 0);
    parts.push_back(
        transform(node, place, meshShape(node + "Mesh", blockText(std::string(1, c), 0.6, 0.5), &white, "", true)));
    ++index;
  }
  return vrmlFile("The mesh font: one node per character, letters 3 x 3 units from their origin.", parts);
}

std::string viewerRobotObject() {
  std::vector<std::string> parts;
  // Dim: the viewer lights it with its scene lights, its coloured lights
  // and its ambient light, and adds the glow.
  const MaterialSpec metal = lit(0.25, 0.25, 0.28, 0.5), dark = lit(0.06, 0.06, 0.08, 0.8), belly = lit(0.4, 0.2, 0.08);
  const MaterialSpec boots = lit(0.45, 0.1, 0.08, 0.5);
  MaterialSpec visor = lit(0.3, 0.8, 1, 0.9);
  visor.transparency = 0.5;
  MeshData eye = icosphere(1, 0.9);
  MeshData visorMesh = grid(7, 2.6, 4, 1);
  // The belly grid and its wave: 7 x 5 points, each frame a sine across.
  const MeshData bellyGrid = grid(6, 5, 6, 4);
  std::vector<std::vector<Vec3>> frames;
  for (int k = 0; k < 5; ++k) {
    std::vector<Vec3> frame;
    for (const Vec3& p : bellyGrid.points) frame.push_back(p + vec(0, 0, 0.6 * std::sin(p.x * 0.9 + k * kPi / 2)));
    frames.push_back(frame);
  }
  std::string head =
      meshShape("headMesh", icosphere(2, 4.5), &metal, "!senvi-tronic2", true) + "\n" +
      transform("eyeLeft", at(-1.6, 0.8, 3.9), meshShape("eyeMesh", eye, &dark, "", true)) + "\n" +
      transform("eyeRight", at(1.6, 0.8, 3.9), shape(appearance(&dark, ""), "geometry USE eyeMesh")) + "\n" +
      transform("visor", at(0, 0.8, 4.6), meshShape("visorMesh", visorMesh, &visor, "")) + "\n" +
      transform("antenna", at(0, 4.5, 0),
                meshShape("antennaMesh", box(vec(0.5, 4, 0.5), vec(0, 2, 0)), &metal, "notexture", true));
  std::string body =
      meshShape("bodyMesh", box(vec(10, 12, 7), vec(0, 0, 0)), &metal, "tronic", true) + "\n" +
      transform("head", at(0, 10.5, 0), head) + "\n" +
      transform("armLeft", at(-6.6, 1, 0),
                meshShape("armMesh", box(vec(2.6, 10, 2.6), vec(0, -2, 0)), &metal, "!envi2-spheres", true)) +
      "\n" + transform("armRight", at(6.6, 1, 0), shape(appearance(&metal, "!envi2-spheres"), "geometry USE armMesh")) +
      "\n" +
      transform("legLeft", at(-2.6, -9, 0), meshShape("legMesh", box(vec(3, 6, 3.4), vec(0, 0, 0)), &boots, "", true)) +
      "\n" + transform("legRight", at(2.6, -9, 0), shape(appearance(&boots, ""), "geometry USE legMesh")) + "\n" +
      transform("belly", at(0, -1, 3.7), meshShape("bellyMesh", bellyGrid, &belly, "", false, "bellyCoord"));
  // The robot, at half size, stands on a wide stand: the bounds then put
  // the viewer's orbit camera, which sits on them, far enough back to see it
  // whole, and near enough for the fog to leave it clear. The orbit keeps
  // the camera level with the robot's middle or below, so the stand is open:
  // a ring round the feet and eight thin spokes (none pointing at the first
  // view), through which the robot shows from below; a light of its own
  // lights the undersides there, and red boots mark the feet.
  parts.push_back(viewpoint("front", vec(0, 1, 21), {0, 1, 0, 0}, 0.8));
  parts.push_back(directionalLight("sun", vec(-0.4, -0.8, -0.6), vec(1, 1, 0.95), 0.8));
  parts.push_back(directionalLight("underLight", vec(0.3, 1, 0.25), vec(1, 0.9, 0.75), 1));
  parts.push_back(pointLight("lamp", vec(12, 14, 16), vec(0.6, 0.8, 1), 0.8, 300));
  parts.push_back(timeSensor("clock", 3, true));
  parts.push_back(orientationInterpolator("headTurn", evenKeys(5),
                                          {{0, 1, 0, 0}, {0, 1, 0, 0.6}, {0, 1, 0, 0}, {0, 1, 0, -0.6}, {0, 1, 0, 0}}));
  parts.push_back(positionInterpolator("antennaBob", evenKeys(3), {vec(0, 4.5, 0), vec(0, 5.5, 0), vec(0, 4.5, 0)}));
  parts.push_back(coordinateInterpolator("bellyWave", evenKeys(5), frames));
  Placement standing;
  standing.scale = vec(0.5, 0.5, 0.5);
  MeshData turntable = hoop(4.5, -6.6, 0.45, 32, 8);
  for (int k = 0; k < 8; ++k) {
    MeshData spoke = box(vec(10.5, 0.4, 0.5), vec(9.75, -6.6, 0));
    spoke.rotateY(kPi / 4 * k + kPi / 8);
    turntable.append(spoke);
  }
  const MaterialSpec standColour = lit(0.15, 0.3, 0.5, 0.4);
  parts.push_back(transform("robot", standing, body));
  parts.push_back(transform("stand", Placement(), meshShape("standMesh", turntable, &standColour, "", true)));
  parts.push_back(route("clock.fraction_changed", "headTurn.set_fraction"));
  parts.push_back(route("clock.fraction_changed", "antennaBob.set_fraction"));
  parts.push_back(route("clock.fraction_changed", "bellyWave.set_fraction"));
  parts.push_back(route("headTurn.value_changed", "head.set_rotation"));
  parts.push_back(route("antennaBob.value_changed", "antenna.set_translation"));
  parts.push_back(route("bellyWave.value_changed", "bellyCoord.set_point"));
  return vrmlFile("A toy robot that shows the importer's features: textures, markers, instances, a morph.", parts);
}

std::string testSceneObject() {
  // The effects of the test are drawn about the origin and reach hundreds of
  // units out, and the orbit camera sits on the scene's bounds, looking
  // along +z at their centre. The scene keeps the middle of that first view
  // free: a rim lying round the effects 400 units out (it makes the bounds
  // large, so the camera starts about 600 units back and a little above the
  // origin: the colliding boxes, which start 500 units out to either side,
  // come into view, and the small effects still show), four pillars off to
  // the sides, and below the origin a pedestal with a turning crystal. The
  // mirror floor lies at y = -100, where the pedestal and the pillars stand.
  std::vector<std::string> parts;
  const MaterialSpec stone = lit(0.32, 0.32, 0.36), rimColour = lit(0.3, 0.34, 0.45, 0.4);
  const MaterialSpec crystalColour = lit(0.45, 0.42, 0.3, 0.7);
  parts.push_back(transform("rim", Placement(), meshShape("rimMesh", hoop(4000, -900, 100, 96, 8), &rimColour, "")));
  for (int k = 0; k < 4; ++k) {
    const double x = (k & 1) ? 2300 : -2300, z = (k & 2) ? 1330 : -1330;
    const std::string name = "pillar" + std::to_string(k + 1);
    parts.push_back(transform(
        name, Placement(), meshShape(name + "Mesh", box(vec(400, 3000, 400), vec(x, 500, z)), &stone, "tunnel", true)));
  }
  const MeshData pedestal =
      lathe({{0, -1000}, {450, -1000}, {450, -900}, {300, -800}, {300, -650}, {0, -650}}, 16);
  parts.push_back(transform("pedestal", Placement(), meshShape("pedestalMesh", pedestal, &stone, "tunnel", true)));
  parts.push_back(timeSensor("crystalClock", 12, true));
  parts.push_back(orientationInterpolator("crystalTurn", evenKeys(9), fullTurn(vec(0, 1, 0), 9)));
  parts.push_back(transform("crystal", at(0, -420, 0),
                            meshShape("crystalMesh", icosphere(0, 220), &crystalColour, "!senvi-tronic2", true)));
  parts.push_back(route("crystalClock.fraction_changed", "crystalTurn.set_fraction"));
  parts.push_back(route("crystalTurn.value_changed", "crystal.set_rotation"));
  return vrmlFile("A rim, four pillars and a pedestal with a crystal round the effects' origin.", parts);
}

std::string scriptSceneObject() {
  std::vector<std::string> parts;
  const Vec3 centre = vec(0, 8, 0);
  parts.push_back(viewpoint("camStart", vec(0, 12, 46), lookRotation(centre - vec(0, 12, 46)), 0.8));
  const int keys = 13;
  std::vector<Vec3> orbit;
  std::vector<std::array<double, 4>> orbitTurn;
  // The orbit swings to either side of the front: the captions are read
  // from +z, and from behind they would show mirrored.
  for (int i = 0; i < keys; ++i) {
    double a = swing(i, keys, -0.3 * kPi, 0.3 * kPi);
    Vec3 eye = vec(44 * std::sin(a), 16, 44 * std::cos(a));
    orbit.push_back(eye);
    orbitTurn.push_back(lookRotation(centre - eye));
  }
  parts.push_back(viewpoint("camOrbit", orbit[0], orbitTurn[0], 0.8));
  parts.push_back(viewpoint("camClose", vec(14, 9, 20), lookRotation(vec(0, 6, 0) - vec(14, 9, 20)), 0.8));
  parts.push_back(directionalLight("keyLight", vec(-0.5, -1, -0.3), vec(1, 0.95, 0.85), 0.9));
  parts.push_back(timeSensor("orbitClock", 12, true));
  parts.push_back(positionInterpolator("orbitPath", evenKeys(keys), orbit));
  parts.push_back(orientationInterpolator("orbitTurn", evenKeys(keys), orbitTurn));
  const MaterialSpec floor = lit(0.6, 0.6, 0.6), pillar = lit(0.45, 0.45, 0.45, 0.3), red = lit(1, 0.15, 0.1, 0.6);
  parts.push_back(transform("floor", Placement(),
                            meshShape("floorMesh", box(vec(56, 1, 56), vec(0, -0.5, 0)), &floor, "tunnel", true)));
  for (int k = 0; k < 4; ++k) {
    double x = (k & 1) ? 14 : -14, z = (k & 2) ? 14 : -14;
    const std::string name = "pillar" + std::to_string(k + 1);
    parts.push_back(
        transform(name, Placement(), meshShape(name + "Mesh", box(vec(3, 16, 3), vec(x, 8, z)), &pillar, "", true)));
  }
  parts.push_back(
      transform("rotesRing", at(0, 17, 0), meshShape("rotesRingMesh", hoop(10, 0, 0.8, 48, 8), &red, "")));
  MeshData glowQuad = grid(6, 6, 1, 1);
  glowQuad.rotateY(kPi / 2);  // faces +x: the camera-facing draw turns +x to the camera
  parts.push_back(
      transform("billboardGlow", at(0, 13, 0), meshShape("billboardGlowMesh", glowQuad, nullptr, "glowy+glowy")));
  MaterialSpec panel = lit(1, 1, 1);
  panel.transparency = 0.3;
  parts.push_back(
      transform("alphaPanel", at(0, 7, 12), meshShape("alphaPanelMesh", grid(8, 6, 1, 1), &panel, "bubble+bubble")));
  parts.push_back(timeSensor("spinClock", 6, true));
  parts.push_back(orientationInterpolator("spinTurn", evenKeys(9), fullTurn(normalized(vec(1, 1, 0)), 9)));
  const MaterialSpec chrome = lit(0.5, 0.5, 0.5, 0.8);
  parts.push_back(
      transform("spinner", at(0, 6, 0),
                meshShape("spinnerMesh", box(vec(4, 4, 4), vec(0, 0, 0)), &chrome, "!senvi-tronic2", true)));
  const MeshData waveGrid = grid(24, 10, 12, 5);
  std::vector<std::vector<Vec3>> frames;
  for (int k = 0; k < 9; ++k) {
    std::vector<Vec3> frame;
    for (const Vec3& p : waveGrid.points) frame.push_back(p + vec(0, 0, 1.2 * std::sin(p.x * 0.4 + k * kPi / 4)));
    frames.push_back(frame);
  }
  const MaterialSpec wave = lit(0.3, 0.6, 1, 0.4);
  parts.push_back(timeSensor("waveClock", 4, true));
  parts.push_back(coordinateInterpolator("waveMorph", evenKeys(9), frames));
  parts.push_back(transform("wave", at(0, 8, -18), meshShape("waveMesh", waveGrid, &wave, "", false, "waveCoord")));
  // The text objects' places: one small triangle each, x along the text.
  MeshData marker;
  marker.addPoint(vec(0, 0, 0));
  marker.addPoint(vec(1, 0, 0));
  marker.addPoint(vec(0, 1, 0));
  marker.addNormal(vec(0, 0, 1));
  marker.addFace({{0, 1, 2}, {0, 0, 0}, {0, 0, 0}});
  const MaterialSpec white = lit(1, 1, 1);
  Placement title = at(-12, 21, 6);
  title.scale = vec(0.5, 0.5, 0.5);
  Placement subtitle = at(-11, 2.5, 14);
  subtitle.scale = vec(0.42, 0.42, 0.42);
  parts.push_back(transform("title", title, meshShape("titleMesh", marker, &white, "")));
  parts.push_back(transform("subtitle", subtitle, meshShape("subtitleMesh", marker, &white, "")));
  parts.push_back(route("orbitClock.fraction_changed", "orbitPath.set_fraction"));
  parts.push_back(route("orbitClock.fraction_changed", "orbitTurn.set_fraction"));
  parts.push_back(route("orbitPath.value_changed", "camOrbit.set_position"));
  parts.push_back(route("orbitTurn.value_changed", "camOrbit.set_orientation"));
  parts.push_back(route("spinClock.fraction_changed", "spinTurn.set_fraction"));
  parts.push_back(route("spinTurn.value_changed", "spinner.set_rotation"));
  parts.push_back(route("waveClock.fraction_changed", "waveMorph.set_fraction"));
  parts.push_back(route("waveMorph.value_changed", "waveCoord.set_point"));
  return vrmlFile(
      "The scripted scene: three cameras, pillars to fade, a red ring over the bars, a billboard, a panel, "
      "a spinner, a wave and the places of two texts.",
      parts);
}

std::string landscapeObject() {
  MeshData land = grid(2000, 2000, 32, 32);
  land.rotateX(-kPi / 2);  // lying flat, facing up
  const uint64_t seed = seedOf("landscape");
  for (Vec3& p : land.points) p.y = -200 + 300 * fractalNoise(p.x / 500 + 4, p.z / 500 + 4, 64, 4, seed);
  land.smoothNormals();
  const MaterialSpec ground = lit(0.5, 0.6, 0.4);
  return vrmlFile("Rolling hills.", {transform("hills", Placement(), meshShape("hillsMesh", land, &ground, "water"))});
}

const std::vector<std::string>& lyricVerses() {
  static const std::vector<std::string> lines = {
      "LIGHTS COME UP",     "THE SCREEN IS BLACK", "A NOTE IS PLAYED",     "THE SCENE COMES BACK", "TUBES AND SPHERES",
      "IN TIME WITH SOUND", "THE CAMERA TURNS",    "AROUND AND AROUND",    "KEYS AND FADERS",      "MOVE THE SHOW",
      "EVERY CONTROLLER",   "LETS IT GLOW",        "RECORDED NOTES",       "REPLAY THE NIGHT",     "NINETY SIX BEATS",
      "A MINUTE OF LIGHT",  "POLYGONS FALL",       "LIKE GENTLE RAIN",     "THE TUNNEL BENDS",     "AND BENDS AGAIN",
      "THE FINAL SCENE",    "THE LAST REFRAIN",    "PRESS PLAY ONCE MORE", "WE START AGAIN",
  };
  return lines;
}

std::string lyricTestLine() { return "THIS IS A LYRIC LINE"; }
