// Writes the seed corpus of the saved cameras' fuzz target: the section of
// one default camera, of cameras with an empty slot between them and
// scripts and a pending rectangle, of one camera far along a long table,
// and three the reader refuses (a negative count, a count past the bytes,
// an id outside the slots); one file each, into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/layers/camera_registry.h"
#include "engine/platform/ibuffer.h"
#include "engine/world/save_values.h"

namespace {

std::vector<uint8_t> Section(void (*fill)(SaveWriter&))
{
    Buffer_Standard buffer;
    buffer.Init(64, BUFFER_GROW, 4);
    SaveWriter writer(&buffer);
    fill(writer);
    return {buffer.m_data, buffer.m_data + buffer.m_cursor};
}

void OneCamera(SaveWriter& w, int32_t id)
{
    CViewCamera camera;
    camera.SetId(id);
    camera.SetViewWidth(640);
    camera.SetViewHeight(480);
    camera.RebuildFromRect();
    camera.Serialize(w);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Write(folder + "/default", Section([](SaveWriter& w) {
        w.S32(1);
        w.S32(1);
        OneCamera(w, 0);
    }));
    ok = Write(folder + "/gap", Section([](SaveWriter& w) {
             g_CameraRegistry.Reset();
             CViewCamera* first = g_CameraRegistry.Create();
             const int32_t gap = g_CameraRegistry.Create()->Id();
             CViewCamera* third = g_CameraRegistry.Create();
             g_CameraRegistry.Destroy(gap);
             RValue script;
             script.flags = 0;
             RValue_InitReal(&script, 3);
             first->SetBeginScript(&script);
             third->SetViewAngle(30);
             third->SetTarget(100001);
             third->MarkViewFromRect();
             g_CameraRegistry.Serialize(w);
             g_CameraRegistry.Reset();
         })) && ok;
    ok = Write(folder + "/far", Section([](SaveWriter& w) {
             w.S32(40);
             for (int32_t slot = 0; slot < 40; ++slot) {
                 w.S32(slot == 35 ? 1 : 0);
                 if (slot == 35)
                     OneCamera(w, 35);
             }
         })) && ok;
    ok = Write(folder + "/negative_count", Section([](SaveWriter& w) { w.S32(-3); })) && ok;
    ok = Write(folder + "/count_past_bytes", Section([](SaveWriter& w) {
             w.S32(100000);
             w.S32(0);
         })) && ok;
    ok = Write(folder + "/id_outside", Section([](SaveWriter& w) {
             w.S32(2);
             w.S32(1);
             OneCamera(w, 7);
             w.S32(0);
         })) && ok;
    return ok ? 0 : 1;
}
