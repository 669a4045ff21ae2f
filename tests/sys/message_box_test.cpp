// Message boxes on the null back end: the script's answers, and a termination request, which
// closes a box and runs the orderly shutdown instead of the box's own answer.
#include "sys/message_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "common/termination_request.h"
#include "sys/app.h"
#include "sys/message_box_manual.h"
#include "sys/window.h"

namespace {

sys::ScriptedBox g_next = sys::ScriptedBox::None;
int g_asked = 0;
int g_shutdowns = 0;
sys::BoxAnswer g_innerAnswer = sys::BoxAnswer::Ok;
std::thread g_signaller;

sys::ScriptedBox Source() {
    g_asked += 1;
    return g_next;
}

// The signal arrives from elsewhere once the box is open and asks for its answer.
sys::ScriptedBox WaitThenSignalled() {
    g_asked += 1;
    g_signaller = std::thread([] { kill(getpid(), SIGTERM); });
    return sys::ScriptedBox::Wait;
}

sys::MessageBoxRequest Box(sys::BoxButtons buttons) {
    sys::MessageBoxRequest box;
    box.caption = "Caption";
    box.text = "Text";
    box.buttons = buttons;
    return box;
}

// Shows a box of its own, as a shutdown step that fails would.
void Shutdown() {
    g_shutdowns += 1;
    g_innerAnswer = sys::ShowMessageBox(Box(sys::BoxButtons::OkCancel));
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        if (g_signaller.joinable()) g_signaller.join();
        Reset();
        test_termination::ForgetTermination();
    }
    static void Reset() {
        sys::ResetMessageBoxRecord();
        sys::SetScriptedBoxAnswerSource(Source);
        sys::SetOrderlyShutdown(nullptr);
        test_termination::ForgetTermination();
        g_next = sys::ScriptedBox::None;
        g_asked = 0;
        g_shutdowns = 0;
        g_innerAnswer = sys::BoxAnswer::Ok;
    }
    static void RequestTermination() {
        test_termination::RaiseTermination();
        ASSERT_TRUE(sys::TerminationRequested());
    }
};

TEST_F(MessageBoxTest, EveryBoxTakesTheNextScriptedAnswerAndAnOkOnlyBoxAnswersOk) {
    struct Case {
        sys::BoxButtons buttons;
        sys::ScriptedBox scripted;
        sys::BoxAnswer answer;
    };
    using B = sys::BoxButtons;
    using S = sys::ScriptedBox;
    using A = sys::BoxAnswer;
    const Case cases[] = {
        {B::Ok, S::None, A::Ok},     {B::Ok, S::Ok, A::Ok},
        {B::Ok, S::Cancel, A::Ok},   {B::OkCancel, S::None, A::Cancel},
        {B::OkCancel, S::Ok, A::Ok}, {B::OkCancel, S::Cancel, A::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons) * 10 + static_cast<int>(c.scripted));
        g_next = c.scripted;
        g_asked = 0;
        EXPECT_EQ(sys::ShowMessageBox(Box(c.buttons)), c.answer);
        EXPECT_EQ(g_asked, 1);
    }
    EXPECT_EQ(sys::MessageBoxCount(), 6);
    EXPECT_EQ(g_shutdowns, 0);
}

TEST_F(MessageBoxTest, ATerminationRequestAnswersTerminatedAndRunsTheShutdownOnce) {
    sys::SetOrderlyShutdown(Shutdown);
    RequestTermination();
    g_next = sys::ScriptedBox::Ok;
    EXPECT_EQ(sys::ShowMessageBox(Box(sys::BoxButtons::Ok)), sys::BoxAnswer::Terminated);
    EXPECT_EQ(g_shutdowns, 1);
    // The box the shutdown showed answered at once and started nothing again; no scripted
    // answer was taken for either.
    EXPECT_EQ(g_innerAnswer, sys::BoxAnswer::Terminated);
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(sys::MessageBoxCount(), 2);
    // Without a shutdown installed (the crash report's box) it only answers.
    sys::SetOrderlyShutdown(nullptr);
    EXPECT_EQ(sys::ShowMessageBox(Box(sys::BoxButtons::OkCancel)), sys::BoxAnswer::Terminated);
    EXPECT_EQ(g_shutdowns, 1);
}

TEST_F(MessageBoxTest, ABoxTheScriptKeepsOpenClosesOnASignalThatComesWhileItWaits) {
    sys::SetOrderlyShutdown(Shutdown);
    sys::InstallTerminationHandler();
    sys::SetScriptedBoxAnswerSource(WaitThenSignalled);
    EXPECT_EQ(sys::ShowMessageBox(Box(sys::BoxButtons::OkCancel)), sys::BoxAnswer::Terminated);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(g_shutdowns, 1);
}

}  // namespace
