#pragma once
// What every resource of a device shares: the reference count, a reference
// on its device (the device lives while any of its resources does), and
// the pool it was created in.
#include "platform/d3d8/d3d8.h"

class D3D8Device;

// Resource references on a device, counted apart from the program's own.
void deviceHoldResource(D3D8Device* device, D3DPOOL pool);
void deviceDropResource(D3D8Device* device, D3DPOOL pool);
IDirect3DDevice8* deviceInterface(D3D8Device* device);

template <class Interface>
class D3D8Resource : public Interface {
 public:
  D3D8Resource(D3D8Device* owner, D3DPOOL resourcePool) : ownerDevice(owner), poolKind(resourcePool) {
    deviceHoldResource(ownerDevice, poolKind);
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  D3D8Device* owner() const { return ownerDevice; }
  D3DPOOL resourcePool() const { return poolKind; }

 protected:
  ~D3D8Resource() override { deviceDropResource(ownerDevice, poolKind); }
  HRESULT deviceOf(IDirect3DDevice8** result) {
    if (result == nullptr) return D3DERR_INVALIDCALL;
    *result = deviceInterface(ownerDevice);
    (*result)->AddRef();
    return D3D_OK;
  }

 private:
  D3D8Device* ownerDevice;
  D3DPOOL poolKind;
  ULONG references = 1;
};
