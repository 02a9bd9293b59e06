#include "VynCube.h"

#include "Vrml.h"
#include "WholeFile.h"
#include "scene/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/OnePointLight.h"

namespace {

// The box of the VRML builders (right-handed, counter-clockwise fronts)
// carried into engine space as the importer does it: z mirrored, winding
// reversed, texture v flipped. Two engine units across.
RefPtr<Mesh> cubeMesh() {
  const MeshData box2 = box(vec(2, 2, 2), vec(0, 0, 0));
  RefPtr<Mesh> mesh(new Mesh);
  mesh->setName("cubeMesh");
  Vector* vertices = mesh->setVertexCount(static_cast<int32_t>(box2.points.size()));
  for (const Vec3& p : box2.points) {
    (vertices++)->set(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(-p.z));
  }
  Vector* normals = mesh->setNormalCount(static_cast<int32_t>(box2.normals.size()));
  for (const Vec3& n : box2.normals) {
    (normals++)->set(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(-n.z));
  }
  const int32_t faces = static_cast<int32_t>(box2.faces.size());
  Triangle* triangles = mesh->setTriangleCount(faces);
  mesh->setTextureChannelCount(1);
  TextureFace* textureFaces = mesh->getTextureFaceChannel(0)->setFaceCount(faces);
  TextureCoord* coords = mesh->getTextureCoordChannel(0)->setCoordCount(static_cast<int32_t>(box2.uvs.size()), 2);
  for (const Vec2& t : box2.uvs) (coords++)->set(static_cast<float>(t.u), static_cast<float>(1 - t.v), 0, 0);
  for (const MeshData::Face& f : box2.faces) {
    (triangles++)
        ->setVertices(f.point[0], f.point[2], f.point[1])
        .setNormals(f.normal[0], f.normal[2], f.normal[1])
        .setMaterial(0);
    (textureFaces++)->set(f.uv[0], f.uv[2], f.uv[1]);
  }
  mesh->setMaterialCount(1);
  Material& material = mesh->getMaterial(0);
  material.diffuse = Color(0.9f, 0.9f, 0.9f, 1);
  material.ambient = Color(0.9f, 0.9f, 0.9f, 1);
  material.lit = true;
  material.textureNames.add(String("tronic"));
  return mesh;
}

}  // namespace

bool writeVynCube(const std::string& path) {
  // No renderer: the scene is only written. The lamp is stored switched
  // off (switching it on needs a device); the parts switch a scene's
  // lights on when they load it.
  MeshContainer scene(nullptr, "vyncube");
  RefPtr<OneMesh> node(new OneMesh(cubeMesh(), "cube"));
  node->setScale(Vector(1, 1, 1));
  scene.addOneMesh(node, "");
  RefPtr<OnePointLight> lamp(new OnePointLight("lamp", nullptr));
  lamp->setLocation(Vector(2, 3, -4));
  lamp->setColor(Color(1, 0.9f, 0.8f, 1));
  lamp->setRadius(20);
  lamp->setAttenuation(Vector(1, 0, 0));
  scene.addLight(RefPtr<OneLight>(lamp.get()), "");
  return writeStoredForm(path, scene);
}
