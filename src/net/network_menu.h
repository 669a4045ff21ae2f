// The network menu: the state machine that leads from the main menu's network command through
// the name input, connecting, the LAN room or the internet lobby and the settings handshake into
// a network game, and back to the main menu; the high-score upload runs in it too. One call per
// frame from the front end's panel poll, main thread; each state drives one step machine.
#pragma once

#include <cstdint>

struct NetSession;
class HighScoreTable;

// The states (0: the menu is not in use; 3 and 5 are not used).
enum NetMenuStateNumber : int {
    NetMenuIdle = 0,
    NetMenuNameState = 1,
    NetMenuRoomState = 2,
    NetMenuConnectState = 4,  // LAN: connect the game session (again)
    NetMenuHandshakeState = 6,
    NetMenuCloseState = 7,
    NetMenuCloseRetryState = 8,
    NetMenuCloseGameState = 10,
    NetMenuBackState = 9,
    NetMenuMessageState = 11,
    NetMenuLobbyConnectState = 12,
    NetMenuLobbyState = 13,  // internet: back to the lobby
    NetMenuLobbyCloseState = 14,
    NetMenuListState = 15,
    NetMenuUploadState = 16,  // the high-score upload
};

struct NetMenuState {
    int NetworkMenuState = 0;
    // The step of the step machine the state runs; of the shutdown of states 7, 8, 10 and 14
    // (and of an upload left by Escape); of the high-score upload.
    int NetMenuStep = 0;
    int NetShutdownStep = 0;
    int HiscoreStep = 0;
    // Set by the main menu's network command; the main-menu scene loaded again after a network
    // game brings the menu back to its connect step while it is set.
    uint8_t NetworkMenuActive = 0;
};
extern NetMenuState NetMenu;

// A connection type of the settings.
constexpr int kNetConnectionLan = 1;
// Frames state 9 waits before the main menu comes back.
constexpr int kNetMenuBackFrames = 10;
// The handshake's round: every this many frames and one.
constexpr int kHandshakeRoundFrames = 60;
// A client gives up after more rounds than this without the settings.
constexpr int kHandshakeClientRounds = 5;
// The caption of the connection error's message.
constexpr const char* kNetErrorCaption = "Quillfray 2";

// The value of the step it ran; while the state is not 0 the idle demo is held off.
int UpdateNetworkMenu();
// The connection error's message (string 186 for the end reason 3, else 148); state 11, then
// next once it was closed.
void ShowNetworkError(int endReason, int next);
void PollNetworkError();
// The match starts: once the handshake is complete.
void StartNetworkGame();
// The main-menu scene after a network game: back to the connect step (the lobby on the
// internet), the connect texts cleared.
void ResumeNetworkMenu();

// The calls into the step machines and the rest of the game, as one table so tests can stub
// them.
struct NetworkMenuCalls {
    int (*connectStep)(NetSession& session, bool host, uint32_t key, int limit, const char* title,
                       const char* playerName, const char* password, const char* reserved,
                       const char* level, const char* address, bool isUrl, int provider,
                       bool searchDialog, int* step, uint16_t port);
    int (*gameRoomStep)(NetSession& session, int unused, int* step);
    int (*listHostedGame)(NetSession& lobby, NetSession& game, int* step);
    void (*unlistHostedGame)(NetSession& lobby, NetSession& game);
    int (*chatLobbyStep)(NetSession& lobby, char* joinUrl, int* step);
    int (*hiscoreSubmitStep)(NetSession& lobby, char* name, char* city, char* email,
                             const char* nameA, int levelA, int scoreA, const char* nameB,
                             int levelB, int scoreB, const HighScoreTable& tableC,
                             const HighScoreTable& tableD, int* step);
    int (*shutdown)(NetSession& session, int& step, int waitLimitMs);
    void (*buildPlayerList)();
    void (*newNetworkGame)();
    // The main menu at "Menu_00" again, then run with input.
    void (*reopenMainMenu)(int input);
    // The shown menu run once with input.
    void (*runMenu)(int input);
    int (*saveSettings)();
};
// Beside NetMenu: replaceable calls, put back to their defaults by the menu's reset.
extern NetworkMenuCalls NetworkMenuServices;
NetworkMenuCalls DefaultNetworkMenuCalls();

// What state 11 goes to once the message is closed; state 9's frame count; the handshake's
// round counters (tests read them).
int NetMenuNextState();
int NetMenuBackCounter();

// Every state back to idle, the services to their defaults (tests).
void ResetNetworkMenuState();
