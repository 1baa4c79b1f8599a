// A drawing fixture with the "Shaders.." family and the vertex buffers
// registered, and calls that keep a built-in's whole result and what it
// printed. Shader, format and buffer tables are emptied after each test.
#pragma once

#include "engine/draw/array_from_reals.h"
#include "engine/draw/shader_family.h"
#include "engine/render/shader_state.h"
#include "engine/render/shader_table.h"
#include "engine/render/vertex_buffer.h"
#include "engine/render/vertex_format.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/vm/error_report.h"
#include "tests/engine/draw/draw_fixture.h"

#include <string>
#include <vector>

class ShaderDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ShaderFamily_Register();
        VertexBufferFunctions_Register();
        ShaderBuiltins_InstallHooks();
        // The drawing fixture's recorder reads formats as strides.
        VertexBatch_SetObserver(nullptr);
    }
    void TearDown() override
    {
        Shader_ResetTable();
        VertexBuffers_FreeAll();
        VertexFormat_FreeAll();
        DrawTest::TearDown();
    }

    struct Outcome {
        RValue result;
        std::string printed;
        std::string error;
    };
    // Calls name with the arguments (released after); the error is the last
    // report's text ("" when none was made by this call).
    Outcome Invoke(const char* name, std::vector<RValue> arguments)
    {
        Error_ClearLast();
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        Outcome outcome;
        outcome.result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        if (index >= 0) {
            testing::internal::CaptureStdout();
            CallBuiltinByIndex(nullptr, nullptr, &outcome.result, static_cast<int32_t>(pointers.size()), index,
                               pointers.empty() ? nullptr : pointers.data());
            outcome.printed = testing::internal::GetCapturedStdout();
        }
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        outcome.error = Error_GetLastText();
        return outcome;
    }
    // The real result, or the index of a ref.
    static double Number(const Outcome& outcome)
    {
        if (RValue_GetKind(&outcome.result) == VALUE_REF)
            return RefValue_Index(outcome.result.i64);
        return RValue_GetKind(&outcome.result) == VALUE_REAL ? outcome.result.real : -9999.0;
    }
    static RValue Ref(int32_t type, int32_t index)
    {
        RValue value = Undefined();
        value.i64 = RefValue_Make(type, index);
        value.kind = VALUE_REF;
        return value;
    }
    static RValue Reals(const std::vector<double>& values)
    {
        RValue value = Undefined();
        Array_FromReals(&value, values.data(), static_cast<int32_t>(values.size()));
        return value;
    }
    static RValue Text(const char* text)
    {
        RValue value = Undefined();
        RValue_InitStringCopy(&value, text);
        return value;
    }
};
