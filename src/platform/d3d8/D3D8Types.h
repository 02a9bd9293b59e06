#pragma once
// The basic value structures of the Direct3D 8 interface, shared by the
// device layer and the math layer. Row vectors, row-major matrices: the
// translation sits in the fourth row (_41, _42, _43).
#include "platform/d3d8/D3D8Formats.h"
#include "platform/sys/WinTypes.h"

using D3DCOLOR = uint32_t;

struct D3DVECTOR {
  float x;
  float y;
  float z;
};

struct D3DCOLORVALUE {
  float r;
  float g;
  float b;
  float a;
};

struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

// The target rectangle of the device and its depth range; also the screen
// mapping of the math layer's projection of a point.
struct D3DVIEWPORT8 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
};
