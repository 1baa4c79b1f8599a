#include "engine/vm/exceptions.h"

#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/entry_points.h"
#include "engine/vm/error_report.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
constexpr const char* kExceptionClass = "KZVSLException";
RValue g_UnhandledHandler = {{0}, 0, VALUE_UNDEFINED};

KZObjectBase* ObjectOf(const RValue* value)
{
    return RValue_GetKind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

bool IsExceptionStruct(const RValue* value)
{
    const KZObjectBase* object = ObjectOf(value);
    return object != nullptr && object->m_className != nullptr && std::strcmp(object->m_className, kExceptionClass) == 0;
}

bool IsNumber(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_BOOL: case VALUE_REF: return true;
    default: return false;
    }
}

bool IsCallable(const RValue* value)
{
    const KZObjectBase* object = ObjectOf(value);
    return (object != nullptr && object->IsFunction()) || IsNumber(value);
}

std::string TextOf(const RValue* value)
{
    PrintBuffer buffer(256);
    buffer.Append(value);
    return buffer.Text();
}

// A prototype of the exception's own, so that no two exceptions share one.
KZObjectBase* NewExceptionPrototype()
{
    RValue prototype;
    prototype.flags = 0;
    JS_NewObject(&prototype);
    KZObjectBase* object = prototype.obj;
    object->m_className = "[[KZVSLException]]";
    object->m_prototype = nullptr;
    object->m_flags |= kObjectFlagExtensible;
    object->m_kind = OBJECT_KIND_PROTOTYPE;
    JS_SetStandardHooks(object);
    KZObjectBase_AddObject(object, "toString", JS_NewNativeFunction(Struct_ToString, 0, false), 6);
    return object;
}
} // namespace

KZVSLException::KZVSLException(const RValue& value)
{
    m_value.flags = 0;
    RValue_CopyConstruct(&m_value, &value);
}

KZVSLException::KZVSLException(const KZVSLException& other) : KZVSLException(other.m_value) {}

KZVSLException::~KZVSLException() { RValue_Release(&m_value); }

void Exception_Create(RValue* result, const char* message, const char* longMessage, const char* script, int32_t line,
                      char** stackLines, int32_t count)
{
    JS_NewObject(result);
    KZObjectBase* exception = result->obj;
    exception->m_className = kExceptionClass;
    KZObjectBase* prototype = NewExceptionPrototype();
    GC_WriteBarrier(exception, prototype);
    exception->m_prototype = prototype;
    KZObjectBase_AddString(exception, "message", message != nullptr ? message : "", 0);
    KZObjectBase_AddString(exception, "longMessage", longMessage != nullptr ? longMessage : "", 0);
    KZObjectBase_AddString(exception, "script", script != nullptr ? script : "unknown", 0);
    KZObjectBase_AddReal(exception, "line", line, 0);
    RValue stack;
    stack.flags = 0;
    RValue_InitUnset(&stack);
    // Sized once, for the highest index; an empty stack is still an array.
    if (count > 0)
        RValue_PrepareArrayWrite(&stack, count - 1);
    else {
        stack.arr = ArrayRecord_Create();
        stack.kind = stack.arr != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    }
    for (int32_t i = count; i-- > 0;) {
        RValue text;
        text.flags = 0;
        RValue_InitStringCopy(&text, stackLines != nullptr && stackLines[i] != nullptr ? stackLines[i] : "");
        ArrayRecord_SetGrow(&stack, &text, exception, i);
        RValue_Release(&text);
        if (stackLines != nullptr && stackLines[i] != nullptr)
            Mem_Free(stackLines[i]);
    }
    KZObjectBase_AddValue(exception, "stacktrace", &stack, 0);
    RValue_Release(&stack);
}

void Exception_ThrowValue(const RValue* value)
{
    if (IsExceptionStruct(value))
        throw KZVSLException(*value);
    const std::string text = TextOf(value);
    KZObjectBase* object = ObjectOf(value);
    RValue* callstack = object != nullptr ? KZObjectBase_FindMember(object, "callstack") : nullptr;
    if (callstack != nullptr) {
        const std::string stack = TextOf(callstack);
        ReportRuntimeError("Unable to find a handler for exception %s\n%s\n", text.c_str(), stack.c_str());
    } else {
        ReportRuntimeError("Unable to find a handler for exception %s\n", text.c_str());
    }
}

void HandleUnhandledException(const KZVSLException& exception)
{
    static bool s_handling = false;
    const RValue* value = &exception.Value();
    int exitCode = 1;
    // An error inside the user's handler must not call it again.
    if (!s_handling && IsCallable(&g_UnhandledHandler)) {
        s_handling = true;
        RValue result;
        result.flags = 0;
        RValue_InitReal(&result, 1.0);
        RValue argument;
        argument.flags = 0;
        RValue_CopyConstruct(&argument, value);
        RValue* args[1] = {&argument};
        auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        try {
            CallMethodValue(global, global, &result, 1, &g_UnhandledHandler, args);
            exitCode = RValue_ToInt32(&result);
        } catch (const KZVSLException&) {
            exitCode = 1;
        }
        Error_SetCatching(true);
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    std::string text;
    if (IsExceptionStruct(value)) {
        const std::string rule(92, '#');
        KZObjectBase* object = value->obj;
        const RValue* longMessage = KZObjectBase_FindMember(object, "longMessage");
        text = rule + "\n" + (longMessage != nullptr ? TextOf(longMessage) : std::string()) + rule + "\n";
        RValue* stack = KZObjectBase_FindMember(object, "stacktrace");
        if (stack != nullptr && RValue_GetKind(stack) == VALUE_ARRAY) {
            for (int32_t i = 0;; ++i) {
                const RValue* element = RValue_ArrayElementIfAny(stack, i);
                if (element == nullptr)
                    break;
                text += TextOf(element) + "\n";
            }
        }
    } else {
        text = TextOf(value) + "\n";
    }
    Error_Report(text.c_str(), true);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

const RValue* Exception_UnhandledHandler() { return &g_UnhandledHandler; }

void Exception_ResetUnhandledHandler()
{
    if (KZObjectBase* old = ObjectOf(&g_UnhandledHandler))
        GC_RemoveRoot(old);
    RValue_Release(&g_UnhandledHandler);
    g_UnhandledHandler.kind = VALUE_UNDEFINED;
}

void Exception_SetUnhandledHandler(RValue* result, const RValue* handler)
{
    if (IsNumber(handler)) {
        const int32_t index = RValue_ToInt32(handler);
        const bool valid = (index >= 0 && index < BuiltinFunction_GetCount()) ||
                           (index > 99999 && Script_Exists(index));
        if (!valid) {
            ReportRuntimeError("attempting to call invalid function with script index %d", index);
            return;
        }
    } else if (RValue_GetKind(handler) != VALUE_UNDEFINED && !IsCallable(handler)) {
        ReportRuntimeError("argument needs to be callable");
        return;
    }
    RValue_Assign(result, &g_UnhandledHandler);
    if (KZObjectBase* old = ObjectOf(&g_UnhandledHandler))
        GC_RemoveRoot(old);
    RValue_Assign(&g_UnhandledHandler, handler);
    if (KZObjectBase* added = ObjectOf(&g_UnhandledHandler))
        GC_AddRoot(added);
}

void F_Throw(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    Exception_ThrowValue(argc > 0 ? &args[0] : &undefined);
}

void F_ExceptionUnhandledHandler(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    Exception_SetUnhandledHandler(result, argc > 0 ? &args[0] : &undefined);
}
