// The ref type table: the 30 type codes that tag handle values (a ref value
// carries its code in the high 32 bits of the payload and its index in the
// low 32) with the names that messages and printed values use. The codes
// group by their top bits: 0x1000000 + asset kind for assets, 0x2000000 + one
// bit per data-structure kind, 0x4000000 + one bit for instance-like handles,
// 0x8000000 + a number for engine resources.
// Invariant: the table's order is the search order of both lookups.
// May call: nothing.
#pragma once

#include <cstdint>

struct RValue;

constexpr int32_t kRefTypeInstance = 0x4000001;
constexpr int32_t kRefTypeDsList = 0x2000001;
constexpr int32_t kRefTypeDsMap = 0x2000002;
constexpr int32_t kRefTypeDsGrid = 0x2000004;
constexpr int32_t kRefTypeDsQueue = 0x2000008;
constexpr int32_t kRefTypeDsStack = 0x2000010;
constexpr int32_t kRefTypeDsPriority = 0x2000020;
constexpr int32_t kRefTypeObject = 0x1000000;
constexpr int32_t kRefTypeSprite = 0x1000001;
constexpr int32_t kRefTypeSound = 0x1000002;
constexpr int32_t kRefTypeRoom = 0x1000003;
constexpr int32_t kRefTypeBackground = 0x1000004;
constexpr int32_t kRefTypePath = 0x1000005;
constexpr int32_t kRefTypeScript = 0x1000006;
constexpr int32_t kRefTypeFont = 0x1000007;
constexpr int32_t kRefTypeTimeline = 0x1000008;
constexpr int32_t kRefTypeTiles = 0x1000009;
constexpr int32_t kRefTypeShader = 0x100000A;
constexpr int32_t kRefTypeSequence = 0x100000B;
constexpr int32_t kRefTypeAnimCurve = 0x100000C;
constexpr int32_t kRefTypeParticleSystemResource = 0x100000D;
constexpr int32_t kRefTypeDbgRef = 0x4000002;
constexpr int32_t kRefTypeParticleSystemInstance = 0x4000004;
constexpr int32_t kRefTypeParticleEmitter = 0x4000008;
constexpr int32_t kRefTypeParticleType = 0x4000010;
constexpr int32_t kRefTypeBuffer = 0x8000001;
constexpr int32_t kRefTypeVertexBuffer = 0x8000002;
constexpr int32_t kRefTypeVertexFormat = 0x8000003;
constexpr int32_t kRefTypeSurface = 0x8000004;
constexpr int32_t kRefTypeTimeSource = 0x8000005;

struct RefTypeEntry {
    int32_t code;
    const char* name;
};
constexpr int32_t kRefTypeCount = 30;
extern const RefTypeEntry g_RefTypes[kRefTypeCount];

// Exact, case-sensitive; -1 for a name not in the table.
int32_t RefType_FromName(const char* name);
// "unknown" for a code not in the table.
const char* RefType_Name(int32_t code);

// The parts of a ref value's payload.
inline int32_t RefValue_Type(int64_t payload) { return static_cast<int32_t>(static_cast<uint64_t>(payload) >> 32); }
inline int32_t RefValue_Index(int64_t payload) { return static_cast<int32_t>(static_cast<uint32_t>(payload)); }
inline int64_t RefValue_Make(int32_t type, int32_t index)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
                                static_cast<uint32_t>(index));
}
