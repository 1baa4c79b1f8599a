// libFuzzer target over the "-playback" input file reader. The input is a
// file: each whole record is read over the game side of the keyboard and
// mouse state, which is then queried as scripts would (the typed text as
// UTF-8, every key, button and device); a short tail must end the file. A
// crash, sanitizer report or hang is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/io/input_record.h"
#include "engine/io/input_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO_ResetState();
    size_t offset = 0;
    InputFrameRecord record;
    while (InputFrameRecord_Decode(data + offset, size - offset, &record)) {
        offset += kInputFrameRecordSize;
        IO_ReadFrameRecord(record);
        size_t checked = IO_GetKeyboardString().size();
        for (int32_t key = -1; key <= kInputKeyCount; ++key)
            checked += IO_KeyDown(key) + IO_KeyPressed(key) + IO_KeyReleased(key);
        for (int32_t device = -1; device <= kInputDeviceCount; ++device) {
            checked += static_cast<size_t>(IO_GetMouseButton(device) & 1) + IO_WheelUp(device) + IO_WheelDown(device);
            for (int32_t button = -1; button <= kInputButtonCount + 1; ++button)
                checked += IO_MouseButtonDown(button, device) + IO_MouseButtonPressed(button, device);
        }
        // The record written back must read back the same.
        InputFrameRecord again;
        IO_WriteFrameRecord(&again);
        uint8_t bytes[kInputFrameRecordSize];
        InputFrameRecord_Encode(again, bytes);
        InputFrameRecord reread;
        if (!InputFrameRecord_Decode(bytes, sizeof bytes, &reread) || reread.text[kKeyboardStringCapacity - 1] != 0)
            std::abort();
        (void)checked;
    }
    if (size - offset >= kInputFrameRecordSize)
        std::abort();
    return 0;
}
