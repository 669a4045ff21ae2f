// The high-score upload: the best local scores of both modes to the high-score server on
// LobbySession, and the server's two world tables back.
#pragma once

class HighScoreTable;
struct NetSession;

// HiscoreSubmitStep's results.
constexpr int UploadDone = 1;
constexpr int UploadFailed = -2;

// One step per frame (main thread): 0 to continue, 1 the tables arrived, -2 failure or cancel
// (after the message); the session is shut down before either; step then -1. name, city and
// email hold the profile's texts (the send form may change them); a score of 0 sends nothing
// new for its mode.
int HiscoreSubmitStep(NetSession& lobby, char* name, char* city, char* email, const char* nameA,
                      int levelA, int scoreA, const char* nameB, int levelB, int scoreB,
                      const HighScoreTable& tableC, const HighScoreTable& tableD, int* step);
