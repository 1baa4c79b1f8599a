#include "engine/gamecode/code_entry.h"

#include "engine/runtime/script_stack.h"

CompiledGameInfo GameCode_Describe(const CompiledCodeEntry* code, int32_t codeCount, CompiledNameRef** variableRefs,
                                   int32_t globalCount, CompiledNameRef** functionRefs)
{
    CompiledGameInfo game;
    game.codeTable = code;
    game.codeCount = code != nullptr ? codeCount : 0;
    game.variableRefs = variableRefs;
    game.functionRefs = functionRefs;
    game.globalCount = globalCount;
    int32_t variables = 0;
    for (CompiledNameRef** ref = variableRefs; ref != nullptr && *ref != nullptr; ++ref)
        ++variables;
    game.instanceCount = variables - globalCount;
    game.callStackHead = &g_ScriptStackHead;
    return game;
}
