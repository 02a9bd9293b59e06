/*
 * Defines the shared active-part pointer, null until setActivePart is called.
 */
#include "rendering/Renderable.h"

Renderable* Renderable::activePart = nullptr;
