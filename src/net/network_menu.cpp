/*
 * Drives the network menu as a state machine. Each UpdateNetworkMenu call runs the handler of the
 * current state, which polls a step function through the NetworkMenuServices table and picks the
 * next state once that returns nonzero. A LAN game goes from connecting to the room and the
 * handshake; an internet game goes through the lobby first and is listed before the room. Failures
 * lead, some by way of a message, to a state that shuts the session down. The step counters in
 * NetMenu are shared between states, so they are zeroed before another step machine starts on
 * them.
 */
#include "net/network_menu.h"

#include <array>
#include <cstring>

#include "frontend/dialog_manager.h"
#include "frontend/language_strings.h"
#include "frontend/menu_commands.h"
#include "frontend/menu_screen.h"
#include "frontend/screen_input.h"
#include "frontend/string_ids.h"
#include "game/game_events.h"
#include "game/level_flow.h"
#include "game/step_clocks.h"
#include "graphics/frame_pacing.h"
#include "level/play_state.h"
#include "net/chat_lobby.h"
#include "net/connect_flow.h"
#include "net/game_messages.h"
#include "net/game_room.h"
#include "net/hiscore_upload.h"
#include "net/hosted_game_listing.h"
#include "net/session.h"
#include "net/settings_handshake.h"
#include "platform/diagnostics.h"
#include "platform/input.h"
#include "platform/profile_store.h"
#include "platform/setup_state.h"
#include "platform/window_proc.h"

NetMenuState NetMenu;

// The states reach their step functions through this table, so replacing an entry changes what
// they run; ResetNetworkMenuState puts the defaults back.
NetworkMenuCalls NetworkMenuServices = DefaultNetworkMenuCalls();

namespace {

// ConnectStep's answer for a player limit taken from the options.
constexpr int kLimitFromOptions = -1;
constexpr int kNoPort = 0;
// The dialogs the high-score upload may have open.
constexpr int kUploadDialogs[] = {DialogHiScoreSend, DialogConnecting, DialogMessage};
constexpr int kTextBytes = 40;

// The state to enter once the error message is closed.
int NextState = 0;
int BackCounter = 0;
// Calls since the last handshake round; ClientRounds counts the rounds a client has waited.
int RoundCounter = 0;
int ClientRounds = 0;
// True from Escape until the lobby session is shut down; meanwhile the submit step is not called.
bool UploadEscaping = false;
// The texts the connect step is given; cleared when a game session is closed.
struct ConnectTexts {
    std::array<char, kTextBytes> title{};
    std::array<char, kTextBytes> password{};
    std::array<char, kTextBytes> reserved{};
    std::array<char, kTextBytes> level{};
};
ConnectTexts Texts;

NetworkMenuCalls& Calls() {
    return NetworkMenuServices;
}

bool Lan() {
    return Profile.SettingsBlock.netConnectionType == kNetConnectionLan;
}

void SetState(int state) {
    // Only a change is traced, so setting the same state again adds nothing to the log.
    if (state != NetMenu.NetworkMenuState) Trace("netmenu state %d", state);
    NetMenu.NetworkMenuState = state;
}

void GoBack() {
    BackCounter = 0;
    SetState(NetMenuBackState);
}

// Shutdown states: state 7 to 9 on a LAN, 8 and 10 back to the connect step; the internet's
// all go back to the lobby.
void CloseGameSession(int state) {
    // The shutdown is polled over several calls and has to begin at step 0, not where an earlier
    // one ended.
    NetMenu.NetShutdownStep = 0;
    SetState(state);
}

// Polls the name dialog: 0 waits, 1 takes the name and goes on to connect, anything else returns
// to the main menu.
int Name() {
    char name[kTextInputReadChars + 1] = {};
    int r = Dialogs.GetTextInputResult(name, sizeof name);
    // A dialog that never opened leaves nothing to wait for.
    if (r == 0 && !DialogExists(Dialogs.windows[DialogTextInput])) r = -1;
    if (r == 0) return 0;
    if (r == 1) {
        NetStrCopy(Profile.PlayerNickname, name, sizeof Profile.PlayerNickname);
        ChatLobby.LobbyJoinUrl[0] = 0;
        NetMenu.NetMenuStep = 0;
        SetState(Lan() ? NetMenuConnectState : NetMenuLobbyConnectState);
    } else {
        GoBack();
    }
    return r;
}

int Connect() {
    const bool lan = Lan();
    // On the internet the join address decides the role: empty means this player hosts, filled
    // means joining the game at that address. A LAN game passes host as false with an empty
    // address and the lan flag set.
    const bool host = !lan && ChatLobby.LobbyJoinUrl[0] == 0;
    const int r = Calls().connectStep(
        GameSession, host, kNetGameSessionKey, kLimitFromOptions, Texts.title.data(),
        Profile.PlayerNickname, Texts.password.data(), Texts.reserved.data(), Texts.level.data(),
        lan ? "" : ChatLobby.LobbyJoinUrl, !lan && !host, kGameProvider, lan, &NetMenu.NetMenuStep,
        kNoPort);
    if (r == 0) return 0;
    // Done at every end, failed and cancelled ones included.
    CopyNetOptionsToMenu();
    if (r == kConnectDone) {
        NetMenu.NetMenuStep = 0;
        // An internet game, hosted or joined, passes through the listing step before the room.
        SetState(lan ? NetMenuRoomState : NetMenuListState);
    } else if (r == kConnectFailed || r == kConnectNoDialogOrHost) {
        // On a LAN the retry state returns to the connect step, while NetMenuCloseState gives up
        // and goes back to the main menu.
        const int reason = GameSession.endReason;
        ShowNetworkError(
            reason, reason == NetEndConnectFailed ? NetMenuCloseRetryState : NetMenuCloseState);
    } else {
        CloseGameSession(r == kConnectCancelled ? NetMenuCloseRetryState : NetMenuCloseState);
    }
    return r;
}

int List() {
    const int r = Calls().listHostedGame(LobbySession, GameSession, &NetMenu.NetMenuStep);
    if (r > 0) {
        NetMenu.NetMenuStep = 0;
        SetState(NetMenuRoomState);
    } else if (r < 0) {
        NetMenu.NetMenuStep = 0;
        // The listing step has already tried to show its own message, so the session is closed
        // without another.
        CloseGameSession(NetMenuCloseState);
    }
    return r;
}

void BeginHandshake() {
    SessionRoles.NetIsHost = GameSession.host;
    SessionRoles.NetIsClient = GameSession.host ? 0 : 1;
    Play.SinglePlayerFlag = 0;
    DP_SetClosed(GameSession, true);
    if (!Lan()) Calls().unlistHostedGame(LobbySession, GameSession);
    // A second game of one run starts from nothing acknowledged.
    BeginSettingsHandshake();
    // The handler goes in after the exchange was reset, so an acknowledgement arriving at once is
    // not wiped.
    DP_SetHandler(GameSession, OnNetMessage);
    RoundCounter = 0;
    ClientRounds = 0;
    Calls().buildPlayerList();
    SetState(NetMenuHandshakeState);
}

// A lost connection or a dialog that did not open is reported first; any other negative result
// closes the session without a message.
int Room() {
    const int r = Calls().gameRoomStep(GameSession, 0, &NetMenu.NetMenuStep);
    if (r == kRoomStarted)
        BeginHandshake();
    else if (r == kRoomConnectionLost || r == kRoomNoDialog)
        ShowNetworkError(GameSession.endReason, NetMenuCloseGameState);
    else if (r < 0)
        CloseGameSession(NetMenuCloseGameState);
    return r;
}

int Handshake() {
    RoundCounter += 1;
    // The comparison is "greater than", so a round takes one call more than the constant: a limit
    // of 10 would act on the 11th call. The host then sends its settings again, and the client
    // counts one more round of waiting.
    if (RoundCounter > kHandshakeRoundFrames) {
        RoundCounter = 0;
        if (SessionRoles.NetIsHost) {
            SendGameSettings();
            GiveUpUnacknowledged();
        } else {
            ClientRounds += 1;
            if (ClientRounds > kHandshakeClientRounds || KeyPressed(kKeyEscape)) {
                CloseGameSession(NetMenuCloseGameState);
                return 0;
            }
        }
    }
    // Tested before the session's state, so a handshake that completed starts the game even if the
    // session ended on the same call.
    if (SettingsExchange.SettingsAcked.load(std::memory_order_acquire)) {
        SetState(NetMenuIdle);
        StartNetworkGame();
        return 1;
    }
    if (GameSession.state <= 0) CloseGameSession(NetMenuCloseGameState);
    return 0;
}

int CloseGame() {
    // The closing state records why the session ends and so where to go next on a LAN; on the
    // internet every close returns to the lobby.
    const int state = NetMenu.NetworkMenuState;
    const int r = Calls().shutdown(GameSession, NetMenu.NetShutdownStep, kNetShutdownLimitMs);
    if (r == 0) return 0;
    NetMenu.NetMenuStep = 0;
    // A game that began on this session is over: the way back is the player's own.
    RestoreOwnNetSettings();
    if (!Lan()) {
        SetState(NetMenuLobbyState);
    } else if (state == NetMenuCloseState) {
        GoBack();
    } else {
        // Only a session closed from the room or the handshake drops the connect texts; a retry
        // after a failed connect keeps them.
        if (state == NetMenuCloseGameState) Texts = ConnectTexts{};
        SetState(NetMenuConnectState);
    }
    return r;
}

int Back() {
    BackCounter += 1;
    // Waits kNetMenuBackFrames calls and reopens the menu on the one after.
    if (BackCounter <= kNetMenuBackFrames) return 0;
    SetState(NetMenuIdle);
    // The reopened main menu activates its cursor item.
    Calls().reopenMainMenu(kInputActivate);
    MenuCommands.MainMenuShown = 1;
    PacingFlags.RefreshMeasurePending = 1;
    MainWindow.FrameRateApplied = 0;
    // Undoes the roles BeginHandshake set, so the next game starts as a single-player one.
    Play.SinglePlayerFlag = 1;
    SessionRoles.NetIsHost = 0;
    SessionRoles.NetIsClient = 0;
    return 1;
}

// Connects LobbySession, as a client, to the server address of the profile.
int LobbyConnect() {
    const int r = Calls().connectStep(LobbySession, false, kNetServerSessionKey, kLimitFromOptions,
                                      "", Profile.PlayerNickname, "", "", "", Profile.ServerAddress,
                                      false, kLobbyProvider, false, &NetMenu.NetMenuStep, kNoPort);
    if (r == 0) return 0;
    CopyNetOptionsToMenu();
    if (r == kConnectDone) {
        NetMenu.NetMenuStep = 0;
        // A join address left from before would make the next Connect join that game instead of
        // hosting.
        ChatLobby.LobbyJoinUrl[0] = 0;
        CopyNetOptionsToDialog();
        SetState(NetMenuLobbyState);
    } else if (r == kConnectFailed || r == kConnectNoDialogOrHost) {
        ShowNetworkError(LobbySession.endReason, NetMenuLobbyCloseState);
    } else {
        NetMenu.NetShutdownStep = 0;
        SetState(NetMenuLobbyCloseState);
    }
    return r;
}

int Lobby() {
    const int r = Calls().chatLobbyStep(LobbySession, ChatLobby.LobbyJoinUrl, &NetMenu.NetMenuStep);
    if (r == 0) return 0;
    CopyNetOptionsToMenu();
    // The lobby step is given LobbyJoinUrl, and what it holds now decides in Connect between
    // hosting and joining.
    if (r > 0) {
        NetMenu.NetMenuStep = 0;
        SetState(NetMenuConnectState);
    } else if (r == kLobbyConnectionLost || r == kLobbyError) {
        ShowNetworkError(LobbySession.endReason, NetMenuLobbyCloseState);
    } else {
        NetMenu.NetShutdownStep = 0;
        SetState(NetMenuLobbyCloseState);
    }
    return r;
}

int CloseLobby() {
    const int r = Calls().shutdown(LobbySession, NetMenu.NetShutdownStep, kNetShutdownLimitMs);
    // Any finished shutdown leads back, whether it succeeded or failed.
    if (r != 0) GoBack();
    return r;
}

void LeaveUpload() {
    // Idle is set before the menu runs, so a state that run may choose is not overwritten.
    SetState(NetMenuIdle);
    // The menu builds again after the upload.
    Calls().runMenu(kInputShow);
}

int Upload() {
    // The shutdown begun by Escape is polled here until it ends, and only then does the menu
    // return.
    if (UploadEscaping) {
        const int r = Calls().shutdown(LobbySession, NetMenu.NetShutdownStep, kNetShutdownLimitMs);
        if (r == 0) return 0;
        UploadEscaping = false;
        LeaveUpload();
        return r;
    }
    if (KeyPressed(kKeyEscape)) {
        // The upload is not continued: its dialogs go and its connection is closed here, so
        // nothing of it is left for the next visit.
        for (int slot : kUploadDialogs) Dialogs.Destroy(slot);
        UploadEscaping = true;
        NetMenu.NetShutdownStep = 0;
        return 0;
    }
    const HighScoreEntry a = ReadHighScoreEntry(HighScoresA, 0);
    const HighScoreEntry b = ReadHighScoreEntry(HighScoresB, 0);
    // An entry already submitted is passed with score 0, which sends nothing new for its mode; a
    // submitted 12000 goes in as 0, an unsubmitted one as 12000.
    const int r = Calls().hiscoreSubmitStep(
        LobbySession, Profile.ProfileName, Profile.ProfileCity, Profile.ProfileEmail, a.name.data(),
        a.level, a.submitted ? 0 : a.score, b.name.data(), b.level, b.submitted ? 0 : b.score,
        HighScoresC, HighScoresD, &NetMenu.HiscoreStep);
    if (r == 0) return 0;
    // Only success marks the entries and saves the texts; after a failure or cancel the scores
    // stay unsubmitted and can be sent on a later visit.
    if (r > 0) {
        HighScoresA.SetSubmitted(0, 1);
        HighScoresB.SetSubmitted(0, 1);
        StoreProfileText(ProfileText::Name, Profile.ProfileName);
        StoreProfileText(ProfileText::City, Profile.ProfileCity);
        StoreProfileText(ProfileText::Email, Profile.ProfileEmail);
        Calls().saveSettings();
    }
    LeaveUpload();
    return r;
}

void ReopenMainMenu(int input) {
    MenuScreen::Open(Startup.ScreenWidth, Startup.ScreenHeight, Menu.MenuFileName, &FontsA,
                     "Menu_00");
    MenuScreen::Run(input);
}

void RunMenu(int input) {
    MenuScreen::Run(input);
}

}  // namespace

NetworkMenuCalls DefaultNetworkMenuCalls() {
    // The entries are positional and must keep the order of the fields in NetworkMenuCalls.
    return {ConnectStep,    GameRoomStep,      ListHostedGame, UnlistHostedGame,
            ChatLobbyStep,  HiscoreSubmitStep, DP_Shutdown,    BuildPlayerList,
            NewNetworkGame, ReopenMainMenu,    RunMenu,        SaveSettings};
}

int UpdateNetworkMenu() {
    if (NetMenu.NetworkMenuState == NetMenuIdle) return 0;
    // Moved on with each active call, so the menu's idle timeout cannot run out while the network
    // menu is at work.
    MenuCommands.MenuIdleDeadline = StepClocks.UiTick + MenuCommands.MenuIdleTimeout;
    switch (NetMenu.NetworkMenuState) {
        case NetMenuNameState:
            return Name();
        case NetMenuConnectState:
            return Connect();
        case NetMenuListState:
            return List();
        case NetMenuRoomState:
            return Room();
        case NetMenuHandshakeState:
            return Handshake();
        case NetMenuCloseState:
        case NetMenuCloseRetryState:
        case NetMenuCloseGameState:
            return CloseGame();
        case NetMenuBackState:
            return Back();
        case NetMenuMessageState:
            PollNetworkError();
            return 0;
        case NetMenuLobbyConnectState:
            return LobbyConnect();
        case NetMenuLobbyState:
            return Lobby();
        case NetMenuLobbyCloseState:
            return CloseLobby();
        case NetMenuUploadState:
            return Upload();
        default:
            return 0;
    }
}

void ShowNetworkError(int endReason, int next) {
    const int text = endReason == NetEndTooSlow ? kStringTooSlow : kStringConnectionFailed;
    // A message that cannot open counts as closed at the next poll.
    Dialogs.ShowMessage(kNetErrorCaption, LanguageString(text));
    // Kept until PollNetworkError sees the message closed; a second error before that replaces it.
    NextState = next;
    SetState(NetMenuMessageState);
}

void PollNetworkError() {
    const bool closed =
        Dialogs.GetMessageResult() != 0 || !DialogExists(Dialogs.windows[DialogMessage]);
    if (!closed) return;
    // The states given by this code's own callers are shutdown states, which need to begin at step
    // 0.
    NetMenu.NetShutdownStep = 0;
    SetState(NextState);
}

void StartNetworkGame() {
    // Difficulty and mode are set before newNetworkGame, so the requested game finds them in
    // place.
    Profile.SettingsBlock.difficulty = 1;
    Play.GameMode = kGameModeClassic;
    // The menu runs once more with its pending input and the level load is requested there.
    Calls().newNetworkGame();
    StepClocks.WorldFrozen = 1;
}

void ResumeNetworkMenu() {
    Texts = ConnectTexts{};
    NetMenu.NetMenuStep = 0;
    // The internet way skips the lobby connect step, so LobbySession must still be connected here.
    SetState(Lan() ? NetMenuConnectState : NetMenuLobbyState);
}

int NetMenuNextState() {
    return NextState;
}
int NetMenuBackCounter() {
    return BackCounter;
}

// Resets the variables only: sessions and dialogs that are open stay open, so shut them down
// first.
void ResetNetworkMenuState() {
    NetMenu = NetMenuState{};
    NextState = 0;
    BackCounter = 0;
    RoundCounter = 0;
    ClientRounds = 0;
    UploadEscaping = false;
    Texts = ConnectTexts{};
    ChatLobby.LobbyJoinUrl[0] = 0;
    NetworkMenuServices = DefaultNetworkMenuCalls();
}
