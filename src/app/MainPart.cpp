/*
 * Gives each slot of a part a body that only leaves a trace, so a derived part overrides just the
 * slots it needs and calls to the others change nothing.
 */
#include "app/MainPart.h"

#include "foundation/Diagnostics.h"

namespace {
// The text is the same for all slots, so the trace doesn't tell which was called.
void notImplemented() { trace("MainPart - function not implemented"); }
}  // namespace

MainPart::MainPart(Renderer*) {}

void MainPart::render(Renderable*, int) { notImplemented(); }
// Runs every frame, so a part without an override traces each time.
void MainPart::update(double) { notImplemented(); }
void MainPart::screenShot() { notImplemented(); }
void MainPart::key(int32_t, bool) { notImplemented(); }
void MainPart::setController(int32_t, float) { notImplemented(); }
void MainPart::setSyncValue(int32_t) { notImplemented(); }
void MainPart::setNote(int32_t, int32_t) { notImplemented(); }
void MainPart::mouseMove(float, float) { notImplemented(); }
void MainPart::mouseLeft(bool) { notImplemented(); }
void MainPart::mouseMiddle(bool) { notImplemented(); }
void MainPart::mouseRight(bool) { notImplemented(); }
void MainPart::setGlow(bool) { notImplemented(); }
void MainPart::create() { notImplemented(); }
void MainPart::load() { notImplemented(); }
