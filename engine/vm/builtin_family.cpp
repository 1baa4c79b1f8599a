#include "engine/vm/builtin_family.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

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

namespace {
// Every binding of the tables by name, for one registration: equal names
// keep their table order (a stable sort), so the first one found is the one
// BuiltinFamily_Find answers. A family of n names then costs n log n
// compares, not n * n / 2.
class BindingIndex {
public:
    explicit BindingIndex(std::initializer_list<BuiltinBindings> bindings)
    {
        size_t count = 0;
        for (BuiltinBindings table : bindings)
            count += table.size();
        m_sorted.reserve(count);
        for (BuiltinBindings table : bindings) {
            for (const BuiltinBinding& binding : table)
                m_sorted.push_back(Named{binding.name, binding.handler});
        }
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [](const Named& a, const Named& b) { return a.name < b.name; });
    }

    BuiltinHandler Find(const char* name) const
    {
        const std::string_view wanted(name);
        const auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), wanted,
                                            [](const Named& a, std::string_view b) { return a.name < b; });
        return found != m_sorted.end() && found->name == wanted ? found->handler : nullptr;
    }

private:
    struct Named {
        std::string_view name;
        BuiltinHandler handler;
    };
    std::vector<Named> m_sorted;
};
} // namespace

int32_t BuiltinFamily_Register(std::span<const BuiltinName> order, std::initializer_list<BuiltinBindings> bindings)
{
    const BindingIndex index(bindings);
    int32_t entered = 0;
    for (const BuiltinName& entry : order) {
        BuiltinHandler handler = index.Find(entry.name);
        if (handler == nullptr)
            continue;
        BuiltinFunction_Register(entry.name, handler, entry.argumentCount, entry.flag);
        ++entered;
    }
    return entered;
}
