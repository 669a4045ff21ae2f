/*
 * Loads one level archive with no window on screen and writes the tables the load filled as text
 * records, one kind after another. The work passes through global state: PrepareLevelLoad sets the
 * game's settings, ReadLevelTables fills the tables and PrintLevelTables reads them back, so the
 * three must run in that order, as DumpLevel does. RunLevelCommand wraps this for the command
 * line. It turns a game exit during the load into an exception, holds the dump back until it is
 * complete, and reports script notes, refused sounds and the cause of a failed load on stderr.
 */
#include "qftool/level_dump.h"

#include <algorithm>
#include <array>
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

#include "graphics/camera_position.h"
#include "graphics/display.h"
#include "graphics/sprite_frame.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/content_errors.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_loader.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "level/play_state.h"
#include "level/recipes.h"
#include "level/script_check.h"
#include "level/script_reader.h"
#include "platform/file_table.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "qftool/dump_record.h"
#include "qftool/level_dump_tables.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/backend.h"
#include "sys/message_box_manual.h"

namespace qftool {

namespace {

// PrepareLevelLoad hands the addresses of these four to LevelLoader, so they need static storage:
// pointers into its options argument could dangle once the caller's object is gone. The values are
// copied in on each call, and later changes to the options do not reach the loader.
int32_t DumpDifficulty = 1;
int32_t DumpNetOption2 = 1;
int32_t DumpNetOption4 = 1;
int32_t DumpClients = 0;

// Joins the digits of the name, wherever they stand, into one decimal number: "level07" gives 7
// and "a1b2" gives 12. A name without digits gives -1, which PrepareLevelLoad then stores as the
// level number.
int DigitsOf(const std::string& base) {
    std::string digits;
    for (char c : base)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    return digits.empty() ? -1 : std::atoi(digits.c_str());
}

// Walks the whole frame table and skips empty slots. Records are keyed by slot number, so gaps in
// the table show up as gaps in the numbers and a frame can be matched with the frame numbers in
// the actor records.
void PrintFrames(std::ostream& out) {
    for (int slot = 0; slot < kFrameTableSize; ++slot) {
        const SpriteFrame* frame = FrameStore.FrameTable[slot];
        if (frame == nullptr) continue;
        const uint8_t* bytes = frame->Bytes();
        // Two layouts share the table. A frame of at least 20 bytes that starts with 'F' is taken
        // as a stream, with its frame count at byte 4, width at byte 6 and height at byte 8.
        // Anything else has its width and height just after the sprite header and its encoding in
        // byte 3.
        bool stream = frame->size >= 20 && bytes[0] == 'F';
        int offset = stream ? 6 : kSpriteFrameHeaderSize;
        // Both 16-bit sizes must lie inside the frame, hence offset + 4: with offset 6 the two
        // reads cover bytes 6 to 9. A frame too short for them is printed with width and height 0
        // and nothing is read past its end.
        int width = frame->size >= static_cast<uint32_t>(offset + 4) ? LoadU16(bytes + offset) : 0;
        int height =
            frame->size >= static_cast<uint32_t>(offset + 4) ? LoadU16(bytes + offset + 2) : 0;
        Record record(out, "FRAME", std::to_string(slot));
        record("owned", FrameStore.FrameOwned[slot])("bytes", frame->size)("width", width)("height",
                                                                                           height);
        record("FrameHotspotX", FrameStore.FrameHotspotX[slot])("FrameHotspotY",
                                                                FrameStore.FrameHotspotY[slot]);
        record("FrameShiftX", FrameStore.FrameShiftX[slot])("FrameShiftY",
                                                            FrameStore.FrameShiftY[slot]);
        if (stream)
            record("stream", 1)("frames", LoadU16(bytes + 4));
        else
            record("encoding", static_cast<int>(bytes[3]));
    }
}

// HighestSoundId is inclusive, while kLevelSoundNameCount caps the walk at the size of the name
// table. Ids with an empty name are unused and get no record.
void PrintSounds(std::ostream& out) {
    for (int id = 0; id <= LevelResources.HighestSoundId && id < kLevelSoundNameCount; ++id) {
        if (LevelResources.LevelSoundNames[id][0] == '\0') continue;
        Record r(out, "SOUND", std::to_string(id));
        r("name", Quoted(LevelResources.LevelSoundNames[id].data()));
        // The refusal texts are indexed only up to kLastSoundId, a separate limit from that of the
        // names, so the id is tested before the table is touched. The "refused" field is left out
        // when there is no refusal.
        if (id <= kLastSoundId && LevelResources.LevelSoundRefusals[id][0] != '\0')
            r("refused", Quoted(LevelResources.LevelSoundRefusals[id].data()));
    }
}

// Uses the same test as the "refused" field in PrintSounds: a named id within kLastSoundId that
// has a refusal text. The count RunLevelCommand reports therefore equals the number of SOUND
// records carrying that field. Keep the two conditions in step.
int RefusedSoundCount() {
    int count = 0;
    for (int id = 0; id <= LevelResources.HighestSoundId && id <= kLastSoundId; ++id)
        if (LevelResources.LevelSoundNames[id][0] != '\0' &&
            LevelResources.LevelSoundRefusals[id][0] != '\0')
            ++count;
    return count;
}

// Indexed by the list number l in PrintActor, so the order here has to match the order of the
// lists in SoundCount, SoundIds, SoundP1 and SoundP2.
const char* const kSoundListNames[kActorSoundLists] = {"AVO", "HIT", "DED", "SHT", "PERM"};

// Prints one actor as an ACTOR record followed by its child records. Children are keyed by dotted
// numbers that start with the actor index: entry 4 of recipe 1 of actor 7 has the key parts 7, 1,
// 4. Each group is bounded by the count stored in the actor, so unused array space stays out of
// the dump.
void PrintActor(std::ostream& out, int a) {
    const ActorDef& d = ActorTables.ActorDefs[a];
    {
        // The enclosing block ends this record before the TBK, INS and later records start.
        // Without it, two records would be open on the same stream at once. The INS and DED loops
        // use a block for the same reason.
        Record r(out, "ACTOR", std::to_string(a));
        r("Name", Quoted(d.Name))("FlyFrames", List(d.FlyFrames.data(), d.FlyFrameCount));
        r("FlyFrameCount", d.FlyFrameCount)("FlyMovement", d.FlyMovement)("FlyTempo", d.FlyTempo);
        r("SmokeX", d.SmokeX)("SmokeY", d.SmokeY)("TbkRecipeCount", d.TbkRecipeCount)("Power",
                                                                                      d.Power);
        r("TakeScale", d.TakeScale)("InsRecipeCount", d.InsRecipeCount)("FallDownUp", d.FallDownUp);
        r("AvoRecipeCount", d.AvoRecipeCount)("DedRecipeCount", d.DedRecipeCount);
        r("CutFrames", d.CutFrames)("FlyBack", d.FlyBack)("ShtTransp", d.ShtTransp);
        r("CutFramesDivisor", d.CutFramesDivisor)("Layer", d.Layer)("ModelFrameCount",
                                                                    d.ModelFrameCount);
        r("PositionA", d.PositionA)("PositionB", d.PositionB)("Distance", d.Distance)("FlyLevel",
                                                                                      d.FlyLevel);
        r("Transparent", d.Transparent)("TransparentType", d.TransparentType)("SequenceCount",
                                                                              d.SequenceCount);
        r("CenterX", d.CenterX)("CenterY", d.CenterY)("MaxFrameBytes", d.MaxFrameBytes);
        r("DistanceAdd", d.DistanceAdd)("MaxFrameWidth", d.MaxFrameWidth)("MaxFrameHeight",
                                                                          d.MaxFrameHeight);
        // The cast to an unsigned 16-bit value keeps a colour with its top bit set from being
        // widened as a negative number: a stored -32768 reaches Hex as 0x8000. InsKind and
        // DedFlags are treated the same way.
        r("TintColour", Hex(static_cast<uint16_t>(d.TintColour)))("TintLevel", d.TintLevel);
        r("FrameStreams", d.FrameStreams)("BombGo", d.BombGo)("ShootsCnt", d.ShootsCnt)("Burnable",
                                                                                        d.Burnable);
        r("EggPositionX", d.EggPositionX)("EggPositionY", d.EggPositionY)("Santa", d.Santa);
    }
    for (int k = 0; k < d.TbkRecipeCount; ++k)
        Record(out, "TBK", Dotted(a, k))("TbkCount", d.TbkCount[k])("TbkTempo", d.TbkTempo[k])(
            "TbkFrames", List(d.TbkFrames[k], d.TbkCount[k]));
    for (int k = 0; k < d.InsRecipeCount; ++k) {
        {
            Record r(out, "INS", Dotted(a, k));
            r("InsCount", d.InsCount[k])("InsKind", Hex(static_cast<uint16_t>(d.InsKind[k])));
            r("InsUnfeather", d.InsUnfeather[k])("InsTempo", d.InsTempo[k])("InsHitSound",
                                                                            d.InsHitSound[k]);
            r("InsHitSoundP1", d.InsHitSoundP1[k])("InsHitSoundP2", d.InsHitSoundP2[k]);
            r("InsShootSpeedUp", d.InsShootSpeedUp[k])("InsShootLimit", d.InsShootLimit[k]);
            r("InsShootJmp", List(d.InsShootJmp[k].data(), 2))("InsSoundOn", d.InsSoundOn[k]);
            r("InsShx", d.InsShx[k])("InsShy", d.InsShy[k])("InsShxd", d.InsShxd[k])("InsShyd",
                                                                                     d.InsShyd[k]);
            // InsWalkTo and InsMoveTo are indexed by component first and recipe second, so the
            // values of one recipe are not adjacent in memory. List takes a pointer to a run of
            // values, so they are gathered into small arrays first. InsShootJmp is indexed by
            // recipe first and can be passed directly.
            int16_t walk[3] = {d.InsWalkTo[0][k], d.InsWalkTo[1][k], d.InsWalkTo[2][k]};
            int16_t move[4] = {d.InsMoveTo[0][k], d.InsMoveTo[1][k], d.InsMoveTo[2][k],
                               d.InsMoveTo[3][k]};
            r("InsWalkTo", List(walk, 3))("InsMoveTo", List(move, 4));
        }
        for (int e = 0; e < d.InsCount[k]; ++e) {
            Record r(out, "INSENTRY", Dotted(a, k, e));
            r("frame", d.InsFrames[k][e])("points", d.InsPoints[k][e])("sound", d.InsSound[k][e]);
            // Sound numbers and arguments mean something only where a sound or command is.
            if (d.InsSound[k][e] != -1)
                r("soundP1", d.InsSoundP1[k][e])("soundP2", d.InsSoundP2[k][e]);
            // The op is printed even when it is 0, so a reader can tell an entry without a command
            // from a missing field. Its arguments follow only for a nonzero op. Avo and ded
            // entries follow the same pattern with two arguments.
            r("op", d.InsOp[k][e]);
            if (d.InsOp[k][e] != 0)
                r("arg1", d.InsArg1[k][e])("arg2", d.InsArg2[k][e])("arg3", d.InsArg3[k][e]);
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
            r("DedParam", d.DedParam[k])("DedGravityAdd", d.DedGravityAdd[k])("DedSoundOn",
                                                                              d.DedSoundOn[k]);
            r("DedTempo", d.DedTempo[k])("DedFallKind", d.DedFallKind[k]);
        }
        for (int e = 0; e < d.DedCount[k]; ++e) {
            Record r(out, "DEDENTRY", Dotted(a, k, e));
            r("frame", d.DedFrames[k][e])("sound", d.DedSound[k][e]);
            // A ded entry has one sound argument where an ins entry has two. As there, -1 marks an
            // entry without a sound, and the argument is then left out.
            if (d.DedSound[k][e] != -1) r("soundP1", d.DedSoundP1[k][e]);
            r("op", d.DedOp[k][e]);
            if (d.DedOp[k][e] != 0) r("arg1", d.DedArg1[k][e])("arg2", d.DedArg2[k][e]);
        }
    }
    // The count is also held below kSequenceCount, so a larger stored count prints the sequences
    // that fit and does not run past the name and start arrays.
    for (int s = 0; s < d.SequenceCount && s < kSequenceCount; ++s)
        Record(out, "SEQ", Dotted(a, s))("SequenceNames", Quoted(d.SequenceNames[s]))(
            "SequenceStart", d.SequenceStart[s]);
    // Lists with no sounds are skipped, but l still counts them, so the second part of the key
    // names the same kind of list for each actor. The three arrays run in parallel: position n of
    // "p1" and "p2" belongs to position n of "ids".
    for (int l = 0; l < kActorSoundLists; ++l) {
        if (d.SoundCount[l] == 0) continue;
        Record(out, "SOUNDLIST", Dotted(a, l))("kind", kSoundListNames[l])(
            "ids", List(d.SoundIds[l].data(), d.SoundCount[l]))(
            "p1", List(d.SoundP1[l].data(), d.SoundCount[l]))(
            "p2", List(d.SoundP2[l].data(), d.SoundCount[l]));
    }
}

// The tables that recipe commands fill.
void PrintRecipeTables(std::ostream& out) {
    // Each loop in this function is bounded by both the stored count and the capacity of its
    // table, so a count beyond the capacity cannot lead to a read past the end.
    for (int i = 0; i < RecipeTables.RecipeRunNameCount && i < kRecipeRunNameCount; ++i)
        Record(out, "RUNNAME", std::to_string(i))("name",
                                                  Quoted(RecipeTables.RecipeRunNames[i].data()));
    for (int i = 0; i < RecipeTables.ChooseListCount && i < kChooseListCount; ++i) {
        const ChooseList& list = RecipeTables.ChooseTable[i];
        Record(out, "CHOOSE", std::to_string(i))("count", list.count)("state", list.state)(
            "values", List(list.values.data(), list.count));
    }
    for (int i = 0; i < RecipeTables.MultiRunCount && i < kMultiRunCount; ++i) {
        const MultiRunList& list = RecipeTables.MultiRunDef[i];
        std::string names = "[";
        // The names are joined by hand because each has to go through Quoted, which the numeric
        // List does not do. The comma goes before each name but the first, so an empty list comes
        // out as [].
        for (int k = 0; k < list.count; ++k) names += (k > 0 ? "," : "") + Quoted(list.names[k]);
        Record(out, "MULTIRUN", std::to_string(i))("count", list.count)(
            "numbers", List(list.numbers.data(), list.count))("names", names + "]");
    }
}

using qftool::List;

// Overload for a fixed array that prints all N of its values, for tables that have no separate
// count. The using-declaration above is needed: this template hides the outer List from
// unqualified lookup, and the two-argument call in its body would then find no match.
template <typename T, size_t N>
std::string List(const std::array<T, N>& values) {
    return List(values.data(), static_cast<int>(N));
}

// Counterpart of List for floats, passing each value through Float so that lists use the same
// number format as single fields. A count of 0 gives [] and reads nothing, which PrintObjectTables
// relies on for layouts without cells.
std::string FloatList(const float* values, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += (i > 0 ? "," : "") + Float(values[i]);
    return out + "]";
}

// There is one set of level parameters, so this is a single record with the fixed key 0. Array
// parameters are printed in full; fractional ones go through FloatList or Float.
void PrintParams(std::ostream& out) {
    const LevelParameters& p = LevelParams;
    Record r(out, "PARAMS", "0");
    r("kwtMenu1Window", p.kwtMenu1Window)("kwtMenu1Points", p.kwtMenu1Points);
    r("kwtMenu2Window", p.kwtMenu2Window)("kwtMenu2Points", p.kwtMenu2Points);
    r("eggMinTime", FloatList(p.eggMinTime.data(), 2))("eggSpeed", List(p.eggSpeed))(
        "eggLimit", List(p.eggLimit));
    r("bossEggSpeed", p.bossEggSpeed)("gravity", p.gravity)("fall", p.fall)("waitStart",
                                                                            List(p.waitStart));
    r("goCh", p.goCh)("goTime", p.goTime)("clock", p.clock)("cart", p.cart);
    r("killerStartTargets", p.killerStartTargets)("killerStartDelay", p.killerStartDelay);
    r("eggPoints", List(p.eggPoints))("eggPower", List(p.eggPower))("accuracy", Float(p.accuracy));
    r("santa", List(p.santa))("maxChDist", p.maxChDist)("chickenOnCh", List(p.chickenOnCh));
    r("mamaPar", List(p.mamaPar))("bonusTime", p.bonusTime)("krgbUp", p.krgbUp);
}

// The key is the object's index in LevelObjects. Text fields pass through Quoted and fractional
// ones through Float; the other fields are printed as stored, including flags and links that are
// not set.
void PrintObject(std::ostream& out, int i) {
    const LevelObject& o = LevelObjectTables.LevelObjects[i];
    Record r(out, "OBJECT", std::to_string(i));
    r("name", Quoted(o.name))("actorName", Quoted(o.actorName))("takeName", Quoted(o.takeName));
    r("actionState", o.actionState)("power", o.power)("speed", o.speed)("positionKind",
                                                                        o.positionKind);
    r("spawnFlag", o.spawnFlag)("destroyable", o.destroyable)("smoothEdge", o.smoothEdge)("shown",
                                                                                          o.shown);
    r("holdAtEnd", o.holdAtEnd)("water", o.water)("hideAfterUse", o.hideAfterUse)("killer",
                                                                                  o.killer);
    r("loops", o.loops)("startRepeatFrame", o.startRepeatFrame)("period", o.period);
    r("joinedStartAnimaGiven", o.joinedStartAnimaGiven)("joinedStartAnima2Given",
                                                        o.joinedStartAnima2Given);
    r("joinedEndAnimaGiven", o.joinedEndAnimaGiven)("distanceAdd", o.distanceAdd)("flyLevel",
                                                                                  o.flyLevel);
    r("energy", o.energy)("group", o.group)("scaleGiven", o.scaleGiven)("newPosGiven",
                                                                        o.newPosGiven);
    r("flip", o.flip)("countShots", o.countShots)("scale", Float(o.scale))("fdSens",
                                                                           Float(o.fdSens));
    r("distance", o.distance)("distanceLayer", o.distanceLayer)("startFlyFrame", o.startFlyFrame)(
        "sort", o.sort);
    r("takeCounter", o.takeCounter)("flyY", o.flyY)("energyThirdValue", o.energyThirdValue)(
        "gunAllow", o.gunAllow);
    r("newPosX", o.newPosX)("newPosY", o.newPosY)("kill", o.kill)("cartridge", o.cartridge)("maxN",
                                                                                            o.maxN);
    r("carryPosX", o.carryPosX)("carryPosY", o.carryPosY)("hen", o.hen);
    r("joinedStartAnimaObject", o.joinedStartAnimaObject)("joinedStartAnima2Object",
                                                          o.joinedStartAnima2Object);
    r("joinedEndAnimaObject", o.joinedEndAnimaObject)("rndDestroyable", o.rndDestroyable)(
        "flagBits", o.flagBits);
    r("joinedStartAnimaName", Quoted(o.joinedStartAnimaName))("joinedStartAnima2Name",
                                                              Quoted(o.joinedStartAnima2Name));
    r("joinedEndAnimaName", Quoted(o.joinedEndAnimaName))("joinedAnimaObject", o.joinedAnimaObject);
    r("joinedAnimaName", Quoted(o.joinedAnimaName))("synchroToName", Quoted(o.synchroToName));
    r("synchroToElement", o.synchroToElement)("joinedAnimaGiven", o.joinedAnimaGiven);
    r("joinedAnimaNumber", o.joinedAnimaNumber)("takeOnlyChosen", o.takeOnlyChosen)("carryGiven",
                                                                                    o.carryGiven);
    r("pointsOn", o.pointsOn)("carriedObject", o.carriedObject)("carriedName",
                                                                Quoted(o.carriedName));
    r("carryMultiNumber", o.carryMultiNumber)("mustBeKill", o.mustBeKill)("counted", o.counted)(
        "objUp", o.objUp);
    r("bombGo", o.bombGo)("layoutMember", o.layoutMember)("layoutCopy", o.layoutCopy);
    r("layoutIndex", o.layoutIndex)("layoutCell", o.layoutCell)("takeOnlyEntry", o.takeOnlyEntry);
    r("chNr", o.chNr)("chIdx", o.chIdx)("transparency", o.transparency)("angel", o.angel);
    r("setScale", Float(o.setScale))("depthFactor", Float(o.depthFactor));
}

// Writes the parameters, then the objects, then the tables around them: take lists, take-only
// entries, groups, layouts, combos and background sounds. Counted tables are limited by their
// capacity as well as by the stored count.
void PrintObjectTables(std::ostream& out) {
    PrintParams(out);
    for (int i = 0; i < LevelObjectTables.LevelObjectCount && i < kLevelObjectCount; ++i)
        PrintObject(out, i);
    // There are two take lists, each with its own count. The key holds the list and then the
    // entry, so entry 3 of the second list is keyed by 1 and 3. The LEVEL record's CurrentTakeList
    // field tells which list is current.
    for (int list = 0; list < 2; ++list) {
        for (int e = 0; e < LevelObjectTables.TakeListCount[list] && e < kTakeListSize; ++e) {
            const TakeEntry& t = LevelObjectTables.TakeLists[list][e];
            Record(out, "TAKE", Dotted(list, e))("name", Quoted(t.name))("wanted", t.wanted)(
                "remaining", t.remaining);
        }
    }
    for (int i = 0; i < LevelObjectTables.TakeOnlyCount && i < kTakeOnlyCount; ++i) {
        const TakeOnlyEntry& t = LevelObjectTables.TakeOnly[i];
        Record(out, "TAKEONLY", std::to_string(i))("name", Quoted(t.name))("wanted", t.wanted)(
            "replacementCount", t.replacementCount)("total", t.total)("mustKillPresent",
                                                                      t.mustKillPresent);
    }
    // Groups have no overall count, so all slots are visited and those without members skipped.
    // The key remains the group's own slot number, not a running number.
    for (int g = 0; g < kObjectGroupCount; ++g) {
        const ObjectGroupDef& group = LevelObjectTables.ObjectGroup[g];
        if (group.memberCount <= 0) continue;
        // memberCount is printed as stored, while the list stops at kObjectGroupMembers. When the
        // two disagree, the record shows the count the level asked for beside the members there is
        // room to read.
        Record(out, "GROUP", std::to_string(g))("memberCount", group.memberCount)(
            "members",
            List(group.members.data(), std::min<int>(group.memberCount, kObjectGroupMembers)));
    }
    for (int i = 0; i < LevelBlockWords.LayoutCount && i < kLayoutCount; ++i) {
        const LayoutDef& l = LevelBlockWords.LayoutDefs[i];
        // A stored count below zero becomes 0 and one above kLayoutCells is cut to it, which makes
        // it fit for the four cell arrays below. The cellCount field still shows the unclamped
        // value.
        int cells = std::clamp(l.cellCount, 0, kLayoutCells);
        Record r(out, "LAYOUT", std::to_string(i));
        r("cellCount", l.cellCount)("xFactor", Float(l.xFactor))("yFactor", Float(l.yFactor));
        r("anchorColumn", l.anchorColumn)("anchorRow", l.anchorRow)(
            "cellColumn", List(l.cellColumn.data(), cells));
        r("cellRow", List(l.cellRow.data(), cells))("cellDx", FloatList(l.cellDx.data(), cells));
        r("cellDy", FloatList(l.cellDy.data(), cells));
    }
    for (int i = 0; i < ComboTables.ComboCount && i < kComboCount; ++i) {
        const ComboDef& c = ComboTables.ComboDefs[i];
        Record r(out, "COMBO", std::to_string(i));
        // The element list is clamped to 0 to kComboMembers, while the "count" field shows the
        // stored number.
        r("name", Quoted(c.name))(
            "elements", List(c.elements.data(), std::clamp<int>(c.count, 0, kComboMembers)));
        r("count", c.count)("layer", c.layer)("points", c.points)("sound", c.sound)("soundP1",
                                                                                    c.soundP1);
        r("soundP2", c.soundP2)("x", c.x)("y", c.y);
    }
    for (int i = 0; i < ComboTables.BkgSoundCount && i < kBkgSoundCount; ++i) {
        const BkgSound& b = ComboTables.BkgSounds[i];
        Record(out, "BKGSOUND", std::to_string(i))("sound", b.sound)("volume", b.volume)("x", b.x)(
            "width", b.width);
    }
}

}  // namespace

// Puts the global state that the load reads into place and returns the archive's file name without
// directory or extension, which DumpLevel passes to ReadLevelTables. It can be called again for
// another level: the display and the global archive of the call before are closed first.
std::string PrepareLevelLoad(const LevelDumpOptions& options) {
    namespace fs = std::filesystem;
    // Made absolute against the current directory before the file base directory is set, so a
    // relative path on the command line means what the user typed.
    fs::path levelPath = fs::absolute(options.levelPak);
    std::string base = levelPath.stem().string();
    // Without an explicit choice, global.pak is looked for beside the level archive, not in the
    // current directory.
    fs::path globalPath = options.globalPak.empty() ? levelPath.parent_path() / "global.pak"
                                                    : fs::absolute(options.globalPak);
    SetFileBaseDirectory(levelPath.parent_path().string());

    DumpDifficulty = options.difficulty;
    DumpNetOption2 = options.netOption2;
    DumpNetOption4 = options.netOption4;
    // A client count given without network play is dropped here, so the loader sees 0 players.
    // PrintLevelTables applies the same rule to the "clients" field, and the two should stay
    // alike.
    DumpClients = options.network ? options.clients : 0;
    LevelLoader.DifficultySettingPtr = &DumpDifficulty;
    LevelLoader.NetOption2Ptr = &DumpNetOption2;
    LevelLoader.NetOption4Ptr = &DumpNetOption4;
    LevelLoader.NetPlayerCountPtr = &DumpClients;
    Play.SinglePlayerFlag = options.network ? 0 : 1;
    Play.GameMode = options.mode;
    // An explicit number wins, 0 included; a negative one means none was given, and the number
    // comes from the file name. With --level 3 and level12.pak the result is 3; without the option
    // it is 12.
    Play.LevelNumber = options.levelNumber >= 0 ? options.levelNumber : DigitsOf(base);
    // Only two screen sizes exist here: 800 selects 800 x 600, and any other width falls back to
    // 640 x 480. The DUMP record prints the resulting width, not the requested one.
    Startup.ScreenWidth = options.screenWidth == 800 ? 800 : 640;
    Startup.ScreenHeight = options.screenWidth == 800 ? 600 : 480;
    // Seeding comes before the load so that random draws made during it start from the given seed.
    // Moved after the load, the seed in the DUMP record would no longer describe how the tables
    // came about.
    GameSrand(options.seed);
    // The spawn and the tile build make surfaces: the null display at the dump's screen.
    ShutdownDisplay();
    // The display takes its size from Startup, so the screen width and height have to be set
    // before this point.
    InitDisplay(nullptr, nullptr);
    CreateDisplay(1, Startup.ScreenWidth, Startup.ScreenHeight, 16, 1024, 1024, 0);

    // A handle of 0 or more is an open archive. It is closed before the new one overwrites it,
    // since the old handle would otherwise be lost.
    if (Startup.GlobalPak >= 0) ClosePak(Startup.GlobalPak);
    Startup.GlobalPak = OpenPak(globalPath.string().c_str(), kPakReadOnlyFlags);
    return base;
}

// Prints what the global tables hold at the moment of the call and loads nothing itself. The
// options feed the DUMP record alone; everything after it comes from the loaded state. They should
// therefore be the same options that were given to PrepareLevelLoad.
void PrintLevelTables(const LevelDumpOptions& options, std::ostream& out) {
    {
        // Records the inputs of the run, so that two dumps can be checked for like settings before
        // their tables are compared. LevelNumber and the screen width are read from the game
        // state, because PrepareLevelLoad may have derived them.
        Record r(out, "DUMP", "0");
        r("format", 1)("level", Quoted(options.levelPak.c_str()))("difficulty", options.difficulty);
        r("mode", options.mode == 0 ? "arcade" : "classic")("network", options.network ? 1 : 0);
        r("clients", options.network ? options.clients : 0)("netOption2", options.netOption2);
        r("netOption4", options.netOption4)("LevelNumber", Play.LevelNumber)(
            "screen", Startup.ScreenWidth)("seed", options.seed);
    }
    {
        // Gathers the single values and the table counts. The counts are printed as stored, so a
        // count above a table's capacity is visible here even though the table's own records stop
        // at the limit.
        Record r(out, "LEVEL", "0");
        r("LevelPakName", Quoted(LevelLoader.LevelPakName))("LevelCfgName",
                                                            Quoted(LevelLoader.LevelCfgName));
        r("LevelMusicNameA", Quoted(LevelMusic.LevelMusicNameA))(
            "LevelMusicNameB", Quoted(LevelMusic.LevelMusicNameB));
        r("ObjectRepeatFactor", Float(LevelLoader.ObjectRepeatFactor))(
            "NetRepeatFactor", Float(LevelLoader.NetRepeatFactor));
        r("ObjectRepeatAccum", Float(LevelLoader.ObjectRepeatAccum))(
            "NetRepeatAccum", Float(LevelLoader.NetRepeatAccum));
        r("RepeatIndex", LevelLoader.RepeatIndex)(
            "LevelSurfacesReady", LevelLoader.LevelSurfacesReady)("LevelLoaded",
                                                                  LevelLoader.LevelLoaded);
        r("FrameSlotHighWater", LevelResources.FrameSlotHighWater)(
            "HighestSoundId", LevelResources.HighestSoundId)("NextSoundId",
                                                             LevelResources.NextSoundId);
        r("FirstLevelSoundId", LevelResources.FirstLevelSoundId)(
            "BombSoundName", Quoted(LevelResources.BombSoundName));
        r("LevelBlockCount", LevelResources.LevelBlockCount)("ActorCount", ActorTables.ActorCount);
        r("LevelObjectCount", LevelObjectTables.LevelObjectCount)(
            "KillerCount", LevelObjectTables.KillerCount)("CarryMultiCount",
                                                          LevelObjectTables.CarryMultiCount);
        r("CurrentTakeList", CurrentTakeListIndex())("IncludeFirstObject",
                                                     LevelBlockWords.IncludeFirstObject);
        r("IncludeLastObject", LevelBlockWords.IncludeLastObject)(
            "LayoutCount", LevelBlockWords.LayoutCount)("TakeOnlyCount",
                                                        LevelObjectTables.TakeOnlyCount);
        r("ComboCount", ComboTables.ComboCount)("BkgSoundCount", ComboTables.BkgSoundCount);
        r("MainLayer", LayerTables.MainLayer)("ScrollWidth", CameraPosition.ScrollWidth)(
            "ScrollHeight", CameraPosition.ScrollHeight)("CameraX", CameraPosition.CameraX);
        r("CameraY", CameraPosition.CameraY)("ElementCount", ElementTables.ElementCount)(
            "QueuedFlyerCount", ElementTables.QueuedFlyerCount);
        r("NextSurfaceSlot", LevelLoader.NextSurfaceSlot)("LevelSurfaceCount",
                                                          LevelLoader.LevelSurfaceCount);
    }
    // Frames and sounds come first because the actor records refer to them by number; actors,
    // recipe tables, objects and then layers and elements follow. This order is part of the
    // output, so changing it alters each dump even when the level is the same.
    PrintFrames(out);
    PrintSounds(out);
    for (int a = 0; a < ActorTables.ActorCount; ++a) PrintActor(out, a);
    PrintRecipeTables(out);
    PrintObjectTables(out);
    PrintLayerAndElementTables(out);
}

// Sets neither the backend nor the exit hook; RunLevelCommand does both before calling. If the
// load ends through that hook, the exception passes straight through here and nothing has been
// written to out, since printing starts after the load returns.
void DumpLevel(const LevelDumpOptions& options, std::ostream& out) {
    std::string base = PrepareLevelLoad(options);
    ReadLevelTables(base.c_str());
    PrintLevelTables(options, out);
}

namespace {

// Carries the game's exit code from the exit hook to the catch in RunLevelCommand. It does not
// derive from std::exception, so a handler for that type on the way up would not catch it by
// mistake.
struct DumpExit {
    int code;
};

// Installed as the exit hook, so a fatal error in the game code unwinds to RunLevelCommand, where
// the cause can still be reported. It must not return: the code that asked for the exit does not
// expect to go on.
[[noreturn]] void ThrowDumpExit(int code) {
    throw DumpExit{code};
}

// Returns 2, the same status RunLevelCommand gives for a bad argument, so a caller can tell misuse
// from a level with notes, which gives 1.
int LevelUsage() {
    std::fprintf(
        stderr,
        "usage: qftool level dump [--global FILE] [--difficulty 0|1|2] [--mode arcade|classic]\n"
        "       [--net CLIENTS,OPT2,OPT4] [--level N] [--screen 640|800] [--seed N] LEVEL.PAK\n");
    return 2;
}

// Accepts a decimal number only if it takes up the rest of the text. For "12x" the end pointer
// stops at the x and for "" it never leaves the start, so both throw. A sign is allowed: "--level
// -1" parses and then counts as no level given.
int ParseInt(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') throw std::runtime_error(std::string("not a number: ") + text);
    return static_cast<int>(value);
}

}  // namespace

// Builds one line saying why the game ended, from the best source at hand: a content error whose
// exit code matches, else the last message box shown. An empty string means neither exists, and
// the caller then prints nothing. The path callback decides how a script file is named, so callers
// can show their own paths.
std::string LevelFailureLine(int code, const std::function<std::string(const ScriptPlace&)>& path) {
    // The code is compared because a content error raised earlier need not be what ended the game.
    // If the codes differ, the message box is used instead.
    if (ContentErrorRaised() && LastContentError().exitCode == code) {
        const ContentErrorReport& report = LastContentError();
        // An error tied to a script line is shown as file and line; one without a file is placed
        // by its archive.
        std::string where = report.place.file.empty()
                                ? report.place.archive
                                : path(report.place) + ":" + std::to_string(report.place.line);
        std::string word = report.word.empty() ? std::string("\"\"") : report.word;
        std::string said =
            (report.text.empty() ? "" : report.text + " ") + "[" + report.caption + "]";
        std::string line = where + ": " + word + ": " + said + ": the game ends with exit code " +
                           std::to_string(code);
        // Archive and owner are joined by a comma and the hint by a semicolon. Each separator is
        // added only when something stands before it, so a hint alone carries no stray mark, and
        // with all three empty the brackets are left out.
        std::string context = report.place.archive;
        if (!report.owner.empty()) context += (context.empty() ? "" : ", ") + report.owner;
        if (!report.hint.empty()) context += (context.empty() ? "" : "; ") + report.hint;
        return context.empty() ? line : line + " (" + context + ")";
    }
    if (sys::MessageBoxCount() > 0) {
        const sys::MessageBoxRequest& box = sys::LastMessageBox();
        const ContentErrorReport& io = LastIoErrorSite();
        std::string text;
        // Fits the box text on the single output line: line breaks are dropped and a run of spaces
        // shrinks to one, so "a   b" becomes "a b". Leading spaces shrink to one as well, since
        // the first space finds the text still empty.
        for (char c : box.text) {
            if (c == '\n' || (c == ' ' && !text.empty() && text.back() == ' ')) continue;
            text += c;
        }
        // The place of the last file error is put in front only when it names a script file;
        // otherwise the line starts with the box caption.
        std::string where =
            io.place.file.empty()
                ? std::string()
                : path(io.place) + ":" + std::to_string(io.place.line) + ": " + io.word + ": ";
        std::string context = io.place.archive;
        if (!io.owner.empty()) context += (context.empty() ? "" : ", ") + io.owner;
        return where + box.caption + ": " + text + ": the game ends with exit code " +
               std::to_string(code) + (context.empty() ? std::string() : " (" + context + ")");
    }
    return {};
}

// The exit status is 0 for a clean dump, 1 when the dump was printed but notes or refused sounds
// were found, and 2 for wrong arguments. When the game itself ends during the load, the process
// exits here with a status derived from the game's code and does not return to the caller.
int RunLevelCommand(int argc, char** argv) {
    if (argc < 1 || std::strcmp(argv[0], "dump") != 0) return LevelUsage();
    LevelDumpOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            // Takes the argument after the option and moves i onto it, so the loop does not see it
            // again as an option or file name. Since i is captured by reference, call this once
            // per value. The text may start with a dash, which lets negative numbers through.
            auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw std::runtime_error("missing value for " + arg);
                return argv[++i];
            };
            if (arg == "--global")
                options.globalPak = value();
            else if (arg == "--difficulty")
                options.difficulty = ParseInt(value());
            else if (arg == "--mode") {
                std::string mode = value();
                if (mode != "arcade" && mode != "classic")
                    throw std::runtime_error("bad mode " + mode);
                options.mode = mode == "arcade" ? 0 : 1;
            } else if (arg == "--net") {
                std::string list = value();
                int parts[3] = {0, 1, 1};
                // All three numbers are required. "2,1,0" sets 2 clients, option 2 to 1 and option
                // 4 to 0, while "2,1" fills just two and throws. The starting values in parts are
                // therefore never used as defaults.
                int n = std::sscanf(list.c_str(), "%d,%d,%d", &parts[0], &parts[1], &parts[2]);
                if (n != 3) throw std::runtime_error("bad --net " + list);
                options.network = true;
                options.clients = parts[0];
                options.netOption2 = parts[1];
                options.netOption4 = parts[2];
            } else if (arg == "--level")
                options.levelNumber = ParseInt(value());
            else if (arg == "--screen")
                options.screenWidth = ParseInt(value());
            else if (arg == "--seed")
                options.seed = static_cast<unsigned>(ParseInt(value()));
            else if (!arg.empty() && arg[0] == '-')
                throw std::runtime_error("unknown option " + arg);
            else if (options.levelPak.empty())
                options.levelPak = arg;
            else
                throw std::runtime_error("more than one level archive");
        }
        // Options without an archive name are treated as a call for help, not as an error with a
        // message of its own.
        if (options.levelPak.empty()) return LevelUsage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qftool level: %s\n", error.what());
        return 2;
    }
    // Both must be in place before DumpLevel runs: PrepareLevelLoad creates a display, and an exit
    // requested during the load would otherwise end the process before the failure could be
    // explained.
    sys::SetBackend(sys::Backend::Null);
    sys::SetExitHook(ThrowDumpExit);
    // The dump is collected in memory and reaches stdout only after DumpLevel returns. A load that
    // fails leaves stdout empty instead of holding half a dump that could be mistaken for a whole
    // one.
    std::ostringstream text;
    BeginScriptCheck();
    // Names a file in failure lines by the script name alone, as the place records it.
    auto named = [](const ScriptPlace& place) { return place.file; };
    try {
        DumpLevel(options, text);
    } catch (const DumpExit& exit) {
        // The check is ended before its notes are read, on this path as on the successful one. The
        // notes come out ahead of the failure line, so the last line on stderr gives the cause of
        // the exit.
        EndScriptCheck();
        for (const ScriptNote& note : ScriptCheck.ScriptNotes)
            std::fprintf(stderr, "%s\n", FormatScriptNote(note).c_str());
        std::string failure = LevelFailureLine(exit.code, named);
        if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
        // The load was cut off midway, so the process leaves through _Exit, which runs no static
        // destructors or exit handlers over half-filled tables. _Exit is not bound to flush stdio
        // buffers either, hence the explicit flush of all output streams.
        std::fflush(nullptr);
        std::_Exit(sys::ExitStatusOf(exit.code));
    }
    EndScriptCheck();
    // Printed before the notes are examined: a level with notes still yields its full dump, and
    // only the status tells it apart.
    std::cout << text.str();
    int status = 0;
    // Each word the readers skipped, misread or cut is the author's to mend.
    for (const ScriptNote& note : ScriptCheck.ScriptNotes) {
        std::fprintf(stderr, "%s\n", FormatScriptNote(note).c_str());
        status = 1;
    }
    // The level loads, but a sound the game cannot play is the author's to mend.
    if (const int refused = RefusedSoundCount()) {
        // Reads the sound tables left by the load, so it has to come after DumpLevel. The message
        // gives just the number, as in "1 sound refused" or "3 sounds refused"; the reasons stand
        // in the dump.
        std::fprintf(stderr, "qftool level: %d sound%s refused (see the SOUND records)\n", refused,
                     refused == 1 ? "" : "s");
        status = 1;
    }
    return status;
}

}  // namespace qftool
