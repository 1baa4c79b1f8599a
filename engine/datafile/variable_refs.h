// The game data file's variable and function references (VARI, FUNC) and
// the binding of the compiled game's own references. Each VARI or FUNC entry
// names a variable or function and the chain of places in the bytecode that
// use it; the reader resolves the name to an id and writes that id into
// every place of the chain. The compiled game's descriptor carries the same
// kind of references for its compiled functions; they are bound by name
// once the chunks are loaded.
// Invariant: a chain is only patched inside the CODE chunk's payload, and
// never for more steps than the block has words, so a bad chain is a load
// error and never a write outside the bytecode or an endless walk. Nothing
// here ends the process: failures answer false to the loader's entry.
// May call: the data block, the variable name tables, the built-in function
// table, the run-time error report, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

// What the VARI chunk's header says (format version 15 and later).
struct VariableChunkCounts {
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;  // 0 in the file means 2
    uint32_t maxLocals = 0;
};
extern VariableChunkCounts g_VariableChunkCounts;

// Where the bytecode lies: occurrence chains must stay inside it. An empty
// range (no CODE chunk) makes every occurrence a load error.
void VariableRefs_SetCodeRange(size_t begin, size_t end);

// The chunk readers; payload is the offset of the chunk's payload in the
// block, size its length. False, with a load error naming the chunk and
// offset, for bad data or a name that resolves to no variable or function.
bool VARI_Load(const DataBlock& block, size_t payload, uint32_t size);
bool FUNC_Load(const DataBlock& block, size_t payload, uint32_t size);

// Sets up the variable name tables for the compiled game (its global and
// instance slot counts) and registers its first globalCount variable
// references as the global variables in order, each record taking its
// position as id.
void CompiledGame_RegisterGlobals();
// Binds the compiled game's variable and function references by name and
// gives each compiled-code entry's function record the id of its name. A
// variable record preset to a slot id (100000 and up) enters its name under
// that id; every other one takes the id Variable_AddLoadedName gives its name
// (the global's position, else a slot id or built-in index; a new slot id
// for a name no table knows), the id compiled code's Var(name) answers too.
// Function names that no table knows are reported on the debug console and
// left at -1 (a call through them is reported at run time, never made);
// answers the number of such names.
int32_t CompiledGame_BindReferences();
