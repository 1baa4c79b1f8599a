#include <cstring>

#include "tests/engine/corelib/corelib_fixture.h"
#include "tests/support/expected_builtins.h"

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

// Every name of both families has its member: the table holds exactly the
// order, with each name's registered argument count.
TEST_F(VmTest, FamiliesRegisterEveryName)
{
    const struct {
        std::span<const ExpectedBuiltin> order;
        void (*registrar)();
    } families[] = {{kExpectedMathBuiltins, Math_RegisterBuiltins}, {kExpectedMiscBuiltins, Misc_RegisterBuiltins}};
    for (const auto& family : families) {
        const int32_t start = BuiltinFunction_GetCount();
        family.registrar();
        ASSERT_EQ(BuiltinFunction_GetCount() - start, static_cast<int32_t>(family.order.size()));
        for (size_t i = 0; i < family.order.size(); ++i) {
            const char* name = nullptr;
            int32_t count = 0;
            ASSERT_TRUE(BuiltinFunction_GetInfo(start + static_cast<int32_t>(i), &name, nullptr, &count));
            EXPECT_STREQ(name, family.order[i].name);
            EXPECT_EQ(count, family.order[i].argumentCount) << name;
        }
    }
}

} // namespace
