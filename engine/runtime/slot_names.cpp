#include "engine/runtime/slot_names.h"

#include <cstring>

#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/name_hash_map.h"

namespace {

struct NameList {
    char** names = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

struct NameTables {
    NameList slots;
    NameHashMap* slotMap = nullptr;
    NameList mapKeys;  // the copies of names mapped by Variable_AddSlotName
    NameList globals;
    NameHashMap* globalMap = nullptr;  // a global's name to its first position
    NameList legacyGlobals;
    uint8_t* flags = nullptr;
    int32_t flagCount = 0;
    CodeLocals* locals = nullptr;
    int32_t localsCount = 0;
};

NameTables& Tables()
{
    static NameTables tables;
    return tables;
}

NameHashMap* SlotMap()
{
    NameTables& tables = Tables();
    if (tables.slotMap == nullptr)
        tables.slotMap = NameHashMap_Create(8);
    return tables.slotMap;
}

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(KAVO_ALLOC(length + 1, false));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

void FreeList(NameList& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        Mem_Free(list.names[i]);
    Mem_Free(list.names);
    list = NameList{};
}

void Reserve(NameList& list, int32_t capacity)
{
    FreeList(list);
    if (capacity > 0) {
        list.names = static_cast<char**>(KAVO_ALLOC(sizeof(char*) * static_cast<size_t>(capacity), true));
        list.capacity = list.names != nullptr ? capacity : 0;
    }
}

// Appends a copy; -1 when memory is short. A full table grows by half.
int32_t Append(NameList& list, const char* name)
{
    if (list.count == list.capacity) {
        const int32_t capacity = list.capacity < 8 ? 8 : list.capacity + list.capacity / 2;
        auto* names = static_cast<char**>(
            KAVO_REALLOC(list.names, sizeof(char*) * static_cast<size_t>(capacity)));
        if (names == nullptr)
            return -1;
        list.names = names;
        list.capacity = capacity;
    }
    char* copy = CopyText(name);
    if (copy == nullptr)
        return -1;
    list.names[list.count] = copy;
    return list.count++;
}

// Puts a copy of name at position, growing the list (the gap holds empty
// names); false when memory is short or the position is absurd.
bool PlaceAt(NameList& list, int32_t position, const char* name)
{
    constexpr int32_t kMaxSlots = 1 << 24;
    if (position < 0 || position >= kMaxSlots)
        return false;
    while (list.count <= position) {
        if (Append(list, "") < 0)
            return false;
    }
    char* copy = CopyText(name);
    if (copy == nullptr)
        return false;
    Mem_Free(list.names[position]);
    list.names[position] = copy;
    return true;
}

int32_t Position(const NameList& list, const char* name)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (std::strcmp(list.names[i], name) == 0)
            return i;
    }
    return -1;
}

int32_t NewSlotId(const char* name)
{
    NameTables& tables = Tables();
    const int32_t position = Append(tables.slots, name);
    if (position < 0)
        return -1;
    const int32_t id = kSlotIdBase + position;
    NameHashMap_Insert(SlotMap(), tables.slots.names[position], id);
    return id;
}

}  // namespace

int32_t Variable_FindSlotId(const char* name)
{
    const NameHashEntry* entry = NameHashMap_Find(SlotMap(), name);
    return entry != nullptr ? entry->value : -1;
}

int32_t Variable_SlotIdForName(const char* name)
{
    if (name == nullptr)
        return -1;
    const int32_t id = Variable_FindSlotId(name);
    if (id >= 0)
        return id;
    const int32_t builtin = BuiltinVariable_Find(name);
    return builtin >= 0 ? builtin : NewSlotId(name);
}

int32_t Variable_AddLoadedName(const char* name)
{
    if (name == nullptr)
        return -1;
    // Compiled code asks this once per call of a function (Var): a global is
    // found through the map, not by walking the list.
    const NameHashMap* globals = Tables().globalMap;
    const NameHashEntry* global = globals != nullptr ? NameHashMap_Find(globals, name) : nullptr;
    return global != nullptr ? global->value : Variable_SlotIdForName(name);
}

void Variable_AddSlotName(const char* name, int32_t id)
{
    if (name == nullptr)
        return;
    NameTables& tables = Tables();
    if (id >= kSlotIdBase && PlaceAt(tables.slots, id - kSlotIdBase, name)) {
        // The slot table holds the name at its id, so the ids handed to new
        // names continue after it instead of landing on it.
        NameHashMap_Insert(SlotMap(), tables.slots.names[id - kSlotIdBase], id);
        return;
    }
    NameList& keys = tables.mapKeys;
    const int32_t position = Append(keys, name);
    if (position >= 0)
        NameHashMap_Insert(SlotMap(), keys.names[position], id);
}

int32_t Variable_FindGlobalOrBuiltin(const char* name)
{
    if (name == nullptr)
        return -1;
    const int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0)
        return builtin;
    NameList& legacy = Tables().legacyGlobals;
    int32_t position = Position(legacy, name);
    if (position < 0)
        position = Append(legacy, name);
    return position < 0 ? -1 : kSlotIdBase + position;
}

int32_t Variable_FindIdForKind(const char* name, int32_t kind)
{
    const int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0)
        return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4)
        return Variable_FindSlotId(name);
    return -1;
}

const char* Variable_NameOfId(int32_t id)
{
    if (id < kSlotIdBase)
        return BuiltinVariable_Name(id);
    const NameList& slots = Tables().slots;
    const int32_t position = id - kSlotIdBase;
    if (position < slots.count)
        return slots.names[position];
    // Names mapped to an id outside the table by Variable_AddSlotName.
    const NameHashMap* map = SlotMap();
    if (map != nullptr) {
        for (int32_t i = 0; i < map->capacity; ++i) {
            const NameHashEntry& entry = map->entries[i];
            if (entry.hash != 0 && (entry.value == id || entry.value == position))
                return entry.key;
        }
    }
    return "<unknown variable>";
}

void Variable_ResetNameTables(int32_t globalCount, int32_t slotCapacity)
{
    NameTables& tables = Tables();
    NameHashMap_Destroy(tables.slotMap);
    tables.slotMap = nullptr;
    FreeList(tables.mapKeys);
    FreeList(tables.legacyGlobals);
    NameHashMap_Destroy(tables.globalMap);
    tables.globalMap = nullptr;
    Reserve(tables.globals, globalCount);
    Reserve(tables.slots, slotCapacity);
    tables.slotMap = NameHashMap_Create(8);
}

int32_t Variable_SlotNameCount() { return Tables().slots.count; }

void Variable_AddGlobalName(const char* name)
{
    if (name == nullptr)
        return;
    NameTables& tables = Tables();
    const int32_t position = Append(tables.globals, name);
    if (position < 0)
        return;
    if (tables.globalMap == nullptr)
        tables.globalMap = NameHashMap_Create(8);
    // A repeated name keeps its first position, as a walk of the list finds.
    if (tables.globalMap != nullptr && NameHashMap_Find(tables.globalMap, name) == nullptr)
        NameHashMap_Insert(tables.globalMap, tables.globals.names[position], position);
}

int32_t Variable_GlobalNameCount() { return Tables().globals.count; }

const char* Variable_GlobalName(int32_t position)
{
    const NameList& globals = Tables().globals;
    return position >= 0 && position < globals.count ? globals.names[position] : nullptr;
}

// ---------------------------------------------------------------------------
// Global flag bytes

void Variable_Global_Init()
{
    NameTables& tables = Tables();
    Mem_Free(tables.flags);
    constexpr int32_t kInitialFlags = 10000;
    tables.flags = static_cast<uint8_t*>(KAVO_ALLOC(kInitialFlags, true));
    tables.flagCount = tables.flags != nullptr ? kInitialFlags : 0;
}

uint8_t GlobalVariable_FlagByte(int32_t id)
{
    const NameTables& tables = Tables();
    const int64_t position = static_cast<int64_t>(id) - kSlotIdBase;
    return position >= 0 && position < tables.flagCount ? tables.flags[position] : 0;
}

void GlobalVariable_SetFlagByte(int32_t id, uint8_t flag)
{
    NameTables& tables = Tables();
    const int64_t position = static_cast<int64_t>(id) - kSlotIdBase;
    if (position >= 0 && position < tables.flagCount)
        tables.flags[position] = flag;
}

void GlobalVariable_FreeFlags()
{
    NameTables& tables = Tables();
    Mem_Free(tables.flags);
    tables.flags = nullptr;
    tables.flagCount = 0;
}

int32_t GlobalVariable_FlagCount() { return Tables().flagCount; }

uint8_t GlobalVariable_FlagAt(int32_t position)
{
    const NameTables& tables = Tables();
    return position >= 0 && position < tables.flagCount ? tables.flags[position] : 0;
}

bool GlobalVariable_ResizeFlags(int32_t count)
{
    NameTables& tables = Tables();
    Mem_Free(tables.flags);
    tables.flags = nullptr;
    tables.flagCount = 0;
    if (count <= 0)
        return true;
    tables.flags = static_cast<uint8_t*>(KAVO_ALLOC(static_cast<size_t>(count), true));
    if (tables.flags == nullptr)
        return false;
    tables.flagCount = count;
    return true;
}

void GlobalVariable_SetFlagAt(int32_t position, uint8_t flag)
{
    NameTables& tables = Tables();
    if (position >= 0 && position < tables.flagCount)
        tables.flags[position] = flag;
}

// ---------------------------------------------------------------------------
// Code locals

namespace {

bool ReadWord(const uint8_t*& cursor, const uint8_t* end, uint32_t* word)
{
    if (end - cursor < 4)
        return false;
    std::memcpy(word, cursor, 4);
    cursor += 4;
    return true;
}

// A text at a string offset of the block, copied; null for an offset
// outside the block or a text without its terminating zero.
char* CopyOffsetText(const uint8_t* base, const uint8_t* end, uint32_t offset)
{
    if (offset >= static_cast<uint64_t>(end - base))
        return nullptr;
    const auto* text = reinterpret_cast<const char*>(base + offset);
    if (std::memchr(text, 0, static_cast<size_t>(end - (base + offset))) == nullptr)
        return nullptr;
    return CopyText(text);
}

}  // namespace

void Variable_FreeCodeLocals()
{
    NameTables& tables = Tables();
    for (int32_t i = 0; i < tables.localsCount; ++i) {
        CodeLocals& entry = tables.locals[i];
        Mem_Free(entry.codeName);
        for (int32_t j = 0; j < entry.localCount; ++j)
            Mem_Free(entry.localNames[j]);
        Mem_Free(entry.localNames);
    }
    Mem_Free(tables.locals);
    tables.locals = nullptr;
    tables.localsCount = 0;
}

bool Variable_LoadCodeLocals(const uint8_t* base, const uint8_t* data, const uint8_t* end)
{
    Variable_FreeCodeLocals();
    if (base == nullptr || data == nullptr || end == nullptr || data < base || end < data)
        return false;
    NameTables& tables = Tables();
    const uint8_t* cursor = data;
    uint32_t count = 0;
    // Each entry takes at least 8 bytes: a count beyond that is bad data.
    if (!ReadWord(cursor, end, &count) || count > static_cast<uint64_t>(end - cursor) / 8)
        return false;
    if (count > 0) {
        tables.locals = static_cast<CodeLocals*>(KAVO_ALLOC(sizeof(CodeLocals) * count, true));
        if (tables.locals == nullptr)
            return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t localCount = 0;
        uint32_t nameOffset = 0;
        if (!ReadWord(cursor, end, &localCount) || !ReadWord(cursor, end, &nameOffset) ||
            localCount > static_cast<uint64_t>(end - cursor) / 8) {
            Variable_FreeCodeLocals();
            return false;
        }
        CodeLocals& entry = tables.locals[tables.localsCount++];
        entry.codeName = CopyOffsetText(base, end, nameOffset);
        if (localCount > 0)
            entry.localNames = static_cast<char**>(KAVO_ALLOC(sizeof(char*) * localCount, true));
        bool ok = entry.codeName != nullptr && (localCount == 0 || entry.localNames != nullptr);
        for (uint32_t j = 0; ok && j < localCount; ++j) {
            uint32_t unused = 0;
            uint32_t localOffset = 0;
            ok = ReadWord(cursor, end, &unused) && ReadWord(cursor, end, &localOffset);
            if (ok) {
                entry.localNames[j] = CopyOffsetText(base, end, localOffset);
                ok = entry.localNames[j] != nullptr;
                entry.localCount = static_cast<int32_t>(j + 1);
            }
        }
        if (!ok) {
            Variable_FreeCodeLocals();
            return false;
        }
    }
    return true;
}

int32_t Variable_CodeLocalsCount() { return Tables().localsCount; }

const CodeLocals* Variable_CodeLocalsAt(int32_t index)
{
    const NameTables& tables = Tables();
    return index >= 0 && index < tables.localsCount ? &tables.locals[index] : nullptr;
}
