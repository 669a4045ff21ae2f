// `qftool level dump`: loads a level's tables as the game does (level/'s steps before the
// level starts, its requests served at once, null video and sound) and prints them one record
// a line.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "level/script_check.h"

namespace qftool {

struct LevelDumpOptions {
    std::string levelPak;   // path of LEVEL.PAK
    std::string globalPak;  // empty: "global.pak" beside the level archive
    int difficulty = 1;
    int mode = 0;  // 0 arcade, 1 classic
    bool network = false;
    int clients = 0;
    int netOption2 = 1;
    int netOption4 = 1;
    int levelNumber = -1;  // -1: the digits of the base name
    int screenWidth = 640;
    unsigned seed = 1;
};

// The context: settings, screen, generator, the archives open; the level's base name.
std::string PrepareLevelLoad(const LevelDumpOptions& options);
// Loads the level and prints its tables. Fatal content errors end through the exit hook.
void DumpLevel(const LevelDumpOptions& options, std::ostream& out);
// The tables as they stand, in the dump's fixed order.
void PrintLevelTables(const LevelDumpOptions& options, std::ostream& out);

// The line a level load that ended with exit code `code` leaves: the fatal content error with
// the file and line the readers stood at, or an I/O error box's words at the reading position;
// `path` names the file of a place. Empty when neither explains the end.
std::string LevelFailureLine(int code, const std::function<std::string(const ScriptPlace&)>& path);

// `qftool level <command> ...`: arguments after the format word; the exit status.
int RunLevelCommand(int argc, char** argv);

}  // namespace qftool
