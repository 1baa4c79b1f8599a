// libFuzzer target over the file layer's readers of outside text: game path
// mapping, ini files and the high-score file (fuzz/files_fuzz_checks.h). A
// failed check aborts, as a crash or sanitizer report would.
#include <cstdlib>

#include "engine/runner/engine_hooks.h"
#include "fuzz/files_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Engine_InstallHooks();
        return true;
    }();
    (void)ready;
    if (!FilesFuzz_Check(data, size))
        std::abort();
    return 0;
}
