#pragma once
// A Renderer on the recording device, with the debug lines captured and every
// injected fault, the quit request and the global tables cleared afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "rendering/BaseTexture.h"
#include "rendering/FakeD3D8.h"
#include "rendering/Renderer.h"
#include "support/DebugCapture.h"

class RendererFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = std::make_unique<FakeDirect3D8>();
    std::copy(textureFormatSupported, textureFormatSupported + textureFormatCount, savedSupport);
  }

  void TearDown() override {
    renderer.reset();
    sysClearFaults();
    sysTakeQuitRequest();
    frameTriangleCount = 0;
    std::copy(savedSupport, savedSupport + textureFormatCount, textureFormatSupported);
  }

  // Creates the device: windowed 320 x 240 unless said otherwise.
  Renderer& start(bool fullScreen = false, bool stencil = false, bool software = false, int width = 320,
                  int height = 240) {
    direct3DInterface = d3d.get();
    renderer = std::make_unique<Renderer>();
    TextureFormat sixteenBits;
    sixteenBits.set16Bit();
    renderer->init(nullptr, width, height, fullScreen, stencil, software, sixteenBits, 0, 60);
    return *renderer;
  }

  // A new recording device for the next case of a table, with no faults armed.
  void fresh() {
    renderer.reset();
    d3d = std::make_unique<FakeDirect3D8>();
    sysClearFaults();
    sysTakeQuitRequest();
    debug.clear();
  }

  FakeDevice& device() { return *d3d->lastDevice; }
  FakeLog& log() { return d3d->log; }

  std::unique_ptr<FakeDirect3D8> d3d;
  std::unique_ptr<Renderer> renderer;
  DebugCapture debug;
  // The device's answers refill the global format support; kept for the next test.
  bool savedSupport[textureFormatCount] = {};
};
