// The script table: one CScript per script asset of the game data file
// (chunk "SCPT"), in the order of the file, each bound to its compiled
// function through the compiled game's table by code index. Script ids are
// the table index + 100000. The table answers lookups by index, id, name,
// code index and compiled function, runs a script by id, and at game
// preparation binds every script and runs the game's global scripts once.
// Invariant: an empty slot holds null; a prepared script's compiled entry
// lies inside the compiled table; the lookup caches only ever hold scripts
// of the current table (they are emptied whenever the table is).
// May call: the code objects and executor, the compiled game's table, the
// run-time error report, the global object, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/vm/compiled_game.h"
#include "engine/runtime/object_base.h"

class CCode;
class CInstance;
class KZObjectBase;
struct RValue;

class CScript {
public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Binds the script to entry (code index without bit 31) of the compiled
    // table. False, with the reason in `error`, when the program carries no
    // such entry or the entry has no function.
    bool Prepare(std::string* error);
    // Name and code index from a record; any code object is dropped.
    void LoadRecord(const char* name, uint32_t codeIndex);
    CCode* GetCode() const { return m_pCode.get(); }
    CompiledScriptFunction Function() const;
    bool IsConstructor() const { return (static_cast<uint32_t>(m_codeIndex) & 0x80000000u) != 0; }

    std::unique_ptr<CCode> m_pCode;  // bytecode mode only; null when compiled
    const CompiledCodeEntry* m_compiledEntry = nullptr;
    int32_t m_codeIndex = 0;  // bit 31 marks a constructor function
    const char* m_name = "";  // points into m_nameStorage
    std::string m_nameStorage;
    KZObjectBase* m_staticObject = nullptr;  // made on first use
};

// Frees the scripts and prints "Script_Init called with Script_Main_number %d\n".
void Script_Init();
// Replaces the table with the scripts the data file's reader built (slots
// may be null: an empty record).
void Script_SetLoaded(std::vector<std::unique_ptr<CScript>> scripts);
// The global scripts' code indices (chunk "GLOB"), run by Script_Prepare.
void Script_SetGlobalScripts(const int32_t* codeIndices, int32_t count);
// Binds every script and runs the global scripts once with the global
// object as self and other; false after a binding failure ("COMPILATION
// ERROR in Script: %s\n%s" is reported).
bool Script_Prepare();
// Frees every script, the global scripts' code objects and the caches.
void Script_Free();

CScript* Script_Get(int32_t index);
// Ids of 100000 and up lose 100000 first.
bool Script_Exists(int32_t idOrIndex);
int32_t Script_GetCount();
int32_t Script_FindIndexByName(const char* name);
int32_t Script_FindIdByName(const char* name);
// "<undefined>" for an invalid or empty slot; a leading "vsl_Script_" is left out.
const char* Script_GetName(int32_t idOrIndex);
CScript* Script_FindByFunction(CompiledScriptFunction function);
CScript* Script_FindByCodeIndex(int32_t codeIndex);
void Script_CollectIds(std::vector<int32_t>* ids);
// Runs the script with argc values of args (contiguous) for its value;
// false for an invalid or empty slot or an unbound script.
bool Script_RunById(int32_t idOrIndex, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                    RValue* args);
