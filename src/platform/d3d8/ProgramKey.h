#pragma once
// The states that change the generated fixed-function program, packed into
// one byte-comparable key. Everything else (matrices, colours, light
// parameters, fog range, reference values) is a uniform. A canonical key
// keeps only what changes the generated code: stages after the end of the
// cascade, arguments an operation does not read, coordinates of stages that
// sample nothing and vertex inputs no code reads are zero, so set-ups that
// draw alike share one program.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

// What a texture stage samples.
enum class StageTexture : uint8_t { none = 0, flat2D = 1, cube = 2, depth = 3 };

struct StageKey {
  uint8_t colorOp;      // D3DTOP_*
  uint8_t colorArg0;    // D3DTA_* with modifier bits
  uint8_t colorArg1;
  uint8_t colorArg2;
  uint8_t alphaOp;
  uint8_t alphaArg0;
  uint8_t alphaArg1;
  uint8_t alphaArg2;
  uint8_t resultArg;    // D3DTA_CURRENT or D3DTA_TEMP
  uint8_t texture;      // StageTexture
  uint8_t texCoordSet;  // vertex set the stage reads (0-7)
  uint8_t texCoordMode; // 0 passthru, 1 camera-space normal, 2 position, 3 reflection vector
  uint8_t transformCount;  // D3DTTFF_COUNTn, 0 when disabled
  uint8_t projected;
};

struct ProgramKey {
  // Vertex input.
  uint8_t transformed;   // XYZRHW
  uint8_t normal;
  uint8_t diffuse;
  uint8_t specular;
  uint8_t pointSize;
  uint8_t texSetCount;
  uint8_t texSetSize[8];
  uint8_t weightCount;   // stored blend weights
  uint8_t blendIndices;  // UBYTE4 indices present
  uint8_t vertexBlend;   // D3DVBF_* (0 disabled, 1-3 weights, 4 zero weights)
  uint8_t indexedBlend;
  // Lighting.
  uint8_t lighting;
  uint8_t lightCount;
  uint8_t lightType[8];  // D3DLIGHTTYPE of each enabled light, in index order
  uint8_t normalize;
  uint8_t localViewer;
  uint8_t colorVertex;
  uint8_t diffuseSource;
  uint8_t specularSource;
  uint8_t ambientSource;
  uint8_t emissiveSource;
  uint8_t specularEnable;
  // Fog.
  uint8_t fog;
  uint8_t fogVertexMode;
  uint8_t fogTableMode;
  uint8_t rangeFog;
  // Pixel stage.
  uint8_t alphaFunc;     // D3DCMP_*, 0 when alpha testing is off
  uint8_t flatShade;
  uint8_t points;        // the draw is a point list
  uint8_t pointSprite;   // points take every stage's coordinates across the sprite
  uint8_t pointScale;    // point size shrinks with the distance
  uint8_t clipping;      // user clip planes are on
  StageKey stage[8];

  bool operator==(const ProgramKey& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
  bool operator!=(const ProgramKey& other) const { return !(*this == other); }

  // Applies the stage rules to a key filled from the states as they are (a
  // stage whose operation reads a texture it does not have acts as disabled
  // for that operation: colour ends the cascade, alpha passes the current
  // alpha on) and zeroes what no generated code reads.
  void canonicalize();
};

// Whether operation `op` (D3DTOP_*) reads its argument 0, 1 or 2.
bool operationReadsArgument(uint8_t op, int argument);
// Whether the stage's colour operation reads its texture.
bool colourReadsTexture(const StageKey& stage);
// Whether the stage's alpha operation reads its texture.
bool alphaReadsTexture(const StageKey& stage);
// Whether the stage samples its texture: an operation reads it, or it is a
// bump stage whose values move the next stage's coordinates.
bool stageSamples(const StageKey& stage);
bool isBumpOperation(uint8_t op);

struct ProgramKeyHash {
  // Eight bytes at a time, the tail byte by byte.
  size_t operator()(const ProgramKey& key) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
    uint64_t hash = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= sizeof(key); i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      hash = (hash ^ word) * 1099511628211ull;
      hash ^= hash >> 29;
    }
    for (; i < sizeof(key); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return static_cast<size_t>(hash);
  }
};
