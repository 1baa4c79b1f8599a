// A fixture for the buffers: the container fixture's call layer with the
// buffer family registered, helpers to make buffers and read their bytes,
// and the table emptied after each test.
#pragma once

#include <string>
#include <vector>

#include "engine/buffers/buffer_builtins.h"
#include "engine/buffers/buffer_table.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"

class BufferTest : public DsBuiltinTest {
protected:
    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        Buffer_RegisterFunctions();
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        DsBuiltinTest::TearDown();
    }

    static int32_t IndexOf(const RValue& handle)
    {
        return RValue_GetKind(&handle) == VALUE_REF ? RefValue_Index(handle.i64) : -1;
    }
    IBuffer* Make(int32_t size, int32_t type, int32_t alignment)
    {
        return Buffer_Get(Buffer_Create(size, type, alignment));
    }
    static std::vector<int> Bytes(const IBuffer* buffer, int32_t from, int32_t count)
    {
        std::vector<int> bytes;
        for (int32_t i = from; i < from + count; ++i)
            bytes.push_back(buffer->m_data[i]);
        return bytes;
    }
    static int32_t Write(IBuffer* buffer, int32_t type, double value)
    {
        RValue v = Real(value);
        return buffer->Write(type, &v);
    }
    static int32_t WriteText(IBuffer* buffer, int32_t type, const char* text)
    {
        RValue v = Text(text);
        const int32_t status = buffer->Write(type, &v);
        RValue_Release(&v);
        return status;
    }
    // The value read, shown as %g or a quoted text.
    static std::string Read(IBuffer* buffer, int32_t type, int32_t* status = nullptr)
    {
        RValue v = Real(0);
        const int32_t result = buffer->Read(type, &v);
        if (status != nullptr)
            *status = result;
        std::string text = Show(&v);
        RValue_Release(&v);
        return text;
    }
};
