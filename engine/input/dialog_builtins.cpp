// The dialog, information and high-score built-ins.
#include "engine/input/interaction_handlers.h"

#include "engine/input/dialogs.h"
#include "engine/io/high_scores.h"
#include "engine/io/input_state.h"
#include "engine/platform/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/builtin_args.h"

#include <cstdlib>
#include <list>
#include <string>

namespace {

constexpr int32_t kDialogTextCapacity = 16;

struct GrantedFiles {
    std::list<std::string> opened;
    std::list<std::string> saved;
};

GrantedFiles g_granted;

// The value's text as string conversion prints it.
std::string PrintedText(const RValue* value)
{
    PrintBuffer buffer(kDialogTextCapacity);
    buffer.Append(value);
    return buffer.Text();
}

void Grant(std::list<std::string>& list, const std::optional<std::string>& path, RValue* result)
{
    if (path.has_value() && !path->empty())
        list.push_front(*path);
    RValue_SetStringCopy(result, path.has_value() ? path->c_str() : "");
    IO_Clear();
}

// The optional folder and title of the _ext forms (null when absent).
const char* OptionalText(int32_t argc, RValue* args, int32_t n, std::string& keep)
{
    if (argc <= n)
        return nullptr;
    keep = KZGS(args, n);
    return keep.c_str();
}

void OpenOrSave(RValue* result, int32_t argc, RValue* args, bool save)
{
    const std::string filter = KZGS(args, 0);
    const std::string name = KZGS(args, 1);
    std::string folder;
    std::string title;
    const char* folderText = OptionalText(argc, args, 2, folder);
    const char* titleText = OptionalText(argc, args, 3, title);
    if (save)
        Grant(g_granted.saved, FileDialog_Save(filter.c_str(), name.c_str(), folderText, titleText), result);
    else
        Grant(g_granted.opened, FileDialog_Open(filter.c_str(), name.c_str(), folderText, titleText), result);
}

} // namespace

void F_ShowMessage(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = PrintedText(&args[0]);
    if (g_RuntimeHooks.showMessage != nullptr)
        g_RuntimeHooks.showMessage(text.c_str());
    IO_Clear();
}

void F_ShowQuestion(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = PrintedText(&args[0]);
    RValue_InitReal(result, Dialog_Question(Dialog_GetCaption(), text.c_str()) ? 1.0 : 0.0);
    IO_Clear();
}

void F_ShowMessageAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = PrintedText(&args[0]);
    RValue_InitReal(result, Dialog_MessageAsync(text.c_str()));
    IO_Clear();
}

void F_ShowQuestionAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = PrintedText(&args[0]);
    RValue_InitReal(result, Dialog_QuestionAsync(text.c_str()));
    IO_Clear();
}

void F_ShowError(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = PrintedText(&args[0]);
    (void)KZGB(args, 1);
    ReportRuntimeErrorText(text.c_str());
}

void F_ShowInfo(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    DebugConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    DebugConsole->Output("load_info(str) not supported\n");
    RValue_InitReal(result, 0.0);
}

void F_GetInteger(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = KZGS(args, 0);
    const std::string defaultText = PrintedText(&args[1]);
    const std::optional<std::string> answer =
        InputQuery_GetString(Dialog_GetCaption(), text.c_str(), defaultText.c_str());
    if (answer.has_value())
        RValue_InitReal(result, std::atof(answer->c_str()));
    IO_Clear();
}

void F_GetString(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = KZGS(args, 0);
    const std::string defaultText = PrintedText(&args[1]);
    const std::optional<std::string> answer =
        InputQuery_GetString(Dialog_GetCaption(), text.c_str(), defaultText.c_str());
    RValue_SetStringCopy(result, answer.has_value() ? answer->c_str() : "");
    IO_Clear();
}

void F_GetIntegerAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = PrintedText(&args[0]);
    const std::string defaultText = PrintedText(&args[1]);
    RValue_InitReal(result, InputQuery_GetStringAsync(Dialog_GetCaption(), text.c_str(), defaultText.c_str()));
}

void F_GetStringAsync(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    F_GetIntegerAsync(result, self, other, argc, args);
}

void F_GetLoginAsync(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string user = PrintedText(&args[0]);
    const std::string password = PrintedText(&args[1]);
    RValue_InitReal(result, Dialog_LoginAsync(user.c_str(), password.c_str()));
}

void F_GetOpenFilename(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    OpenOrSave(result, argc, args, false);
}

void F_GetSaveFilename(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    OpenOrSave(result, argc, args, true);
}

void F_GetOpenFilenameExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    OpenOrSave(result, argc, args, false);
}

void F_GetSaveFilenameExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    OpenOrSave(result, argc, args, true);
}

void F_HighscoreClear(RValue*, CInstance*, CInstance*, int32_t, RValue*) { HighScore_Clear(); }

void F_HighscoreAdd(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = KZGS(args, 0);
    HighScore_Add(name.c_str(), KZGI32(args, 1));
}

void F_HighscoreValue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, HighScore_GetValue(KZGI32(args, 0)));
}

void F_HighscoreName(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = HighScore_GetName(KZGI32(args, 0));
    RValue_SetStringCopy(result, name != nullptr ? name : "");
}

void F_DrawHighscore(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Text drawing comes with the renderer; the arguments are still read
    // (and their type errors reported).
    for (int32_t n = 0; n < 4; ++n)
        (void)KZGI32(args, n);
}
