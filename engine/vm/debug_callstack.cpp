#include "engine/vm/debug_callstack.h"

#include <algorithm>
#include <string>

#include "engine/runtime/arrays.h"
#include "engine/runtime/script_stack.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"

void F_DebugGetCallstack(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t maximum = argc > 0 ? std::max(KZGI32(args, 0), 0) : kCallstackDefaultDepth;
    int32_t count = 0;
    for (const ScriptStackEntry* entry = g_ScriptStackHead; entry != nullptr && count < maximum;
         entry = entry->previous)
        ++count;

    result->arr = ArrayRecord_Create();
    result->flags = 0;
    result->kind = result->arr != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result->arr == nullptr)
        return;
    // The end marker first, so the array is sized once.
    RValue end;
    end.flags = 0;
    RValue_InitReal(&end, 0.0);
    ArrayRecord_SetGrow(result, &end, nullptr, count);

    const ScriptStackEntry* entry = g_ScriptStackHead;
    for (int32_t i = 0; i < count; ++i, entry = entry->previous) {
        std::string line = entry->name != nullptr ? entry->name : "";
        if (entry->line >= 0)
            line += ":" + std::to_string(static_cast<int64_t>(entry->line) + 1);
        RValue text;
        text.flags = 0;
        RValue_InitStringCopy(&text, line.c_str());
        ArrayRecord_SetGrow(result, &text, nullptr, i);
        RValue_Release(&text);
    }
}
