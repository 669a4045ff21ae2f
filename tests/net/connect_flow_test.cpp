// The connect flow and the host search on the null network, the dialog model and the manual
// clock; one run on the real transport over 127.0.0.1.
#include "net/connect_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/dialog_testing.h"
#include "common/free_ports.h"
#include "common/game_state_reset.h"
#include "frontend/language_strings.h"
#include "net/session_handler.h"
#include "sys/dialog_manual.h"
#include "sys/net_manual.h"
#include "sys/timer_manual.h"

namespace {

constexpr uint16_t kPort = 31200;
// One frame moves the manual clock by 17 ms, so the 2000 frames below stand for 34 s of simulated
// time, more than three times the longest wait.
constexpr int kFrameMs = 17;
// Far more frames than any path needs (the longest waits 10 s).
constexpr int kMaxFrames = 2000;

// SetUp writes this same text into every slot of the language table, so an expected S(155) checks
// which string id was shown, whatever the real wording is.
std::string S(int id) {
    return "S" + std::to_string(id);
}

// One use of ConnectStep: the caller table's columns.
struct Use {
    bool host = false;
    uint32_t key = kNetGameSessionKey;
    // -1 leaves the limit to the net options: with SetUp's value a host ends up with 4 players.
    // Any other value used here, such as 2, is the limit itself and counts the host too.
    int limit = -1;
    // A host with a title is made without a dialog; a host with an empty one gets the session
    // dialog, which asks for it.
    std::string title;
    std::string player = "Bob";
    // Left empty when joining a protected game from the search dialog, this makes the session
    // dialog ask for the password. The loopback run passes it up front and so meets no such
    // dialog.
    std::string password;
    std::string reserved;
    std::string level;
    // With searchDialog off, a client that has an address looks for that host directly and shows
    // the connecting boxes instead of the list.
    std::string address;
    bool isUrl = false;
    int provider = 1;
    bool searchDialog = false;
};

struct Outcome {
    int result = 0;
    // Frames completed before the call that ended the flow. Times kFrameMs, this is the simulated
    // time the flow took.
    int frames = 0;
};

class ConnectFlow : public ::testing::Test {
protected:
    // Both ends live in one process on the same null network, but they share the global Dialogs.
    // That works because Host makes its side without a dialog, so any open slot belongs to the
    // client under test.
    std::unique_ptr<NetSession> hostSession = std::make_unique<NetSession>();
    std::unique_ptr<NetSession> session = std::make_unique<NetSession>();

    // The strings, the dialog backend and the option values are set after ResetGameState, so that
    // the reset cannot undo them. The manual clock and the null network start fresh for each test,
    // which keeps the frame counts repeatable.
    void SetUp() override {
        sys::SetNetBackend(sys::Backend::Null);
        sys::ResetManualClock();
        sys::ResetNetNull();
        sys::NetConfig c;
        c.defaultPort = kPort;
        sys::NetSetConfig(c);
        ResetGameState();
        for (int id = 0; id < kLanguageStringCount; ++id)
            NetStrCopy(Language.LanguageStringTable[id].data(), S(id).c_str(),
                       kLanguageStringBytes);
        sys::SetDialogBackend(sys::Backend::Null);
        NetThrottleReset();
        Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value = 2;  // 4 players
        Dialogs.NetOptionsBlock[kNetOptionLevel].value = 4;
    }
    // The sessions are shut down first, while the null network is still in place, because shutting
    // down takes frames that pump it. Both are shut down whether or not the test used them.
    void TearDown() override {
        Shutdown(*session);
        Shutdown(*hostSession);
        ResetGameState();
        sys::SetDialogBackend(sys::Backend::Null);
        sys::ResetNetNull();
        sys::ClearNetBackend();
        sys::NetSetConfig(sys::NetConfig{});
    }

    // Pumps once at the old time and once at the new one, so traffic that falls due within these
    // 17 ms is handled before the next step of the flow runs.
    static void Frame() {
        sys::NetNullPump();
        sys::AdvanceManualClockMs(kFrameMs);
        sys::NetNullPump();
    }
    // DP_Shutdown works in steps and returns 0 while it is still busy, so it is called once per
    // frame. The frame cap keeps a stuck shutdown from hanging the test run. Tests also call this
    // midway to use the same session again.
    static void Shutdown(NetSession& s) {
        int step = 0;
        for (int i = 0; i < kMaxFrames && DP_Shutdown(s, step, kNetShutdownLimitMs) == 0; ++i)
            Frame();
    }

    // Runs ConnectStep once per frame until it ends; each frame first lets the player act.
    Outcome Connect(NetSession& s, const Use& u, const std::function<void(int step)>& player = {}) {
        // The flow starts at step 0 and reports its end by setting step to -1. In between, the
        // step number tells the player callback which phase it is acting in.
        int step = 0;
        Outcome r;
        for (; r.frames < kMaxFrames; ++r.frames) {
            // Before the first call no dialog can be open, so the player is skipped on frame 0.
            // Later it acts just before the step, so a press is seen by the flow in the same
            // frame.
            if (player && r.frames > 0) player(step);
            r.result =
                ConnectStep(s, u.host, u.key, u.limit, u.title.c_str(), u.player.c_str(),
                            u.password.c_str(), u.reserved.c_str(), u.level.c_str(),
                            u.address.c_str(), u.isUrl, u.provider, u.searchDialog, &step, 0);
            // Leaves before another Frame, so the tests see the sessions exactly as the flow left
            // them, with no further traffic handled.
            if (step == -1) break;
            Frame();
        }
        EXPECT_EQ(step, -1) << "the flow never ended";
        return r;
    }

    // A host made by ConnectStep with a title: no dialog.
    void Host(const std::string& password = "", int limit = -1, const std::string& name = "Ann") {
        // Once this flow is done the host needs no more steps: the pumps in Frame are enough for
        // it to answer searches and accept clients while a test drives the other session.
        Use u;
        u.host = true;
        u.title = "Room";
        u.player = name;
        u.password = password;
        u.level = "7";
        u.reserved = "0";
        u.limit = limit;
        // ASSERT returns from this helper alone and needs it to be void, which is why the host is
        // handed over through hostSession and not as a return value.
        ASSERT_EQ(Connect(*hostSession, u).result, kConnectDone);
        ASSERT_TRUE(DialogTestOpenSlots().empty());
    }

    // The player's side of the search dialog: Search, then Join on the first row once shown.
    static std::function<void(int)> SearchAndJoin() {
        // The flag sits behind a shared pointer so that every copy of the returned std::function
        // sees the same value, and so that the lambda can change it without being mutable.
        auto searched = std::make_shared<bool>(false);
        return [searched](int) {
            if (!Dialogs.windows[DialogSearchHost]) return;
            // The Search button is a toggle: pressing it again would stop the search. It is
            // therefore pressed once, and later frames just wait for a row.
            if (!*searched) {
                *searched = true;
                DialogTestPress(DialogSearchHost, kSearchButton);
            } else if (!DialogTestRows(DialogSearchHost, kGameListView).empty()) {
                // Join acts on the selected row, so the selection has to come first.
                DialogTestSelectRow(DialogSearchHost, kGameListView, 0);
                DialogTestPress(DialogSearchHost, kSearchJoinButton);
            }
        };
    }

    // Cuts the fixed array at its terminator, with the array size as the upper bound, so that the
    // unused slots do not take part in the comparison.
    static std::u16string Text(const std::array<char16_t, kNetTextSlots>& t) {
        return std::u16string(t.data(), NetStrLength(t.data(), t.size()));
    }
};

// A packed name is 40 characters: 24 for the title, 13 for the host name, 2 for the level and 1
// for the reserved text. Short fields are filled with blanks and long ones cut, so "123" and "xy"
// end up as "12x".
TEST(PackedSessionNameTest, FieldsArePaddedAndCut) {
    struct Case {
        const char* what;
        const char* title;
        const char* host;
        const char* level;
        const char* reserved;
        const char16_t* packed;
    };
    const Case cases[] = {
        {"short fields padded", "Room", "Ann", "7", "0",
         u"Room                    Ann          7 0"},
        {"long title keeps 24", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Ann", "10", "",
         u"ABCDEFGHIJKLMNOPQRSTUVWXAnn          10 "},
        {"13-character host fills its field", "T", "Abcdefghijklm", "5", "1",
         u"T                       Abcdefghijklm5 1"},
        {"host name cut at 13", "T", "Abcdefghijklmnop", "123", "xy",
         u"T                       Abcdefghijklm12x"},
        {"empty texts are blanks", "", "", "", "", u"                                        "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackedSessionName p;
        PackSessionName(p, c.title, c.host, c.level, c.reserved);
        EXPECT_EQ(std::u16string(p.data()), c.packed);
        // Unpacking and packing again must give the same name. The unpacked fields keep their
        // blanks and already have full width, so the second packing has nothing to pad or cut.
        SessionNameFields f;
        UnpackSessionName(p.data(), f);
        PackedSessionName again;
        PackSessionName(again, f.title.data(), f.hostName.data(), f.level.data(),
                        f.reserved.data());
        EXPECT_EQ(again, p);
    }
    // Unpacking keeps the blanks; names of other lengths are padded or cut first.
    SessionNameFields f;
    // Four characters do not even fill the title, so the other 20 of its places and the three
    // later fields all come out blank.
    UnpackSessionName(u"Room", f);
    EXPECT_EQ(std::string(f.title.data()), "Room                    ");
    EXPECT_EQ(std::string(f.hostName.data()), "             ");
    EXPECT_EQ(std::string(f.level.data()), "  ");
    // Of the 300 characters the first 40 count, and the last of those is the one-character
    // reserved field.
    UnpackSessionName(std::u16string(300, u'x'), f);
    EXPECT_EQ(std::string(f.reserved.data()), "x");
    UnpackSessionName(u"", f);
    EXPECT_EQ(std::string(f.reserved.data()), " ");
}

// The packed name is counted in characters but the unpacked fields in bytes, so with a double-byte
// code page a name can fit on the way in and be too long on the way out.
TEST(PackedSessionNameTest, DoubleByteFieldsArePackedAsCharactersAndUnpackedWhole) {
    Language.LanguageId = 16;                                  // Japanese, code page 932
    const std::string nihongo = "\x93\xfa\x96\x7b\x8c\xea";    // three characters
    const std::string seven = nihongo + nihongo + "\x93\xfa";  // 14 bytes for 13
    PackedSessionName p;
    PackSessionName(p, nihongo.c_str(), seven.c_str(), "3", "0");
    const std::u16string three = u"\u65e5\u672c\u8a9e";
    // The three-character title gets 21 blanks to reach 24 and the seven-character host name gets
    // 6 to reach 13, although that name takes 14 bytes.
    EXPECT_EQ(std::u16string(p.data()), three + std::u16string(21, u' ') + three + three +
                                            u"\u65e5" + std::u16string(6, u' ') + u"3 0");
    SessionNameFields f;
    UnpackSessionName(p.data(), f);
    // Fields of 24 and 13 bytes: as many characters as fit whole, blanks after them.
    EXPECT_EQ(std::string(f.title.data()), nihongo + std::string(18, ' '));
    // Six characters take 12 of the 13 bytes. The seventh would need bytes 13 and 14, so it is
    // dropped whole; half of it would be a broken character.
    EXPECT_EQ(std::string(f.hostName.data()), nihongo + nihongo);
    EXPECT_EQ(std::string(f.level.data()), "3 ");
    // This test has no fixture to clean up after it, and the language id is global: left at 16 it
    // would change how later tests convert their texts.
    ResetLanguageStringsState();
}

TEST_F(ConnectFlow, HostWithATitleNeedsNoDialog) {
    Host("secret");
    EXPECT_TRUE(hostSession->host);
    // State 0 is a host that no client has joined yet; LanSearchAndJoin sees it go to 1 on both
    // sides after a join.
    EXPECT_EQ(hostSession->state.load(), 0);
    EXPECT_FALSE(hostSession->closed.load());
    EXPECT_EQ(hostSession->playerLimit, 4);  // the options' maximum players
    EXPECT_EQ(Text(hostSession->sessionName), u"Room                    Ann          7 0");
    EXPECT_EQ(Text(hostSession->password), u"secret");
}

TEST_F(ConnectFlow, LanSearchAndJoin) {
    Host();
    Use u;
    u.searchDialog = true;
    std::vector<DialogTestRow> rows;
    std::string title;
    auto join = SearchAndJoin();
    const Outcome r = Connect(*session, u, [&](int step) {
        if (Dialogs.windows[DialogSearchHost]) {
            title = DialogTestTitle(DialogSearchHost);
            // Title and rows are copied on each frame before join acts, because joining closes the
            // dialog and the list could not be read afterwards.
            rows = DialogTestRows(DialogSearchHost, kGameListView);
        }
        join(step);
    });
    EXPECT_EQ(r.result, kConnectDone);
    EXPECT_EQ(title, S(155));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].columns[0], "Room                    ");
    EXPECT_EQ(rows[0].columns[1], "7 ");
    // The host counts as a player, so a game nobody has joined yet already shows 1 of 4.
    EXPECT_EQ(rows[0].columns[3], "1/4");
    // The host name keeps its full 13 characters, then comes one blank and the address: "Ann", 10
    // blanks of padding and the separator make 11 blanks in a row.
    EXPECT_EQ(rows[0].columns[4], "Ann           127.0.0.1:" + std::to_string(kPort));
    EXPECT_EQ(rows[0].image, kListIconOpenGame);
    EXPECT_EQ(session->state.load(), 1);
    EXPECT_EQ(hostSession->state.load(), 1);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    EXPECT_EQ(session->hosts.load(), nullptr);
}

TEST_F(ConnectFlow, CreateInTheSearchDialogMakesAHost) {
    Use u;
    u.searchDialog = true;
    // The title and the two controls are read before anything is typed, so they show the dialog as
    // it opened.
    std::string sessionTitle;
    DialogTestControlState nameField, passwordField;
    const Outcome r = Connect(*session, u, [&](int) {
        if (Dialogs.windows[DialogSearchHost])
            DialogTestPress(DialogSearchHost, kSearchCreateButton);
        if (Dialogs.windows[DialogSession]) {
            sessionTitle = DialogTestTitle(DialogSession);
            nameField = DialogTestControl(DialogSession, kSessionNameEdit);
            passwordField = DialogTestControl(DialogSession, kSessionPasswordEdit);
            DialogTestType(DialogSession, kSessionNameEdit, "Bob's game");
            DialogTestType(DialogSession, kSessionPasswordEdit, "pw");
            DialogTestPress(DialogSession, kDialogButtonOk);
        }
    });
    EXPECT_EQ(r.result, kConnectDone);
    // The flow was started as a client; choosing Create turned the same session into a host.
    EXPECT_TRUE(session->host);
    EXPECT_EQ(session->state.load(), 0);
    EXPECT_EQ(session->playerLimit, 4);
    EXPECT_EQ(sessionTitle, S(165));
    EXPECT_TRUE(nameField.enabled);
    EXPECT_TRUE(passwordField.enabled);
    EXPECT_EQ(nameField.text, "");
    // The level is the options' level + 1.
    EXPECT_EQ(Text(session->sessionName), u"Bob's game              Bob          5  ");
    EXPECT_EQ(Text(session->password), u"pw");
    EXPECT_TRUE(DialogTestOpenSlots().empty());
}

TEST_F(ConnectFlow, JoinByAddressAndByUrlEnumerateDirectly) {
    Host();
    const std::string port = std::to_string(kPort);
    struct Case {
        const char* what;
        std::string address;
        bool isUrl;
    };
    const Case cases[] = {
        {"address", "127.0.0.1:" + port, false},
        {"URL", "qf2:/hostname=127.0.0.1;port=" + port, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use u;
        u.address = c.address;
        u.isUrl = c.isUrl;
        std::vector<std::string> titles;
        const Outcome r = Connect(*session, u, [&](int) {
            const std::string t = DialogTestTitle(DialogConnecting);
            // A title is noted when it differs from the last one, so however many frames a box
            // stays open the list holds the order of the boxes: first the wait for the host, then
            // the connection.
            if (!t.empty() && (titles.empty() || titles.back() != t)) titles.push_back(t);
        });
        EXPECT_EQ(r.result, kConnectDone);
        EXPECT_EQ(session->state.load(), 1);
        EXPECT_EQ(titles, (std::vector<std::string>{S(159), S(160)}));
        EXPECT_TRUE(DialogTestOpenSlots().empty());
        // The same session serves the next case, so it has to be closed first. The 20 frames after
        // it, 340 ms, give the host time to see the client leave.
        Shutdown(*session);
        for (int i = 0; i < 20; ++i) Frame();
    }
}

TEST_F(ConnectFlow, NoHostWithinTheLimitGivesMinusTwo) {
    Use u;
    u.address = "127.0.0.1:" + std::to_string(kPort);
    const Outcome r = Connect(*session, u);
    EXPECT_EQ(r.result, kConnectNoDialogOrHost);
    // About 10 s of frames, not more.
    EXPECT_GE(r.frames * kFrameMs, 10000);
    // The two bounds allow 589 to 617 frames: 589 x 17 = 10013 ms is the first count past 10 s,
    // and 617 x 17 = 10489 ms the last below 10.5 s.
    EXPECT_LT(r.frames * kFrameMs, 10500);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    EXPECT_EQ(session->asyncHandle.load(), 0u);
}

TEST_F(ConnectFlow, ClosingTheConnectingDialog) {
    Host();
    // While waiting for a host (none answers on this port): -3.
    Use u;
    // The host made above listens on kPort, so this other port stays silent and the flow remains
    // in its waiting step until Cancel is pressed.
    u.address = "127.0.0.1:" + std::to_string(kPort + 100);
    Outcome r = Connect(*session, u, [](int step) {
        if (step == 2) DialogTestPress(DialogConnecting, kDialogButtonCancel);
    });
    EXPECT_EQ(r.result, kConnectClosed);
    EXPECT_LT(r.frames, 10);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    Shutdown(*session);

    // While connecting (the host's answers are slow): -1.
    sys::NetNullSetLatency(hostSession->server, 3000);
    u.address = "127.0.0.1:" + std::to_string(kPort);
    r = Connect(*session, u, [](int step) {
        if (step == 8) DialogTestCloseBox(DialogConnecting);
    });
    EXPECT_EQ(r.result, kConnectFailed);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
}

TEST_F(ConnectFlow, CancelledSessionDialogGivesMinusFour) {
    Use u;
    // No title is given, so the flow has to ask for one in the session dialog.
    u.host = true;
    const Outcome r = Connect(*session, u, [](int) {
        if (Dialogs.windows[DialogSession]) DialogTestPress(DialogSession, kDialogButtonCancel);
    });
    EXPECT_EQ(r.result, kConnectCancelled);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    EXPECT_TRUE(session->initialised.load());  // the caller shuts it down
}

TEST_F(ConnectFlow, PasswordProtectedGameAsksForThePassword) {
    Host("pw");
    struct Case {
        const char* what;
        const char* typed;
        int result;
    };
    const Case cases[] = {{"wrong password", "nope", kConnectFailed},
                          {"right one", "pw", kConnectDone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use u;
        u.searchDialog = true;
        DialogTestControlState nameField;
        std::string caption;
        std::vector<DialogTestRow> rows;
        auto join = SearchAndJoin();
        const Outcome r = Connect(*session, u, [&](int step) {
            if (Dialogs.windows[DialogSearchHost])
                rows = DialogTestRows(DialogSearchHost, kGameListView);
            join(step);
            if (Dialogs.windows[DialogSession]) {
                caption = DialogTestTitle(DialogSession);
                nameField = DialogTestControl(DialogSession, kSessionNameEdit);
                // The name is typed over on purpose: the field is disabled for a join, and the
                // outcome must depend on the password alone.
                DialogTestType(DialogSession, kSessionNameEdit, "typed over");
                DialogTestType(DialogSession, kSessionPasswordEdit, c.typed);
                DialogTestPress(DialogSession, kDialogButtonOk);
            }
        });
        EXPECT_EQ(r.result, c.result);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].image, kListIconPassword);
        // The field shows the name with its padding to 24 characters, while the caption checked
        // below has the blanks removed.
        EXPECT_EQ(nameField.text, "Room                    ");
        EXPECT_FALSE(nameField.enabled);
        // Captioned with the game it unlocks, not as a new game.
        EXPECT_EQ(caption, "Room");
        // A refusal ends as a failed connection, which the network menu reports and retries.
        if (c.result == kConnectFailed) {
            EXPECT_EQ(session->state.load(), -2);
            EXPECT_EQ(session->endReason.load(), NetEndConnectFailed);
        }
        EXPECT_TRUE(DialogTestOpenSlots().empty());
        Shutdown(*session);
        for (int i = 0; i < 20; ++i) Frame();
    }
    EXPECT_EQ(hostSession->state.load(), 0);  // the refused client never counted; the other left
}

TEST_F(ConnectFlow, EveryFailureLeavesNoDialogOpen) {
    Host();
    const std::string address = "127.0.0.1:" + std::to_string(kPort);
    struct Case {
        const char* what;
        Use use;
        int failSlot;    // -1: none
        int failAtStep;  // the opener fails from this step on
        int result;
    };
    Use search;
    search.searchDialog = true;
    Use direct;
    direct.address = address;
    Use host;
    host.host = true;
    Use ipx = search;
    ipx.provider = kNetProviderIpx;
    const Case cases[] = {
        {"search dialog", search, DialogSearchHost, 0, kConnectNoDialogOrHost},
        {"first connecting box", direct, DialogConnecting, 0, kConnectNoDialogOrHost},
        {"second connecting box", direct, DialogConnecting, 4, kConnectNoDialogOrHost},
        {"session dialog", host, DialogSession, 0, kConnectNoDialogOrHost},
        {"no session", ipx, -1, 0, kConnectFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool armed = false;
        auto arm = [&](int step) {
            // The failure is armed once per case. For the second connecting box this waits for
            // step 4, when the first box has already been opened; armed earlier, it would hit that
            // first box.
            if (c.failSlot >= 0 && !armed && step >= c.failAtStep) {
                DialogTestFailNextOpen(c.failSlot);
                armed = true;
            }
        };
        // Connect does not call the player on frame 0, so a failure of the very first dialog must
        // be armed before the flow starts.
        if (c.failAtStep == 0) arm(0);
        const Outcome r = Connect(*session, c.use, arm);
        EXPECT_EQ(r.result, c.result);
        EXPECT_TRUE(DialogTestOpenSlots().empty());
        Shutdown(*session);
        // Puts the dialog globals back between cases. The backend and the player option are set
        // again afterwards, since the reset may have taken them too.
        ResetDialogManagerState();
        sys::SetDialogBackend(sys::Backend::Null);
        Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value = 2;
    }
}

// The search dialog by itself.
class HostSearch : public ConnectFlow {
protected:
    // Kept across calls to StepFrames, so a test can press a button and go on from where the
    // dialog was. After an end it must be set back to 0 to open the dialog again.
    int step = 0;

    void SetUp() override {
        ConnectFlow::SetUp();
        char16_t name[kNetTextSlots];
        NetTextToUtf16("Bob", name, kNetTextSlots);
        // HostSearchStep works on a session that is already set up. ConnectStep does that within
        // its own flow; here the client is created by hand.
        ASSERT_EQ(DP_Create(*session, false, kNetGameSessionKey, 1, name, 1, 0), 0);
    }
    // Returns the result of the last step, 0 while the dialog goes on. Once step is -1 no further
    // frame runs, and a call made in that state does nothing and returns 0.
    int StepFrames(int frames) {
        int r = 0;
        for (int i = 0; i < frames && step != -1; ++i) {
            r = HostSearchStep(*session, "", &step);
            if (step == -1) break;
            Frame();
        }
        return r;
    }
    std::vector<DialogTestRow> Rows() { return DialogTestRows(DialogSearchHost, kGameListView); }
    bool JoinEnabled() { return DialogTestControl(DialogSearchHost, kSearchJoinButton).enabled; }
};

TEST_F(HostSearch, SearchToggledOffAndOnStartsAFreshList) {
    Host();
    StepFrames(1);
    EXPECT_TRUE(DialogTestVisible(DialogSearchHost));
    DialogTestPress(DialogSearchHost, kSearchButton);
    // 30 frames are about half a second, enough for the host's answer to arrive and be listed.
    StepFrames(30);
    EXPECT_TRUE(DialogTestControl(DialogSearchHost, kSearchButton).checked);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(JoinEnabled());
    // Off: the search stops, the rows stay.
    DialogTestPress(DialogSearchHost, kSearchButton);
    StepFrames(1);
    EXPECT_FALSE(session->searching);
    EXPECT_FALSE(DialogTestControl(DialogSearchHost, kSearchButton).checked);
    EXPECT_EQ(session->asyncHandle.load(), 0u);
    EXPECT_EQ(Rows().size(), 1u);
    // On again: an empty list and a new enumeration that finds the host once more.
    DialogTestPress(DialogSearchHost, kSearchButton);
    // StepFrames runs the step before the frame, so this single step clears the list and starts
    // the enumeration before any new answer can be shown.
    StepFrames(1);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(JoinEnabled());
    EXPECT_NE(session->asyncHandle.load(), 0u);
    StepFrames(30);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(HostSearch, HostsThatStopAnsweringVanishAfterTheExpiry) {
    Host();
    StepFrames(1);
    DialogTestPress(DialogSearchHost, kSearchButton);
    StepFrames(30);
    ASSERT_EQ(Rows().size(), 1u);
    Shutdown(*hostSession);
    // Still listed just under 10 s after the last answer, gone a moment later.
    const int frames = (kNetHostExpiryMs - 1000) / kFrameMs;
    StepFrames(frames);
    EXPECT_EQ(Rows().size(), 1u);
    StepFrames(2000 / kFrameMs);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(JoinEnabled());
}

TEST_F(HostSearch, JoinOnAFullGameOnlySaysSo) {
    Host("", 2);
    // A first client fills the game of two.
    Use u;
    u.player = "Cid";
    u.address = "127.0.0.1:" + std::to_string(kPort);
    NetSession other;
    // The limit of 2 includes the host, so this one client fills the game.
    ASSERT_EQ(Connect(other, u).result, kConnectDone);
    StepFrames(1);
    DialogTestPress(DialogSearchHost, kSearchButton);
    StepFrames(30);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].columns[3], "2/2");
    DialogTestSelectRow(DialogSearchHost, kGameListView, 0);
    DialogTestPress(DialogSearchHost, kSearchJoinButton);
    // 0 means that the dialog is still running: a full game puts a notice in the list and the
    // search goes on, instead of ending the flow with a failure.
    EXPECT_EQ(StepFrames(1), 0);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].columns[0], S(147));
    EXPECT_EQ(Rows()[0].image, kListIconNotice);
    EXPECT_TRUE(session->searching);
    // TearDown knows just the two fixture sessions, so this local one has to be closed while the
    // network still runs.
    Shutdown(other);
}

TEST_F(HostSearch, JoinOnAFailingCopyShowsTheNotice) {
    StepFrames(1);
    // A found host whose address cannot be used.
    auto* e = new NetHostEntry;
    // One player of four, so that the join is not turned down as a full game before the address is
    // looked at.
    e->desc.maxPlayers = 4;
    e->desc.currentPlayers = 1;
    e->desc.sessionName = u"Broken";
    e->valid = 1;
    session->hosts = e;
    // Tells the next step to rebuild the rows from the list, which is why it is set after the
    // entry is in place.
    session->hostsChanged = 1;
    StepFrames(1);
    ASSERT_EQ(Rows().size(), 1u);
    // Before "hostname=" the address shows as it is.
    EXPECT_EQ(Rows()[0].columns[4], std::string(13, ' ') + " ");
    DialogTestSelectRow(DialogSearchHost, kGameListView, 0);
    DialogTestPress(DialogSearchHost, kSearchJoinButton);
    EXPECT_EQ(StepFrames(1), 0);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].columns[0], S(148));
    EXPECT_EQ(Rows()[0].image, kListIconNotice);
    // A notice row has no host entry behind it, so there is nothing to join and the button goes
    // off.
    EXPECT_EQ(Rows()[0].data, nullptr);
    EXPECT_FALSE(JoinEnabled());
    EXPECT_EQ(session->hosts.load(), nullptr);
    EXPECT_NE(step, -1);
}

TEST_F(HostSearch, OptionsAndBack) {
    Host();
    StepFrames(1);
    DialogTestPress(DialogSearchHost, kSearchButton);
    StepFrames(30);
    ASSERT_EQ(Rows().size(), 1u);
    DialogTestPress(DialogSearchHost, kSearchOptionsButton);
    StepFrames(3);
    EXPECT_FALSE(DialogTestVisible(DialogSearchHost));
    EXPECT_FALSE(session->searching);
    EXPECT_EQ(DialogTestTitle(DialogNetOptions), S(169));
    EXPECT_FALSE(DialogTestControl(DialogNetOptions, kNetOptionsControl1074).enabled);
    EXPECT_EQ(std::string(Dialogs.optionTexts[0].data()), S(171));
    EXPECT_EQ(std::string(Dialogs.optionTexts[6].data()), S(180));
    // The dialog edits a working copy, and OK carries it over to the block that is checked below.
    Dialogs.NetOptionsWork[kNetOptionLevel].value = 2;
    DialogTestPress(DialogNetOptions, kDialogButtonOk);
    StepFrames(2);
    EXPECT_TRUE(DialogTestVisible(DialogSearchHost));
    EXPECT_EQ(Dialogs.NetOptionsBlock[kNetOptionLevel].value, 2);
    // The freed list is shown as empty until the next search.
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(JoinEnabled());
    // An options dialog that cannot open leads straight back.
    DialogTestFailNextOpen(DialogNetOptions);
    DialogTestPress(DialogSearchHost, kSearchOptionsButton);
    StepFrames(3);
    EXPECT_TRUE(DialogTestVisible(DialogSearchHost));
    // Step 1 is the search dialog in its normal running state, so the failed opening has not ended
    // the flow.
    EXPECT_EQ(step, 1);
}

TEST_F(HostSearch, CreateCloseAndTheLobbyProvider) {
    StepFrames(1);
    DialogTestPress(DialogSearchHost, kSearchButton);
    StepFrames(2);
    DialogTestPress(DialogSearchHost, kSearchCreateButton);
    EXPECT_EQ(StepFrames(1), kSearchCreate);
    EXPECT_EQ(step, -1);
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    // Create was pressed during a search, so this checks that leaving the dialog also ends the
    // enumeration.
    EXPECT_EQ(session->asyncHandle.load(), 0u);

    step = 0;
    StepFrames(1);
    DialogTestPress(DialogSearchHost, kSearchButton);
    StepFrames(2);
    DialogTestCloseBox(DialogSearchHost);
    EXPECT_EQ(StepFrames(1), kSearchClosed);
    EXPECT_EQ(session->asyncHandle.load(), 0u);
    EXPECT_FALSE(session->searching);

    // A client on provider 0 can neither create nor set options.
    session->provider = 0;
    step = 0;
    StepFrames(1);
    EXPECT_FALSE(DialogTestControl(DialogSearchHost, kSearchCreateButton).enabled);
    EXPECT_FALSE(DialogTestControl(DialogSearchHost, kSearchOptionsButton).enabled);
    DialogTestPress(DialogSearchHost, kSearchCreateButton);
    // The press on the disabled button has no effect and the dialog goes on; Cancel then ends it
    // with the same result as the close box did above.
    EXPECT_EQ(StepFrames(1), 0);
    DialogTestPress(DialogSearchHost, kDialogButtonCancel);
    EXPECT_EQ(StepFrames(1), kSearchClosed);
}

// Real sockets on 127.0.0.1, real time with a deadline.
TEST(ConnectFlowReal, HostAndSearchingClientOnLoopback) {
    const uint16_t base = testports::FreePortBase(sys::kNetPortRange);
    ASSERT_NE(base, 0);
    sys::SetNetBackend(sys::Backend::Real);
    sys::NetConfig c;
    c.defaultPort = base;
    c.connectTimeoutMs = c.keepAliveTimeoutMs = 2000;
    c.enumRetryMs = 100;
    sys::NetSetConfig(c);
    ResetDialogManagerState();
    sys::SetDialogBackend(sys::Backend::Null);
    ResetLanguageStringsState();
    Dialogs.NetOptionsBlock[kNetOptionMaxPlayers].value = 2;
    // One limit of 20 s covers the whole test, and each loop checks it, so a flow that gets stuck
    // fails an expectation instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The layer's clock is the manual one here: it moves with the frames.
    auto frame = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The sleep lasts at least 5 ms while the clock moves exactly 5, so the layer's time does
        // not run ahead of the real sockets.
        sys::AdvanceManualClockMs(5);
    };
    auto host = std::make_unique<NetSession>();
    auto client = std::make_unique<NetSession>();
    auto shutdown = [&](NetSession& s) {
        int step = 0;
        while (DP_Shutdown(s, step, kNetShutdownLimitMs) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            frame();
    };

    int step = 0;
    int r = 0;
    while (step != -1 && std::chrono::steady_clock::now() < deadline) {
        r = ConnectStep(*host, true, kNetGameSessionKey, -1, "Room", "Ann", "pw", "0", "1", "",
                        false, 1, false, &step, 0);
        frame();
    }
    ASSERT_EQ(r, kConnectDone);

    struct Case {
        const char* what;
        const char* password;
        int result;
    };
    for (const Case& k :
         {Case{"wrong password", "no", kConnectFailed}, Case{"right", "pw", kConnectDone}}) {
        SCOPED_TRACE(k.what);
        step = 0;
        bool searched = false;
        while (step != -1 && std::chrono::steady_clock::now() < deadline) {
            r = ConnectStep(*client, false, kNetGameSessionKey, -1, "", "Ann", k.password, "", "",
                            "", false, 1, true, &step, 0);
            // Search is a toggle here as well, hence the flag. The row is picked in a later frame,
            // once an answer has been listed.
            if (Dialogs.windows[DialogSearchHost] && !searched) {
                searched = true;
                DialogTestPress(DialogSearchHost, kSearchButton);
            } else if (Dialogs.windows[DialogSearchHost] &&
                       !DialogTestRows(DialogSearchHost, kGameListView).empty()) {
                DialogTestSelectRow(DialogSearchHost, kGameListView, 0);
                DialogTestPress(DialogSearchHost, kSearchJoinButton);
            }
            frame();
        }
        EXPECT_EQ(r, k.result);
        EXPECT_TRUE(DialogTestOpenSlots().empty());
        if (k.result == kConnectDone) {
            EXPECT_EQ(client->state.load(), 1);
            // The client asks for the name the host already uses and comes out of the join with a
            // numbered one.
            EXPECT_EQ(std::u16string(client->ownName.data()), u"Ann#01");
        }
        // The client is reused for the next case and must be closed first; the host stays up for
        // both attempts, so it also has to survive the refused one.
        shutdown(*client);
    }
    shutdown(*host);
    ResetDialogManagerState();
    sys::SetDialogBackend(sys::Backend::Null);
    sys::NetSetConfig(sys::NetConfig{});
    sys::ClearNetBackend();
}

}  // namespace
