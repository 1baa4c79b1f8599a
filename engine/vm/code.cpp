#include "engine/vm/code.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/platform/run_options.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/block_store.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"

namespace {
CCode* g_CodeListHead = nullptr;
int32_t g_CodeListCount = 0;
int64_t g_CodeListSteps = 0;

// The code objects, made in place in a few large blocks rather than one
// allocation each: a load makes one per code entry and one per object event,
// tens of thousands for a large game. A block never moves, so table entries
// point into it; objects are destroyed newest first (Code_Free), then the
// blocks are freed.
using CodeStore = BlockStore<CCode, 64>;

// Position -> code object (null for code index -1 or without a compiled
// game); every non-null entry lives in g_CodeStore, in position order.
std::vector<CCode*> g_CodeTable;
CodeStore g_CodeStore;

// The list is newest first, so an object destroyed before everything made
// after it is found at the head; the walk is counted (Code_ListSteps).
void CodeList_Unlink(CCode* code)
{
    for (CCode** link = &g_CodeListHead; *link != nullptr; link = &(*link)->m_pNext) {
        ++g_CodeListSteps;
        if (*link == code) {
            *link = code->m_pNext;
            code->m_pNext = nullptr;
            --g_CodeListCount;
            return;
        }
    }
}
} // namespace

VMBuffer::~VMBuffer() = default;

namespace {
// Whether the text starts with the literal (inline: every code object and
// every event checked at load asks).
template <size_t kPrefixBytes>
bool CodeName_HasPrefix(const char* text, const char (&prefix)[kPrefixBytes])
{
    for (size_t i = 0; i + 1 < kPrefixBytes; ++i) {
        if (text[i] != prefix[i])
            return false;
    }
    return true;
}
} // namespace

bool Code_NameIsScriptShaped(const char* name)
{
    return name != nullptr && CodeName_HasPrefix(name, "vsl_") &&
           (CodeName_HasPrefix(name + 4, "Script") || CodeName_HasPrefix(name + 4, "GlobalScript"));
}

namespace {
// The shapes of the compiled table's entries, by code index, as far as
// asked: the names lie scattered in memory, and a large game's load asks for
// tens of thousands of them, twice each.
struct CodeShapeCache {
    enum : uint8_t { kUnknown, kEvent, kScript };
    const CompiledCodeEntry* table = nullptr;
    int32_t count = 0;
    std::vector<uint8_t> shapes;
};
CodeShapeCache g_ShapeCache;
} // namespace

namespace {
// The shape of one entry of the table in use, through the cache.
bool CodeEntry_IsScriptShaped(const CompiledGameInfo* game, const CompiledCodeEntry* entry)
{
    CodeShapeCache& cache = g_ShapeCache;
    if (cache.table != game->codeTable || cache.count != game->codeCount) [[unlikely]] {
        cache.table = game->codeTable;
        cache.count = game->codeCount;
        cache.shapes.assign(static_cast<size_t>(std::max(game->codeCount, 0)), CodeShapeCache::kUnknown);
    }
    uint8_t& shape = cache.shapes[static_cast<size_t>(entry - game->codeTable)];
    if (shape == CodeShapeCache::kUnknown)
        shape = Code_NameIsScriptShaped(entry->name) ? CodeShapeCache::kScript : CodeShapeCache::kEvent;
    return shape == CodeShapeCache::kScript;
}
} // namespace

bool Code_IndexIsScriptShaped(int32_t codeIndex)
{
    const CompiledCodeEntry* entry = Code_GetCompiledEntry(codeIndex);
    return entry != nullptr && CodeEntry_IsScriptShaped(g_CompiledGame, entry);
}

const CompiledCodeEntry* Code_GetCompiledEntry(int32_t codeIndex)
{
    const CompiledGameInfo* game = g_CompiledGame;
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & ~kCodeIndexConstructorBit);
    if (game == nullptr || game->codeTable == nullptr || index >= game->codeCount)
        return nullptr;
    return &game->codeTable[index];
}

CCode::CCode(int32_t codeIndex, int32_t kindNumber)
{
    RValue_InitUnset(&m_value);
    m_value.flags = 0;
    m_codeIndex = static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & ~kCodeIndexConstructorBit);
    m_flags = static_cast<uint32_t>(codeIndex) & kCodeIndexConstructorBit;
    // -1 is no code at all (its cleared index would name entry 0x7FFFFFFF).
    const bool none = codeIndex == -1;
    if (!none) {
        if (const CompiledCodeEntry* entry = Code_GetCompiledEntry(codeIndex)) {
            m_compiledEntry = entry;
            m_name = entry->name;
            m_shape = CodeEntry_IsScriptShaped(g_CompiledGame, entry) ? 1 : 0;
        }
    }
    m_text = "";
    m_textAgain = m_text;
    m_valid = 1;
    m_kind = kindNumber + 1;
    if (!none) {
        m_pNext = g_CodeListHead;
        g_CodeListHead = this;
        ++g_CodeListCount;
    } else {
        m_unlisted = 1;
    }
}

CCode::~CCode()
{
    if (m_unlisted == 0)
        CodeList_Unlink(this);
    RValue_Release(&m_value);
}

KZObjectBase* CCode::GetStaticObject()
{
    if (m_staticObject == nullptr)
        m_staticObject = Method_CreateStaticObject();
    return m_staticObject;
}

void Code_Reserve(int32_t count)
{
    const size_t wanted = g_CodeTable.size() + static_cast<size_t>(std::max(count, 0));
    if (wanted > g_CodeTable.capacity())
        g_CodeTable.reserve(wanted);
}

int32_t Code_Add(int32_t codeIndex, int32_t kindNumber)
{
    if (g_CodeTable.size() == g_CodeTable.capacity()) {
        const size_t capacity = g_CodeTable.capacity();
        size_t grown = (capacity * 3 + 1) / 2;
        if (capacity == 0 && g_CompiledGame != nullptr && g_CompiledGame->codeCount > 0)
            grown = static_cast<size_t>(g_CompiledGame->codeCount);
        g_CodeTable.reserve(grown > capacity ? grown : capacity + 1);
    }
    // In this build every game is compiled, so every index but -1 has code.
    CCode* code = nullptr;
    if (codeIndex != -1 && g_CompiledGame != nullptr)
        code = g_CodeStore.Make(static_cast<size_t>(std::max(g_CompiledGame->codeCount, 0)), codeIndex, kindNumber);
    g_CodeTable.push_back(code);
    return static_cast<int32_t>(g_CodeTable.size()) - 1;
}

CCode* Code_GetByIndex(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= g_CodeTable.size())
        return nullptr;
    return g_CodeTable[static_cast<size_t>(position)];
}

int32_t Code_GetCount() { return static_cast<int32_t>(g_CodeTable.size()); }

CCode* Code_FindByCodeIndex(int32_t codeIndex)
{
    for (CCode* code = g_CodeListHead; code != nullptr; code = code->m_pNext) {
        if (code->m_codeIndex == codeIndex)
            return code;
    }
    return nullptr;
}

int32_t Code_ListedCount() { return g_CodeListCount; }

int64_t Code_ListSteps() { return g_CodeListSteps; }

void Code_Free()
{
    // Newest first: each object is then the list's head when it unlinks, so
    // freeing n code objects walks n links, not n * n / 2.
    g_CodeStore.Clear();
    g_CodeTable.clear();
    g_CodeTable.shrink_to_fit();
    g_ShapeCache = CodeShapeCache{};
}

bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t)
{
    if (!g_CodeExecutionEnabled || code == nullptr)
        return true;
    Error_ClearHappened();
    if (code->m_kind == 1 || code->m_kind == 2) {
        const CompiledCodeEntry* entry = code->m_compiledEntry;
        if (entry == nullptr || entry->function == nullptr) {
            // Bytecode runs in the interpreter, which this build does not
            // start for the data file's code: nothing to run.
            return true;
        }
        if (code->IsScriptShaped()) {
            RValue scratch;
            RValue_InitUnset(&scratch);
            scratch.flags = 0;
            RValue* target = result != nullptr ? result : &scratch;
            CompiledEntry_ScriptFunction(entry)(self, other, target, 0, nullptr);
            RValue_Release(&scratch);
        } else {
            entry->function(self, other);
        }
    } else if (code->m_kind == kCodeKindConstant && result != nullptr) {
        RValue_Release(result);
        RValue_CopyConstruct(result, &code->m_value);
    }
    return true;
}

bool Code_RunAndReport(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t extra)
{
    return Code_Run(self, other, code, result, extra);
}

bool Code_RunForValue(CInstance* self, CInstance* other, CCode* code, RValue* result, int32_t extra)
{
    return Code_Run(self, other, code, result, extra);
}
