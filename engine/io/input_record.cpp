#include "engine/io/input_record.h"

#include <cstring>

namespace {

class InputRecordWriter {
public:
    explicit InputRecordWriter(uint8_t* out) : m_out(out) {}
    void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }
    void Word(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_out[m_at++] = static_cast<uint8_t>(value >> (8 * i));
    }
    void Bytes(const uint8_t* bytes, size_t count)
    {
        std::memcpy(m_out + m_at, bytes, count);
        m_at += count;
    }
    size_t At() const { return m_at; }

private:
    uint8_t* m_out;
    size_t m_at = 0;
};

class InputRecordReader {
public:
    explicit InputRecordReader(const uint8_t* in) : m_in(in) {}
    int32_t Int() { return static_cast<int32_t>(Word()); }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(m_in[m_at++]) << (8 * i);
        return value;
    }
    void Flags(uint8_t* flags, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            flags[i] = m_in[m_at++] != 0 ? 1 : 0;
    }
    size_t At() const { return m_at; }

private:
    const uint8_t* m_in;
    size_t m_at = 0;
};

} // namespace

void InputFrameRecord_Encode(const InputFrameRecord& record, uint8_t out[kInputFrameRecordSize])
{
    InputRecordWriter w(out);
    w.Int(record.lastChar);
    for (uint32_t code : record.text)
        w.Word(code);
    w.Int(record.lastKey);
    w.Int(record.key);
    w.Bytes(record.held, sizeof record.held);
    w.Bytes(record.released, sizeof record.released);
    w.Bytes(record.pressed, sizeof record.pressed);
    for (int32_t button : record.mouseLastButton)
        w.Int(button);
    for (int32_t button : record.mouseButton)
        w.Int(button);
    w.Bytes(record.buttonHeld, sizeof record.buttonHeld);
    w.Bytes(record.buttonReleased, sizeof record.buttonReleased);
    w.Bytes(record.buttonPressed, sizeof record.buttonPressed);
    w.Bytes(record.wheelUp, sizeof record.wheelUp);
    w.Bytes(record.wheelDown, sizeof record.wheelDown);
    w.Int(record.cursorX);
    w.Int(record.cursorY);
    w.Int(record.mouseX);
    w.Int(record.mouseY);
}

bool InputFrameRecord_Decode(const uint8_t* data, size_t size, InputFrameRecord* out)
{
    if (data == nullptr || out == nullptr || size < kInputFrameRecordSize)
        return false;
    InputRecordReader r(data);
    out->lastChar = r.Int();
    for (uint32_t& code : out->text)
        code = r.Word();
    // The text is read up to its first 0: a record without one would let
    // that read run past the buffer.
    out->text[kKeyboardStringCapacity - 1] = 0;
    out->lastKey = r.Int();
    out->key = r.Int();
    r.Flags(out->held, sizeof out->held);
    r.Flags(out->released, sizeof out->released);
    r.Flags(out->pressed, sizeof out->pressed);
    for (int32_t& button : out->mouseLastButton)
        button = r.Int();
    for (int32_t& button : out->mouseButton)
        button = r.Int();
    r.Flags(out->buttonHeld, sizeof out->buttonHeld);
    r.Flags(out->buttonReleased, sizeof out->buttonReleased);
    r.Flags(out->buttonPressed, sizeof out->buttonPressed);
    r.Flags(out->wheelUp, sizeof out->wheelUp);
    r.Flags(out->wheelDown, sizeof out->wheelDown);
    out->cursorX = r.Int();
    out->cursorY = r.Int();
    out->mouseX = r.Int();
    out->mouseY = r.Int();
    return true;
}

bool InputRecordFile::Open(const char* path, bool forRecording)
{
    Close();
    if (path == nullptr || path[0] == '\0')
        return false;
    m_file = std::fopen(path, forRecording ? "w+b" : "rb");
    if (m_file == nullptr)
        return false;
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    return true;
}

void InputRecordFile::Close()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_ended = false;
}

bool InputRecordFile::ReadNext(InputFrameRecord* out)
{
    if (m_file == nullptr || m_ended)
        return false;
    uint8_t bytes[kInputFrameRecordSize];
    const size_t got = std::fread(bytes, 1, sizeof bytes, m_file);
    if (!InputFrameRecord_Decode(bytes, got, out)) {
        m_ended = true;
        return false;
    }
    return true;
}

bool InputRecordFile::Write(const InputFrameRecord& record)
{
    if (m_file == nullptr)
        return false;
    uint8_t bytes[kInputFrameRecordSize];
    InputFrameRecord_Encode(record, bytes);
    const bool written = std::fwrite(bytes, 1, sizeof bytes, m_file) == sizeof bytes;
    std::fflush(m_file);
    return written;
}
