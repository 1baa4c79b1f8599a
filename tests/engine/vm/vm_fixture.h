// A fixture for the call layer: the collector's per-test global object, a
// compiled game whose code table the test fills, and every table of the
// layer (built-ins, scripts, code objects, error text) emptied afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/datafile/code_chunks.h"
#include "engine/vm/compiled_game.h"
#include "engine/runner/command_line.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/code.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/script_table.h"
#include "tests/engine/runtime/gc_fixture.h"

class VmTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        m_codes.reserve(64);  // entries are pointed at once bound
        m_savedGame = g_CompiledGame;
        g_CompiledGame = &m_game;
        g_CodeExecutionEnabled = true;
        Error_ClearLast();
        Error_SetCatching(false);
    }

    void TearDown() override
    {
        Script_Free();
        Code_Free();
        BuiltinFunction_FreeTable();
        Error_ClearLast();
        g_CompiledGame = m_savedGame;
        CollectorTest::TearDown();
    }

    // Adds a compiled entry; answers its code index.
    int32_t AddCode(const char* name, CompiledFunction function)
    {
        m_codes.push_back(CompiledCodeEntry{name, function, nullptr});
        m_game.codeTable = m_codes.data();
        m_game.codeCount = static_cast<int32_t>(m_codes.size());
        return m_game.codeCount - 1;
    }
    int32_t AddScriptCode(const char* name, CompiledScriptFunction function)
    {
        return AddCode(name, CompiledEntry_FromScript(function));
    }

    // A data-file image holding one "SCPT" chunk payload whose slots are the
    // given {name, code index} records; a null name leaves the slot empty.
    struct ScriptRecord {
        const char* name;
        uint32_t code;
    };
    struct ScriptChunk {
        std::vector<uint8_t> file;
        size_t payload = 0;
        size_t size = 0;
    };
    static void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
    {
        std::memcpy(bytes->data() + at, &value, sizeof value);
    }
    static ScriptChunk BuildScripts(const std::vector<ScriptRecord>& records)
    {
        ScriptChunk chunk;
        std::vector<uint8_t>& file = chunk.file;
        file.assign(8, 0);  // stands for the container's header
        chunk.payload = file.size();
        file.resize(file.size() + 4 + 4 * records.size());
        PutU32(&file, chunk.payload, static_cast<uint32_t>(records.size()));
        chunk.size = file.size() - chunk.payload;
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].name == nullptr)
                continue;
            const uint32_t length = static_cast<uint32_t>(std::strlen(records[i].name));
            const size_t text = file.size() + 4;
            file.resize(text + length + 1, 0);
            PutU32(&file, text - 4, length);
            std::memcpy(file.data() + text, records[i].name, length);
            const size_t record = file.size();
            file.resize(record + 8);
            PutU32(&file, record, static_cast<uint32_t>(text));
            PutU32(&file, record + 4, records[i].code);
            PutU32(&file, chunk.payload + 4 + 4 * i, static_cast<uint32_t>(record));
        }
        return chunk;
    }
    static bool LoadScripts(const ScriptChunk& chunk)
    {
        return SCPT_Load(chunk.file.data(), chunk.file.size(), chunk.payload, chunk.size);
    }

    static RValue Undefined()
    {
        RValue value;
        value.i64 = 0;
        value.flags = 0;
        value.kind = VALUE_UNDEFINED;
        return value;
    }
    static RValue Real(double real)
    {
        RValue value;
        value.flags = 0;
        RValue_InitReal(&value, real);
        return value;
    }

    CompiledGameInfo m_game;
    std::vector<CompiledCodeEntry> m_codes;
    const CompiledGameInfo* m_savedGame = nullptr;
};
