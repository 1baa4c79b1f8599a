// Input layouts: how a vertex layout key feeds a program's inputs. The key is
// a vertex-format handle (bit 0x1000000) or one of the batch strides 16, 24
// and 36. A layout is a recipe of GL attribute pointers (input i of the
// program at location i) with a vertex array object that remembers the
// buffer it was last pointed at. Colours go as normalised bytes, ubyte4 as
// integers. Each key is tried once per cache, failures included.
// Main thread only.
// May call: the vertex formats, the consoles.
#pragma once

#include <cstdint>
#include <vector>

// Usage codes: 1 POSITION, 2 COLOR, 3 NORMAL, 4 TEXCOORD, 5 BLENDWEIGHT,
// 6 BLENDINDICES, 7 PSIZE, 8 TANGENT, 9 BINORMAL, 10 TESSFACTOR,
// 11 POSITIONT, 12 FOG, 13 DEPTH, 14 SAMPLE.
struct ShaderInput {
    int32_t usage = 4;
    int32_t semanticIndex = 0;
};

// The usage code of a semantic name (any case); 4 for an unknown name.
int32_t ShaderInput_UsageFromName(const char* name);
// "INVALID" for 0, the semantic of 1 to 14, "" beyond.
const char* ShaderInput_UsageName(int32_t usage);

struct InputAttribute {
    uint32_t location = 0;
    int32_t components = 0;
    uint32_t glType = 0;  // GL_FLOAT or GL_UNSIGNED_BYTE
    bool normalised = false;
    bool integer = false;  // glVertexAttribIPointer
    uint32_t offset = 0;
};

struct InputLayout {
    std::vector<InputAttribute> attributes;
    int32_t stride = 0;
    unsigned vao = 0;
    unsigned boundBuffer = 0;
};

struct InputLayoutCacheEntry {
    uint32_t key = 0;
    bool made = false;  // false: no layout for this key
    InputLayout layout;
};

struct InputLayoutCache {
    std::vector<InputLayoutCacheEntry> entries;
    int32_t lastHit = -1;
};

// The cached or new layout of key for inputs; null when the key feeds none
// of them or cannot feed one ("Could not generate input layout ..." once).
const InputLayout* InputLayout_FindOrCreate(uint32_t key, InputLayoutCache* cache, const std::vector<ShaderInput>& inputs);
// Points the layout's vertex array at buffer (a GL array buffer) and binds it.
void InputLayout_Bind(const InputLayout* layout, unsigned buffer);
// Releases the vertex arrays and empties the cache.
void InputLayoutCache_Release(InputLayoutCache* cache);
// Empties the cache without GL calls (the context is gone).
void InputLayoutCache_Forget(InputLayoutCache* cache);
