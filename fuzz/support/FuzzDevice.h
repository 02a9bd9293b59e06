#pragma once
// A Renderer on the recording device of the tests, made once per process,
// for targets that link and draw scenes. Its call log and draw records are
// emptied after every input so they never grow.
class Renderer;

Renderer& fuzzRenderer();
void fuzzClearDeviceLog();
