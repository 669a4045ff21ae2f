// The ids of the language strings the code shows by name (LanguageString(id)), one name
// each. Tables of ids that belong to one layout (dialog controls, list columns, board titles)
// stand beside that layout.
#pragma once

// The statistics screen.
constexpr int kStringStatsTitle = 90;
constexpr int kStringStatsFirstLabel = 91;  // and the three after it
constexpr int kStringStatsTimeLabel = 95;
constexpr int kStringStatsPenaltyLabel = 96;
// The name entry and the nickname dialog.
constexpr int kStringNameEntryTitle = 120;
// The high-score upload.
constexpr int kStringFormTitle = 121;
constexpr int kStringMessageCaption = 150;
constexpr int kStringTooSlow = 186;
// The internet lobby and the game room.
constexpr int kStringLobbyTitle = 129;
constexpr int kStringLevelLabel = 140;
constexpr int kStringJoined = 144;
constexpr int kStringLeft = 145;
constexpr int kStringNotice = 146;
constexpr int kStringRoomTitle = 153;
// Connecting.
constexpr int kStringGameFull = 147;
constexpr int kStringConnectionFailed = 148;
constexpr int kStringSearchTitle = 155;
constexpr int kStringUnreachable = 158;
constexpr int kStringWaitForHost = 159;
constexpr int kStringConnecting = 160;
constexpr int kStringSessionTitle = 165;
constexpr int kStringOptionsTitle = 169;
