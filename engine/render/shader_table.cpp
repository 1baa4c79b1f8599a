#include "engine/render/shader_table.h"

#include "engine/datafile/chunk_table.h"
#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/render/display.h"
#include "engine/render/shader_program.h"
#include "engine/render/shader_state.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* kSHDR = "SHDR";
constexpr uint32_t kExtensionBit = 0x80000000u;
constexpr size_t kRecordFixedSize = 0x2C;
constexpr int32_t kAttributeLimit = 1 << 16;
constexpr const char* kBuiltinUniformNames[6] = {"vn_Matrices",     "vn_Lights_Direction", "vn_Lights_PosRange",
                                                 "vn_Lights_Colour", "vn_AmbientColour",    "vn_LightingEnabled"};

struct ShaderTable {
    std::vector<std::unique_ptr<ShaderRecord>> slots;  // null: no record at that index
    // The data file the records' blocks lie in (the loaded file, or a test's bytes).
    const uint8_t* file = nullptr;
    size_t fileSize = 0;
    std::vector<ShaderRecord*> waitingForDevice;
};
ShaderTable g_shaderTable;

bool ShaderLoadError(size_t offset, const std::string& what)
{
    GameData_LoadError(kSHDR, offset, what);
    return false;
}

// A zero-terminated text at an absolute offset; false when it runs out of the file.
bool ReadZeroText(const DataBlock& block, uint32_t offset, std::string* out)
{
    out->clear();
    if (offset == 0)
        return true;
    if (offset >= block.Size())
        return false;
    const uint8_t* start = block.Bytes() + offset;
    const void* end = std::memchr(start, 0, block.Size() - offset);
    if (end == nullptr)
        return false;
    out->assign(reinterpret_cast<const char*>(start), static_cast<const uint8_t*>(end) - start);
    return true;
}

// The text of a one-block record: up to its zero byte or the file's end.
std::string BlockText(uint32_t offset)
{
    const ShaderTable& t = g_shaderTable;
    if (offset >= t.fileSize)
        return std::string();
    const uint8_t* start = t.file + offset;
    const void* end = std::memchr(start, 0, t.fileSize - offset);
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - start)
                                         : t.fileSize - offset;
    return std::string(reinterpret_cast<const char*>(start), length);
}

bool ReadRecord(const DataBlock& block, uint32_t at, ShaderRecord* record)
{
    uint32_t nameOffset = 0;
    uint32_t type = 0;
    int32_t attributeCount = 0;
    if (!block.Contains(at, kRecordFixedSize))
        return ShaderLoadError(at, "shader record at " + std::to_string(at) + " runs past the end of the file");
    block.Read(at, &nameOffset);
    block.Read(at + 4, &type);
    for (size_t i = 0; i < 6; ++i)
        block.Read(at + 8 + 4 * i, &record->keptOffsets[i]);
    block.Read(at + 0x20, &record->vertex.offset);
    block.Read(at + 0x24, &record->pixel.offset);
    block.Read(at + 0x28, &attributeCount);
    if (!ReadZeroText(block, nameOffset, &record->name))
        return ShaderLoadError(at, "shader name offset " + std::to_string(nameOffset) + " lies outside the file");
    record->typeCode = type & ~kExtensionBit;
    for (const ShaderStageBlock* stage : {&record->vertex, &record->pixel}) {
        if (stage->offset != 0 && stage->offset >= block.Size())
            return ShaderLoadError(at + (stage == &record->vertex ? 0x20 : 0x24),
                             "shader stage block offset " + std::to_string(stage->offset) + " lies outside the file");
    }
    if (attributeCount < 0 || attributeCount > kAttributeLimit ||
        !block.Contains(at + kRecordFixedSize, 4 * size_t(attributeCount)))
        return ShaderLoadError(at + 0x28, "shader attribute count " + std::to_string(attributeCount) + " runs past the file");
    for (int32_t i = 0; i < attributeCount; ++i) {
        uint32_t offset = 0;
        const size_t field = at + kRecordFixedSize + 4 * size_t(i);
        block.Read(field, &offset);
        std::string name;
        if (!ReadZeroText(block, offset, &name))
            return ShaderLoadError(field, "shader attribute name offset " + std::to_string(offset) + " lies outside the file");
        record->attributes.push_back(std::move(name));
    }
    if ((type & kExtensionBit) != 0) {
        const size_t versionAt = at + kRecordFixedSize + 4 * size_t(attributeCount);
        int32_t version = 0;
        if (!block.Read(versionAt, &version))
            return ShaderLoadError(versionAt, "shader extension version runs past the end of the file");
        if (version >= 1) {
            if (!block.Contains(versionAt + 4, 32))
                return ShaderLoadError(versionAt + 4, "shader extension pairs run past the end of the file");
            for (size_t p = 0; p < 4; ++p) {
                block.Read(versionAt + 4 + 8 * p, &record->keptPairs[p][0]);
                block.Read(versionAt + 8 + 8 * p, &record->keptPairs[p][1]);
            }
        }
    }
    return true;
}

// A record with both blocks: both must parse; the load fails otherwise.
bool CheckBlocks(const ShaderRecord& record)
{
    if (record.vertex.offset == 0 || record.pixel.offset == 0)
        return true;
    for (const ShaderStageBlock* stage : {&record.vertex, &record.pixel}) {
        ShaderBlockList list;
        std::string reason;
        size_t where = 0;
        if (!ShaderBlock_Parse(g_shaderTable.file, g_shaderTable.fileSize, stage->offset, &list, &reason, &where))
            return ShaderLoadError(where, reason + " (shader \"" + record.name + "\")");
    }
    return true;
}

void MarkInvalid(ShaderRecord* record)
{
    DebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                         record->name.c_str());
    record->hasError = true;
    record->errorText = "Invalid shader";
}

} // namespace

bool SHDR_Load(const DataBlock& block, size_t payload, uint32_t size)
{
    Shader_ResetTable();
    g_shaderTable.file = block.Bytes();
    g_shaderTable.fileSize = block.Size();
    uint32_t count = 0;
    if (size < 4 || !block.Read(payload, &count))
        return ShaderLoadError(payload, "no shader count");
    if (count > (size - 4) / 4)
        return ShaderLoadError(payload, "shader count " + std::to_string(count) + " runs past the chunk");
    for (uint32_t slot = 0; slot < count; ++slot) {
        uint32_t at = 0;
        block.Read(payload + 4 + 4 * size_t(slot), &at);
        if (at == 0)
            continue;
        auto record = std::make_unique<ShaderRecord>();
        record->index = static_cast<int32_t>(g_shaderTable.slots.size());
        if (!ReadRecord(block, at, record.get()) || !CheckBlocks(*record)) {
            Shader_ResetTable();
            return false;
        }
        ShaderRecord* raw = record.get();
        g_shaderTable.slots.push_back(std::move(record));
        if (!Display_HasDevice() && raw->vertex.offset != 0 && raw->pixel.offset != 0) {
            g_shaderTable.waitingForDevice.push_back(raw);
            continue;
        }
        if (!Shader_Compile(raw) && !raw->hasError)
            MarkInvalid(raw);
    }
    return true;
}

void Shader_ResetTable()
{
    ShaderState_Reset();
    ShaderPrograms_FreeAll();
    g_shaderTable = ShaderTable{};
}

void ShaderChunk_Install() { Chunk_SetReader(kSHDR, SHDR_Load, Shader_ResetTable); }

ShaderRecord* Shader_Get(int32_t index)
{
    return index >= 0 && index < Shader_Count() ? g_shaderTable.slots[static_cast<size_t>(index)].get() : nullptr;
}

bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }
int32_t Shader_Count() { return static_cast<int32_t>(g_shaderTable.slots.size()); }

const char* Shader_GetName(int32_t index)
{
    const ShaderRecord* record = Shader_Get(index);
    return record != nullptr ? record->name.c_str() : "<undefined>";
}

int32_t Shader_FindByName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (const auto& record : g_shaderTable.slots) {
        if (record != nullptr && record->name == name)
            return record->index;
    }
    return -1;
}

void Shader_ListIndices(std::vector<int32_t>* list)
{
    for (const auto& record : g_shaderTable.slots) {
        if (record != nullptr)
            list->push_back(record->index);
    }
}

bool Shader_Compile(ShaderRecord* record)
{
    if (record == nullptr)
        return false;
    const bool hasVertex = record->vertex.offset != 0;
    const bool hasPixel = record->pixel.offset != 0;
    if (hasVertex && hasPixel) {
        ShaderBlockList lists[2];
        const ShaderStageBlock* stages[2] = {&record->vertex, &record->pixel};
        for (int s = 0; s < 2; ++s) {
            std::string reason;
            size_t where = 0;
            ShaderBlock_Parse(g_shaderTable.file, g_shaderTable.fileSize, stages[s]->offset, &lists[s], &reason,
                              &where);
        }
        const int32_t program = ShaderProgram_Create(std::move(lists[0]), std::move(lists[1]));
        if (program < 0) {
            record->hasError = true;
            record->failingStage = program == -1 ? 0 : 1;
            record->errorText = program == -1 ? "Vertex shader not compatible with this device"
                                              : "Pixel shader not compatible with this device";
            record->program = -1;
            return false;
        }
        record->program = program;
        record->hasError = false;
        record->errorText.clear();
        record->baseTextureSlot = Shader_FindSampler(record, "vn_BaseTexture");
        for (int32_t i = 0; i < 6; ++i)
            record->builtinUniforms[i] = Shader_FindUniform(record, kBuiltinUniformNames[i]);
        return true;
    }
    record->program = -1;
    if (hasVertex || hasPixel) {
        record->hasError = true;
        record->failingStage = hasVertex ? 0 : 1;
        record->errorText = BlockText(hasVertex ? record->vertex.offset : record->pixel.offset);
    }
    return false;
}

void ShaderRecords_CompilePending()
{
    std::vector<ShaderRecord*> waiting;
    waiting.swap(g_shaderTable.waitingForDevice);
    for (ShaderRecord* record : waiting) {
        if (!Shader_Compile(record) && !record->hasError)
            MarkInvalid(record);
    }
}

int32_t Shader_FindUniform(const ShaderRecord* record, const char* name)
{
    if (record == nullptr || name == nullptr)
        return -1;
    const ShaderProgram* program = ShaderProgram_Get(record->program);
    if (program == nullptr)
        return -1;
    const std::string prefixed = std::string("_") + name;
    for (size_t i = 0; i < program->uniforms.size(); ++i) {
        const std::string& candidate = program->uniforms[i].name;
        if (candidate == name || candidate == prefixed)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Shader_FindSampler(const ShaderRecord* record, const char* name)
{
    if (record == nullptr || name == nullptr)
        return -1;
    const ShaderProgram* program = ShaderProgram_Get(record->program);
    if (program == nullptr)
        return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const ShaderSampler& sampler : program->samplers) {
        if (sampler.name == name || sampler.name == prefixed)
            return sampler.slot;
    }
    return -1;
}
