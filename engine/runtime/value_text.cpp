#include "engine/runtime/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/struct_print.h"
#include "engine/runtime/text_buffer.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr int32_t kVisitedInitialCapacity = 10;
constexpr int32_t kTemporaryPrintBytes = 256;

// The arrays and objects being printed, sorted by address.
struct VisitedList {
    const void** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
VisitedList g_Visited;
int32_t g_PrintDepth = 0;

// Index of the first entry not below item.
int32_t LowerBound(const void* item)
{
    const void** end = g_Visited.items + g_Visited.count;
    const void** at = std::lower_bound(g_Visited.items, end, item,
                                      [](const void* a, const void* b) { return std::less<const void*>()(a, b); });
    return static_cast<int32_t>(at - g_Visited.items);
}

class PrintTarget {
public:
    PrintTarget(char** cursor, char** start, int32_t* capacity) : m_cursor(cursor), m_start(start), m_capacity(capacity)
    {
    }

    void Append(const char* text, size_t n)
    {
        if (!Reserve(n))
            return;
        std::memcpy(*m_cursor, text, n);
        *m_cursor += n;
        **m_cursor = '\0';
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n > 0)
            Append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
    }

private:
    // Room for n more bytes and the terminator.
    bool Reserve(size_t n)
    {
        const size_t used = *m_start != nullptr ? static_cast<size_t>(*m_cursor - *m_start) : 0;
        const size_t capacity = *m_start != nullptr ? static_cast<size_t>(*m_capacity) : 0;
        if (used + n + 1 <= capacity)
            return true;
        const size_t grown = std::max(capacity * 2, used + n + 1);
        if (grown > INT32_MAX)
            return false;
        auto* data = static_cast<char*>(KAVO_REALLOC(*m_start, grown));
        if (data == nullptr)
            return false;
        *m_start = data;
        *m_cursor = data + used;
        *m_capacity = static_cast<int32_t>(grown);
        return true;
    }

    char** m_cursor;
    char** m_start;
    int32_t* m_capacity;
};

void PrintValue(PrintTarget& out, const RValue* value);

// A value released when the scope ends, also while a script exception passes.
struct LocalValue {
    LocalValue() { RValue_InitUnset(&value); }
    ~LocalValue() { RValue_Release(&value); }
    LocalValue(const LocalValue&) = delete;
    LocalValue& operator=(const LocalValue&) = delete;
    RValue value;
};

// One level of container printing: the depth, and the item on the visited
// list while it is printed, restored on every way out.
class ContainerScope {
public:
    ContainerScope() { ++g_PrintDepth; }
    ~ContainerScope()
    {
        if (m_item != nullptr)
            ValuePrint_Leave(m_item);
        --g_PrintDepth;
    }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

    void Visit(const void* item)
    {
        ValuePrint_Enter(item);
        m_item = item;
    }

private:
    const void* m_item = nullptr;
};

void PrintReal(PrintTarget& out, double real)
{
    if (std::isnan(real)) {
        out.Append("NaN");
    } else if (std::isinf(real)) {
        out.Append(real < 0 ? "-inf" : "inf");
    } else {
        const int64_t whole = Real_TruncateToInt64(real);
        if (static_cast<double>(whole) != real)
            out.Format("%.2f", real);
        else
            out.Format("%lld", static_cast<long long>(whole));
    }
}

void PrintString(PrintTarget& out, const RValue* value)
{
    if (value->str == nullptr || value->str->text == nullptr)
        return;
    if (g_PrintDepth > 0) {
        out.Append("\"");
        out.Append(value->str->text);
        out.Append("\"");
    } else {
        out.Append(value->str->text);
    }
}

void PrintArray(PrintTarget& out, ArrayRecord* record)
{
    ContainerScope scope;
    if (record == nullptr || ValuePrint_IsVisited(record)) {
        out.Append("\"Warning: recursive array found\"");
        return;
    }
    scope.Visit(record);
    out.Append("[ ");
    for (int32_t i = 0; i < record->length && record->items != nullptr; ++i) {
        if (i > 0)
            out.Append(",");
        PrintValue(out, &record->items[i]);
    }
    out.Append(" ]");
}

// The object's "toString", read along the prototype chain (a native property
// through its getter); unset when there is none.
void ReadToString(RValue* method, KZObjectBase* object)
{
    const int32_t id = Variable_FindSlotId("toString");
    if (id < 0)
        return;
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        RValue* member = o->MemberMap() != nullptr ? SlotHashMap_Find(o->MemberMap(), id) : nullptr;
        if (member == nullptr)
            continue;
        if (RValue_GetKind(member) == VALUE_OBJECT && member->obj != nullptr &&
            member->obj->m_kind == OBJECT_KIND_PROPERTY)
            Property_Read(method, member->obj, object, kNoArrayIndex);
        else
            RValue_CopyConstruct(method, member);
        return;
    }
}

void PrintObject(PrintTarget& out, KZObjectBase* object)
{
    if (object == nullptr) {
        out.Append("null");
        return;
    }
    ContainerScope scope;
    if (ValuePrint_IsVisited(object)) {
        out.Append("\"Warning: recursive struct found\"");
        return;
    }
    scope.Visit(object);
    LocalValue method;
    ReadToString(&method.value, object);
    if (RValue_GetKind(&method.value) != VALUE_OBJECT || method.value.obj == nullptr || !method.value.obj->IsFunction())
        return;
    LocalValue text;
    // The root prototype's default "toString" is the struct printer: called
    // directly, it needs no method frame.
    const auto* function = static_cast<const CScriptRef*>(method.value.obj);
    if (function->m_nativeFunction == &Struct_ToString && RValue_GetKind(&function->m_boundSelf) == VALUE_UNSET)
        StructPrint_ToString(&text.value, object);
    else
        Method_Invoke(object, object, &text.value, method.value.obj, 0, nullptr);
    if (RValue_GetKind(&text.value) == VALUE_STRING && text.value.str != nullptr && text.value.str->text != nullptr)
        out.Append(text.value.str->text);
}

void PrintValue(PrintTarget& out, const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
        PrintReal(out, value->real);
        break;
    case VALUE_STRING:
        PrintString(out, value);
        break;
    case VALUE_ARRAY:
        PrintArray(out, value->arr);
        break;
    case VALUE_PTR:
        if (value->ptr == nullptr)
            out.Append("null");
        else
            out.Format("%p", value->ptr);
        break;
    case VALUE_UNDEFINED:
        out.Append("undefined");
        break;
    case VALUE_OBJECT:
        PrintObject(out, value->obj);
        break;
    case VALUE_INT32:
        out.Format("%d", value->i32);
        break;
    case VALUE_INT64:
        out.Format("%lld", static_cast<long long>(value->i64));
        break;
    case VALUE_BOOL:
        out.Append(value->real != 0.0 ? "1" : "0");
        break;
    case VALUE_REF:
        out.Format("ref %s %d", RefType_Name(RefValue_Type(value->i64)), RefValue_Index(value->i64));
        break;
    case VALUE_UNSET:
        ReportRuntimeError("STRING argument is unset");
        break;
    default:
        break;
    }
}

} // namespace

bool ValuePrint_IsVisited(const void* item)
{
    const int32_t at = LowerBound(item);
    return at < g_Visited.count && g_Visited.items[at] == item;
}

void ValuePrint_Enter(const void* item)
{
    if (g_Visited.count == g_Visited.capacity) {
        const int32_t capacity =
            g_Visited.capacity == 0 ? kVisitedInitialCapacity : g_Visited.capacity + g_Visited.capacity / 2;
        auto* items = static_cast<const void**>(KAVO_REALLOC(g_Visited.items, sizeof(void*) * capacity));
        if (items == nullptr)
            return;
        g_Visited.items = items;
        g_Visited.capacity = capacity;
    }
    const int32_t at = LowerBound(item);
    std::memmove(&g_Visited.items[at + 1], &g_Visited.items[at], sizeof(void*) * (g_Visited.count - at));
    g_Visited.items[at] = item;
    ++g_Visited.count;
}

void ValuePrint_Leave(const void* item)
{
    const int32_t at = LowerBound(item);
    if (at >= g_Visited.count || g_Visited.items[at] != item) {
        StartupConsole->Output("This should not happen\n");
        return;
    }
    std::memmove(&g_Visited.items[at], &g_Visited.items[at + 1], sizeof(void*) * (g_Visited.count - at - 1));
    --g_Visited.count;
}

int32_t ValuePrint_Depth() { return g_PrintDepth; }

void RValue_PrintToBuffer(char** cursor, char** start, int32_t* capacity, const RValue* value)
{
    PrintTarget out(cursor, start, capacity);
    if (*start == nullptr) {
        *capacity = 0;
        *cursor = nullptr;
    }
    PrintValue(out, value);
}

PrintBuffer::PrintBuffer(int32_t capacity) : m_capacity(capacity)
{
    m_start = static_cast<char*>(KAVO_ALLOC(static_cast<size_t>(capacity), false));
    if (m_start != nullptr)
        m_start[0] = '\0';
    else
        m_capacity = 0;
    m_cursor = m_start;
}

PrintBuffer::~PrintBuffer() { Mem_Free(m_start); }

void PrintBuffer::Append(const RValue* value) { RValue_PrintToBuffer(&m_cursor, &m_start, &m_capacity, value); }

void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value)
{
    PrintBuffer text(kTemporaryPrintBytes);
    text.Append(value);
    TextBuffer_AppendText(buffer, text.Text());
}
