#include "engine/runtime/json_from_value.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/runtime/array_record.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/struct_print.h"

namespace {

// The arrays and structs being converted (main thread only).
std::vector<const void*> g_Converting;

// Puts item on the list for the scope; false when it is there already.
class ConvertingScope {
public:
    explicit ConvertingScope(const void* item) : m_item(item)
    {
        m_entered = std::find(g_Converting.begin(), g_Converting.end(), item) == g_Converting.end();
        if (m_entered)
            g_Converting.push_back(item);
    }
    ~ConvertingScope()
    {
        if (m_entered)
            g_Converting.erase(std::find(g_Converting.begin(), g_Converting.end(), m_item));
    }
    ConvertingScope(const ConvertingScope&) = delete;
    ConvertingScope& operator=(const ConvertingScope&) = delete;

    bool Entered() const { return m_entered; }

private:
    const void* m_item;
    bool m_entered = false;
};

json_object* FromReal(double real)
{
    // Whole values inside the exactly representable integer range are written
    // without a fraction, as scripts expect of counts and ids.
    constexpr double kExactLimit = 9007199254740992.0;
    if (std::isfinite(real) && real == std::trunc(real) && std::fabs(real) <= kExactLimit)
        return json_object_new_int64(static_cast<int64_t>(real));
    return json_object_new_double(real);
}

json_object* FromArray(const ArrayRecord* record)
{
    ConvertingScope scope(record);
    if (record == nullptr || !scope.Entered())
        return nullptr;
    // Owned here until filled: a nested getter may throw a script exception.
    std::unique_ptr<json_object, int (*)(json_object*)> array(json_object_new_array(), &json_object_put);
    if (array == nullptr)
        return nullptr;
    for (int32_t i = 0; i < record->length && record->items != nullptr; ++i)
        json_object_array_add(array.get(), Json_FromRValue(&record->items[i]));
    return array.release();
}

json_object* FromObject(KZObjectBase* object)
{
    ConvertingScope scope(object);
    if (object == nullptr || !scope.Entered() || object->IsFunction())
        return nullptr;
    return Struct_ToJson(object);
}

} // namespace

json_object* Json_FromRValue(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
        return FromReal(value->real);
    case VALUE_STRING:
        return json_object_new_string(value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
    case VALUE_ARRAY:
        return FromArray(value->arr);
    case VALUE_OBJECT:
        return FromObject(value->obj);
    case VALUE_INT32:
        return json_object_new_int64(value->i32);
    case VALUE_INT64:
        return json_object_new_int64(value->i64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->real != 0.0);
    default:
        return nullptr;
    }
}
