#include "engine/runtime/struct_print.h"

#include <json-c/json.h>

#include <cstring>
#include <memory>

#include "engine/runtime/json_from_value.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/text_buffer.h"
#include "engine/runtime/value_text.h"
#include "engine/runtime/variables.h"

namespace {

constexpr int32_t kInitialTextBytes = 4;

// The text under construction, freed on every way out: a getter or a nested
// "toString" may throw a script exception through the walk.
class StructText {
public:
    StructText()
    {
        m_buffer.data = static_cast<char*>(KAVO_ALLOC(kInitialTextBytes, false));
        if (m_buffer.data != nullptr) {
            m_buffer.data[0] = '\0';
            m_buffer.capacity = kInitialTextBytes;
        }
    }
    ~StructText() { TextBuffer_Free(&m_buffer); }
    StructText(const StructText&) = delete;
    StructText& operator=(const StructText&) = delete;

    void Append(const char* text) { TextBuffer_AppendText(&m_buffer, text); }
    void AppendValue(const RValue* value) { TextBuffer_AppendValue(&m_buffer, value); }
    const char* Text() const { return m_buffer.data != nullptr ? m_buffer.data : ""; }

private:
    TextBuffer m_buffer;
};

// A value released when the scope ends, also while a script exception passes.
struct ScopedValue {
    ScopedValue() { RValue_InitUnset(&value); }
    ~ScopedValue() { RValue_Release(&value); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    RValue value;
};

bool IsSkipped(const SlotHashEntry& entry)
{
    return entry.hash == 0 || entry.value == nullptr || RValue_GetKind(entry.value) == VALUE_UNSET ||
           entry.id == kStaticsInitialisedSlotId;
}

bool IsHiddenName(const char* name) { return std::strncmp(name, "@@", 2) == 0; }

bool HoldsObjectOfKind(const RValue* value, int32_t kind)
{
    return RValue_GetKind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == kind;
}

// Calls visit(entry) for every member of the object's map that neither walk
// skips, in storage order.
template <typename Visit>
void ForEachMember(KZObjectBase* object, Visit&& visit)
{
    const SlotHashMap* map = object->MemberMap();
    if (map == nullptr || map->entries == nullptr)
        return;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const SlotHashEntry& entry = map->entries[i];
        if (!IsSkipped(entry))
            visit(entry);
    }
}

// One "name : value" entry; the value read for self (a native property
// through its getter).
void AppendEntry(StructText& text, bool& first, const char* name, RValue* slot, KZObjectBase* self)
{
    if (!first)
        text.Append(", ");
    first = false;
    text.Append(name);
    text.Append(" : ");
    if (RValue_GetKind(slot) == VALUE_UNDEFINED) {
        text.Append("undefined");
        return;
    }
    ScopedValue read;
    Variable_ReadSlot(&read.value, slot, self, kNoArrayIndex, false, false);
    if (RValue_GetKind(&read.value) == VALUE_OBJECT && read.value.obj != nullptr &&
        ValuePrint_IsVisited(read.value.obj)) {
        text.Append("\"Warning: recursive struct found\"");
        return;
    }
    text.AppendValue(&read.value);
}

} // namespace

void StructPrint_ToString(RValue* result, KZObjectBase* self)
{
    StructText text;
    text.Append("{ ");
    bool first = true;
    if (self != nullptr) {
        ForEachMember(self, [&](const SlotHashEntry& entry) {
            const char* name = Variable_NameOfId(entry.id);
            if (!IsHiddenName(name))
                AppendEntry(text, first, name, entry.value, self);
        });
        for (KZObjectBase* prototype = self->m_prototype; prototype != nullptr;
             prototype = prototype->m_prototype) {
            ForEachMember(prototype, [&](const SlotHashEntry& entry) {
                const char* name = Variable_NameOfId(entry.id);
                if (HoldsObjectOfKind(entry.value, OBJECT_KIND_PROPERTY) && !IsHiddenName(name))
                    AppendEntry(text, first, name, entry.value, self);
            });
        }
    }
    text.Append(" }");
    RValue_SetStringCopy(result, text.Text());
}

json_object* Struct_ToJson(KZObjectBase* object)
{
    // Owned here until the walk ends: a getter may throw a script exception.
    std::unique_ptr<json_object, int (*)(json_object*)> owned(json_object_new_object(), &json_object_put);
    json_object* json = owned.get();
    if (json == nullptr || object == nullptr)
        return owned.release();
    for (KZObjectBase* holder = object; holder != nullptr; holder = holder->m_prototype) {
        ForEachMember(holder, [&](const SlotHashEntry& entry) {
            if (HoldsObjectOfKind(entry.value, OBJECT_KIND_METHOD))
                return;
            const char* name = Variable_NameOfId(entry.id);
            if (json_object_object_get_ex(json, name, nullptr))
                return;
            ScopedValue read;
            Variable_ReadSlot(&read.value, entry.value, object, kNoArrayIndex, false, false);
            json_object_object_add(json, name, Json_FromRValue(&read.value));
        });
    }
    return owned.release();
}
