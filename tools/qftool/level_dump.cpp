#include "qftool/level_dump.h"

#include "qftool/dump_record.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/level_flow.h"
#include "graphics/display.h"
#include "graphics/sprite_frame.h"
#include "level/actors.h"
#include "level/level_loader.h"
#include "level/level_resources.h"
#include "level/recipes.h"
#include "net/session.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/startup.h"
#include "sys/app.h"
#include "sys/backend.h"

namespace qftool {

namespace {

int32_t DumpDifficulty = 1;
int32_t DumpNetOption2 = 1;
int32_t DumpNetOption4 = 1;
int32_t DumpClients = 0;

int DigitsOf(const std::string& base) {
    std::string digits;
    for (char c : base)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits.empty() ? -1 : std::atoi(digits.c_str());
}

void PrintFrames(std::ostream& out) {
    for (int slot = 0; slot < kFrameTableSize; ++slot) {
        const SpriteFrame* frame = FrameTable[slot];
        if (frame == nullptr) continue;
        const uint8_t* bytes = frame->Bytes();
        bool stream = frame->size >= 20 && bytes[0] == 'F';
        int offset = stream ? 6 : kSpriteFrameHeaderSize;
        int width = frame->size >= static_cast<uint32_t>(offset + 4) ? LoadU16(bytes + offset) : 0;
        int height = frame->size >= static_cast<uint32_t>(offset + 4) ? LoadU16(bytes + offset + 2) : 0;
        Record record(out, "FRAME", std::to_string(slot));
        record("owned", FrameOwned[slot])("bytes", frame->size)("width", width)("height", height);
        record("FrameHotspotX", FrameHotspotX[slot])("FrameHotspotY", FrameHotspotY[slot]);
        record("FrameShiftX", FrameShiftX[slot])("FrameShiftY", FrameShiftY[slot]);
        if (stream) record("stream", 1)("frames", LoadU16(bytes + 4));
        else record("encoding", static_cast<int>(bytes[3]));
    }
}

void PrintSounds(std::ostream& out) {
    for (int id = 0; id <= HighestSoundId && id < kLevelSoundNameCount; ++id) {
        if (LevelSoundNames[id][0] == '\0') continue;
        Record(out, "SOUND", std::to_string(id))("name", Quoted(LevelSoundNames[id].data()));
    }
}

const char* const kSoundListNames[kActorSoundLists] = {"AVO", "HIT", "DED", "SHT", "PERM"};

void PrintActor(std::ostream& out, int a) {
    const ActorDef& d = ActorDefs[a];
    {
        Record r(out, "ACTOR", std::to_string(a));
        r("Name", Quoted(d.Name))("FlyFrames", List(d.FlyFrames.data(), d.FlyFrameCount));
        r("FlyFrameCount", d.FlyFrameCount)("FlyMovement", d.FlyMovement)("FlyTempo", d.FlyTempo);
        r("SmokeX", d.SmokeX)("SmokeY", d.SmokeY)("TbkRecipeCount", d.TbkRecipeCount)("Power", d.Power);
        r("TakeScale", d.TakeScale)("InsRecipeCount", d.InsRecipeCount)("FallDownUp", d.FallDownUp);
        r("AvoRecipeCount", d.AvoRecipeCount)("DedRecipeCount", d.DedRecipeCount);
        r("CutFrames", d.CutFrames)("FlyBack", d.FlyBack)("ShtTransp", d.ShtTransp);
        r("CutFramesDivisor", d.CutFramesDivisor)("Layer", d.Layer)("ModelFrameCount", d.ModelFrameCount);
        r("PositionA", d.PositionA)("PositionB", d.PositionB)("Distance", d.Distance)("FlyLevel", d.FlyLevel);
        r("Transparent", d.Transparent)("TransparentType", d.TransparentType)("SequenceCount", d.SequenceCount);
        r("CenterX", d.CenterX)("CenterY", d.CenterY)("MaxFrameBytes", d.MaxFrameBytes);
        r("DistanceAdd", d.DistanceAdd)("MaxFrameWidth", d.MaxFrameWidth)("MaxFrameHeight", d.MaxFrameHeight);
        r("TintColour", Hex(static_cast<uint16_t>(d.TintColour)))("TintLevel", d.TintLevel);
        r("FrameStreams", d.FrameStreams)("BombGo", d.BombGo)("ShootsCnt", d.ShootsCnt)("Burnable", d.Burnable);
        r("EggPositionX", d.EggPositionX)("EggPositionY", d.EggPositionY)("Santa", d.Santa);
    }
    for (int k = 0; k < d.TbkRecipeCount; ++k)
        Record(out, "TBK", Dotted(a, k))("TbkCount", d.TbkCount[k])("TbkTempo", d.TbkTempo[k])(
            "TbkFrames", List(d.TbkFrames[k], d.TbkCount[k]));
    for (int k = 0; k < d.InsRecipeCount; ++k) {
        {
            Record r(out, "INS", Dotted(a, k));
            r("InsCount", d.InsCount[k])("InsKind", Hex(static_cast<uint16_t>(d.InsKind[k])));
            r("InsUnfeather", d.InsUnfeather[k])("InsTempo", d.InsTempo[k])("InsHitSound", d.InsHitSound[k]);
            r("InsHitSoundP1", d.InsHitSoundP1[k])("InsHitSoundP2", d.InsHitSoundP2[k]);
            r("InsShootSpeedUp", d.InsShootSpeedUp[k])("InsShootLimit", d.InsShootLimit[k]);
            r("InsShootJmp", List(d.InsShootJmp[k].data(), 2))("InsSoundOn", d.InsSoundOn[k]);
            r("InsShx", d.InsShx[k])("InsShy", d.InsShy[k])("InsShxd", d.InsShxd[k])("InsShyd", d.InsShyd[k]);
            int16_t walk[3] = {d.InsWalkTo[0][k], d.InsWalkTo[1][k], d.InsWalkTo[2][k]};
            int16_t move[4] = {d.InsMoveTo[0][k], d.InsMoveTo[1][k], d.InsMoveTo[2][k], d.InsMoveTo[3][k]};
            r("InsWalkTo", List(walk, 3))("InsMoveTo", List(move, 4));
        }
        for (int e = 0; e < d.InsCount[k]; ++e) {
            Record r(out, "INSENTRY", Dotted(a, k, e));
            r("frame", d.InsFrames[k][e])("points", d.InsPoints[k][e])("sound", d.InsSound[k][e]);
            // Sound numbers and arguments mean something only where a sound or command is.
            if (d.InsSound[k][e] != -1) r("soundP1", d.InsSoundP1[k][e])("soundP2", d.InsSoundP2[k][e]);
            r("op", d.InsOp[k][e]);
            if (d.InsOp[k][e] != 0) r("arg1", d.InsArg1[k][e])("arg2", d.InsArg2[k][e])("arg3", d.InsArg3[k][e]);
        }
    }
    for (int k = 0; k < d.AvoRecipeCount; ++k) {
        Record(out, "AVO", Dotted(a, k))("AvoCount", d.AvoCount[k])("AvoFlags", d.AvoFlags[k])(
            "AvoTempo", d.AvoTempo[k]);
        for (int e = 0; e < d.AvoCount[k]; ++e) {
            Record r(out, "AVOENTRY", Dotted(a, k, e));
            r("frame", d.AvoFrames[k][e])("op", d.AvoOp[k][e]);
            if (d.AvoOp[k][e] != 0) r("arg1", d.AvoArg1[k][e])("arg2", d.AvoArg2[k][e]);
        }
    }
    for (int k = 0; k < d.DedRecipeCount; ++k) {
        {
            Record r(out, "DED", Dotted(a, k));
            r("DedCount", d.DedCount[k])("DedFlags", Hex(static_cast<uint16_t>(d.DedFlags[k])));
            r("DedParam", d.DedParam[k])("DedGravityAdd", d.DedGravityAdd[k])("DedSoundOn", d.DedSoundOn[k]);
            r("DedTempo", d.DedTempo[k])("DedFallKind", d.DedFallKind[k]);
        }
        for (int e = 0; e < d.DedCount[k]; ++e) {
            Record r(out, "DEDENTRY", Dotted(a, k, e));
            r("frame", d.DedFrames[k][e])("sound", d.DedSound[k][e]);
            if (d.DedSound[k][e] != -1) r("soundP1", d.DedSoundP1[k][e]);
            r("op", d.DedOp[k][e]);
            if (d.DedOp[k][e] != 0) r("arg1", d.DedArg1[k][e])("arg2", d.DedArg2[k][e]);
        }
    }
    for (int s = 0; s < d.SequenceCount && s < kSequenceCount; ++s)
        Record(out, "SEQ", Dotted(a, s))("SequenceNames", Quoted(d.SequenceNames[s]))(
            "SequenceStart", d.SequenceStart[s]);
    for (int l = 0; l < kActorSoundLists; ++l) {
        if (d.SoundCount[l] == 0) continue;
        Record(out, "SOUNDLIST", Dotted(a, l))("kind", kSoundListNames[l])("ids", List(d.SoundIds[l].data(), d.SoundCount[l]))(
            "p1", List(d.SoundP1[l].data(), d.SoundCount[l]))("p2", List(d.SoundP2[l].data(), d.SoundCount[l]));
    }
}

// The tables that recipe commands fill.
void PrintRecipeTables(std::ostream& out) {
    for (int i = 0; i < RecipeRunNameCount && i < kRecipeRunNameCount; ++i)
        Record(out, "RUNNAME", std::to_string(i))("name", Quoted(RecipeRunNames[static_cast<size_t>(i)].data()));
    for (int i = 0; i < ChooseListCount && i < kChooseListCount; ++i) {
        const ChooseList& list = ChooseTable[static_cast<size_t>(i)];
        Record(out, "CHOOSE", std::to_string(i))("count", list.count)("state", list.state)(
            "values", List(list.values.data(), list.count));
    }
    for (int i = 0; i < MultiRunCount && i < kMultiRunCount; ++i) {
        const MultiRunList& list = MultiRunDef[static_cast<size_t>(i)];
        std::string names = "[";
        for (int k = 0; k < list.count; ++k) names += (k > 0 ? "," : "") + Quoted(list.names[k]);
        Record(out, "MULTIRUN", std::to_string(i))("count", list.count)("numbers", List(list.numbers.data(), list.count))(
            "names", names + "]");
    }
}

}  // namespace

std::string PrepareLevelLoad(const LevelDumpOptions& options) {
    namespace fs = std::filesystem;
    fs::path levelPath = fs::absolute(options.levelPak);
    std::string base = levelPath.stem().string();
    fs::path globalPath = options.globalPak.empty() ? levelPath.parent_path() / "global.pak"
                                                    : fs::absolute(options.globalPak);
    SetFileBaseDirectory(levelPath.parent_path().string());

    DumpDifficulty = options.difficulty;
    DumpNetOption2 = options.netOption2;
    DumpNetOption4 = options.netOption4;
    DumpClients = options.network ? options.clients : 0;
    DifficultySettingPtr = &DumpDifficulty;
    NetOption2Ptr = &DumpNetOption2;
    NetOption4Ptr = &DumpNetOption4;
    NetPlayerCountPtr = &DumpClients;
    SinglePlayerFlag = options.network ? 0 : 1;
    GameMode = options.mode;
    LevelNumber = options.levelNumber >= 0 ? options.levelNumber : DigitsOf(base);
    ScreenWidth = options.screenWidth == 800 ? 800 : 640;
    ScreenHeight = options.screenWidth == 800 ? 600 : 480;
    GameSrand(options.seed);
    LevelLoadPump = DirectLevelPump;
    // The spawn and the tile build make surfaces: the null display at the dump's screen.
    ShutdownDisplay();
    InitDisplay(nullptr, nullptr);
    CreateDisplay(1, ScreenWidth, ScreenHeight, 16, 1024, 1024, 0);

    if (GlobalPak >= 0) ClosePak(GlobalPak);
    GlobalPak = OpenPak(globalPath.string().c_str(), PakReadOnlyFlags);
    return base;
}

void PrintLevelTables(const LevelDumpOptions& options, std::ostream& out) {
    {
        Record r(out, "DUMP", "0");
        r("format", 1)("level", Quoted(options.levelPak.c_str()))("difficulty", options.difficulty);
        r("mode", options.mode == 0 ? "arcade" : "classic")("network", options.network ? 1 : 0);
        r("clients", options.network ? options.clients : 0)("netOption2", options.netOption2);
        r("netOption4", options.netOption4)("LevelNumber", LevelNumber)("screen", ScreenWidth)("seed", options.seed);
    }
    {
        Record r(out, "LEVEL", "0");
        r("LevelPakName", Quoted(LevelPakName))("LevelCfgName", Quoted(LevelCfgName));
        r("LevelMusicNameA", Quoted(LevelMusicNameA))("LevelMusicNameB", Quoted(LevelMusicNameB));
        r("ObjectRepeatFactor", Float(ObjectRepeatFactor))("NetRepeatFactor", Float(NetRepeatFactor));
        r("ObjectRepeatAccum", Float(ObjectRepeatAccum))("NetRepeatAccum", Float(NetRepeatAccum));
        r("RepeatIndex", RepeatIndex)("LevelSurfacesReady", LevelSurfacesReady)("LevelLoaded", LevelLoaded);
        r("FrameSlotHighWater", FrameSlotHighWater)("HighestSoundId", HighestSoundId)("NextSoundId", NextSoundId);
        r("FirstLevelSoundId", FirstLevelSoundId)("BombSoundName", Quoted(BombSoundName));
        r("LevelBlockCount", LevelBlockCount)("ActorCount", ActorCount);
    }
    PrintFrames(out);
    PrintSounds(out);
    for (int a = 0; a < ActorCount; ++a) PrintActor(out, a);
    PrintRecipeTables(out);
}

void DumpLevel(const LevelDumpOptions& options, std::ostream& out) {
    std::string base = PrepareLevelLoad(options);
    LoadLevelTables(base.c_str());
    PrintLevelTables(options, out);
}

namespace {

void ExitAsTheGame(int code) {
    std::fflush(nullptr);
    std::_Exit(code & 0xFF);
}

int LevelUsage() {
    std::fprintf(stderr,
                 "usage: qftool level dump [--global FILE] [--difficulty 0|1|2] [--mode arcade|classic]\n"
                 "       [--net CLIENTS,OPT2,OPT4] [--level N] [--screen 640|800] [--seed N] LEVEL.PAK\n");
    return 2;
}

int ParseInt(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') throw std::runtime_error(std::string("not a number: ") + text);
    return static_cast<int>(value);
}

}  // namespace

int RunLevelCommand(int argc, char** argv) {
    if (argc < 1 || std::strcmp(argv[0], "dump") != 0) return LevelUsage();
    LevelDumpOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw std::runtime_error("missing value for " + arg);
                return argv[++i];
            };
            if (arg == "--global") options.globalPak = value();
            else if (arg == "--difficulty") options.difficulty = ParseInt(value());
            else if (arg == "--mode") {
                std::string mode = value();
                if (mode != "arcade" && mode != "classic") throw std::runtime_error("bad mode " + mode);
                options.mode = mode == "arcade" ? 0 : 1;
            } else if (arg == "--net") {
                std::string list = value();
                int parts[3] = {0, 1, 1};
                int n = std::sscanf(list.c_str(), "%d,%d,%d", &parts[0], &parts[1], &parts[2]);
                if (n != 3) throw std::runtime_error("bad --net " + list);
                options.network = true;
                options.clients = parts[0];
                options.netOption2 = parts[1];
                options.netOption4 = parts[2];
            } else if (arg == "--level") options.levelNumber = ParseInt(value());
            else if (arg == "--screen") options.screenWidth = ParseInt(value());
            else if (arg == "--seed") options.seed = static_cast<unsigned>(ParseInt(value()));
            else if (!arg.empty() && arg[0] == '-') throw std::runtime_error("unknown option " + arg);
            else if (options.levelPak.empty()) options.levelPak = arg;
            else throw std::runtime_error("more than one level archive");
        }
        if (options.levelPak.empty()) return LevelUsage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool level: %s\n", error.what());
        return 2;
    }
    sys::SetBackend(sys::Backend::Null);
    sys::SetExitHook(ExitAsTheGame);
    std::ostringstream text;
    DumpLevel(options, text);
    std::cout << text.str();
    return 0;
}

}  // namespace qftool
