// The input fills a small table of recipe objects and shot-driven props: actors with INS
// recipes of any commands, arguments, flags, tempos and targets, elements in any of their
// states with any links and fields, objects with any KILL, CARTRIDGE, ENERGY and link values,
// and names that are there or not (the level scripts' named elements among them: chimneys,
// pipes, nest eggs, the mother hen); the carriers' SANTA numbers, CHNR and CHIDX, the chimney
// and carrier tables, the HUD meter codes, the mode and the scripts' level parameters; the
// rest is a stream of hits (CHANGE_STATE 23 params). The logic step's level scripts and the
// boss phases run too, over the level-10 indices (looked up by name or any value), the CHNR
// table, the gauges, CHICKEN_ON_CH, the boss phase and the main layer's factors and extent.
// A few hundred steps of the element update then run; a loop would run into the time-out.
#include <array>
#include <cstdio>

#include "fuzz_support.h"
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/game_events.h"
#include "game/gift_carriers.h"
#include "game/level_flow.h"
#include "game/level_scripts.h"
#include "game/recipe_objects.h"
#include "game/respawn.h"
#include "game/scene_effects.h"
#include "game/scoring.h"
#include "game/shot_driven.h"
#include "game/step_clocks.h"
#include "game/weapons.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "level/level_layers.h"
#include "level/level_objects.h"
#include "level/level_params.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "platform/setup_state.h"
#include "qftool/scene_builder.h"

namespace {

// Draws a small game world from the input bytes and steps the update code over it. One Bytes
// reader supplies every choice, so a given input draws the same values each time. BuildActors runs
// first, then BuildElements, whose elements refer to those actors by index; the entry function
// adds the mode, carrier, boss and layer values around them. The step loop spends what is left on
// hits while the updates work on the shared global tables. Nothing is compared with an expected
// result: a failure shows as a crash or a time-out.
constexpr int kElements = 6;
constexpr int kActors = 4;
constexpr int kFrameSlots = 6;  // frame slots 1..6
constexpr int kSteps = 300;
constexpr std::array<int, 10> kStates = {9, 10, 11, 12, 13, 14, 15, 16, 29, 34};

// Hands out the input from front to back and gives zeros once it is used up, so the builders need
// no length checks and a short input still fills the tables. The data is not copied: the caller's
// buffer must outlive the reader.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The cast to 16 bits brings in the sign: two bytes of 255 make 65535, which becomes -1. As %
    // keeps the sign of its left side, S16() % 8 in the builders gives -7 to 7, not 0 to 7.
    int S16() { return static_cast<int16_t>(U8() | U8() << 8); }
    // A small value 0..n - 1.
    int Below(int n) { return U8() % n; }
    // The other readers cannot tell a real zero byte from the end of the input, so code that must
    // stop drawing at the end has to ask here.
    bool More() const { return pos_ < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Sounds and recipes go through the handle from BuildActor, other values straight into ActorDefs.
// An actor gets 0 to 4 FLY frames, 0 to 2 sounds per list and 0 to 4 recipes, so one built after
// the input has run out has none of them.
void BuildActors(Bytes& in) {
    for (int a = 0; a < kActors; ++a) {
        auto actor = qftool::BuildActor(a);
        std::array<int, 4> fly{};
        const int flyCount = in.Below(5);
        for (int k = 0; k < flyCount; ++k) fly[k] = in.Below(kFrameSlots);
        ActorTables.ActorDefs[a].FlyFrameCount = static_cast<int16_t>(flyCount);
        // Frames are drawn as 0 to 5 and stored as 1 to 6, the slots the entry function fills with
        // PutSceneFrame.
        for (int k = 0; k < flyCount; ++k)
            ActorTables.ActorDefs[a].FlyFrames[k] = static_cast<int16_t>(fly[k] + 1);
        for (int list = 0; list < kActorSoundLists; ++list)
            for (int n = in.Below(3); n > 0; --n)
                actor.sound(list, in.Below(6) - 1, in.U8(), in.S16());
        ActorTables.ActorDefs[a].Santa = static_cast<int16_t>(in.Below(5) - 1);
        ActorTables.ActorDefs[a].FallDownUp = static_cast<int16_t>(in.S16());
        const int recipes = in.Below(5);
        for (int r = 0; r < recipes; ++r) {
            const int count = 1 + in.Below(6);
            std::array<int, 6> frames{};
            for (int k = 0; k < count; ++k) frames[k] = 1 + in.Below(kFrameSlots);
            // All six frames are passed whatever the count is: with a count of 2 the last four are
            // 0. The drawn count is then stored in InsCount by hand. The flags take nine bits from
            // two bytes, 0 to 511.
            auto recipe =
                actor.recipe({frames[0], frames[1], frames[2], frames[3], frames[4], frames[5]},
                             in.U8() | (in.U8() & 1) << 8, in.S16());
            ActorTables.ActorDefs[a].InsCount[r] = static_cast<int16_t>(count);
            recipe.shootJmp(in.S16(), in.S16()).moveTo(in.S16(), in.S16(), in.S16(), in.S16());
            recipe.drift(in.S16() % 8, in.S16() % 8, in.S16() % 30, in.S16() % 30);
            if (in.Below(3) == 0) {
                auto& walk = ActorTables.ActorDefs[a].InsWalkTo;
                walk[0][r] = static_cast<int16_t>(in.S16());
                walk[2][r] = static_cast<int16_t>(in.S16() % 30);
            }
            for (int k = 0; k < count; ++k) {
                recipe.entry(k).points(in.Below(4) == 0 ? in.S16() : 0);
                if (in.Below(4) == 0)
                    recipe.sound(in.Below(3) == 0 ? kBombSoundId : in.Below(6) - 1, in.U8(),
                                 in.S16());
                if (in.Below(2) == 0)
                    recipe.cmd(static_cast<RecipeOp>(in.Below(70)), in.S16(), in.S16(), in.S16());
            }
        }
    }
}

// Element i goes with sprite i + 1 and level object i, so those two indices are valid, while many
// links may point outside the table: Below(10) - 2 gives -2 to 7 for six elements.
void BuildElements(Bytes& in) {
    for (int i = 0; i < kElements; ++i) {
        Element& e = ElementTables.Elements[i];
        // Starting from a default record keeps the previous input's values out of the fields that
        // are not set below.
        e = Element{};
        std::snprintf(e.name, sizeof e.name, "E%d", i);
        // The draw is 0 to 4 and element 5 has one taken off, so only that element can get -1. For
        // the others a 4 is one past the last actor, and the next line pulls it back to 3.
        e.actorIndex = static_cast<int16_t>(in.Below(kActors + 1) - (i == 5 ? 1 : 0));
        if (e.actorIndex >= kActors) e.actorIndex = kActors - 1;
        e.spriteIndex = static_cast<int16_t>(i + 1);
        e.objectIndex = static_cast<int16_t>(i);
        e.actionState = static_cast<int16_t>(kStates[in.Below(static_cast<int>(kStates.size()))]);
        e.active = 1;
        e.destroyable = static_cast<uint8_t>(in.Below(2));
        e.pointsToAward = static_cast<int16_t>(in.S16());
        e.basePoints = static_cast<int16_t>(in.S16());
        e.sequenceNumber = static_cast<int16_t>(in.S16() % 8);
        e.recipeFrame = static_cast<int16_t>(in.S16() % 8);
        e.flagBits = in.U8();
        e.chNr = static_cast<int16_t>(in.Below(12) - 2);
        e.chIdx = static_cast<int16_t>(in.Below(12) - 2);
        e.loopsCount = static_cast<int16_t>(in.S16());
        e.startRepeatFrame = static_cast<int16_t>(in.S16() % 8);
        e.rndDestroyableDivisor = static_cast<int16_t>(in.S16());
        e.joinedStartAnima = static_cast<int16_t>(in.Below(10) - 2);
        e.joinedStartAnima2 = static_cast<int16_t>(in.Below(10) - 2);
        e.joinedEndAnima = static_cast<int16_t>(in.Below(10) - 2);
        e.mode = static_cast<int16_t>(in.S16() % 4);
        e.horizontalSpeed = static_cast<int16_t>(in.S16());
        e.verticalSpeed = static_cast<int16_t>(in.S16());
        e.motionX = static_cast<int16_t>(in.S16());
        e.motionY = static_cast<int16_t>(in.S16());
        e.baseAnimationDelay = static_cast<int16_t>(in.S16() % 10);
        e.energy = static_cast<int16_t>(in.S16());
        e.energyMaximum = static_cast<int16_t>(in.S16());
        e.holdAtEnd = static_cast<uint8_t>(in.Below(2));
        e.hideAfterUse = static_cast<uint8_t>(in.Below(2));
        e.flipped = static_cast<uint8_t>(in.Below(2));
        e.killer = static_cast<uint8_t>(in.Below(2));
        e.shotResetPerSequence = static_cast<uint8_t>(in.Below(2));
        e.comboIndex = static_cast<int16_t>(in.Below(4) - 1);
        e.takeOnlyEntry = static_cast<int16_t>(in.Below(3) - 1);
        e.anchorKind = static_cast<int16_t>(in.Below(2) ? 103 : 105);
        // Gives -5 to 34 while LayerCount is 2, so most draws name a layer outside the count.
        e.anchorLayer = static_cast<int16_t>(in.Below(40) - 5);
        e.x = static_cast<float>(in.S16());
        e.y = static_cast<float>(in.S16());
        e.depth = static_cast<int16_t>(in.S16() % 120);
        e.fallFactor = static_cast<float>(in.S16()) / 100.0f;
        e.scale = static_cast<float>(in.S16()) / 100.0f;
        LevelObject& o = LevelObjectTables.LevelObjects[i];
        o = LevelObject{};
        o.kill = static_cast<int16_t>(in.Below(3));
        o.cartridge = static_cast<int16_t>(in.Below(4) == 0 ? 50 + in.Below(3) : -1);
        o.energyThirdValue = static_cast<int16_t>(in.Below(8) - 1);
        o.joinedAnimaGiven = in.Below(2);
        o.joinedAnimaObject = in.Below(10) - 2;
        o.joinedAnimaNumber = in.Below(8);
        o.synchroToElement = in.Below(10) - 2;
        o.maxN = static_cast<int16_t>(in.S16());
        o.carryPosX = static_cast<int16_t>(in.S16());
        o.carryPosY = static_cast<int16_t>(in.S16());
        o.transparency = static_cast<int16_t>(in.Below(3));
        o.hen = static_cast<int16_t>(in.Below(28) - 2);
    }
    // Some elements bear the names the level scripts look up.
    static constexpr const char* kScriptNames[] = {
        "KOMIN1", "KOMIN3",  "MK0",      "JAJO",  "JAJOFIELD", "MAMA",   "NAK1",    "PIPE1A",
        "PIPE2C", "EGG_HHA", "EGG_HH4B", "FRANK", "PALW1E",    "PALW5E", "PALW2PR", "PALW5PR"};
    for (int i = 0; i < kElements; ++i) {
        // Draws 0 to 15 pick one of the 16 names, 16 to 27 leave the element its E name. Two
        // elements may draw the same name, so duplicates occur as well as absent names.
        const int pick = in.Below(28);
        if (pick < static_cast<int>(std::size(kScriptNames)))
            std::snprintf(ElementTables.Elements[i].name, kElementNameSize, "%s",
                          kScriptNames[pick]);
    }
    ElementTables.ChIdxTable.fill(-1);
    ElementTables.ChNrTable.fill(-1);
    // Gives -2 to 6, where 6 is just past the last element. Entries from 8 up keep the -1 of the
    // fill.
    for (int k = 0; k < 8; ++k)
        ElementTables.ChIdxTable[k] = static_cast<int16_t>(in.Below(kElements + 3) - 2);
    for (int16_t& c : ElementTables.ChNrTable)
        c = static_cast<int16_t>(in.Below(4) == 0 ? in.S16() : in.Below(kElements + 3) - 2);
    ElementTables.ElementCount = kElements;
    // No element is ever called NOBODY or BOJA2_D here. E0, E3 and E5 can be absent too, when the
    // draw above renamed their elements.
    for (const char* name : {"E0", "E3", "E5", "NOBODY", "BOJA2_D"}) qftool::RunName(name);
    qftool::ChoiceList({static_cast<int>(in.S16() % 6), static_cast<int>(in.S16() % 6)});
    qftool::ChoiceList({static_cast<int>(in.S16() % 6)});
    qftool::MultiRun({"E1", "E4", "NOBODY"}, {in.S16() % 6, in.S16() % 6, 1});
}

}  // namespace

// The order of the reads is the input format: adding, removing or moving one changes the meaning
// of all the bytes after it, in saved inputs too. The tables are globals that outlive a call, so
// the resets come before the builders.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    // Frames and sprites are made once per process and reused by later inputs. Without the flag
    // each input would allocate six more sprites.
    static bool framesMade = false;
    if (!framesMade) {
        for (int f = 1; f <= kFrameSlots; ++f)
            qftool::PutSceneFrame(f, static_cast<uint16_t>(f * 3000), 8, 8);
        for (int s = 1; s <= kElements; ++s) Sprites.SpriteTable[s] = new Sprite(0);
        framesMade = true;
    }
    Bytes in(data, size);
    ResetGameEventsState();
    ResetRecipeObjectState();
    ResetShotDrivenState();
    qftool::ClearBuiltActors();
    // One byte holds the mode: bit 0 single player, bit 1 host, bits 2 and 3 the local slot, bits
    // 4 and 5 the level, bit 6 the game mode. For example 0x26 is a multiplayer host in slot 1 on
    // kLevels[2], level 10.
    const int mode = in.U8();
    Play.SinglePlayerFlag = static_cast<uint8_t>(mode & 1);
    SessionRoles.NetIsHost = static_cast<uint8_t>((mode >> 1) & 1);
    SessionRoles.NetIsClient =
        static_cast<uint8_t>(!Play.SinglePlayerFlag && !SessionRoles.NetIsHost);
    SessionRoles.LocalPlayerSlot = Play.SinglePlayerFlag ? -1 : (mode >> 2) % 4;
    static constexpr int kLevels[] = {6, 21, 10, 12};
    Play.LevelNumber = kLevels[(mode >> 4) % 4];
    Play.GameMode = (mode >> 6) & 1;
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    LayerTables.LayerCount = 2;
    LayerTables.LevelLayers[0].depth = 40;
    LayerTables.LevelLayers[1].depth = 60;
    LayerTables.MainLayer = 1;
    StepClocks.WorldFrozen = 0;
    SceneEffects.LevelStartFadeTicks = 0;
    StepClocks.TimeScale = 1.0f;
    ResetLevelScriptState();
    Respawn.SlotTaken.fill(0);
    BuildActors(in);
    BuildElements(in);
    for (int c = 0; c < kCarrierCount; ++c)
        GiftCarriers.CarrierChimney[c] = static_cast<int16_t>(in.Below(12) - 2);
    for (int k = 0; k < kChimneyCount; ++k) {
        GiftCarriers.ChimneyBusy[k] = static_cast<uint8_t>(in.Below(2));
        GiftCarriers.GiftDue[k] = static_cast<uint8_t>(in.Below(2));
    }
    for (int& v : LevelParams.mamaPar) v = in.S16();
    LevelParams.maxChDist = static_cast<int16_t>(in.S16());
    LevelFlow.LevelClock = in.S16() % 100;
    Combos.MascotMood = in.Below(13) - 1;
    Combos.MascotSinkCounter = in.S16();
    LevelScripts.IntroStartPrompt = static_cast<uint8_t>(in.Below(2));
    // The mask removes the sign, so the score is 0 to 32767: a drawn -1 becomes 32767.
    Scoring.Score = in.S16() & 0x7FFF;
    // The menu scene's prompt may start a game: nothing is loaded here.
    LoadLevelCall = [](const char*) {};
    LoadGameplayAssetsCall = [] {};
    // The boss level's named elements, by name or any index at all.
    ElementTables.ElementCount = kElements;
    // This needs the names BuildElements has given. The block below may then overwrite the indices
    // found; once the input has run out, Below(2) is 0 and they stay.
    FindBossLevelElements();
    if (in.Below(2)) {
        auto any = [&in] { return in.Below(3) == 0 ? in.S16() : in.Below(kElements + 3) - 2; };
        for (int& g : BossPhase.GaugeElements) g = any();
        for (int& g : BossPhase.GaugeProgressElements) g = any();
        BossPhase.JajoElement = any();
        BossPhase.MamaElement = any();
        BossPhase.ShakerElement = any();
    }
    for (int& bar : RecipeObjects.EnergyBarPercent) bar = in.S16() % 200;
    LevelParams.chickenOnCh = {static_cast<int16_t>(in.S16() % 12),
                               static_cast<int16_t>(in.S16() % 4)};
    LevelParams.krgbUp = static_cast<int16_t>(in.S16());
    BossPhase.BossPhase10 = in.Below(5);
    BossPhase.BossPhaseTicks = in.S16();
    // A layer a script can give: factors and extents of a few screens, a scroll inside.
    LayerTables.LevelLayers[1].factorX = in.Below(4) == 0 ? 0 : in.U8();
    LayerTables.LevelLayers[1].extentX = in.U8() * 200;
    LayerTables.LevelLayers[1].scrollX = static_cast<float>(in.U8() * 100);
    App.AppState = kStatePlaying;
    InstallElementStateHandlers();
    for (int step = 0; step < kSteps; ++step) {
        // More() is needed because a used-up input reads as 0: Below(4) == 0 would then hold in
        // every step and keep sending a hit to element -1. Drawn targets run from -1 to 6, one
        // outside the six elements at either end.
        if (in.More() && in.Below(4) == 0)
            ApplyGameEvent(GameEvent{CHANGE_STATE, in.Below(kElements + 2) - 1, 23, in.S16()});
        StepClocks.GameTick += 1;
        StepClocks.FrameAdvanced = 1;
        UpdateAllElements();
        UpdateBossPhases();
        RunLevelScripts();
        // The loop itself neither applies nor sends these queues, so they are emptied by hand;
        // otherwise entries could pile up over the 300 steps.
        GameEvents.ApplyQueue.count = 0;
        GameEvents.LocalQueue.count = 0;
        Weapons.AreaHitCount = 0;
    }
    // Clears state that would otherwise last into the next input. The take list matters here, as
    // this function does not select one at its start.
    ElementTables.ElementCount = 0;
    BossPhase.BossPhase10 = 0;
    SelectTakeList(0);
    App.AppState = 0;
    return 0;
}
