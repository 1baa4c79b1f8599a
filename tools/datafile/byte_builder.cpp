#include "tools/datafile/byte_builder.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

ByteBuilder::Label ByteBuilder::NewLabel()
{
    m_labels.push_back(kUnbound);
    return static_cast<Label>(m_labels.size() - 1);
}

void ByteBuilder::Bind(Label label)
{
    if (label == kNoLabel || label >= m_labels.size() || m_labels[label] != kUnbound)
        throw std::logic_error("label bound twice or unknown");
    m_labels[label] = m_bytes.size();
}

bool ByteBuilder::IsBound(Label label) const
{
    return label != kNoLabel && label < m_labels.size() && m_labels[label] != kUnbound;
}

size_t ByteBuilder::PositionOf(Label label) const
{
    if (!IsBound(label))
        throw std::logic_error("position of an unbound label");
    return m_labels[label];
}

void ByteBuilder::PutU16(uint16_t value)
{
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void ByteBuilder::PutU32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void ByteBuilder::PutU64(uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
        m_bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void ByteBuilder::PutF32(float value)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(bits);
}

void ByteBuilder::PutBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

void ByteBuilder::Align(size_t boundary)
{
    while (m_bytes.size() % boundary != 0)
        m_bytes.push_back(0);
}

void ByteBuilder::PutOffset(Label label)
{
    if (label != kNoLabel)
        m_fixups.push_back({m_bytes.size(), label, false});
    PutU32(0);
}

void ByteBuilder::PutRelativeOffset(Label label)
{
    m_fixups.push_back({m_bytes.size(), label, true});
    PutU32(0);
}

void ByteBuilder::PatchU32(size_t at, uint32_t value)
{
    if (at + 4 > m_bytes.size())
        throw std::logic_error("patch outside the buffer");
    for (int i = 0; i < 4; ++i)
        m_bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> ByteBuilder::Finish()
{
    // Offsets are 32-bit: a file that outgrows them cannot be described.
    if (m_bytes.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("data file larger than 4 GiB");
    for (const Fixup& fixup : m_fixups) {
        const size_t target = PositionOf(fixup.label);
        const uint32_t value = fixup.relative
            ? static_cast<uint32_t>(static_cast<int64_t>(target) - static_cast<int64_t>(fixup.at))
            : static_cast<uint32_t>(target);
        PatchU32(fixup.at, value);
    }
    m_fixups.clear();
    m_labels.assign(1, kUnbound);
    return std::exchange(m_bytes, {});
}
