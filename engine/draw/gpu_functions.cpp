#include "engine/draw/gpu_functions.h"

#include "engine/draw/array_from_reals.h"
#include "engine/layers/view_rect.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"

#include <cmath>

namespace {

constexpr int32_t kStackTop = 50;
constexpr float kGpuDegreesToRadians = 0.017453292f;

struct GpuFunctionState {
    Matrix stack[kStackTop + 1];
    int32_t stackIndex = 0;
    ScriptLight lights[kLightCount];
    bool lighting = false;
    uint32_t ambient = 0xFFFFFFFFu;
};

GpuFunctionState g_gpu;

// A script array of exactly 16 elements read as a matrix; false otherwise
// (not an array, or another length).
enum class MatrixRead { kOk, kNotArray, kBadLength };

MatrixRead ReadMatrix(const RValue* value, Matrix* out)
{
    if (RValue_GetKind(value) != VALUE_ARRAY)
        return MatrixRead::kNotArray;
    const ArrayRecord* record = value->arr;
    if (record == nullptr || record->length != 16)
        return MatrixRead::kBadLength;
    for (int32_t i = 0; i < 16; ++i)
        out->m[i] = static_cast<float>(RValue_AsReal(&record->items[i]));
    return MatrixRead::kOk;
}

void ReturnMatrix(RValue* result, const Matrix& matrix)
{
    double values[16];
    for (int32_t i = 0; i < 16; ++i)
        values[i] = matrix.m[i];
    Array_FromReals(result, values, 16);
}

void ReturnReal(RValue* result, double value)
{
    result->flags = 0;
    RValue_InitReal(result, value);
}

bool LightIndexValid(int32_t index)
{
    if (index >= 0 && index < kLightCount)
        return true;
    ReportRuntimeError("Light index out of range - must be between 0 and 7 (inclusive)");
    return false;
}

void ColourFloats(float out[4], uint32_t colour)
{
    for (int32_t i = 0; i < 4; ++i)
        out[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) * 0.003921569f;
}

bool MatrixType(const RValue* args, int32_t* type)
{
    *type = KZGI32(args, 0);
    if (*type >= 0 && *type <= 2)
        return true;
    ReportRuntimeError("Illegal matrix type");
    return false;
}

void F_MatrixGet(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t type = 0;
    if (!MatrixType(args, &type))
        return;
    Matrix matrix;
    Matrix_Get(type, &matrix);
    ReturnMatrix(result, matrix);
}

void F_MatrixSet(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t type = 0;
    if (!MatrixType(args, &type))
        return;
    Matrix matrix;
    switch (ReadMatrix(&args[1], &matrix)) {
    case MatrixRead::kNotArray: ReportRuntimeError("Illegal argument type, expecting matrix"); return;
    case MatrixRead::kBadLength: ReportRuntimeError("Illegal matrix"); return;
    case MatrixRead::kOk: break;
    }
    if (type == kMatrixWorld) {
        Matrix_Set(kMatrixWorld, matrix);
        return;
    }
    Matrix view;
    Matrix projection;
    Matrix_Get(kMatrixView, &view);
    Matrix_Get(kMatrixProjection, &projection);
    if (type == kMatrixProjection) {
        Matrix_Set(kMatrixProjection, matrix);
        View_RectFromMatrices(view, matrix, nullptr, nullptr);
        return;
    }
    Matrix flip = Matrix_Identity();
    flip.m[5] = -1.0f;
    Matrix flipped;
    Matrix_Multiply(&flipped, projection, flip);
    Matrix_Set(kMatrixView, matrix);
    View_RectFromMatrices(matrix, flipped, nullptr, nullptr);
}

void F_MatrixBuildIdentity(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReturnMatrix(result, Matrix_Identity());
}

void F_MatrixBuild(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 9) {
        ReportRuntimeError("Illegal argument count or type");
        return;
    }
    float a[9];
    for (int32_t i = 0; i < 9; ++i)
        a[i] = static_cast<float>(KZGR(args, i));
    const float rx = -a[3] * kGpuDegreesToRadians, ry = -a[4] * kGpuDegreesToRadians, rz = -a[5] * kGpuDegreesToRadians;
    const float sx = std::sin(rx), cx = std::cos(rx), sy = std::sin(ry), cy = std::cos(ry), sz = std::sin(rz),
                cz = std::cos(rz);
    const float kx = a[6], ky = a[7], kz = a[8];
    Matrix m{};
    m.m[0] = (cz * cy - sx * sz * sy) * kx;
    m.m[1] = (sz * cy + sx * cz * sy) * ky;
    m.m[2] = -sy * cx * kz;
    m.m[4] = -sz * cx * kx;
    m.m[5] = cz * cx * ky;
    m.m[6] = sx * kz;
    m.m[8] = (sx * sz * cy + cz * sy) * kx;
    m.m[9] = (sz * sy - sx * cz * cy) * ky;
    m.m[10] = cy * cx * kz;
    m.m[12] = a[0];
    m.m[13] = a[1];
    m.m[14] = a[2];
    m.m[15] = 1.0f;
    ReturnMatrix(result, m);
}

void F_MatrixBuildLookAt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 9)
        return;
    float v[9];
    for (int32_t i = 0; i < 9; ++i)
        v[i] = static_cast<float>(KZGR(args, i));
    Matrix m;
    Matrix_BuildLookAt(&m, v, v + 3, v + 6);
    ReturnMatrix(result, m);
}

template <void (*Build)(Matrix*, float, float, float, float)>
bool Build4(RValue* result, int32_t argc, RValue* args, float scale0 = 1.0f)
{
    if (argc < 4)
        return false;
    Matrix m;
    Build(&m, static_cast<float>(KZGR(args, 0)) * scale0, static_cast<float>(KZGR(args, 1)),
          static_cast<float>(KZGR(args, 2)), static_cast<float>(KZGR(args, 3)));
    ReturnMatrix(result, m);
    return true;
}

void F_MatrixBuildOrtho(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Build4<Matrix_BuildOrtho>(result, argc, args);
}

void F_MatrixBuildPerspective(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc >= 2 && (KZGR(args, 0) == 0.0 || KZGR(args, 1) == 0.0)) {
        ReportRuntimeError("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    Build4<Matrix_BuildPerspective>(result, argc, args);
}

void F_MatrixBuildPerspectiveFov(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc >= 2 && (KZGR(args, 0) == 0.0 || KZGR(args, 1) == 0.0)) {
        ReportRuntimeError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    Build4<Matrix_BuildPerspectiveFov>(result, argc, args, kGpuDegreesToRadians);
}

void F_MatrixMultiply(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 2) {
        ReportRuntimeError("Illegal argument count expected 2 got %d", argc);
        return;
    }
    Matrix a;
    Matrix b;
    for (int32_t i = 0; i < 2; ++i) {
        switch (ReadMatrix(&args[i], i == 0 ? &a : &b)) {
        case MatrixRead::kNotArray: ReportRuntimeError("Illegal argument type expected array"); return;
        case MatrixRead::kBadLength: ReportRuntimeError("Illegal matrix expected array with 16 elements"); return;
        case MatrixRead::kOk: break;
        }
    }
    Matrix product;
    Matrix_Multiply(&product, a, b);
    ReturnMatrix(result, product);
}

void F_MatrixTransformVertex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Matrix m;
    // Fewer than 16 elements are refused like a value that is not an array.
    if (argc < 4 || ReadMatrix(&args[0], &m) != MatrixRead::kOk) {
        if (argc < 1 || RValue_GetKind(&args[0]) != VALUE_ARRAY || args[0].arr == nullptr ||
            args[0].arr->length < 16) {
            ReportRuntimeError("Illegal argument type");
            return;
        }
        for (int32_t i = 0; i < 16; ++i)
            m.m[i] = static_cast<float>(RValue_AsReal(&args[0].arr->items[i]));
    }
    const float v[4] = {static_cast<float>(KZGR(args, 1)), static_cast<float>(KZGR(args, 2)),
                        static_cast<float>(KZGR(args, 3)), argc >= 5 ? static_cast<float>(KZGR(args, 4)) : 1.0f};
    double out[4];
    for (int32_t c = 0; c < 4; ++c)
        out[c] = v[0] * m.m[c] + v[1] * m.m[4 + c] + v[2] * m.m[8 + c] + v[3] * m.m[12 + c];
    Array_FromReals(result, out, argc >= 5 ? 4 : 3);
}

void F_MatrixStackPush(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Matrix top = g_gpu.stack[g_gpu.stackIndex];
    if (argc >= 1) {
        Matrix m;
        switch (ReadMatrix(&args[0], &m)) {
        case MatrixRead::kNotArray: ReportRuntimeError("matrix_stack_push() - argument must be matrix"); return;
        case MatrixRead::kBadLength: ReportRuntimeError("matrix_stack_push() - matrix not valid"); return;
        case MatrixRead::kOk: break;
        }
        Matrix_Multiply(&top, m, g_gpu.stack[g_gpu.stackIndex]);
    }
    if (g_gpu.stackIndex >= kStackTop) {
        ReportRuntimeError("matrix_stack_push() - stack is full");
        return;
    }
    g_gpu.stack[++g_gpu.stackIndex] = top;
}

void F_MatrixStackPop(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_gpu.stackIndex - 1 < 0) {
        g_gpu.stackIndex = 0;
        g_gpu.stack[0] = Matrix_Identity();
        return;
    }
    --g_gpu.stackIndex;
}

void F_MatrixStackSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Matrix m;
    const MatrixRead read = argc == 1 ? ReadMatrix(&args[0], &m) : MatrixRead::kNotArray;
    if (read == MatrixRead::kNotArray) {
        ReportRuntimeError("matrix_stack_set() - expects matrix");
        return;
    }
    if (read == MatrixRead::kBadLength) {
        ReportRuntimeError("matrix_stack_set() - Illegal matrix");
        return;
    }
    g_gpu.stack[g_gpu.stackIndex] = m;
}

void F_MatrixStackClear(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    g_gpu.stackIndex = 0;
    g_gpu.stack[0] = Matrix_Identity();
}

void F_MatrixStackTop(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReturnMatrix(result, g_gpu.stack[g_gpu.stackIndex]);
}

void F_MatrixStackIsEmpty(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReturnReal(result, g_gpu.stackIndex == 0 ? 1.0 : 0.0);
}

void F_LightDefineAmbient(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_gpu.ambient = KZGU32(args, 0);
    Light_SetAmbient(g_gpu.ambient);
}

void F_LightDefineDirection(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = KZGI32(args, 0);
    if (!LightIndexValid(index))
        return;
    float d[3] = {static_cast<float>(KZGR(args, 1)), static_cast<float>(KZGR(args, 2)),
                  static_cast<float>(KZGR(args, 3))};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& c : d)
        c /= length;
    const uint32_t colour = KZGU32(args, 4) | 0xFF000000u;
    ScriptLight& light = g_gpu.lights[index];
    light.kind = 0;
    light.direction[0] = -d[0];
    light.direction[1] = -d[1];
    light.direction[2] = -d[2];
    light.direction[3] = 1.0f;
    for (float& c : light.positionRange)
        c = 0.0f;
    ColourFloats(light.colour, colour);
    Light_SetDirectional(index, d[0], d[1], d[2], colour);
}

void F_LightDefinePoint(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = KZGI32(args, 0);
    if (!LightIndexValid(index))
        return;
    const float x = static_cast<float>(KZGR(args, 1)), y = static_cast<float>(KZGR(args, 2)),
                z = static_cast<float>(KZGR(args, 3)), range = static_cast<float>(KZGR(args, 4));
    const uint32_t colour = KZGU32(args, 5) | 0xFF000000u;
    ScriptLight& light = g_gpu.lights[index];
    light.kind = 1;
    for (float& c : light.direction)
        c = 0.0f;
    light.positionRange[0] = x;
    light.positionRange[1] = y;
    light.positionRange[2] = z;
    light.positionRange[3] = range;
    ColourFloats(light.colour, colour);
    Light_SetPoint(index, x, y, z, range, colour);
}

void F_LightEnable(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = KZGI32(args, 0);
    if (!LightIndexValid(index))
        return;
    const bool enabled = KZGB(args, 1);
    g_gpu.lights[index].enabled = enabled ? 1.0f : 0.0f;
    Light_SetEnabled(index, enabled);
}

void F_SetLighting(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_gpu.lighting = KZGB(args, 0);
    Graphics_SetLighting(g_gpu.lighting);
}

void F_GetLighting(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReturnReal(result, g_gpu.lighting ? 1.0 : 0.0);
}

void F_LightGetAmbient(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReturnReal(result, static_cast<double>(g_gpu.ambient));
}

void F_LightGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        ReportRuntimeError("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    const int32_t index = KZGI32(args, 0);
    if (index < 0 || index >= kLightCount) {
        ReportRuntimeError("draw_light_get() - light index out of range");
        return;
    }
    const ScriptLight& light = g_gpu.lights[index];
    const float* vector = light.kind == 0 ? light.direction : light.positionRange;
    uint32_t colour = 0;
    for (int32_t i = 0; i < 4; ++i)
        colour |= (static_cast<uint32_t>(light.colour[i] * 255.0f) & 0xFF) << (8 * i);
    const double values[7] = {light.enabled, static_cast<double>(light.kind), vector[0], vector[1], vector[2], vector[3],
                              static_cast<double>(colour)};
    Array_FromReals(result, values, 7);
}

struct GpuBuiltin {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

constexpr GpuBuiltin kGpuBuiltins[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"matrix_stack_push", F_MatrixStackPush, 0},
    {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},
    {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},
    {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
    {"draw_light_define_ambient", F_LightDefineAmbient, 1},
    {"draw_light_define_direction", F_LightDefineDirection, 5},
    {"draw_light_define_point", F_LightDefinePoint, 6},
    {"draw_light_enable", F_LightEnable, 2},
    {"draw_set_lighting", F_SetLighting, 1},
    {"draw_get_lighting", F_GetLighting, 0},
    {"draw_light_get_ambient", F_LightGetAmbient, 0},
    {"draw_light_get", F_LightGet, 1},
};

} // namespace

void GPUFunctions_Register()
{
    g_gpu.stack[0] = Matrix_Identity();
    g_gpu.stackIndex = 0;
    for (const GpuBuiltin& builtin : kGpuBuiltins)
        BuiltinFunction_Register(builtin.name, builtin.handler, builtin.argumentCount);
}

const ScriptLight* GPUFunctions_Light(int32_t index)
{
    return index >= 0 && index < kLightCount ? &g_gpu.lights[index] : nullptr;
}

int32_t GPUFunctions_MatrixStackIndex() { return g_gpu.stackIndex; }
