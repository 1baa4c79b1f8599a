// The path built-ins over the path table while it holds no path: nothing
// can be made, every built-in takes its missing-path branch (its neutral
// result and, for some, their own message after the argument error), the
// index-only built-ins answer without an error, and arguments of the wrong
// type are refused.
#include "engine/assets/resource_family.h"
#include "engine/paths/path_assets.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/vm/entry_points.h"
#include "tests/engine/vm/vm_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kErrorPrefix = "ERROR!!! :: ";

class PathBuiltins : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        Resource_RegisterBuiltins();
    }

    static RValue Ref(int32_t tag, int32_t index)
    {
        RValue v;
        v.i64 = RefValue_Make(tag, index);
        v.flags = 0;
        v.kind = VALUE_REF;
        return v;
    }

    struct Outcome {
        RValue result;
        std::vector<std::string> errors;  // the reports, in order
    };
    // Calls the built-in with these arguments (released afterwards) and
    // collects the run-time errors it reports.
    static Outcome Call(const char* name, std::vector<RValue> arguments)
    {
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        Outcome outcome{Undefined(), {}};
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        testing::internal::CaptureStdout();
        CallBuiltinByIndex(nullptr, nullptr, &outcome.result, static_cast<int32_t>(pointers.size()), index,
                           pointers.empty() ? nullptr : pointers.data());
        std::istringstream output(testing::internal::GetCapturedStdout());
        for (std::string line; std::getline(output, line);)
            if (line.rfind(kErrorPrefix, 0) == 0)
                outcome.errors.push_back(line.substr(std::char_traits<char>::length(kErrorPrefix)));
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        return outcome;
    }
    // The result as a real, -999 for a value left undefined, -998 for any
    // other kind.
    static double RealOf(const RValue& result)
    {
        if (RValue_GetKind(&result) == VALUE_UNDEFINED)
            return -999.0;
        return RValue_GetKind(&result) == VALUE_REAL ? result.real : -998.0;
    }
};

// The invalid-reference text for argument n of a built-in on the empty table.
std::string InvalidReference(const char* name, int32_t argument, int32_t index)
{
    return std::string(name) + " argument " + std::to_string(argument) + " invalid reference to (path) - requested " +
           std::to_string(index) + " max is 0";
}

TEST_F(PathBuiltins, NothingIsMadeWhileTheTableHoldsNoPath)
{
    Outcome added = Call("path_add", {});
    EXPECT_EQ(RealOf(added.result), -1.0);
    EXPECT_TRUE(added.errors.empty());
    EXPECT_EQ(Path_Count(), 0);
    EXPECT_EQ(Path_Get(0), nullptr);
    EXPECT_EQ(Path_Get(-1), nullptr);
}

TEST_F(PathBuiltins, MissingPathsGiveTheNeutralResultAndTheirMessages)
{
    // Every handle outside the empty table is first an argument error; the
    // built-in then goes on to its missing-path branch.
    struct Case {
        const char* name;
        std::vector<double> arguments;
        double expected;  // -999: no result
        std::vector<std::string> ownMessages;
    };
    const Case cases[] = {
        {"path_duplicate", {0}, 0, {"Trying to duplicate non-existing path."}},
        {"path_delete", {3}, 0, {"Trying to delete non-existing path."}},
        {"path_assign", {0, 1}, -999, {"Error assigning a path."}},
        {"path_append", {0, 1}, -999, {"Appending to non-existing path.", "Appending a non-existing path."}},
        {"path_add_point", {0, 10, 20, 100}, -999, {}},
        {"path_insert_point", {0, 0, 10, 20, 100}, -999, {}},
        {"path_change_point", {0, 0, 10, 20, 100}, -999, {}},
        {"path_delete_point", {0, 0}, -999, {}},
        {"path_clear_points", {0}, -999, {}},
        {"path_reverse", {0}, -999, {}},
        {"path_mirror", {0}, -999, {}},
        {"path_flip", {0}, -999, {}},
        {"path_rotate", {0, 90}, -999, {}},
        {"path_rescale", {0, 2, 2}, -999, {}},
        {"path_shift", {0, 5, 5}, -999, {}},
        {"path_set_kind", {0, 1}, -999, {}},
        {"path_set_closed", {0, 0}, -999, {}},
        {"path_set_precision", {0, 4}, -999, {}},
        {"path_get_kind", {0}, -1, {}},
        {"path_get_closed", {0}, 0, {}},
        {"path_get_precision", {0}, -1, {}},
        {"path_get_number", {0}, -1, {}},
        {"path_get_length", {0}, -1, {}},
        {"path_get_point_x", {0, 0}, -1, {}},
        {"path_get_point_y", {0, 0}, -1, {}},
        {"path_get_point_speed", {0, 0}, -1, {}},
        {"path_get_x", {0, 0.5}, -1, {}},
        {"path_get_y", {0, 0.5}, -1, {}},
        {"path_get_speed", {0, 0.5}, -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> arguments;
        for (double argument : c.arguments)
            arguments.push_back(Real(argument));
        Outcome outcome = Call(c.name, std::move(arguments));
        EXPECT_EQ(RealOf(outcome.result), c.expected) << c.name;
        // One argument error per path argument, then the built-in's own.
        std::vector<std::string> expected = {InvalidReference(c.name, 1, static_cast<int32_t>(c.arguments[0]))};
        if (std::string(c.name) == "path_assign" || std::string(c.name) == "path_append")
            expected.push_back(InvalidReference(c.name, 2, static_cast<int32_t>(c.arguments[1])));
        expected.insert(expected.end(), c.ownMessages.begin(), c.ownMessages.end());
        EXPECT_EQ(outcome.errors, expected) << c.name;
        RValue_Release(&outcome.result);
    }
}

TEST_F(PathBuiltins, ExistsAndNameReadTheIndexWithoutTheRangeCheck)
{
    for (RValue argument : {Real(0), Real(-1), Real(7), Ref(kRefTypePath, 2)}) {
        Outcome exists = Call("path_exists", {argument});
        EXPECT_EQ(RealOf(exists.result), 0.0);
        EXPECT_TRUE(exists.errors.empty());
        Outcome name = Call("path_get_name", {argument});
        ASSERT_EQ(RValue_GetKind(&name.result), VALUE_STRING);
        EXPECT_STREQ(StringRecord_Text(name.result.str), "<undefined>");
        EXPECT_TRUE(name.errors.empty());
        RValue_Release(&name.result);
    }
}

TEST_F(PathBuiltins, HandlesOfAnotherTypeAreRefused)
{
    Outcome sprite = Call("path_get_kind", {Ref(kRefTypeSprite, 0)});
    EXPECT_EQ(RealOf(sprite.result), -1.0);
    ASSERT_FALSE(sprite.errors.empty());
    EXPECT_EQ(sprite.errors.front(), "path_get_kind argument 1 incorrect type (sprite) expecting a path");
    // The index-only built-ins still refuse the type.
    Outcome exists = Call("path_exists", {Ref(kRefTypeFont, 0)});
    EXPECT_EQ(RealOf(exists.result), 0.0);
    ASSERT_EQ(exists.errors.size(), 1u);
    EXPECT_EQ(exists.errors[0], "path_exists argument 1 incorrect type (font) expecting a path");
    // A handle of the right type is read as its index.
    Outcome handle = Call("path_get_number", {Ref(kRefTypePath, 4)});
    EXPECT_EQ(handle.errors, std::vector<std::string>{InvalidReference("path_get_number", 1, 4)});
}

} // namespace
