#include <cstring>

#include "tests/engine/corelib/corelib_fixture.h"

namespace {

// Every name a family enters must appear in the family's order, and in that
// order (the ids of compiled code depend on it).
void ExpectRegisteredInOrder(std::span<const BuiltinName> order, int32_t first, int32_t last)
{
    size_t position = 0;
    for (int32_t index = first; index < last; ++index) {
        const char* name = nullptr;
        ASSERT_TRUE(BuiltinFunction_GetInfo(index, &name, nullptr, nullptr));
        while (position < order.size() && std::strcmp(order[position].name, name) != 0)
            ++position;
        ASSERT_LT(position, order.size()) << name << " registered out of order";
        ++position;
    }
}

TEST_F(VmTest, FamiliesRegisterTheirNamesInTheirOrder)
{
    const int32_t start = BuiltinFunction_GetCount();
    Math_RegisterBuiltins();
    const int32_t afterMath = BuiltinFunction_GetCount();
    Misc_RegisterBuiltins();
    const int32_t afterMisc = BuiltinFunction_GetCount();
    ExpectRegisteredInOrder(Math_BuiltinOrder(), start, afterMath);
    ExpectRegisteredInOrder(Misc_BuiltinOrder(), afterMath, afterMisc);
}

} // namespace
