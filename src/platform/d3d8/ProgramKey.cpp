/*
 * Brings a program key to a common form, so that settings that make no difference to the program
 * do not make keys differ. canonicalize settles the texture stages first, because the vertex
 * inputs kept afterwards are those the surviving stages read. It has to run once on a freshly
 * filled key: it leaves texSetCount at 0, and a second run would then clear the set sizes.
 */
#include "platform/d3d8/ProgramKey.h"

#include "platform/d3d8/d3d8.h"

namespace {

// The mask drops the complement and alpha-replicate modifiers, so a modified texture argument
// counts too.
bool argumentIsTexture(uint8_t arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

bool readsTexture(uint8_t op, uint8_t arg0, uint8_t arg1, uint8_t arg2) {
  // These two take their blend factor from the texture's alpha, whatever the arguments name.
  if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
  return (operationReadsArgument(op, 0) && argumentIsTexture(arg0)) ||
         (operationReadsArgument(op, 1) && argumentIsTexture(arg1)) ||
         (operationReadsArgument(op, 2) && argumentIsTexture(arg2));
}

void keepReadArguments(uint8_t op, uint8_t& arg0, uint8_t& arg1, uint8_t& arg2) {
  if (!operationReadsArgument(op, 0)) arg0 = 0;
  if (!operationReadsArgument(op, 1)) arg1 = 0;
  if (!operationReadsArgument(op, 2)) arg2 = 0;
}

void disableAlpha(StageKey& st) { st.alphaOp = D3DTOP_DISABLE; }

// Ends the cascade at stage `s`: it and every later stage are off.
void endCascade(ProgramKey& key, int s) {
  for (int later = s; later < 8; ++later) key.stage[later] = StageKey{};
  // The explicit D3DTOP_DISABLE marks the end: normalizeVertexInputs stops there and does not
  // reach the cleared stages behind it.
  if (s < 8) key.stage[s].colorOp = D3DTOP_DISABLE;
}

void normalizeStages(ProgramKey& key) {
  for (int s = 0; s < 8; ++s) {
    StageKey& st = key.stage[s];
    const auto texture = static_cast<StageTexture>(st.texture);
    if (st.colorOp == D3DTOP_DISABLE || st.colorOp == 0 || st.colorOp > D3DTOP_LERP ||
        (texture == StageTexture::none && colourReadsTexture(st))) {
      endCascade(key, s);
      return;
    }
    // The dot product fills alpha too; an alpha operation reading a missing
    // texture passes the current alpha on.
    if (st.colorOp == D3DTOP_DOTPRODUCT3 || st.alphaOp == 0 || st.alphaOp > D3DTOP_LERP ||
        (texture == StageTexture::none && alphaReadsTexture(st))) {
      // Changes only the operation; keepReadArguments below then clears the alpha arguments, as a
      // disabled operation reads none.
      disableAlpha(st);
    }
    // A bump stage hands the current colour on; its arguments only decide
    // whether it has a texture to read (above).
    if (isBumpOperation(st.colorOp)) {
      st.colorArg0 = st.colorArg1 = st.colorArg2 = 0;
    } else {
      keepReadArguments(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2);
    }
    keepReadArguments(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2);
    // Coordinate settings matter only to a stage that samples, so leftovers are cleared. A bump
    // stage still counts as sampling although its arguments are now 0.
    if (!stageSamples(st)) {
      st.texture = static_cast<uint8_t>(StageTexture::none);
      st.texCoordSet = st.texCoordMode = st.transformCount = st.projected = 0;
    }
  }
}

// The vertex inputs and switches that only some code reads.
void normalizeVertexInputs(ProgramKey& key) {
  bool normalsRead = key.lighting != 0;
  bool eyeRead = key.lighting != 0;
  uint8_t setSizes[8] = {};
  for (int s = 0; s < 8 && key.stage[s].colorOp != D3DTOP_DISABLE; ++s) {
    const StageKey& st = key.stage[s];
    if (!stageSamples(st)) continue;
    if (st.texCoordMode == 1 || st.texCoordMode == 3) normalsRead = true;
    if (st.texCoordMode == 3) eyeRead = true;
    // With sizes 2 and 3 and only set 1 sampled, the result is 0, 3 and then zeros. A set number
    // at or past texSetCount adds no size.
    if (st.texCoordMode == 0 && st.texCoordSet < key.texSetCount) setSizes[st.texCoordSet] = key.texSetSize[st.texCoordSet];
  }
  for (int set = 0; set < 8; ++set) key.texSetSize[set] = setSizes[set];
  key.texSetCount = 0;
  if (key.transformed || !normalsRead) key.normal = 0;
  // Has to follow the line above: normalize goes when the normal it acts on has gone.
  if (!key.normal) key.normalize = 0;
  if (!eyeRead) key.localViewer = 0;
  if (!key.points) key.pointSize = 0;
  // Blend values 1 to 3 all give 1 and others 0, so this ends as a yes or no and not as a number
  // of weights.
  key.weightCount = key.vertexBlend >= 1 && key.vertexBlend <= 3 ? 1 : 0;
  key.blendIndices = key.indexedBlend;
  // A test that always passes rejects nothing, so it shares the value 0.
  if (key.alphaFunc == D3DCMP_ALWAYS) key.alphaFunc = 0;
  // Unlit vertices without a specular colour add black.
  if (!key.lighting && !key.specular) key.specularEnable = 0;
}

}  // namespace

bool operationReadsArgument(uint8_t op, int argument) {
  switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_SELECTARG1: return argument == 1;
    case D3DTOP_SELECTARG2: return argument == 2;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return true;
    // Argument 0 is left to the two three-argument operations above.
    default: return argument == 1 || argument == 2;
  }
}

bool isBumpOperation(uint8_t op) { return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE; }

bool colourReadsTexture(const StageKey& s) { return readsTexture(s.colorOp, s.colorArg0, s.colorArg1, s.colorArg2); }

bool alphaReadsTexture(const StageKey& s) {
  return s.alphaOp != D3DTOP_DISABLE && readsTexture(s.alphaOp, s.alphaArg0, s.alphaArg1, s.alphaArg2);
}

bool stageSamples(const StageKey& s) {
  return colourReadsTexture(s) || alphaReadsTexture(s) || isBumpOperation(s.colorOp);
}

void ProgramKey::canonicalize() {
  normalizeStages(*this);
  normalizeVertexInputs(*this);
}
