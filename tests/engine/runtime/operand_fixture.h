// Script values written as short specs for tables of operator and
// comparison cases, and read back as short text:
//   "r:1.5" real, "i:5" int32, "l:5" int64, "b:1" bool, "s:ab" string,
//   "s0" string record without text, "u" undefined, "x" unset, "n" null,
//   "a" a fresh one-element array, "p:16" pointer, "f:3:5" ref (tag 3,
//   index 5), "v3" vec3.
// The fixture releases every value it made.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/arrays.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

class OperandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CopyOnWriteArrays = 1;
        g_ArrayOwnerSelf = nullptr;
        Error_SetCatching(false);
        Error_ClearLast();
    }
    void TearDown() override
    {
        for (auto& v : m_made)
            RValue_Release(v.get());
        m_made.clear();
        Error_ClearLast();
    }

    // A value that lives until the end of the test.
    RValue* Make(const std::string& spec)
    {
        m_made.push_back(std::make_unique<RValue>());
        RValue* v = m_made.back().get();
        v->flags = 0;
        v->i64 = 0;
        const std::string rest = spec.size() > 2 ? spec.substr(2) : "";
        switch (spec[0]) {
        case 'r':
            RValue_InitReal(v, std::strtod(rest.c_str(), nullptr));
            break;
        case 'i':
            v->i32 = static_cast<int32_t>(std::strtoll(rest.c_str(), nullptr, 10));
            v->kind = VALUE_INT32;
            break;
        case 'l':
            RValue_InitInt64(v, std::strtoll(rest.c_str(), nullptr, 10));
            break;
        case 'b':
            v->real = std::strtod(rest.c_str(), nullptr);
            v->kind = VALUE_BOOL;
            break;
        case 's':
            RValue_InitStringCopy(v, spec == "s0" ? nullptr : rest.c_str());
            break;
        case 'u':
            v->kind = VALUE_UNDEFINED;
            break;
        case 'x':
            RValue_InitUnset(v);
            break;
        case 'n':
            v->kind = VALUE_NULL;
            break;
        case 'a': {
            RValue_InitUnset(v);
            RValue_AssignReal(RValue_PrepareArrayWrite(v, 0), 0.0);
            break;
        }
        case 'p':
            v->i64 = std::strtoll(rest.c_str(), nullptr, 10);
            v->kind = VALUE_PTR;
            break;
        case 'f': {
            char* end = nullptr;
            const uint64_t tag = std::strtoull(rest.c_str(), &end, 10);
            const uint64_t index = static_cast<uint32_t>(std::strtol(end + 1, nullptr, 10));
            v->i64 = static_cast<int64_t>((tag << 32) | index);
            v->kind = VALUE_REF;
            break;
        }
        case 'v':
            v->kind = VALUE_VEC3;
            break;
        default:
            ADD_FAILURE() << "bad operand spec " << spec;
            RValue_InitUnset(v);
        }
        return v;
    }

    // A slot that receives a copying routine's result.
    RValue* Result() { return Make("u"); }

    static std::string Number(double x)
    {
        if (std::isnan(x))
            return "nan";
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    static std::string Describe(const RValue* v)
    {
        switch (RValue_GetKind(v)) {
        case VALUE_REAL:
            return "real " + Number(v->real);
        case VALUE_BOOL:
            return "bool " + Number(v->real);
        case VALUE_INT32:
            return "int32 " + std::to_string(v->i32);
        case VALUE_INT64:
            return "int64 " + std::to_string(v->i64);
        case VALUE_STRING: {
            const char* text = RValue_StringText(v);
            return text != nullptr ? "string " + std::string(text) : "string <none>";
        }
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_ARRAY:
            return "array";
        case VALUE_OBJECT:
            return "object";
        case VALUE_UNSET:
            return "unset";
        default:
            return "kind " + std::to_string(RValue_GetKind(v));
        }
    }

    static std::string LastError() { return Error_GetLastText(); }

private:
    std::vector<std::unique_ptr<RValue>> m_made;
};
