// Font built-ins called as a game calls them: the built-in variable table
// registered (so member names such as "x" are built-in variable ids, as in
// a run), the hand-made font as font 0, and calls by name that keep the
// result, what was printed and the runtime error.
#pragma once

#include "engine/draw/font_sdf.h"
#include "engine/render/shader_state.h"
#include "engine/runner/builtin_variable_order.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/draw/font_data_file.h"
#include "tests/engine/draw/font_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

class FontCallTest : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        BuiltinVariable_Init();
        FontEffectFunctions_Register();
    }
    void TearDown() override
    {
        Font_FreeAll();
        TexturePageEntries_Reset();
        TexturePages_Reset();
        g_GameHeader.version = 0;
        Shader_Reset();
        Shader_ResetTable();
        Font_InitSDFShaders();
        BuiltinVariable_Reset();
        FontTest::TearDown();
    }

    struct Outcome {
        RValue result;
        std::string printed;
        std::string error;
    };
    // Calls name with the arguments (released after); the caller releases
    // the result.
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
            std::string printed;
            s_output = &printed;
            Console_SetOutputCallback(Capture);
            testing::internal::CaptureStdout();
            CallBuiltinByIndex(nullptr, nullptr, &outcome.result, static_cast<int32_t>(pointers.size()), index,
                               pointers.empty() ? nullptr : pointers.data());
            outcome.printed = testing::internal::GetCapturedStdout() + printed;
            Console_SetOutputCallback(nullptr);
            s_output = nullptr;
        }
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        outcome.error = Error_GetLastText();
        return outcome;
    }
    double InvokeReal(const char* name, std::vector<RValue> arguments)
    {
        Outcome outcome = Invoke(name, std::move(arguments));
        const double real = RValue_GetKind(&outcome.result) == VALUE_REAL ? outcome.result.real : -9999.0;
        RValue_Release(&outcome.result);
        return real;
    }

    // A member's value, failing the test (never crashing it) when missing.
    static const RValue* Member(KZObjectBase* object, const char* name)
    {
        const RValue* value = object != nullptr ? KZObjectBase_FindMember(object, name) : nullptr;
        if (value == nullptr || RValue_GetKind(value) == VALUE_UNSET) {
            ADD_FAILURE() << "no member \"" << name << "\"";
            return nullptr;
        }
        return value;
    }
    static double MemberReal(KZObjectBase* object, const char* name)
    {
        const RValue* value = Member(object, name);
        if (value == nullptr)
            return std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(RValue_GetKind(value), VALUE_REAL) << name;
        return value->real;
    }
    static int32_t MemberKind(KZObjectBase* object, const char* name)
    {
        const RValue* value = Member(object, name);
        return value != nullptr ? RValue_GetKind(value) : -1;
    }
    // A boolean member as 1 or 0; -1 when missing or not a boolean.
    static int32_t MemberBool(KZObjectBase* object, const char* name)
    {
        const RValue* value = Member(object, name);
        if (value == nullptr || RValue_GetKind(value) != VALUE_BOOL)
            return -1;
        return value->i64 != 0 ? 1 : 0;
    }
    static KZObjectBase* MemberObject(KZObjectBase* object, const char* name)
    {
        const RValue* value = Member(object, name);
        if (value == nullptr || RValue_GetKind(value) != VALUE_OBJECT)
            return nullptr;
        return value->obj;
    }
};
