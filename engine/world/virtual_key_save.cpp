#include "engine/world/virtual_key_save.h"

#include <cstdint>
#include <string>

#include "engine/world/save_values.h"

namespace {

// Two s16 and nine s32.
constexpr int64_t kVirtualKeyEntryBytes = 2 * 2 + 9 * 4;

} // namespace

void VirtualKey_Save(SaveWriter& writer)
{
    writer.S32(kVirtualKeyBlockMark);
    writer.S32(0);
}

bool VirtualKey_Load(SaveReader& reader)
{
    int32_t mark = 0;
    if (!reader.S32(&mark))
        return false;
    if (mark != kVirtualKeyBlockMark)
        return reader.Fail("virtual key block mark " + std::to_string(mark));
    int32_t count = 0;
    if (!reader.Count(&count, kVirtualKeyEntryBytes, "virtual key count"))
        return false;
    int16_t half = 0;
    int32_t word = 0;
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            if (!reader.S16(&half))
                return false;
        }
        for (int32_t j = 0; j < 9; ++j) {
            if (!reader.S32(&word))
                return false;
        }
    }
    return true;
}
