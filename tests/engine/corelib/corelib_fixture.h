// A fixture for the built-in families: the call layer's fixture with the
// math and misc families registered, a plain struct as self, and helpers to
// call a built-in by name and to build argument values. The last run-time
// error text is kept by the error layer (Error_GetLast / Error_ClearLast).
#pragma once

#include <string>
#include <vector>

#include "engine/corelib/math_family.h"
#include "engine/corelib/misc_family.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/strings.h"
#include "engine/vm/internal_builtins.h"
#include "tests/engine/vm/vm_fixture.h"

class CorelibTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        Math_RegisterBuiltins();
        Misc_RegisterBuiltins();
        InternalBuiltins_Register();
        m_self = NewStruct();
        GC_AddRoot(m_self);
    }

    // Calls the registered built-in as compiled code does; the arguments are
    // the caller's (released by the caller, as compiled code does).
    RValue Call(const char* name, std::vector<RValue> arguments)
    {
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name << " is not registered";
        if (index >= 0)
            CallBuiltinByIndex(Self(), Self(), &result, static_cast<int32_t>(pointers.size()), index,
                               pointers.empty() ? nullptr : pointers.data());
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        return result;
    }
    double CallReal(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        const double real = RValue_AsReal(&result);
        RValue_Release(&result);
        return real;
    }
    std::string CallText(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        std::string text = result.kind == VALUE_STRING ? RValue_StringTextOrEmpty(&result) : std::string("<not a string>");
        RValue_Release(&result);
        return text;
    }

    static RValue Text(const char* text)
    {
        RValue value;
        value.flags = 0;
        RValue_InitStringCopy(&value, text);
        return value;
    }
    static RValue Bool(bool truth)
    {
        RValue value;
        value.flags = 0;
        value.kind = VALUE_BOOL;
        value.real = truth ? 1.0 : 0.0;
        return value;
    }
    CInstance* Self() { return reinterpret_cast<CInstance*>(m_self); }

    KZObjectBase* m_self = nullptr;
};
