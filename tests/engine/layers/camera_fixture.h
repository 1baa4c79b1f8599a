// Cameras over the event fixture's room: a fresh registry for every test
// (the default camera made as a data load makes it), the camera built-ins
// registered, and helpers to call a built-in by name with plain values.
#pragma once

#include <string>
#include <vector>

#include "engine/layers/camera_builtins.h"
#include "engine/layers/camera_registry.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_registry.h"
#include "engine/world/room_hooks.h"
#include "tests/engine/runner/event_fixture.h"

class CameraTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        RoomCameras_ResetForLoad();
        InitCameraFunctions();
        Error_ClearLast();
    }

    void TearDown() override
    {
        Error_ClearLast();
        g_CameraRegistry.Reset();
        g_CameraRegistry.SetDefaultCameraId(-1);
        EventTest::TearDown();
    }

    static RValue Real(double value)
    {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, value);
        return v;
    }
    // A new array of reals (released with the call's arguments).
    static RValue RealArray(const std::vector<double>& items)
    {
        RValue array;
        array.arr = ArrayRecord_Create();
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        for (size_t i = 0; i < items.size(); ++i) {
            RValue item = Real(items[i]);
            ArrayRecord_SetGrow(&array, &item, nullptr, static_cast<int32_t>(i));
        }
        return array;
    }

    // The handler called as compiled code calls it; the result unreleased.
    RValue Call(const char* name, std::vector<RValue> args)
    {
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        RValue result;
        result.i64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        BuiltinHandler handler = nullptr;
        if (index >= 0 && BuiltinFunction_GetInfo(index, nullptr, &handler, nullptr))
            handler(&result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        for (RValue& arg : args)
            RValue_Release(&arg);
        return result;
    }
    double CallReal(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        const double value = RValue_GetKind(&result) == VALUE_REAL ? result.real : -999.0;
        RValue_Release(&result);
        return value;
    }
    // An array result's 16 values (empty when the result is no array).
    std::vector<double> CallMatrix(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        std::vector<double> values;
        if (RValue_GetKind(&result) == VALUE_ARRAY && result.arr != nullptr) {
            for (int32_t i = 0; i < result.arr->length; ++i)
                values.push_back(RValue_AsReal(&result.arr->items[i]));
        }
        RValue_Release(&result);
        return values;
    }

    static std::vector<double> Values(const Matrix& matrix) { return {matrix.m, matrix.m + 16}; }
};
