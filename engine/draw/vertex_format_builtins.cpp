// The vertex-format built-ins: building a format element by element,
// deleting it and describing it as a plain struct.
#include "engine/draw/shader_family.h"

#include "engine/render/vertex_batch.h"
#include "engine/render/vertex_format.h"
#include "engine/runtime/array_owner.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/entry_points.h"

namespace {

void FormatReal(RValue* result, double value)
{
    result->flags = 0;
    RValue_InitReal(result, value);
}

// The named adds: type and usage fixed, messages under the add's own name.
template <uint32_t Type, uint32_t Usage>
void F_VertexFormatAddNamed(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    FormatReal(result, 0);
    const char* name = "vertex_format_add_position";
    if constexpr (Type == kVertexFloat3 && Usage == kUsagePosition)
        name = "vertex_format_add_position_3d";
    else if constexpr (Usage == kUsageColour)
        name = "vertex_format_add_colour";
    else if constexpr (Usage == kUsageNormal)
        name = "vertex_format_add_normal";
    else if constexpr (Usage == kUsageTexcoord)
        name = "vertex_format_add_textcoord";
    const VertexFormatBuilder& builder = VertexFormat_Builder();
    if (builder.format == nullptr) {
        ReportRuntimeError("%s(): haven't started a new format.", name);
        return;
    }
    if (builder.nextBit == 0) {
        ReportRuntimeError("%s(): Too many elements", name);
        return;
    }
    VertexFormat_BuilderAdd(Type, Usage);
}

void F_VertexFormatBegin(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    FormatReal(result, -1);
    if (argc != 0) {
        ReportRuntimeError("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin())
        ReportRuntimeError("vertex_format_begin(): Can't start a new format, still creating another one.");
}

void F_VertexFormatAddCustom(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FormatReal(result, 0);
    const int32_t type = KZGI32(args, 0);
    const int32_t usage = KZGI32(args, 1);
    if (type < 1 || type > 6) {
        ReportRuntimeError("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        ReportRuntimeError("vertex_format_add_custom(): illegal usage");
        return;
    }
    // Without a format, or past 32 elements, the named adds' messages.
    const VertexFormatBuilder& builder = VertexFormat_Builder();
    if (builder.format == nullptr) {
        ReportRuntimeError("vertex_format_add_custom(): haven't started a new format.");
        return;
    }
    if (builder.nextBit == 0) {
        ReportRuntimeError("vertex_format_add_custom(): Too many elements");
        return;
    }
    VertexFormat_BuilderAdd(static_cast<uint32_t>(type), static_cast<uint32_t>(usage));
}

void F_VertexFormatEnd(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    FormatReal(result, -1);
    const uint32_t handle = VertexFormat_End();
    if (handle == 0) {
        ReportRuntimeError("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    result->i64 = RefValue_Make(kRefTypeVertexFormat, static_cast<int32_t>(handle));
    result->flags = 0;
    result->kind = VALUE_REF;
}

// A format handle argument: a "vertex format" ref's handle, or a number.
uint32_t FormatArg(const RValue* args, int32_t n)
{
    if (RValue_GetKind(&args[n]) == VALUE_REF && RefValue_Type(args[n].i64) == kRefTypeVertexFormat)
        return static_cast<uint32_t>(RefValue_Index(args[n].i64));
    return KZGU32(args, n);
}

void F_VertexFormatDelete(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FormatReal(result, 0);
    VertexBatch_Flush();
    VertexFormat_Delete(FormatArg(args, 0));
}

void SetMember(KZObjectBase* object, const char* name, const RValue* value)
{
    RValue* slot = KZObjectBase_GetOrAddMember(object, name);
    if (slot != nullptr)
        RValue_Assign(slot, value);
}

void SetRealMember(KZObjectBase* object, const char* name, double value)
{
    RValue real;
    real.flags = 0;
    RValue_InitReal(&real, value);
    SetMember(object, name, &real);
}

void F_VertexFormatGetInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    result->flags = 0;
    result->kind = VALUE_UNDEFINED;
    const VertexFormat* format = VertexFormat_Get(FormatArg(args, 0));
    if (format == nullptr)
        return;
    RValue_NewStruct(result);
    KZObjectBase* info = result->obj;
    GCOwnerScope owner(info);
    SetRealMember(info, "stride", format->stride);
    SetRealMember(info, "num_elements", static_cast<double>(format->elements.size()));
    RValue elements;
    elements.arr = ArrayRecord_Create();
    elements.flags = 0;
    elements.kind = VALUE_ARRAY;
    {
        ArrayOwnerScope noOwner(nullptr);
        for (int32_t i = static_cast<int32_t>(format->elements.size()); i-- > 0;) {
            const VertexFormatElement& element = format->elements[static_cast<size_t>(i)];
            RValue entry;
            RValue_NewStruct(&entry);
            {
                GCOwnerScope entryOwner(entry.obj);
                SetRealMember(entry.obj, "usage", element.usage);
                SetRealMember(entry.obj, "type", element.type);
                SetRealMember(entry.obj, "size", VertexFormat_TypeSize(element.type));
                SetRealMember(entry.obj, "offset", element.offset);
            }
            ArrayRecord_SetGrow(&elements, &entry, info, i);
            RValue_Release(&entry);
        }
    }
    SetMember(info, "elements", &elements);
    RValue_Release(&elements);
}

constexpr BuiltinName kVertexFormatOrder[] = {
    {"vertex_format_begin", 0, false},
    {"vertex_format_add_position", 0, false},
    {"vertex_format_add_position_3d", 0, false},
    {"vertex_format_add_colour", 0, false},
    {"vertex_format_add_color", 0, false},
    {"vertex_format_add_normal", 0, false},
    {"vertex_format_add_textcoord", 0, false},
    {"vertex_format_add_texcoord", 0, false},
    {"vertex_format_add_custom", 2, false},
    {"vertex_format_end", 0, false},
    {"vertex_format_delete", 1, false},
    {"vertex_format_get_info", 1, false},
};

constexpr BuiltinBinding kVertexFormatBindings[] = {
    {"vertex_format_begin", F_VertexFormatBegin},
    {"vertex_format_add_position", F_VertexFormatAddNamed<kVertexFloat2, kUsagePosition>},
    {"vertex_format_add_position_3d", F_VertexFormatAddNamed<kVertexFloat3, kUsagePosition>},
    {"vertex_format_add_colour", F_VertexFormatAddNamed<kVertexColour, kUsageColour>},
    {"vertex_format_add_color", F_VertexFormatAddNamed<kVertexColour, kUsageColour>},
    {"vertex_format_add_normal", F_VertexFormatAddNamed<kVertexFloat3, kUsageNormal>},
    {"vertex_format_add_textcoord", F_VertexFormatAddNamed<kVertexFloat2, kUsageTexcoord>},
    {"vertex_format_add_texcoord", F_VertexFormatAddNamed<kVertexFloat2, kUsageTexcoord>},
    {"vertex_format_add_custom", F_VertexFormatAddCustom},
    {"vertex_format_end", F_VertexFormatEnd},
    {"vertex_format_delete", F_VertexFormatDelete},
    {"vertex_format_get_info", F_VertexFormatGetInfo},
};

} // namespace

std::span<const BuiltinName> VertexFormat_BuiltinOrder() { return kVertexFormatOrder; }

void VertexFormatFunctions_Register() { BuiltinFamily_Register(kVertexFormatOrder, {kVertexFormatBindings}); }
