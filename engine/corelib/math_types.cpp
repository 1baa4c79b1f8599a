#include "engine/corelib/math_types.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/corelib/math_family.h"
#include "engine/corelib/utf8_text.h"
#include "engine/ds/ds_tables.h"
#include "engine/world/asset_names.h"
#include "engine/world/debug_value_refs.h"
#include "engine/world/objects.h"
#include "engine/world/room_table.h"
#include "engine/world/time_sources.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/js_conversions.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/string_parse.h"
#include "engine/runtime/strings.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"

namespace {

void SetBool(RValue* result, bool truth)
{
    result->flags = 0;
    RValue_InitBool(result, truth);
}

bool KindIs(const RValue* args, int32_t argc, uint32_t kind) { return argc >= 1 && args[0].kind == kind; }

// Reads the argument as a real with reports suppressed: a value that is not
// a number reads as whatever the conversion falls back to.
double QuietReal(const RValue* value)
{
    const bool catching = Error_IsCatching();
    const bool happened = Error_Happened();
    Error_SetCatching(true);
    const double real = RValue_ToReal(value);
    Error_SetCatching(catching);
    Error_SetHappened(happened);
    return real;
}

// --- kind tests -----------------------------------------------------------

void F_IsBool(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_BOOL));
}
void F_IsReal(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_REAL));
}
void F_IsString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_STRING));
}
void F_IsArray(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_ARRAY));
}
void F_IsUndefined(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_UNDEFINED));
}
void F_IsInt32(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_INT32));
}
void F_IsInt64(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_INT64));
}
void F_IsPtr(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_PTR));
}
void F_IsHandle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, argc >= 1 && RValue_GetKind(&args[0]) == VALUE_REF);
}

void F_IsNumeric(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    bool numeric = false;
    if (argc >= 1) {
        switch (RValue_GetKind(&args[0])) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            numeric = true;
            break;
        default:
            break;
        }
    }
    SetBool(result, numeric);
}

void F_IsStruct(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_OBJECT) && args[0].obj != nullptr &&
                        args[0].obj->m_kind != OBJECT_KIND_INSTANCE);
}

void F_IsMethod(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, KindIs(args, argc, VALUE_OBJECT) && JS_IsCallable(&args[0]));
}

void F_IsCallable(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, argc >= 1 && RValue_IsMethodOrScriptIndex(&args[0]));
}

void F_IsNan(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        SetBool(result, true);
        return;
    }
    const RValue* value = &args[0];
    switch (RValue_GetKind(value)) {
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        double parsed = 0.0;
        SetBool(result, text == nullptr || text[0] == '\0' || !String_ParseNumber(text, &parsed));
        return;
    }
    case VALUE_ARRAY:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        SetBool(result, true);
        return;
    default:
        SetBool(result, std::isnan(QuietReal(value)));
        return;
    }
}

void F_IsInfinity(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, argc >= 1 && std::isinf(QuietReal(&args[0])));
}

// --- conversions ----------------------------------------------------------

void F_Real(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    result->flags = 0;
    if (argc < 1) {
        RValue_InitReal(result, 0.0);
        return;
    }
    RValue_InitReal(result, args[0].kind == VALUE_REAL ? args[0].real : RValue_ToReal(&args[0]));
}

void F_Bool(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, argc >= 1 && RValue_ToBool(&args[0]));
}

void F_Int64(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    result->flags = 0;
    RValue_InitInt64(result, argc >= 1 ? RValue_ToInt64(&args[0]) : 0);
}

void F_Ptr(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int64_t raw = argc >= 1 ? RValue_ToPointer(&args[0]) : 0;
    result->i64 = raw;
    result->flags = 0;
    result->kind = VALUE_PTR;
}

void F_Typeof(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || RValue_GetKind(&args[0]) == VALUE_UNSET) {
        ReportRuntimeError("typeof : argument is unset");
        return;
    }
    // The kind names are literals: the string shares them.
    RValue_MakeConstString(result, RValue_KindName(&args[0]));
}

// --- characters -------------------------------------------------------------

void F_Chr(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const auto code = static_cast<uint32_t>(argc >= 1 ? KZGI32(args, 0) : 0);
    char text[5] = {};
    if (code == 0) {
        // the empty string
    } else if (code < 0x80) {
        text[0] = static_cast<char>(code);
    } else if (code < 0x800) {
        text[0] = static_cast<char>(0xC0 | (code >> 6));
        text[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text[0] = static_cast<char>(0xE0 | (code >> 12));
        text[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text[0] = static_cast<char>(0xF0 | ((code >> 18) & 7));
        text[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[3] = static_cast<char>(0x80 | (code & 0x3F));
    }
    RValue_InitStringCopy(result, text);
}

void F_AnsiChar(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char text[2] = {static_cast<char>((argc >= 1 ? KZGI32(args, 0) : 0) & 0xFF), '\0'};
    RValue_InitStringCopy(result, text);
}

void F_Ord(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* cursor = argc >= 1 ? KZGS(args, 0) : "";
    result->flags = 0;
    RValue_InitReal(result, static_cast<double>(Utf8_GetChar(cursor)));
}

// --- instanceof ---------------------------------------------------------------

void F_Instanceof(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        ReportRuntimeError("too many arguments to instanceof");
        return;
    }
    if (args[0].kind != VALUE_OBJECT || args[0].obj == nullptr)
        return;
    KZObjectBase* object = args[0].obj;
    switch (object->m_kind) {
    case OBJECT_KIND_INSTANCE:
        RValue_MakeConstString(result, "instance");
        return;
    case OBJECT_KIND_SCRIPT_PROPERTY:
        RValue_MakeConstString(result, "accessor");
        return;
    case OBJECT_KIND_METHOD:
        RValue_MakeConstString(result, "function");
        return;
    case OBJECT_KIND_WEAKREF:
        RValue_MakeConstString(result, "weakref");
        return;
    case OBJECT_KIND_STRUCT:
        break;
    default:
        return;
    }
    const char* name = object->m_prototype != nullptr ? object->m_prototype->m_className : object->m_className;
    if (name == nullptr) {
        RValue_MakeConstString(result, object == g_GlobalObject ? "global" : "<unknown>");
        return;
    }
    if (std::strncmp(name, "vsl_Script", 10) == 0) {
        // A constructor's class is its script: the name after "vsl_Script_".
        RValue_InitStringCopy(result, std::strlen(name) > 11 ? name + 11 : "");
        return;
    }
    if (std::strncmp(name, "___struct___", 12) == 0) {
        RValue_MakeConstString(result, "struct");
        return;
    }
    RValue_InitStringCopy(result, name);
}

const char* ScriptNameOf(const CScript* script)
{
    return script != nullptr && script->m_name != nullptr && script->m_name[0] != '\0' ? script->m_name : nullptr;
}

// The name is_instanceof compares with: a method's script, a built-in's
// name, or the script a number names; null when there is none.
const char* FunctionNameOf(const RValue* function)
{
    if (function->kind == VALUE_OBJECT) {
        if (function->obj == nullptr || function->obj->m_kind != OBJECT_KIND_METHOD)
            return nullptr;
        const auto* method = static_cast<const CScriptRef*>(function->obj);
        const CScript* script = static_cast<const CScript*>(method->m_script);
        if (script == nullptr && method->m_compiledFunction != nullptr)
            script = Script_FindByFunction(method->m_compiledFunction);
        return ScriptNameOf(script);
    }
    const int32_t n = RValue_ToInt32(function);
    if (n == -1)
        return nullptr;
    if ((n & 0xFFFFFF) < BuiltinFunction_GetCount()) {
        const BuiltinFunction* entry = BuiltinFunction_Get(n & 0xFFFFFF);
        return entry != nullptr ? entry->name : nullptr;
    }
    if ((n & 0x1000000) != 0)
        return nullptr;
    return ScriptNameOf(n < kScriptIdBase ? Script_FindByCodeIndex(n) : Script_Get(n - kScriptIdBase));
}

void F_IsInstanceof(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetBool(result, false);
    if (argc < 2)
        return;
    const char* name = FunctionNameOf(&args[1]);
    if (name == nullptr || args[0].kind != VALUE_OBJECT || args[0].obj == nullptr)
        return;
    KZObjectBase* object = args[0].obj;
    bool match = false;
    switch (object->m_kind) {
    case OBJECT_KIND_STRUCT:
        // The struct's own class name is not looked at: only its prototypes'.
        for (KZObjectBase* p = object->m_prototype; p != nullptr && !match; p = p->m_prototype)
            match = p->m_className != nullptr && std::strcmp(p->m_className, name) == 0;
        break;
    case OBJECT_KIND_INSTANCE: {
        const char* objectName = Object_GetName(static_cast<CInstance*>(object)->i_objectindex);
        match = objectName != nullptr && std::strcmp(objectName, name) == 0;
        break;
    }
    case OBJECT_KIND_SCRIPT_PROPERTY:
        match = std::strcmp(name, "accessor") == 0;
        break;
    case OBJECT_KIND_METHOD:
        match = std::strcmp(name, "function") == 0;
        break;
    case OBJECT_KIND_WEAKREF:
        match = std::strcmp(name, "weakref") == 0;
        break;
    default:
        break;
    }
    SetBool(result, match);
}

// --- handles ------------------------------------------------------------------

bool AssetHasName(int32_t index, int32_t assetKind) { return Asset_GetName(index, assetKind) != nullptr; }

int32_t DsKindOfTag(int32_t code)
{
    switch (code) {
    case kDsTagMap:
        return kDsKindMap;
    case kDsTagList:
        return kDsKindList;
    case kDsTagStack:
        return kDsKindStack;
    case kDsTagQueue:
        return kDsKindQueue;
    case kDsTagGrid:
        return kDsKindGrid;
    case kDsTagPriority:
        return kDsKindPriority;
    default:
        return 0;
    }
}

// The type code of the text after "ref " and the index text behind it. The
// type name ends at the first blank; when that gives no known name, a known
// name that itself holds blanks ("particle system instance") and is followed
// by a blank is taken instead.
int32_t ParseRefType(const char* afterRef, const char* blank, const char** indexText)
{
    const std::string firstWord(afterRef, static_cast<size_t>(blank - afterRef));
    int32_t code = RefType_FromName(firstWord.c_str());
    *indexText = blank + 1;
    if (code != -1)
        return code;
    size_t longest = 0;
    for (const RefTypeEntry& entry : g_RefTypes) {
        const size_t length = std::strlen(entry.name);
        if (length > longest && std::strncmp(afterRef, entry.name, length) == 0 && afterRef[length] == ' ') {
            longest = length;
            code = entry.code;
            *indexText = afterRef + length + 1;
        }
    }
    return code;
}

void F_HandleParse(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || RValue_GetKind(&args[0]) != VALUE_STRING)
        return;
    const char* text = RValue_StringText(&args[0]);
    if (text == nullptr || std::strncmp(text, "ref ", 4) != 0)
        return;
    const char* afterRef = text + 4;
    const char* blank = std::strchr(afterRef, ' ');
    if (blank == nullptr)
        return;
    const char* indexText = nullptr;
    const int32_t code = ParseRefType(afterRef, blank, &indexText);
    const int32_t index = std::atoi(indexText);
    if (!Handle_IsValid(code, index))
        return;
    result->i64 = RefValue_Make(code, index);
    result->flags = 0;
    result->kind = VALUE_REF;
}

constexpr BuiltinBinding kBindings[] = {
    {"is_bool", F_IsBool},
    {"is_real", F_IsReal},
    {"is_numeric", F_IsNumeric},
    {"is_string", F_IsString},
    {"is_array", F_IsArray},
    {"is_undefined", F_IsUndefined},
    {"is_int32", F_IsInt32},
    {"is_int64", F_IsInt64},
    {"is_ptr", F_IsPtr},
    {"is_struct", F_IsStruct},
    {"is_callable", F_IsCallable},
    {"is_handle", F_IsHandle},
    {"is_method", F_IsMethod},
    {"is_nan", F_IsNan},
    {"is_infinity", F_IsInfinity},
    {"typeof", F_Typeof},
    {"instanceof", F_Instanceof},
    {"is_instanceof", F_IsInstanceof},
    {"real", F_Real},
    {"bool", F_Bool},
    {"int64", F_Int64},
    {"ptr", F_Ptr},
    {"handle_parse", F_HandleParse},
    {"chr", F_Chr},
    {"ansi_char", F_AnsiChar},
    {"ord", F_Ord},
};

} // namespace

bool Handle_IsValid(int32_t code, int32_t index)
{
    switch (static_cast<uint32_t>(code) >> 24) {
    case 0x01:
        return AssetHasName(index, code & 0xFFFFFF);
    case 0x02: {
        const int32_t kind = DsKindOfTag(code);
        return kind != 0 && DsTable_Exists(kind, index);
    }
    case 0x04:
    case 0x08:
        switch (code) {
        case kRefTypeInstance:
            return index < g_LastInstanceId;
        case kRefTypeDbgRef:
            return index < g_DbgRefTable.count;
        case kRefTypeParticleSystemInstance:
        case kRefTypeParticleType:
        case kRefTypeBuffer:
        case kRefTypeVertexBuffer:
        case kRefTypeVertexFormat:
        case kRefTypeSurface:
            // Their handle tables are empty in this runtime so far.
            return false;
        case kRefTypeTimeSource:
            return TimeSource_Exists(index);
        default:
            return true;
        }
    default:
        return true;
    }
}

BuiltinBindings MathTypes_Bindings() { return kBindings; }
