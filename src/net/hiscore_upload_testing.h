// Test controls of the high-score upload: its reply window and flags, without a session. Not
// for the game.
#pragma once

#include "platform/profile_store.h"

// The window in which HiscoreHandler takes LM_HS_TABLES (the exchange opens it once the server
// is ready and closes it at every end); opening empties the area.
void OpenHiscoreReply();
void CloseHiscoreReply();
bool HiscoreTablesArrived();
bool HiscoreDoneArrived();
// The reply area into C and D, as the exchange's last step does.
void TakeHiscoreTables(const HighScoreTable& tableC, const HighScoreTable& tableD);
