// The shader built-ins: selection, uniform and sampler lookups, uniform
// writes, and the texture stage and texel-size built-ins.
#include "engine/draw/font_sdf.h"
#include "engine/draw/shader_family.h"

#include "engine/buffers/buffer_table.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/matrix.h"
#include "engine/render/shader_state.h"
#include "engine/render/shader_table.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "engine/render/vertex_batch.h"
#include "engine/render/display.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/current_event.h"
#include "engine/vm/error_report.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

void ShaderReal(RValue* result, double value)
{
    result->flags = 0;
    RValue_InitReal(result, value);
}

// The shader index of argument n: a shader ref or a number.
int32_t ShaderArg(const RValue* args, int32_t n) { return Arg_GetRefIndex(args, n, kRefTypeShader, true); }

// The record of argument n; null after "Illegal shader handle".
ShaderRecord* ShaderRecordArg(const RValue* args, int32_t n)
{
    ShaderRecord* record = Shader_Get(ShaderArg(args, n));
    if (record == nullptr)
        ReportRuntimeError("Illegal shader handle");
    return record;
}

void FlushAndApply()
{
    VertexBatch_Flush();
    if (Shader_SwitchPending())
        Shader_ApplyPending();
}

// The texture entry a script's texture value names when it is ready; null otherwise.
TextureEntry* ReadyTexture(const RValue* args, int32_t n)
{
    const TextureValue value = TextureValue_Resolve(Arg_GetNumberOrPtr(args, n));
    int32_t id = -1;
    if (value.kind == TextureValueKind::PageEntry)
        id = value.pageEntry->texturePage;
    else if (value.kind == TextureValueKind::TextureId)
        id = value.textureId;
    if (id < 0 || !Texture_EnsureLoaded(id, false, false, false, true))
        return nullptr;
    return Texture_Find(id);
}

// Reads an array argument; null (reported) when it is not one.
const ArrayRecord* ArrayArg(const RValue* args, int32_t n)
{
    if (RValue_GetKind(&args[n]) != VALUE_ARRAY) {
        ReportRuntimeError("Illegal argument type");
        return nullptr;
    }
    return args[n].arr;
}

void F_ShaderSet(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    if (!Shader_Set(ShaderArg(args, 0)))
        ReportRuntimeError("Illegal shader handle");
}

void F_ShaderReset(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ShaderReal(result, 0);
    Shader_Reset();
}

void F_ShaderCurrent(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ShaderReal(result, Shader_CurrentIndex());
}

void F_ShaderGetName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = ShaderArg(args, 0);
    if (!Shader_Exists(index)) {
        ReportRuntimeError("Illegal shader index %d", index);
        result->flags = 0;
        result->kind = VALUE_UNDEFINED;
        return;
    }
    RValue_InitStringCopy(result, Shader_GetName(index));
}

void F_ShaderGetUniform(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, -1);
    const ShaderRecord* record = ShaderRecordArg(args, 0);
    if (record != nullptr)
        ShaderReal(result, Shader_FindUniform(record, KZGS(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, -1);
    const ShaderRecord* record = ShaderRecordArg(args, 0);
    if (record != nullptr)
        ShaderReal(result, Shader_FindSampler(record, KZGS(args, 1)));
}

void F_ShaderIsCompiled(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    const ShaderRecord* record = ShaderRecordArg(args, 0);
    if (record != nullptr)
        ShaderReal(result, record->hasError ? 0 : 1);
}

void F_ShadersAreSupported(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ShaderReal(result, Display_ShadersSupported() ? 1 : 0);
}

template <bool Ints>
void F_ShaderSetUniformValues(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ShaderReal(result, 0);
    if (argc < 1)
        return;
    FlushAndApply();
    double values[4] = {};
    const int32_t n = std::min(argc - 1, 4);
    for (int32_t i = 0; i < n; ++i)
        values[i] = KZGR(args, i + 1);
    const int32_t handle = KZGI32(args, 0);
    if (Ints)
        Shader_SetUniformIValues(handle, n, values[0], values[1], values[2], values[3]);
    else
        Shader_SetUniformFValues(handle, n, values[0], values[1], values[2], values[3]);
}

template <bool Ints>
void F_ShaderSetUniformArray(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    const ArrayRecord* array = ArrayArg(args, 1);
    if (array == nullptr)
        return;
    FlushAndApply();
    const int32_t count = array->length;
    if (count <= 0 || array->items == nullptr) {
        ReportRuntimeError("Illegal array count");
        return;
    }
    const int32_t handle = KZGI32(args, 0);
    if (Ints) {
        std::vector<int32_t> values(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = KZGI32(array->items, i);
        Shader_SetUniformInts(handle, count, values.data());
    } else {
        std::vector<float> values(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            values[static_cast<size_t>(i)] = static_cast<float>(KZGR(array->items, i));
        Shader_SetUniformFloats(handle, count, values.data());
    }
}

void F_ShaderSetUniformFBuffer(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    const int32_t index = Arg_GetRefIndex(args, 1, kRefTypeBuffer, false);
    IBuffer* buffer = index >= 0 ? Buffer_Get(index) : nullptr;
    if (buffer == nullptr) {
        ReportRuntimeError("Illegal Buffer Index %d", index);
        return;
    }
    const int32_t offset = KZGI32(args, 2);
    if (offset < 0) {
        ReportRuntimeError("Illegal Buffer Offset %d", offset);
        return;
    }
    const int32_t count = KZGI32(args, 3);
    // 64-bit: offset + 4 x count must not wrap past the check.
    if (count <= 0 || int64_t{offset} + int64_t{4} * count > int64_t{buffer->m_size}) {
        ReportRuntimeError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    FlushAndApply();
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), buffer->m_data + offset, 4 * static_cast<size_t>(count));
    Shader_SetUniformFloats(KZGI32(args, 0), count, values.data());
}

void F_ShaderSetUniformMatrix(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    FlushAndApply();
    Matrix world;
    Matrix_Get(kMatrixWorld, &world);
    Shader_SetUniformMatrices(KZGI32(args, 0), 1, world.m);
}

void F_ShaderSetUniformMatrixArray(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    const ArrayRecord* array = ArrayArg(args, 1);
    if (array == nullptr)
        return;
    FlushAndApply();
    const int32_t count = array->length / 16 * 16;
    if (count <= 0 || array->items == nullptr) {
        ReportRuntimeError("Illegal array count");
        return;
    }
    std::vector<float> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>(KZGR(array->items, i));
    Shader_SetUniformMatrices(KZGI32(args, 0), count / 16, values.data());
}

void F_TextureSetStage(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ShaderReal(result, 0);
    VertexBatch_Flush();
    const int32_t stage = KZGI32(args, 0);
    TextureEntry* entry = ReadyTexture(args, 1);
    Graphics_SetTexture(stage, entry != nullptr ? entry->texture : nullptr);
}

void F_TextureGetTexelWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const TextureEntry* entry = ReadyTexture(args, 0);
    ShaderReal(result, entry != nullptr ? entry->texelWidth : 1.0);
}

void F_TextureGetTexelHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const TextureEntry* entry = ReadyTexture(args, 0);
    ShaderReal(result, entry != nullptr ? entry->texelHeight : 1.0);
}

// The code-error location is shader compilation while the report runs.
class ShaderErrorLocation {
public:
    ShaderErrorLocation(const char* name, bool pixelStage) : m_savedEventType(g_EventType)
    {
        g_EventType = -1;
        Error_SetCurrentShader(name, pixelStage);
    }
    ~ShaderErrorLocation()
    {
        Error_SetCurrentShader(nullptr, false);
        g_EventType = m_savedEventType;
    }
    ShaderErrorLocation(const ShaderErrorLocation&) = delete;
    ShaderErrorLocation& operator=(const ShaderErrorLocation&) = delete;

private:
    int32_t m_savedEventType;
};

void ReportShaderError(const char* shaderName, int32_t failingStage, const char* errorText)
{
    ShaderErrorLocation location(shaderName, failingStage == 1);
    ReportRuntimeErrorText(errorText);
}

constexpr BuiltinName kShaderOrder[] = {
    {"shader_set", 1, false},
    {"shader_reset", 1, false},
    {"shader_current", 0, false},
    {"shader_get_name", 1, false},
    {"shader_get_uniform", 2, false},
    {"shader_get_sampler_index", 2, false},
    {"shader_is_compiled", 1, false},
    {"shaders_are_supported", 0, false},
    {"shader_set_uniform_f", -1, false},
    {"shader_set_uniform_i", -1, false},
    {"shader_set_uniform_f_array", 2, false},
    {"shader_set_uniform_i_array", 2, false},
    {"shader_set_uniform_f_buffer", 4, false},
    {"shader_set_uniform_matrix", 1, false},
    {"shader_set_uniform_matrix_array", 2, false},
    {"texture_set_stage", 2, false},
    {"texture_get_texel_width", 1, false},
    {"texture_get_texel_height", 1, false},
};

constexpr BuiltinBinding kShaderBindings[] = {
    {"shader_set", F_ShaderSet},
    {"shader_reset", F_ShaderReset},
    {"shader_current", F_ShaderCurrent},
    {"shader_get_name", F_ShaderGetName},
    {"shader_get_uniform", F_ShaderGetUniform},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex},
    {"shader_is_compiled", F_ShaderIsCompiled},
    {"shaders_are_supported", F_ShadersAreSupported},
    {"shader_set_uniform_f", F_ShaderSetUniformValues<false>},
    {"shader_set_uniform_i", F_ShaderSetUniformValues<true>},
    {"shader_set_uniform_f_array", F_ShaderSetUniformArray<false>},
    {"shader_set_uniform_i_array", F_ShaderSetUniformArray<true>},
    {"shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray},
    {"texture_set_stage", F_TextureSetStage},
    {"texture_get_texel_width", F_TextureGetTexelWidth},
    {"texture_get_texel_height", F_TextureGetTexelHeight},
};

} // namespace

std::span<const BuiltinName> Shader_BuiltinOrder() { return kShaderOrder; }

void ShaderFunctions_Register() { BuiltinFamily_Register(kShaderOrder, {kShaderBindings}); }

void ShaderFamily_Register()
{
    ShaderFunctions_Register();
    VertexFormatFunctions_Register();
    FontEffectFunctions_Register();
}

void ShaderBuiltins_InstallHooks() { Shader_SetErrorHook(ReportShaderError); }
