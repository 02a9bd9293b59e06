/*
 * Stores a route as four names; import reads them in the order serialize writes them.
 */
#include "scene/Route.h"

#include "foundation/wFile.h"

void Route::serialize(wFile& file) {
  fromNode.serialize(file);
  toNode.serialize(file);
  fromField.serialize(file);
  toField.serialize(file);
}

void Route::import(wFile& file) {
  fromNode.import(file);
  toNode.import(file);
  fromField.import(file);
  toField.import(file);
}
