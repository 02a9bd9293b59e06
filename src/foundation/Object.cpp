/*
 * Default serialization slots that only leave a trace, touching neither file nor object.
 */
#include "foundation/Object.h"

#include "foundation/Diagnostics.h"

void Object::serialize(wFile&) { trace("Object::serialize - called but not implemented"); }

void Object::import(wFile&) { trace("Object::import - called but not implemented"); }
