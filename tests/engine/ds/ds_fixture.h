// A fixture for the container classes: the collector set up per test (see
// gc_fixture.h), the container precision and the random seed fixed, and
// every container table emptied before the collector's final check.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/ds/ds_destroy_all.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/random.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runtime/gc_fixture.h"

class DsTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Error_ClearLast();
        g_DsPrecision = 1e-08;
        Random_SetSeed(12345);
    }
    void TearDown() override
    {
        DS_DestroyAll();
        Error_ClearLast();
        g_DsPrecision = 1e-08;
        CollectorTest::TearDown();
    }

    static RValue Real(double d)
    {
        RValue v;
        v.real = d;
        v.flags = 0;
        v.kind = VALUE_REAL;
        return v;
    }
    static RValue Undefined()
    {
        RValue v;
        v.i64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    // A string value holding its own reference (release it after use).
    static RValue Str(const char* text)
    {
        RValue v = Real(0);
        RValue_InitStringCopy(&v, text);
        return v;
    }
    // A new array value (one reference, release it after use); watch tells
    // when its holder is freed.
    static RValue NewArray(CWeakRef** watch)
    {
        RValue v;
        v.arr = ArrayRecord_Create();
        v.flags = 0;
        v.kind = VALUE_ARRAY;
        if (watch != nullptr)
            *watch = Watch(v.arr->thing);
        return v;
    }
    static RValue NewStructValue(CWeakRef** watch)
    {
        KZObjectBase* object = NewStruct();
        if (watch != nullptr)
            *watch = Watch(object);
        RValue v;
        v.flags = 0;
        RValue_InitObject(&v, object);
        return v;
    }
    static bool Freed(const CWeakRef* watch) { return watch->m_target == nullptr; }

    // A number as a real, or a string's text in quotes.
    static std::string Text(const RValue* v)
    {
        if (v == nullptr)
            return "null";
        if (RValue_GetKind(v) == VALUE_STRING)
            return std::string("'") + RValue_StringTextOrEmpty(v) + "'";
        if (RValue_GetKind(v) == VALUE_UNDEFINED)
            return "undefined";
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", RValue_AsReal(v));
        return buffer;
    }
};

// ---------------------------------------------------------------------------
// A fixture for the ds_* built-ins: the call layer's fixture with the
// container family registered, a plain struct as self, and helpers to call a
// built-in by name as compiled code does.
#include <functional>
#include <vector>

#include "engine/ds/ds_builtins.h"
#include "engine/ds/ds_registrar.h"
#include "engine/runtime/gc_owner.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/entry_points.h"
#include "tests/engine/vm/vm_fixture.h"

class DsBuiltinTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        g_DsPrecision = 1e-08;
        Random_SetSeed(12345);
        DataStructures_RegisterBuiltins();
        m_self = NewStruct();
        GC_AddRoot(m_self);
    }
    void TearDown() override
    {
        DS_DestroyAll();
        // Every slot is free now: lowering the high-water counts gives the
        // next test the fresh tables that tests of the classes expect.
        DsMap_HandleTable().count = 0;
        DsList_HandleTable().count = 0;
        DsStack_HandleTable().count = 0;
        DsQueue_HandleTable().count = 0;
        DsGrid_HandleTable().count = 0;
        DsPriority_HandleTable().count = 0;
        g_DsPrecision = 1e-08;
        VmTest::TearDown();
    }

    // Calls the registered built-in; the arguments are released afterwards,
    // as compiled code does.
    RValue Call(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name << " is not registered";
        if (index >= 0) {
            std::vector<RValue*> pointers;
            for (RValue& argument : arguments)
                pointers.push_back(&argument);
            CallBuiltinByIndex(Self(), Self(), &result, static_cast<int32_t>(pointers.size()), index,
                               pointers.empty() ? nullptr : pointers.data());
        }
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
    // A number as %g, a string in quotes, "undefined", or "kind N".
    std::string CallShow(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        std::string text = Show(&result);
        RValue_Release(&result);
        return text;
    }
    static std::string Show(const RValue* v)
    {
        switch (RValue_GetKind(v)) {
        case VALUE_STRING:
            return std::string("'") + RValue_StringTextOrEmpty(v) + "'";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%g", RValue_AsReal(v));
            return buffer;
        }
        default:
            return "kind " + std::to_string(RValue_GetKind(v));
        }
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
        RValue_InitBool(&value, truth);
        return value;
    }
    static std::string LastError()
    {
        const char* text = Error_GetLastText();
        return text != nullptr ? text : "";
    }
    CInstance* Self() { return reinterpret_cast<CInstance*>(m_self); }

    KZObjectBase* m_self = nullptr;
};
