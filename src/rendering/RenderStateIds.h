#pragma once
// Names for the renderer's own render-state ids, texture-stage ids, write
// gates and pass flags, and for the values drawables give them
// (Renderer::setRenderState, setTextureState, setRenderStateEnabled,
// Renderable::render): one place for the numbering that the scene layer,
// the effects and the parts speak. No drawable writes a bare state number.
namespace RenderStateId {
constexpr int zWrite = 0;
constexpr int zFunction = 1;
constexpr int zBias = 2;
constexpr int cullMode = 3;
constexpr int lighting = 4;
constexpr int shadeMode = 5;
constexpr int fillMode = 6;
constexpr int ambient = 7;
constexpr int alphaTest = 8;
constexpr int sourceBlend = 9;
constexpr int destinationBlend = 10;
constexpr int alphaBlend = 11;
constexpr int blendOperation = 12;
constexpr int vertexBlend = 13;
constexpr int indexedVertexBlend = 14;
constexpr int pointSprite = 15;
constexpr int pointSize = 16;
constexpr int pointScale = 17;
constexpr int pointSizeMin = 18;
constexpr int pointSizeMax = 19;
constexpr int pointScaleA = 20;
constexpr int pointScaleB = 21;
constexpr int pointScaleC = 22;
constexpr int textureFactor = 23;
constexpr int specular = 24;
constexpr int clipPlanes = 25;
constexpr int normalizeNormals = 26;
constexpr int localViewer = 27;
constexpr int stencilEnable = 28;
constexpr int stencilFail = 29;
constexpr int stencilZFail = 30;
constexpr int stencilPass = 31;
constexpr int stencilFunction = 32;
constexpr int stencilReference = 33;
constexpr int stencilMask = 34;
constexpr int stencilWriteMask = 35;
constexpr int fog = 36;
constexpr int fogColor = 37;
constexpr int fogVertexMode = 38;
constexpr int rangeFog = 39;
constexpr int fogStart = 40;
constexpr int fogEnd = 41;
// A second id for the alpha-test switch (the same device state).
constexpr int alphaTestAgain = 42;
constexpr int alphaFunction = 43;
constexpr int alphaReference = 44;
constexpr int colorWrite = 45;
constexpr int count = 46;
}  // namespace RenderStateId

namespace RenderStateValue {
// Booleans.
constexpr int off = 0;
constexpr int on = 1;
// Comparison functions (zFunction, stencilFunction, alphaFunction).
constexpr int compareNever = 0;
constexpr int compareLess = 1;
constexpr int compareEqual = 2;
constexpr int compareLessEqual = 3;
constexpr int compareGreater = 4;
constexpr int compareNotEqual = 5;
constexpr int compareGreaterEqual = 6;
constexpr int compareAlways = 7;
// Cull modes.
constexpr int cullNone = 0;
constexpr int cullClockwise = 1;
constexpr int cullCounterClockwise = 2;
// Shade modes.
constexpr int shadeFlat = 0;
constexpr int shadeGouraud = 1;
constexpr int shadePhong = 2;
// Fill modes.
constexpr int fillPoint = 0;
constexpr int fillWireframe = 1;
constexpr int fillSolid = 2;
// Blend factors.
constexpr int blendZero = 0;
constexpr int blendOne = 1;
constexpr int blendSourceColor = 2;
constexpr int blendInverseSourceColor = 3;
constexpr int blendSourceAlpha = 4;
constexpr int blendInverseSourceAlpha = 5;
constexpr int blendDestinationAlpha = 6;
constexpr int blendInverseDestinationAlpha = 7;
constexpr int blendDestinationColor = 8;
constexpr int blendInverseDestinationColor = 9;
constexpr int blendSourceAlphaSaturate = 10;
constexpr int blendBothSourceAlpha = 11;
constexpr int blendBothInverseSourceAlpha = 12;
// Blend operations.
constexpr int blendAdd = 1;
constexpr int blendSubtract = 2;
constexpr int blendReverseSubtract = 3;
constexpr int blendMin = 4;
constexpr int blendMax = 5;
// Vertex blending.
constexpr int vertexBlendDisable = 0;
constexpr int vertexBlend1Weight = 1;
constexpr int vertexBlend2Weights = 2;
constexpr int vertexBlend3Weights = 3;
constexpr int vertexBlendTweening = 4;
constexpr int vertexBlend0Weights = 5;
// Stencil operations.
constexpr int stencilKeep = 0;
constexpr int stencilZero = 1;
constexpr int stencilReplace = 2;
constexpr int stencilIncrementSaturate = 3;
constexpr int stencilDecrementSaturate = 4;
constexpr int stencilInvert = 5;
constexpr int stencilIncrement = 6;
constexpr int stencilDecrement = 7;
// Fog modes (fogVertexMode).
constexpr int fogNone = 0;
constexpr int fogExp = 1;
constexpr int fogExp2 = 2;
constexpr int fogLinear = 3;
// Colour-write channel bits.
constexpr int writeRed = 1;
constexpr int writeGreen = 2;
constexpr int writeBlue = 4;
constexpr int writeAlpha = 8;
constexpr int writeAll = 15;
}  // namespace RenderStateValue

namespace TextureStateId {
constexpr int addressU = 0;
constexpr int addressV = 1;
constexpr int addressW = 2;
constexpr int borderColor = 3;
constexpr int magFilter = 4;
constexpr int minFilter = 5;
constexpr int mipFilter = 6;
constexpr int mipLodBias = 7;
constexpr int texCoordIndex = 8;
constexpr int transformFlags = 9;
constexpr int colorOp = 10;
constexpr int alphaOp = 11;
constexpr int colorArg1 = 12;
constexpr int colorArg2 = 13;
constexpr int alphaArg1 = 14;
constexpr int alphaArg2 = 15;
constexpr int bumpMatrix00 = 16;
constexpr int bumpMatrix01 = 17;
constexpr int bumpMatrix10 = 18;
constexpr int bumpMatrix11 = 19;
constexpr int count = 20;
}  // namespace TextureStateId

namespace TextureStateValue {
// Addressing.
constexpr int addressWrap = 0;
constexpr int addressMirror = 1;
constexpr int addressClamp = 2;
constexpr int addressBorder = 3;
constexpr int addressMirrorOnce = 4;
// Filters.
constexpr int filterNone = 0;
constexpr int filterPoint = 1;
constexpr int filterLinear = 2;
constexpr int filterAnisotropic = 3;
constexpr int filterFlatCubic = 4;
constexpr int filterGaussianCubic = 5;
// Coordinate sources: added to the stage's own coordinate set number.
constexpr int coordinatesPassThrough = 0;
constexpr int coordinatesCameraSpaceNormal = 1;
constexpr int coordinatesCameraSpacePosition = 2;
constexpr int coordinatesCameraSpaceReflection = 3;
// Transform flags: the number of coordinates kept, plus `projected`.
constexpr int transformDisable = 0;
constexpr int transformCount1 = 1;
constexpr int transformCount2 = 2;
constexpr int transformCount3 = 3;
constexpr int transformCount4 = 4;
constexpr int transformProjected = 8;
// Operations (the device operation's number minus one).
constexpr int opDisable = 0;
constexpr int opSelectArg1 = 1;
constexpr int opSelectArg2 = 2;
constexpr int opModulate = 3;
constexpr int opModulate2x = 4;
constexpr int opModulate4x = 5;
constexpr int opAdd = 6;
constexpr int opAddSigned = 7;
constexpr int opAddSigned2x = 8;
constexpr int opSubtract = 9;
constexpr int opAddSmooth = 10;
constexpr int opBlendDiffuseAlpha = 11;
constexpr int opBlendTextureAlpha = 12;
constexpr int opBlendFactorAlpha = 13;
constexpr int opBlendTextureAlphaPremultiplied = 14;
constexpr int opBlendCurrentAlpha = 15;
constexpr int opPremodulate = 16;
constexpr int opModulateAlphaAddColor = 17;
constexpr int opModulateColorAddAlpha = 18;
constexpr int opModulateInverseAlphaAddColor = 19;
constexpr int opModulateInverseColorAddAlpha = 20;
constexpr int opBumpEnvMap = 21;
constexpr int opBumpEnvMapLuminance = 22;
constexpr int opDotProduct3 = 23;
constexpr int opMultiplyAdd = 24;
constexpr int opLerp = 25;
// Arguments.
constexpr int argCurrent = 0;
constexpr int argDiffuse = 1;
constexpr int argSpecular = 2;
constexpr int argTexture = 3;
constexpr int argTextureFactor = 4;
}  // namespace TextureStateValue

// Write gates (Renderer::setRenderStateEnabled): 0 to 45 are the render state
// of the same id; these three stand for the rest.
namespace RenderGate {
constexpr int deferredMode = 47;
constexpr int textureBinding = 48;
constexpr int textureStates = 49;
}  // namespace RenderGate

// The pass flags of Renderable::render. Most drawers compare the whole value
// with `normal` and `secondMain`, so a value with cube-face bits matches
// neither.
namespace PassFlag {
constexpr int normal = 1;
constexpr int reflection = 2;
constexpr int glow = 4;
constexpr int mirrored = 8;
constexpr int secondMain = 16;
constexpr int depth = 32;
// Cube-map rendering adds (face + 1) << cubeFaceShift, face 0 to 5.
constexpr int cubeFaceShift = 6;
constexpr int cubeFaceMask = 7 << cubeFaceShift;
constexpr int cubeFace(int face) { return (face + 1) << cubeFaceShift; }
}  // namespace PassFlag
