// The input fills the egg and special pools of a small element table (fields, frame lists and
// recipes of their actors), combos and layouts, then runs a few hundred element updates with
// egg hits, combo and layout checks, meter steps and mood calls of any value.
#include <array>
#include <cstring>

#include "fuzz_support.h"
#include "game/combos.h"
#include "game/element_update.h"
#include "game/flight.h"
#include "game/respawn.h"
#include "game/step_clocks.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/combos.h"
#include "level/elements.h"
#include "level/level_blocks.h"
#include "level/level_layers.h"
#include "level/level_resources.h"
#include "net/session.h"
#include "qftool/scene_builder.h"

namespace {

// Decodes the input through one sequential reader into the global actor, element, combo and layout
// tables, then runs 300 update steps over them. Each step takes an operation byte whose remainders
// choose the hits, launches and mood calls, while the group checks and meter steps follow the step
// number. Adding, removing or moving a read changes what every later byte of an existing input
// means. Many values are reduced to small ranges that include negatives; others stay any 16-bit
// value. Sprites and scene frames are made once and shared by all inputs.
constexpr int kFuzzElements = 24;
constexpr int kFuzzActors = 3;
constexpr int kFuzzFrames = 8;
constexpr int kMaxRecipe = 24;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Past the end this gives 0, so the builders and the step loop need no length checks and even
    // an empty input runs to the end.
    int Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // The cast makes the upper half negative: FF FF is -1.
    int16_t Short() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The actor definitions keep pointers into this table, so it has to outlive the builder that fills
// it.
std::array<std::array<std::array<int16_t, kMaxRecipe>, 2>, kFuzzActors> Recipes;

void BuildActors(Bytes& in) {
    for (int a = 0; a < kFuzzActors; ++a) {
        ActorDef& def = ActorTables.ActorDefs[a];
        def = ActorDef{};
        def.FlyFrameCount = static_cast<int16_t>(in.Byte() % (kFlyFrameCount + 1));
        for (int k = 0; k < def.FlyFrameCount; ++k)
            def.FlyFrames[k] = static_cast<int16_t>(in.Byte() % 300 - 20);
        // Runs from 0 to 3, so a count above the two lists filled below is among the inputs.
        def.InsRecipeCount = static_cast<int16_t>(in.Byte() % 4);
        for (int r = 0; r < 2; ++r) {
            auto& frames = Recipes[a][r];
            const int count = in.Byte() % (kMaxRecipe + 1);
            for (int k = 0; k < count; ++k) frames[k] = static_cast<int16_t>(in.Byte() % 300 - 20);
            // Only an empty recipe reads the extra byte, which chooses between a valid pointer
            // with count 0 and a null one.
            def.InsFrames[r] = count > 0 || in.Byte() % 2 ? frames.data() : nullptr;
            def.InsCount[r] = static_cast<int16_t>(count);
            def.InsKind[r] = in.Short();
        }
    }
}

void BuildElements(Bytes& in) {
    static std::array<Sprite*, kFuzzElements> sprites{};
    for (int i = 0; i < kFuzzElements; ++i) {
        // Kept across inputs; a new set for each run would pile up.
        if (!sprites[i]) sprites[i] = new Sprite(0);
        Sprites.SpriteTable[i] = sprites[i];
        Element& e = ElementTables.Elements[i];
        e = Element{};
        const int kind = in.Byte();
        // One byte settles actor, state and sprite. 0x25 is actor 1 (37 % 3), an egg, with its own
        // sprite; 0x57 has remainder 7 by 8 and bits 0x10 and 0x40, so it is a special with
        // neither actor nor sprite.
        e.actorIndex = static_cast<int16_t>(kind % 8 == 7 ? -1 : kind % kFuzzActors);
        e.actionState = static_cast<int16_t>(kind & 0x10 ? kActionSpecial
                                                         : (kind & 0x20 ? kActionEgg : kActionFly));
        e.spriteIndex = static_cast<int16_t>(kind & 0x40 ? -1 : i);
        e.mode = static_cast<int16_t>(in.Byte() % 3);
        e.loopsCount = static_cast<int16_t>(in.Byte() % 4);
        e.eggKind = in.Short();
        e.sequenceNumber = in.Short();
        e.recipeFrame = in.Short();
        e.frameVariant = in.Short();
        e.approachStep = in.Short();
        e.motionX = in.Short();
        e.motionY = in.Short();
        e.verticalSpeed = in.Short();
        e.pointsToAward = in.Short();
        e.baseAnimationDelay = in.Short();
        e.depth = in.Short();
        e.hitTick = in.Short();
        e.hitValue = in.Short();
        e.comboMemberDown = static_cast<uint8_t>(in.Byte() % 2);
        // Scaling takes positions beyond 16 bits, as far as -327680.
        e.x = static_cast<float>(in.Short()) * 10.0f;
        e.y = static_cast<float>(in.Short()) * 10.0f;
    }
    ElementTables.ElementCount = kFuzzElements - in.Byte() % 4;
    // From -2 to 25, so the index can fall on either side of the 24 records built here.
    Combos.MascotFaceElement = in.Byte() % (kFuzzElements + 4) - 2;
    Combos.MascotMeterElement = in.Byte() % (kFuzzElements + 4) - 2;
    Combos.FrankPowerStart = in.Short();
    Combos.FrankPower = in.Short();
}

void BuildGroups(Bytes& in) {
    ComboTables.ComboDefs = {};
    ComboTables.ComboCount = in.Byte() % 14 - 2;
    for (ComboDef& c : ComboTables.ComboDefs) {
        c.count = static_cast<int16_t>(in.Byte() % 14 - 2);
        // From -5 to 34, which includes members that are no element of this table.
        for (int16_t& m : c.elements) m = static_cast<int16_t>(in.Byte() % 40 - 5);
        c.layer = static_cast<int16_t>(in.Byte() % 40 - 5);
        c.points = in.Short();
        c.sound = static_cast<int16_t>(in.Byte() % 80 - 1);
        c.x = in.Short();
        c.y = in.Short();
    }
    LevelBlockWords.LayoutDefs = {};
    LevelBlockWords.LayoutCount = in.Byte() % 14 - 2;
    for (LayoutDef& l : LevelBlockWords.LayoutDefs) {
        l.cellCount = in.Byte() % 20 - 2;
        for (uint8_t& f : l.cellFlags) f = static_cast<uint8_t>(in.Byte() % 2);
        l.hitX = in.Short();
        l.hitY = in.Short();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static bool framesMade = false;
    // The frames outlast a run, so only the first input makes them, at 0, 30 and so on up to 210.
    if (!framesMade) {
        framesMade = true;
        for (int f = 0; f < kFuzzFrames; ++f)
            qftool::PutSceneFrame(f * 30, static_cast<uint16_t>(0x1111 * f), 6, 6);
    }
    Bytes in(data, size);
    InstallElementStateHandlers();
    BuildActors(in);
    BuildElements(in);
    BuildGroups(in);
    LayerTables.LayerCount = 2;
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    Play.SinglePlayerFlag = static_cast<uint8_t>(in.Byte() % 2);
    SessionRoles.NetIsHost = static_cast<uint8_t>(in.Byte() % 2);
    // Pools, mood and clocks are globals that outlast a run; they are set anew here so that the
    // previous input does not decide how this one starts.
    ResetPoolCounts();
    Respawn.EggPoolStart = Respawn.SpecialPoolStart = -1;
    Combos.MascotMood = -1;
    StepClocks.FrameAdvanced = 1;
    for (int step = 0; step < 300; ++step) {
        StepClocks.GameTick = static_cast<uint64_t>(step);
        UpdateAllElements();
        // One byte can trigger several calls: 35 hits element 11 (35 % 24) and launches an egg.
        // Once the input is used up the byte is 0, which every remainder test accepts, so each
        // remaining step hits element 0, launches both kinds and sets mood 0.
        const int op = in.Byte();
        if (op % 5 == 0) {
            Element& e = ElementRecord(op % kFuzzElements);
            e.pointsToAward = 0;  // a hit
        }
        if (op % 7 == 0) LaunchEgg(in.Short(), in.Short(), in.Byte() % 120 - 10, op % 2);
        if (op % 11 == 0)
            LaunchSpecial(in.Short(), in.Short(), in.Byte() % 120 - 10, in.Byte() % 40,
                          in.Byte() % 10);
        // Ten times in a run, at steps 0, 30 and up to 270.
        if (step % 30 == 0) {
            AwardDelayedCombos();
            CheckComboGroups();
            CheckBonusGroups();
            UpdateMascotLook();
        }
        if (step % 7 == 0) UpdateMascotMeter(Combos.FrankPower);
        if (op % 13 == 0) SetMascotMood(in.Short());
        if (Combos.MascotLookTimer > 0) Combos.MascotLookTimer -= 1;
    }
    SettleMascotMeter();
    return 0;
}
