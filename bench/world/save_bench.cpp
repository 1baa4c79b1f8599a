// Saved games of 10,000 instances with 8 members each: game_save_buffer's
// core and the step's queued load of the same save, against json-c writing
// and parsing the same fields (each instance's record fields, its alarms
// and its 8 members) as one JSON text. Prints save / write and load / parse.
#include "bench/support/ratio_reporter.h"
#include "engine/platform/console.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/world/game_save.h"
#include "engine/world/save_values.h"
#include "tests/support/saved_game_world.h"

#include <json-c/json.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kInstances = 10000;
constexpr const char* kMemberNames[8] = {"hp", "mp", "speed_x", "speed_y", "score", "level", "name", "team"};

DummyConsole g_Quiet;

struct Setup {
    SavedGameWorld world;
    std::vector<uint8_t> save;
    std::string json;

    Setup()
    {
        Engine_InstallHooks();
        DebugConsole = &g_Quiet;
        RunnerConsole = &g_Quiet;
        StartupConsole = &g_Quiet;
        if (!SavedGameWorld_Load(&world, SavedGameWorld_Describe()))
            std::abort();
        SavedGameWorld_Start();
        for (int32_t i = 0; i < kInstances; ++i) {
            CInstance* instance = g_CurrentRoom->CreateInstance(static_cast<float>(i % 800), static_cast<float>(i / 800),
                                                                kSavedWorldObjA);
            GCOwnerScope owner(instance);
            for (int32_t m = 0; m < 8; ++m) {
                SavedValue saved;
                if (m >= 6) {
                    saved.kind = VALUE_STRING;
                    saved.text = m == 6 ? "unit_" + std::to_string(i) : "blue";
                } else {
                    saved.kind = VALUE_REAL;
                    saved.real = i * 0.5 + m;
                }
                RValue value;
                SavedValue_ToRValue(saved, &value, instance);
                RValue_Assign(KZObjectBase_GetOrAddMember(instance, kMemberNames[m]), &value);
                RValue_Release(&value);
            }
        }
        save = SaveNow();
    }

    static std::vector<uint8_t> SaveNow()
    {
        const int32_t slot = Buffer_Create(1 << 20, BUFFER_GROW, 1);
        Game_SaveToBuffer(slot);
        IBuffer* buffer = Buffer_Get(slot);
        std::vector<uint8_t> bytes(buffer->m_data, buffer->m_data + buffer->m_cursor);
        Buffer_Free(slot);
        return bytes;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

json_object* InstanceJson(int32_t i)
{
    json_object* o = json_object_new_object();
    json_object_object_add(o, "id", json_object_new_int(100101 + i));
    json_object_object_add(o, "flags", json_object_new_int(0x1000014));
    json_object_object_add(o, "object", json_object_new_int(0));
    json_object_object_add(o, "sprite", json_object_new_int(-1));
    static const char* const kFloats[] = {"image_index", "image_speed", "xscale", "yscale", "angle", "alpha",
                                          "depth", "x", "y", "xstart", "ystart", "xprevious", "yprevious",
                                          "direction", "speed", "friction", "gravity_direction", "gravity",
                                          "hspeed", "vspeed", "bbox_left", "bbox_right", "bbox_top",
                                          "bbox_bottom"};
    for (const char* name : kFloats)
        json_object_object_add(o, name, json_object_new_double(static_cast<double>(i % 800) + 0.25));
    json_object_object_add(o, "blend", json_object_new_int(0xFFFFFF));
    json_object_object_add(o, "mask", json_object_new_int(-1));
    json_object_object_add(o, "persistent", json_object_new_int(0));
    json_object* alarms = json_object_new_array();
    for (int32_t a = 0; a < 12; ++a)
        json_object_array_add(alarms, json_object_new_int(-1));
    json_object_object_add(o, "alarms", alarms);
    json_object_object_add(o, "path", json_object_new_int(0));
    json_object_object_add(o, "layer", json_object_new_int(-1));
    json_object* members = json_object_new_object();
    for (int32_t m = 0; m < 8; ++m) {
        if (m >= 6)
            json_object_object_add(members, kMemberNames[m],
                                   json_object_new_string(m == 6 ? ("unit_" + std::to_string(i)).c_str() : "blue"));
        else
            json_object_object_add(members, kMemberNames[m], json_object_new_double(i * 0.5 + m));
    }
    json_object_object_add(o, "members", members);
    return o;
}

std::string JsonWrite()
{
    json_object* root = json_object_new_array();
    for (int32_t i = 0; i < kInstances; ++i)
        json_object_array_add(root, InstanceJson(i));
    std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
    json_object_put(root);
    return text;
}

// Parses and reads every field back, as a load would.
double JsonParse(const std::string& text)
{
    json_object* root = json_tokener_parse(text.c_str());
    double sum = 0;
    const size_t count = json_object_array_length(root);
    for (size_t i = 0; i < count; ++i) {
        json_object* o = json_object_array_get_idx(root, i);
        json_object_object_foreach(o, key, value)
        {
            (void)key;
            if (json_object_is_type(value, json_type_double) || json_object_is_type(value, json_type_int))
                sum += json_object_get_double(value);
            else if (json_object_is_type(value, json_type_array))
                for (size_t a = 0; a < json_object_array_length(value); ++a)
                    sum += json_object_get_int(json_object_array_get_idx(value, a));
            else if (json_object_is_type(value, json_type_object)) {
                json_object_object_foreach(value, name, member)
                {
                    (void)name;
                    sum += json_object_is_type(member, json_type_string) ? json_object_get_string_len(member)
                                                                         : json_object_get_double(member);
                }
            }
        }
    }
    json_object_put(root);
    return sum;
}

void BM_GameSave(benchmark::State& state)
{
    TheSetup();
    const int32_t slot = Buffer_Create(1 << 20, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(slot);
    for (auto _ : state) {
        buffer->m_cursor = 0;
        Game_SaveToBuffer(slot);
        benchmark::DoNotOptimize(buffer->m_cursor);
    }
    state.counters["bytes"] = static_cast<double>(buffer->m_cursor);
    Buffer_Free(slot);
}
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond);

void BM_GameLoad(benchmark::State& state)
{
    const std::vector<uint8_t>& save = TheSetup().save;
    const int32_t slot = Buffer_Create(static_cast<int32_t>(save.size()), BUFFER_FIXED, 1);
    std::memcpy(Buffer_Get(slot)->m_data, save.data(), save.size());
    for (auto _ : state) {
        Game_LoadFromBuffer(slot);
        if (!Run_QueuedGameLoad())
            state.SkipWithError("the save did not load");
        state.PauseTiming();
        GC_CollectAll();
        state.ResumeTiming();
    }
    Buffer_Free(slot);
}
BENCHMARK(BM_GameLoad)->Unit(benchmark::kMillisecond);

void BM_JsonCWrite(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text = JsonWrite();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_JsonCWrite)->Unit(benchmark::kMillisecond);

void BM_JsonCParse(benchmark::State& state)
{
    const std::string text = JsonWrite();
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonParse(text));
}
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("game save / json-c write (10,000 instances, 8 members)", "BM_GameSave", "BM_JsonCWrite");
    reporter.PrintRatio("game load / json-c parse (10,000 instances, 8 members)", "BM_GameLoad", "BM_JsonCParse");
    benchmark::Shutdown();
    SavedGameWorld_Free();
    return 0;
}
