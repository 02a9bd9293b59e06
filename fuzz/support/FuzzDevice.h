#pragma once
// A Renderer on the recording device of the tests, made once per process,
// for targets that link and draw scenes. Its call log is emptied after every
// input so it never grows.
class Renderer;

Renderer& fuzzRenderer();
void fuzzClearDeviceLog();
