/*
 * Sets the bounds of a view volume and stores them as six 4-byte values followed by two flag
 * bytes. serialize and import must keep the same field order and sizes, or stored frustums read
 * back wrong.
 */
#include "foundation/Frustum.h"

#include <cstdint>

#include "foundation/wFile.h"

Frustum::Frustum(float l, float b, float r, float t, float n, float f, bool ortho) {
  set(l, b, r, t, n, f, ortho);
  keepAspect = true;
}

void Frustum::set(float l, float b, float r, float t, float n, float f, bool ortho) {
  setBounds(l, b, r, t);
  setNearFar(n, f);
  orthographic = ortho;
  // A right-handed frustum therefore needs setRightHanded after this call, not before.
  rightHanded = false;
}

void Frustum::setBounds(float l, float b, float r, float t) {
  left = l;
  bottom = b;
  right = r;
  top = t;
}

void Frustum::setNearFar(float n, float f) {
  near = n;
  far = f;
}

void Frustum::serialize(wFile& file) {
  file.write(&left, 4);
  file.write(&right, 4);
  file.write(&bottom, 4);
  file.write(&top, 4);
  file.write(&near, 4);
  file.write(&far, 4);
  // Widened to bytes so that the stored size does not depend on the compiler's bool.
  uint8_t flags[2] = {static_cast<uint8_t>(orthographic), static_cast<uint8_t>(keepAspect)};
  file.write(flags, 2);
}

void Frustum::import(wFile& file) {
  file.read(&left, 4);
  file.read(&right, 4);
  file.read(&bottom, 4);
  file.read(&top, 4);
  file.read(&near, 4);
  file.read(&far, 4);
  // Read as bytes: any non-zero byte means true.
  uint8_t flags[2] = {0, 0};
  file.read(flags, 2);
  orthographic = flags[0] != 0;
  keepAspect = flags[1] != 0;
}
