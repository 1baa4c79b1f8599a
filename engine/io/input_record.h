// The input record file of "-record" and "-playback": one fixed-size,
// little-endian record of the step's latched input per step, no header. The
// reader is the only part that sees file bytes, so it is the part that must
// survive any file.
// Invariant: a decoded record always holds a keyboard_string ended by a 0
// code point within its 1,025 entries, and its flags are 0 or 1.
// May call: the C library's file functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t kInputFrameRecordSize = 5146;
constexpr int32_t kKeyboardStringCapacity = 1025;  // 1,024 code points and the ending 0

struct InputFrameRecord {
    int32_t lastChar = 0;
    uint32_t text[kKeyboardStringCapacity] = {};
    int32_t lastKey = 0;
    int32_t key = 0;
    uint8_t held[256] = {};
    uint8_t released[256] = {};
    uint8_t pressed[256] = {};
    int32_t mouseLastButton[10] = {};
    int32_t mouseButton[10] = {};
    uint8_t buttonHeld[50] = {};
    uint8_t buttonReleased[50] = {};
    uint8_t buttonPressed[50] = {};
    uint8_t wheelUp[10] = {};
    uint8_t wheelDown[10] = {};
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
};

void InputFrameRecord_Encode(const InputFrameRecord& record, uint8_t out[kInputFrameRecordSize]);
// False when fewer than kInputFrameRecordSize bytes are given (a short last
// record ends the file). A text with no 0 gets one at its last entry; a
// flag byte other than 0 reads as 1.
bool InputFrameRecord_Decode(const uint8_t* data, size_t size, InputFrameRecord* out);

// The open record or playback file.
class InputRecordFile {
public:
    InputRecordFile() = default;
    InputRecordFile(const InputRecordFile&) = delete;
    InputRecordFile& operator=(const InputRecordFile&) = delete;
    ~InputRecordFile() { Close(); }

    // Opens path for playback ("rb") or recording ("w+b"), unbuffered;
    // false when it does not open.
    bool Open(const char* path, bool forRecording);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // The next whole record; false at the end (or at a short last record).
    bool ReadNext(InputFrameRecord* out);
    bool AtEnd() const { return m_ended; }
    // Appends one record and flushes it.
    bool Write(const InputFrameRecord& record);

private:
    std::FILE* m_file = nullptr;
    bool m_ended = false;
};
