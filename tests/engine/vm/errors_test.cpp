#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runner/command_line.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/vm/error_report.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

struct ShownDialog {
    std::string text;
    bool ignoreOffered;
};
std::vector<ShownDialog> g_Shown;
bool g_ChooseAbort = false;

bool RecordDialog(const ErrorDialogRecord& record)
{
    g_Shown.push_back({record.text, record.ignoreOffered});
    return g_ChooseAbort;
}

class ErrorReportTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        g_Shown.clear();
        g_ChooseAbort = false;
        ErrorDialog_SetHook(RecordDialog);
        Error_SetErrorsFatal(false);
        AddObject(kPlayer)->SetName("objPlayer");
    }
    void TearDown() override
    {
        ErrorDialog_SetHook(nullptr);
        Error_SetErrorsFatal(false);
        Error_SetDialogsShown(true);
        g_Parameters.clear();
        Error_ResetAborting();
        EventTest::TearDown();
    }
    // The report of message as the console prints it.
    static std::string Report(const char* message, bool fatal)
    {
        testing::internal::CaptureStdout();
        Code_ReportFatalError(message, fatal, false);
        return testing::internal::GetCapturedStdout();
    }
    static constexpr int32_t kPlayer = 0;
};

TEST_F(ErrorReportTest, AStepEventErrorNamesTheEventAndObjectAndEndsTheGame)
{
    Event_SetCurrent({EVENT_STEP, 0, kPlayer});
    const std::string printed = Report("bad thing", true);
    const std::string report = "ERROR in\naction number 1\nof  Step Event0\nfor object objPlayer:\n\n\nbad thing\n";
    EXPECT_EQ(printed, "ERROR!!! :: " + report + "\n");
    EXPECT_EQ(Error_GetLastText(), report);
    ASSERT_EQ(g_Shown.size(), 1u);
    EXPECT_FALSE(g_Shown[0].ignoreOffered) << "a fatal report offers no Ignore";
    EXPECT_TRUE(Error_Happened());
    EXPECT_TRUE(Error_IsAborting());
    EXPECT_EQ(g_PendingRoom, kPendingRoomEndNow);

    // Once aborting, a second report composes but delivers nothing.
    EXPECT_EQ(Report("again", true), "");
    EXPECT_EQ(g_Shown.size(), 1u);
    EXPECT_EQ(Error_GetLastText(), report);
}

TEST_F(ErrorReportTest, RoomCreationCodeHasItsOwnForm)
{
    Event_SetCurrent({-2, 0, -1});
    const std::string expected =
        std::string("FATAL ERROR in Room Creation Code for room ") + Room_GetName(g_CurrentRoomIndex) + "\n\n\noops\n\n";
    Report("oops", true);
    EXPECT_EQ(Error_GetLastText(), expected);
}

TEST_F(ErrorReportTest, IgnoreIsOfferedOnlyForNonFatalReportsAndAbortEndsTheGame)
{
    Event_SetCurrent({EVENT_CREATE, 0, kPlayer});
    Report("soft", false);
    ASSERT_EQ(g_Shown.size(), 1u);
    EXPECT_TRUE(g_Shown[0].ignoreOffered);
    EXPECT_FALSE(Error_IsAborting()) << "Ignore lets the game go on";
    EXPECT_EQ(g_PendingRoom, kPendingRoomNone);

    Error_SetErrorsFatal(true);
    Report("soft but fatal by option", false);
    ASSERT_EQ(g_Shown.size(), 2u);
    EXPECT_FALSE(g_Shown[1].ignoreOffered);
    EXPECT_TRUE(Error_IsAborting());

    Error_ResetAborting();
    Error_SetErrorsFatal(false);
    g_ChooseAbort = true;
    Report("soft, then Abort", false);
    EXPECT_TRUE(Error_IsAborting());
}

TEST_F(ErrorReportTest, NoErrorsShowsNoDialogButPrintsAndEnds)
{
    g_Parameters = {"-noerrors"};
    Event_SetCurrent({EVENT_DRAW, 0, kPlayer});
    const std::string printed = Report("quiet", true);
    EXPECT_TRUE(g_Shown.empty());
    EXPECT_EQ(printed.rfind("ERROR!!! :: ERROR in\n", 0), 0u) << printed;
    EXPECT_TRUE(Error_IsAborting());
}

TEST_F(ErrorReportTest, WhileCatchingOnlyTheFlagIsSet)
{
    Error_SetCatching(true);
    testing::internal::CaptureStdout();
    ReportRuntimeError("caught %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Error_SetCatching(false);
    EXPECT_TRUE(Error_Happened());
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_TRUE(g_Shown.empty());
}

TEST(ErrorDialogText, LineBreaksTabsAndTheRule)
{
    const std::string rule = "\r\n___________________________________________\r\n";
    struct Case {
        const char* report;
        const char* shown;
    } cases[] = {
        {"one\n\ntwo", "one\r\ntwo"},          // a pair of breaks is one line end
        {"one\n\n\ntwo", "one\r\n\r\ntwo"},    // three give a blank line
        {"a\r\nb\rc", "a\r\nb\r\nc"},
        {"\tx", "       x"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorDialog_FormatText(c.report), rule + c.shown) << c.report;
}

TEST(ErrorNames, KeysMouseOtherAsyncAndEvents)
{
    struct Key {
        int32_t code;
        const char* name;
    } keys[] = {{65, "A-key"}, {48, "0-key"}, {100, "Keypad-4"}, {115, "F4"}, {108, "<unknown>"},
                {13, "<Enter>"}, {111, "Keypad /"}, {124, "<unknown>"}};
    for (const Key& k : keys)
        EXPECT_STREQ(Key_GetName(k.code), k.name) << k.code;

    EXPECT_STREQ(MouseEvent_GetName(24), "Joystick 1 Button 4");
    EXPECT_STREQ(MouseEvent_GetName(43), "Joystick 2 Button 8");
    EXPECT_STREQ(MouseEvent_GetName(58), "Glob Middle Released");
    EXPECT_STREQ(MouseEvent_GetName(12), "<unknown>");
    EXPECT_STREQ(OtherEvent_GetName(25), "User Defined 15");
    EXPECT_STREQ(OtherEvent_GetName(57), "Boundary View 7");
    EXPECT_STREQ(OtherEvent_GetName(26), "<unknown>");
    EXPECT_STREQ(AsyncEvent_GetName(80), "Audio Playback Ended");
    EXPECT_STREQ(AsyncEvent_GetName(64), "<unknown>");

    struct Event {
        int32_t type;
        int32_t number;
        const char* text;
    } events[] = {
        {2, 3, "Alarm Event for alarm 3"},        {5, 37, "Keyboard Event for <Left> Key"},
        {6, 60, "Mouse Event for Mouse Wheel Up"}, {7, 4, "Other Event: Room Start"},
        {7, 62, "Async Event: HTTP"},              {8, 64, "Draw Event"},
        {9, 65, "Key Press Event for A-key Key"},  {10, 112, "Key Release Event for F1 Key"},
        {14, 0, "PreCreate Event"},                {11, 0, "<Unknown Event>"},
    };
    for (const Event& e : events)
        EXPECT_STREQ(Event_GetDescription(e.type, e.number), e.text) << e.type << "/" << e.number;
}

} // namespace
