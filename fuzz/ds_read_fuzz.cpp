// libFuzzer target over the container text readers. The first input byte
// picks the form: even, the rest is the text as given (hex or the map's
// colon form); odd, the rest is a binary record that is turned into its hex
// first, so that mutations reach the record's structure directly. Every
// reader (with and without the legacy flag) reads the text; whatever one
// accepts is written again, read back and written once more, and the two
// written texts must agree (for maps: in length, from the first copy on). A refusal is an ordinary outcome; a crash,
// sanitizer report, hang or disagreement is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/runtime/strings.h"
#include "fuzz/ds_fuzz_runtime.h"
#include "engine/runner/engine_hooks.h"

namespace {

template <typename C>
std::string Written(const C& container)
{
    RValue result;
    result.i64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    container.WriteText(&result);
    std::string text = RValue_StringTextOrEmpty(&result);
    RValue_Release(&result);
    return text;
}

template <typename C, typename... Args>
void CheckRoundTrip(const C& first, Args... args)
{
    const std::string text = Written(first);
    C second = C(args...);
    if constexpr (std::is_same_v<C, CDS_HashMap>) {
        // The colon form may hold one key twice, which the hex reader adds
        // once, so the check starts from the copy. Array keys hash by
        // identity and may be filed in another order: the same pairs give
        // the same length.
        if (!second.ReadText(text.c_str()))
            std::abort();
        const std::string again = Written(second);
        C third;
        if (!third.ReadText(again.c_str()) || third.Size() != second.Size() || Written(third).size() != again.size())
            std::abort();
    } else if (!second.ReadText(text.c_str(), false) || Written(second) != text) {
        std::abort();
    }
}

template <typename C>
void Exercise(const char* text, bool legacy)
{
    C container;
    if (container.ReadText(text, legacy))
        CheckRoundTrip(container);
}

void ExerciseGrid(const char* text, bool legacy)
{
    CDS_CellGrid grid(1, 1);
    if (grid.ReadText(text, legacy))
        CheckRoundTrip(grid, 1, 1);
}

void ExerciseMap(const char* text)
{
    CDS_HashMap map;
    map.ReadText(text);
    // Refused or not, what the map holds must survive its own text.
    CheckRoundTrip(map);
}

std::string ToHex(const uint8_t* data, size_t size)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 0xF];
    }
    return hex;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Engine_InstallHooks();
    DsFuzz_Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text = (data[0] & 1) != 0 ? ToHex(data + 1, size - 1)
                                                 : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    DsFuzz_Begin();
    for (bool legacy : {false, true}) {
        Exercise<CDS_List>(text.c_str(), legacy);
        Exercise<CDS_Stack>(text.c_str(), legacy);
        Exercise<CDS_Queue>(text.c_str(), legacy);
        Exercise<CDS_Priority>(text.c_str(), legacy);
        ExerciseGrid(text.c_str(), legacy);
    }
    ExerciseMap(text.c_str());
    DsFuzz_End();
    return 0;
}
