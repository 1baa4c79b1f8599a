// Builds the bytes of a data file in one buffer whose positions are the
// file's own absolute offsets. Offsets to places not yet written are taken as
// labels: a label is bound to a position once, and every offset written
// against it is patched when the file is finished. Little-endian throughout.
// Invariant: `Finish` leaves no placeholder behind; a label used but never
// bound is a bug of the chunk writer and throws std::logic_error.
// Depends only on the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class ByteBuilder {
public:
    using Label = uint32_t;
    // Writes offset 0 ("none") wherever an offset is optional.
    static constexpr Label kNoLabel = 0;

    Label NewLabel();
    // Binds the label to the current end of the buffer.
    void Bind(Label label);
    bool IsBound(Label label) const;
    size_t PositionOf(Label label) const;

    size_t Size() const { return m_bytes.size(); }

    void PutU8(uint8_t value) { m_bytes.push_back(value); }
    void PutU16(uint16_t value);
    void PutU32(uint32_t value);
    void PutI32(int32_t value) { PutU32(static_cast<uint32_t>(value)); }
    void PutU64(uint64_t value);
    void PutF32(float value);
    void PutBytes(const void* data, size_t size);
    void PutText(std::string_view text) { PutBytes(text.data(), text.size()); }
    void PutZeros(size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }
    // Pads with zero bytes to a multiple of `boundary`.
    void Align(size_t boundary);

    // A u32 holding the label's absolute offset (0 for kNoLabel).
    void PutOffset(Label label);
    // An i32 holding the label's offset minus the position of this field.
    void PutRelativeOffset(Label label);
    void PatchU32(size_t at, uint32_t value);

    // Resolves every offset and hands the bytes over; the builder is empty after.
    std::vector<uint8_t> Finish();

private:
    struct Fixup {
        size_t at;
        Label label;
        bool relative;
    };
    static constexpr size_t kUnbound = static_cast<size_t>(-1);

    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_labels{kUnbound}; // index 0 is kNoLabel
    std::vector<Fixup> m_fixups;
};
