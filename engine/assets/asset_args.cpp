#include "engine/assets/asset_args.h"

#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

const char** Arg_GetStringList(const RValue* args, int32_t n, const char* functionName, int32_t* count)
{
    *count = 0;
    const RValue& argument = args[n];
    const char* name = functionName != nullptr ? functionName : "";
    switch (RValue_GetKind(&argument)) {
    case VALUE_STRING: {
        auto** list = static_cast<const char**>(Mem_Alloc(sizeof(const char*), __FILE__, __LINE__, false));
        if (list == nullptr)
            return nullptr;
        list[0] = argument.str != nullptr ? StringRecord_Text(argument.str) : "";
        *count = 1;
        return list;
    }
    case VALUE_ARRAY: {
        const ArrayRecord* array = argument.arr;
        if (array == nullptr || array->items == nullptr || array->length <= 0) {
            DebugConsole->Output("%s: array parameter %d invalid\n", name, n + 1);
            return nullptr;
        }
        auto** list = static_cast<const char**>(
            Mem_Alloc(sizeof(const char*) * static_cast<size_t>(array->length), __FILE__, __LINE__, false));
        if (list == nullptr)
            return nullptr;
        for (int32_t i = 0; i < array->length; ++i) {
            const RValue& element = array->items[i];
            if (RValue_GetKind(&element) == VALUE_STRING)
                list[(*count)++] = element.str != nullptr ? StringRecord_Text(element.str) : "";
        }
        return list;
    }
    default:
        DebugConsole->Output("%s: parameter %d should be string or array of strings\n", name, n + 1);
        return nullptr;
    }
}
