// Calling the motion built-ins by name from their binding tables, over the
// query fixture's room of shaped instances.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "engine/paths/mp_grid.h"
#include "engine/world/motion_bindings.h"
#include "engine/world/motion_steps.h"
#include "tests/engine/world/game_builtins_fixture.h"

inline constexpr double kMotionNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kMotionInf = std::numeric_limits<double>::infinity();

class MotionTest : public GameBuiltinTest {
protected:
    enum : int32_t { kWall = kBlock, kMover = kProbe };

    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        Motion_ResetPotentialSettings();
        MPGrid_FreeAll();
        Objects();
        m_square = SolidSprite(10, 10, 0);
        m_tall = SolidSprite(10, 100, 0);
    }
    void TearDown() override
    {
        Motion_ResetPotentialSettings();
        MPGrid_FreeAll();
        GameBuiltinTest::TearDown();
    }

    // Calls a motion built-in through the tables; the result is returned
    // unreleased.
    RValue Motion(const char* name, std::vector<RValue> args, CInstance* self, CInstance* other = nullptr)
    {
        BuiltinHandler handler =
            BuiltinFamily_Find(name, {MotionBuiltins_Bindings(), MotionPlanningBuiltins_Bindings()});
        EXPECT_NE(handler, nullptr) << name;
        RValue result = Undefined();
        if (handler != nullptr)
            handler(&result, self, other, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
        for (RValue& arg : args)
            RValue_Release(&arg);
        return result;
    }
    double MotionReal(const char* name, std::vector<RValue> args, CInstance* self, CInstance* other = nullptr)
    {
        RValue result = Motion(name, std::move(args), self, other);
        const double value = RValue_GetKind(&result) == VALUE_REAL ? result.real : -999.0;
        RValue_Release(&result);
        return value;
    }
    // The ids in an array result (-999 for an element that is not a ref).
    std::vector<int32_t> MotionIds(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue result = Motion(name, std::move(args), self);
        std::vector<int32_t> ids;
        EXPECT_EQ(RValue_GetKind(&result), VALUE_ARRAY) << name;
        if (RValue_GetKind(&result) == VALUE_ARRAY && result.arr != nullptr)
            for (int32_t i = 0; i < result.arr->length; ++i)
                ids.push_back(RValue_GetKind(&result.arr->items[i]) == VALUE_REF
                                  ? RefValue_Index(result.arr->items[i].i64)
                                  : -999);
        RValue_Release(&result);
        return ids;
    }
    CInstance* AsSelf(KZObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

    int32_t m_square = -1;  // 10 x 10 box mask, origin at the top-left
    int32_t m_tall = -1;    // 10 x 100
};
