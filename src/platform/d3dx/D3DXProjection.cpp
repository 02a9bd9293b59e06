// The projection matrices: perspective and orthographic, left- and
// right-handed, mapping view-space depth near..far onto 0..1.
#include <cmath>

#include "platform/d3dx/D3DX8Math.h"

// Every builder here writes all sixteen elements for row vectors, with the translation in the last
// row, so a point's w comes from the fourth column. The perspective forms put z or -z there and
// the later divide by w does the foreshortening, while the orthographic forms leave w at 1.
// Opposite edges must differ, and so must near and far, because their differences are divisors.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar) {
  float yScale = 1.0f / std::tan(fovY / 2.0f);
  float xScale = yScale / aspect;
  // With near 1 and far 5 this is 1.25: z = 1 gives (1.25 - 1.25) / 1 = 0, and z = 5 gives (6.25 -
  // 1.25) / 5 = 1.
  float depth = zFar / (zFar - zNear);
  *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, depth, 1, 0, 0, -zNear * depth, 0);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right,
                                             float bottom, float top, float zNear, float zFar) {
  *out = D3DXMATRIX(2 * zNear / (right - left), 0, 0, 0,
                    0, 2 * zNear / (top - bottom), 0, 0,
                    (left + right) / (left - right), (top + bottom) / (bottom - top),
                    zFar / (zFar - zNear), 1,
                    0, 0, zNear * zFar / (zNear - zFar), 0);
  return out;
}

// The view looks down negative z, so w is -z and the whole third row has the opposite sign to the
// left-handed form; the other rows are the same.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float left, float right,
                                             float bottom, float top, float zNear, float zFar) {
  *out = D3DXMATRIX(2 * zNear / (right - left), 0, 0, 0,
                    0, 2 * zNear / (top - bottom), 0, 0,
                    (left + right) / (right - left), (top + bottom) / (top - bottom),
                    zFar / (zNear - zFar), -1,
                    0, 0, zNear * zFar / (zNear - zFar), 0);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zNear, float zFar) {
  *out = D3DXMATRIX(2 / (right - left), 0, 0, 0,
                    0, 2 / (top - bottom), 0, 0,
                    0, 0, 1 / (zFar - zNear), 0,
                    (left + right) / (left - right), (top + bottom) / (bottom - top),
                    zNear / (zNear - zFar), 1);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zNear, float zFar) {
  D3DXMatrixOrthoOffCenterLH(out, left, right, bottom, top, zNear, zFar);
  // Only the factor on z changes sign; the offset in the last row still maps z = -zNear to 0.
  out->_33 = 1 / (zNear - zFar);
  return out;
}
