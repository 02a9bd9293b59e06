/*
 * Stores a viewport as 24 bytes, six floats in the order that set takes them, and reads it back.
 */
#include "foundation/Viewport.h"

#include "foundation/wFile.h"

void Viewport::serialize(wFile& file) {
  float fields[6] = {x, y, width, height, minZ, maxZ};
  file.write(fields, 24);
}

void Viewport::import(wFile& file) {
  float fields[6] = {0, 0, 0, 0, 0, 0};
  file.read(fields, 24);
  set(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}
