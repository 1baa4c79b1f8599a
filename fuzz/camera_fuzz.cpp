// libFuzzer target over the saved cameras' reader: the input is a camera
// section as a saved game holds it. A section the reader takes must leave
// every camera in the slot its id names, and must write back to bytes that
// read back to the same bytes again; a refused one must leave the cameras
// untouched. A crash, sanitizer report, hang or broken rule is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/layers/camera_registry.h"
#include "engine/platform/ibuffer.h"

namespace {

std::vector<uint8_t> Written()
{
    Buffer_Standard buffer;
    buffer.Init(64, BUFFER_GROW, 4);
    g_CameraRegistry.Serialize(&buffer);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer.m_data);
    return {bytes, bytes + buffer.m_cursor};
}

bool Read(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    Buffer_Standard buffer;
    buffer.InitWrap(copy.empty() ? nullptr : copy.data(), static_cast<int32_t>(copy.size()), BUFFER_FIXED, 4, false);
    return g_CameraRegistry.Deserialize(&buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    g_CameraRegistry.Reset();
    g_CameraRegistry.Create()->SetViewX(5.0f);
    const std::vector<uint8_t> before = Written();
    if (!Read(data, size)) {
        if (Written() != before)
            std::abort();
        return 0;
    }
    for (int32_t slot = 0; slot < g_CameraRegistry.Capacity(); ++slot) {
        CViewCamera* camera = g_CameraRegistry.FindById(slot);
        if (camera != nullptr && camera->Id() != slot)
            std::abort();
        if (camera != nullptr)
            camera->RebuildFromRect();
    }
    const std::vector<uint8_t> once = Written();
    if (!Read(once.data(), once.size()) || Written() != once)
        std::abort();
    g_CameraRegistry.Reset();
    return 0;
}
