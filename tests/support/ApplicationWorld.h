#pragma once
// The end of a test that ran the application in-process: what every such
// test puts back before the next one starts, whatever it set up. Header-only.
//
//   void TearDown() override {
//     endApplicationWorld();
//     useSettings("");  // and what else the test itself set
//   }
//
// The settings stay to the caller: a test may have to restore its own keys
// into them first (DefaultDataScope does) before it empties them.
#include "app/Application.h"
#include "app/ControllerValues.h"
#include "app/StartDialog.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/dmusic/VirtualMidiPort.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"

// Deletes the global application and releases the Direct3D interface, then
// puts back the part factory, the window layer, the device layer's seam,
// the sequencer's ports, the start dialog's state and the controller table.
inline void endApplicationWorld() {
  delete application;
  application = nullptr;
  if (direct3DInterface != nullptr) direct3DInterface->Release();
  direct3DInterface = nullptr;
  Application::setPartFactory({});
  winResetForTest();
  d3d8ClearTestSeam();
  dmusicUseSystemPorts(true);
  resetStartDialogState();
  controllerTable.clear();
}
