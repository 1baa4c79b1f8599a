// A fixture for surfaces: the drawing fixture with an empty surface
// registry and stack, neutral stack hooks, and helpers that call the
// surface built-ins and read the last error.
#pragma once

#include "engine/render/surface.h"
#include "engine/render/surface_stack.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/draw/draw_fixture.h"

#include <string>
#include <vector>

class SurfaceTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Surface_ResetState();
        SurfaceStack_SetHooks(nullptr);
        g_ApplicationSurface = ApplicationSurface{};
    }
    void TearDown() override
    {
        Surface_FreeAll();
        Surface_ResetState();
        SurfaceStack_SetHooks(nullptr);
        g_ApplicationSurface = ApplicationSurface{};
        DrawTest::TearDown();
    }

    // A built-in called by name with real arguments; its whole result (the
    // caller releases it).
    RValue Invoke(const char* name, std::vector<double> reals)
    {
        std::vector<RValue> arguments;
        for (double real : reals)
            arguments.push_back(Real(real));
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        testing::internal::CaptureStdout();
        if (index >= 0)
            CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index,
                               pointers.empty() ? nullptr : pointers.data());
        testing::internal::GetCapturedStdout();
        return result;
    }
    // surface_create's id (-1 for a failed texture, -2 for no surface ref).
    int32_t Create(std::vector<double> arguments)
    {
        RValue result = Invoke("surface_create", std::move(arguments));
        const int32_t id = result.kind == VALUE_REF ? static_cast<int32_t>(result.i64 & 0xFFFFFFFF) : -2;
        RValue_Release(&result);
        return id;
    }

    // The text of the report a call made ("" when it made none).
    static std::string TakeError()
    {
        std::string text = Error_GetLastText();
        Error_ClearLast();
        return text;
    }
};
