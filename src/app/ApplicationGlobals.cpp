/*
 * Defines the shared values with what they hold before startup.
 */
#include "app/ApplicationGlobals.h"

Application* application = nullptr;
float framesPerSecond = 0.0f;
Color colorBlack(0.0f, 0.0f, 0.0f, 0.0f);
bool createMidiOption = false;
