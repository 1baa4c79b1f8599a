#include "engine/io/input.h"

#include "engine/io/input_record.h"
#include "engine/platform/run_options.h"

#include <vector>

namespace {

constexpr int32_t kVirtualKeyCount = 128;

// An on-screen key; idle until the virtual-key built-ins come.
struct VirtualKey {
    int32_t index = 0;
};

struct InputRunState {
    InputRecordFile file;
    bool recording = false;
    bool playingBack = false;
    bool pausePending = false;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    std::vector<VirtualKey> virtualKeys;
};

InputRunState& Run()
{
    static InputRunState state;
    return state;
}

} // namespace

void IO_Init()
{
    InputRunState& run = Run();
    IO_ResetState();
    run.file.Close();
    run.recording = g_Options.record && !g_Options.playback;
    run.playingBack = g_Options.playback;
    if ((run.recording || run.playingBack) && !g_Options.recordFile.empty())
        run.file.Open(g_Options.recordFile.c_str(), run.recording);
    run.pausePending = false;
    run.virtualKeys.assign(kVirtualKeyCount, VirtualKey{});
    for (int32_t i = 0; i < kVirtualKeyCount; ++i)
        run.virtualKeys[static_cast<size_t>(i)].index = i;
}

void IO_End()
{
    InputRunState& run = Run();
    run.file.Close();
    run.recording = false;
    run.playingBack = false;
    run.virtualKeys.clear();
    run.virtualKeys.shrink_to_fit();
}

void IO_Update()
{
    InputRunState& run = Run();
    IO_ClearGameEdges();
    if (run.playingBack) {
        InputFrameRecord record;
        if (run.file.ReadNext(&record))
            IO_ReadFrameRecord(record);
        return;
    }
    IO_Latch();
    IO_UpdateMouseDelta(run.clientWidth, run.clientHeight);
    if (run.recording && run.file.IsOpen()) {
        InputFrameRecord record;
        IO_WriteFrameRecord(&record);
        run.file.Write(record);
    }
}

void IO_PauseEvent() { Run().pausePending = false; }
void IO_RequestPauseEvent() { Run().pausePending = true; }
bool IO_PauseEventPending() { return Run().pausePending; }
void Video_Step() {}
void VirtualKeys_Draw() {}

void IO_SetClientSize(int32_t width, int32_t height)
{
    Run().clientWidth = width;
    Run().clientHeight = height;
}

int32_t VirtualKeys_Count() { return static_cast<int32_t>(Run().virtualKeys.size()); }

void Input_CloseRecording() { Run().file.Close(); }

bool Input_IsPlayingBack() { return Run().playingBack; }
