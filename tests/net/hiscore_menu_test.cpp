// The network menu's upload state with the real upload against the in-process fake server:
// a success marks the best entries, keeps the texts and saves the profile; Escape in the middle
// leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/dialog_testing.h"
#include "common/game_state_reset.h"
#include "frontend/language_strings.h"
#include "frontend/screen_input.h"
#include "net/connect_flow.h"
#include "net/fakes/fake_hiscore_server.h"
#include "net/fakes/null_net.h"
#include "net/hiscore_upload.h"
#include "net/network_menu.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "sys/profile.h"
#include "sys/profile_manual.h"

namespace {

using fakes::FakeHiscoreServer;
using fakes::HiscoreScenario;

constexpr uint16_t kGamePorts = 31800;
constexpr uint16_t kServerPort = 31890;
constexpr int kMaxMs = 150000;

std::vector<int> MenuRuns;

class HiscoreMenu : public ::testing::Test {
protected:
    fakes::NullNet net{kGamePorts};
    std::unique_ptr<FakeHiscoreServer> fake;

    void SetUp() override {
        ResetGameState();
        ASSERT_EQ(InitInput(nullptr, nullptr), 0);
        MenuRuns.clear();
        NetworkMenuServices.runMenu = [](int input) { MenuRuns.push_back(input); };
        NetworkMenuServices.reopenMainMenu = [](int input) { MenuRuns.push_back(input); };
        // A profile of a first start, then a new best score in each local table.
        sys::NullProfileReset();
        CreateProfileKeyIfMissing();
        const std::string address = "127.0.0.1:" + std::to_string(kServerPort);
        sys::ProfileSetString(&sys::NullProfileValues(), kProfileServerValue, address.c_str());
        if (LoadSettings() != 0) {
            ResetUnreadSettingsToDefaults();
            LoadSettings();
        }
        for (const HighScoreTable* t : {&HighScoresA, &HighScoresB}) {
            t->SetSubmitted(9, 0);
            InsertHighScore(9, "NEWBEST", 6, 99000, *t);
        }
        ASSERT_EQ(std::string(Profile.ServerAddress), address);
        fake = std::make_unique<FakeHiscoreServer>(scenario_);
        ASSERT_EQ(fake->Start(kServerPort), 0);
    }
    void TearDown() override {
        fakes::ShutdownSession(LobbySession);
        while (fake->StopStep() == 0) fakes::Pump(fakes::kNullFrameMs);
        ResetGameState();
        sys::NullProfileReset();
    }

    // The upload command of the high-score menu, then a frame at a time until the menu is idle.
    // Each frame the player may act first.
    int RunUpload(const std::function<void(int ms)>& player) {
        NetMenu.HiscoreStep = 0;
        NetMenu.NetworkMenuState = NetMenuUploadState;
        int ms = 0;
        for (; ms < kMaxMs && NetMenu.NetworkMenuState != NetMenuIdle; ms += fakes::kNullFrameMs) {
            player(ms);
            UpdateNetworkMenu();
            fakes::Pump(fakes::kNullFrameMs, [this] { fake->Step(); });
        }
        EXPECT_EQ(NetMenu.NetworkMenuState, NetMenuIdle);
        return ms;
    }

    HiscoreScenario scenario_ = HiscoreScenario::Ordinary;
};

class HiscoreMenuSilent : public HiscoreMenu {
protected:
    HiscoreMenuSilent() { scenario_ = HiscoreScenario::Silent; }
};

TEST_F(HiscoreMenu, ASuccessMarksTheBestEntriesAndSavesTheProfile) {
    ASSERT_EQ(HighScoresA.Submitted(0), 0);
    RunUpload([](int) {
        if (Dialogs.windows[DialogHiScoreSend]) {
            DialogTestType(DialogHiScoreSend, kHiScoreEmailEdit, "best@example.org");
            DialogTestPress(DialogHiScoreSend, kDialogButtonOk);
        }
    });
    EXPECT_EQ(MenuRuns, std::vector<int>{kInputShow});
    EXPECT_TRUE(fake->ChecksumMatched());
    const std::string best = "NEWBEST" + std::string(9, ' ');
    EXPECT_EQ(fake->Record().substr(96), best + best + " 6 99000 6 99000");
    EXPECT_EQ(HighScoresA.Submitted(0), 1);
    EXPECT_EQ(HighScoresB.Submitted(0), 1);
    EXPECT_FALSE(LobbySession.initialised.load());

    // What the next start reads back.
    ResetProfileStore();
    ASSERT_EQ(LoadSettings(), 0);
    EXPECT_EQ(HighScoresA.Submitted(0), 1);
    EXPECT_EQ(HighScoresB.Submitted(0), 1);
    EXPECT_STREQ(HighScoresC.Get(0).name.data(), "GLOBE01");
    EXPECT_EQ(HighScoresC.Get(0).score, 90000);
    EXPECT_STREQ(HighScoresD.Get(9).name.data(), "EARTH10");
    EXPECT_STREQ(StoredProfileText(ProfileText::Email), "best@example.org");
    EXPECT_STREQ(Profile.ProfileEmail, "best@example.org");

    // A second upload has nothing new: no form, zeros sent.
    fake->ClearReceived();
    bool formSeen = false;
    RunUpload([&](int) { formSeen = formSeen || Dialogs.windows[DialogHiScoreSend] != 0; });
    EXPECT_FALSE(formSeen);
    EXPECT_NE(fake->Record().find(" 6 0 6 0"), std::string::npos) << fake->Record();
}

TEST_F(HiscoreMenuSilent, EscapeMidExchangeLeavesNoDialogAndNoSession) {
    bool pressed = false;
    const int ms = RunUpload([&](int) {
        // Once connected and waiting for the server.
        if (!pressed && LobbySession.state.load() > 0 && Dialogs.windows[DialogConnecting]) {
            pressed = true;
            Keyboard.KeyState[kKeyEscape] = 0x80;
            Keyboard.KeyNewMarks[kKeyEscape] = 2;
            return;
        }
        Keyboard.KeyState[kKeyEscape] = 0;
        Keyboard.KeyNewMarks[kKeyEscape] = 0;
        if (Dialogs.windows[DialogHiScoreSend]) DialogTestPress(DialogHiScoreSend, kDialogButtonOk);
    });
    EXPECT_TRUE(pressed);
    EXPECT_LT(ms, 30000);
    EXPECT_EQ(MenuRuns, std::vector<int>{kInputShow});
    EXPECT_TRUE(DialogTestOpenSlots().empty());
    EXPECT_FALSE(LobbySession.initialised.load());
    EXPECT_EQ(HighScoresA.Submitted(0), 0);
    // The connection is gone from the server's side too.
    fakes::Pump(1000, [this] { fake->Step(); });
    EXPECT_TRUE(fake->Clients().empty());
}

}  // namespace
