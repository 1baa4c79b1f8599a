#include "engine/vm/builtin_family.h"

#include <cstring>

BuiltinHandler BuiltinFamily_Find(const char* name, std::initializer_list<BuiltinBindings> bindings)
{
    for (BuiltinBindings table : bindings) {
        for (const BuiltinBinding& binding : table) {
            if (std::strcmp(binding.name, name) == 0)
                return binding.handler;
        }
    }
    return nullptr;
}

int32_t BuiltinFamily_Register(std::span<const BuiltinName> order, std::initializer_list<BuiltinBindings> bindings)
{
    int32_t entered = 0;
    for (const BuiltinName& entry : order) {
        BuiltinHandler handler = BuiltinFamily_Find(entry.name, bindings);
        if (handler == nullptr)
            continue;
        BuiltinFunction_Register(entry.name, handler, entry.argumentCount, entry.flag);
        ++entered;
    }
    return entered;
}
