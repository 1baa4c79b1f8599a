#include "engine/input/dialogs.h"

#include "engine/ds/ds_map.h"
#include "engine/world/async_events.h"
#include "os/os_window.h"

#include <iterator>

namespace {

constexpr const char* kDialogInitialCaption = "Made with Vantor";
constexpr int32_t kStatusCancelled = 0;
constexpr int32_t kStatusAnswered = 1;

struct DialogState {
    std::string caption = kDialogInitialCaption;
    int32_t nextRequest = 0;
};

DialogState g_dialogs;

// 0 Yes, 1 No, -1 when no box can be shown.
int AskYesNo(const char* caption, const char* text)
{
    static const char* const kButtons[] = {"Yes", "No"};
    return OS_ShowMessageBoxButtons(caption, text, kButtons, static_cast<int>(std::size(kButtons)));
}

int32_t PostAnswer(const DsMapPairSpec* pairs, int32_t count)
{
    const int32_t id = g_dialogs.nextRequest++;
    DsMapPairSpec withId[5];
    withId[0] = {"id", static_cast<double>(id), nullptr};
    for (int32_t i = 0; i < count && i < 4; ++i)
        withId[i + 1] = pairs[i];
    AsyncEvent_Post(DsMap_CreateFromPairs(count + 1, withId), kAsyncDialogEvent);
    return id;
}

int32_t PostQueryAnswer(int32_t status, const char* text)
{
    const DsMapPairSpec pairs[] = {
        {"result", 0.0, text},
        {"value", 0.0, nullptr},
        {"status", static_cast<double>(status), nullptr},
    };
    return PostAnswer(pairs, static_cast<int32_t>(std::size(pairs)));
}

} // namespace

void Dialog_SetCaption(const char* caption) { g_dialogs.caption = caption != nullptr ? caption : ""; }
const char* Dialog_GetCaption() { return g_dialogs.caption.c_str(); }

bool Dialog_Question(const char* caption, const char* text) { return AskYesNo(caption, text) == 0; }

std::optional<std::string> InputQuery_GetString(const char*, const char*, const char*) { return std::nullopt; }

std::optional<std::string> FileDialog_Open(const char*, const char*, const char*, const char*)
{
    return std::nullopt;
}

std::optional<std::string> FileDialog_Save(const char*, const char*, const char*, const char*)
{
    return std::nullopt;
}

int32_t Dialog_MessageAsync(const char* text)
{
    const bool shown = OS_Video_IsInitialised() && !OS_Video_IsHeadless();
    if (shown)
        OS_ShowMessageBox(g_dialogs.caption.c_str(), text);
    const DsMapPairSpec pairs[] = {{"status", static_cast<double>(shown ? kStatusAnswered : kStatusCancelled), nullptr}};
    return PostAnswer(pairs, 1);
}

int32_t Dialog_QuestionAsync(const char* text)
{
    const bool yes = Dialog_Question(g_dialogs.caption.c_str(), text);
    return yes ? PostQueryAnswer(kStatusAnswered, "1") : PostQueryAnswer(kStatusCancelled, "");
}

int32_t InputQuery_GetStringAsync(const char*, const char*, const char*)
{
    return PostQueryAnswer(kStatusCancelled, "");
}

int32_t Dialog_LoginAsync(const char*, const char*)
{
    const DsMapPairSpec pairs[] = {
        {"username", 0.0, ""},
        {"password", 0.0, ""},
        {"status", static_cast<double>(kStatusCancelled), nullptr},
    };
    return PostAnswer(pairs, static_cast<int32_t>(std::size(pairs)));
}

void Dialogs_Reset() { g_dialogs = DialogState{}; }
