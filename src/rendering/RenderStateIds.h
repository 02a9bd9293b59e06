#pragma once
// Names for the renderer's own render-state ids and the values drawables
// give them (Renderer::setRenderState): one place for the numbering that the
// scene layer, the effects and the parts speak.
namespace RenderStateId {
constexpr int zWrite = 0;
constexpr int zFunction = 1;
constexpr int cullMode = 3;
constexpr int lighting = 4;
constexpr int shadeMode = 5;
constexpr int sourceBlend = 9;
constexpr int destinationBlend = 10;
constexpr int alphaBlend = 11;
constexpr int blendOperation = 12;
constexpr int textureFactor = 23;
constexpr int stencilEnable = 28;
constexpr int stencilFail = 29;
constexpr int stencilZFail = 30;
constexpr int stencilPass = 31;
constexpr int stencilFunction = 32;
constexpr int stencilReference = 33;
constexpr int stencilMask = 34;
constexpr int stencilWriteMask = 35;
constexpr int fogColor = 37;
}  // namespace RenderStateId

namespace RenderStateValue {
constexpr int cullNone = 0;
constexpr int cullClockwise = 1;
constexpr int cullCounterClockwise = 2;
constexpr int shadeFlat = 0;
constexpr int shadeGouraud = 1;
constexpr int compareLessEqual = 3;
constexpr int compareAlways = 7;
constexpr int stencilKeep = 0;
constexpr int stencilReplace = 2;
constexpr int stencilIncrement = 6;
constexpr int stencilDecrement = 7;
constexpr int blendZero = 0;
constexpr int blendOne = 1;
constexpr int blendSourceColor = 2;
constexpr int blendSourceAlpha = 4;
constexpr int blendInverseSourceAlpha = 5;
constexpr int blendAdd = 1;
}  // namespace RenderStateValue
