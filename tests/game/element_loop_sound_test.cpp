// The level's element loop sounds on the game's clock (the loop sound fixture:
// sound/positional_sound_fixture.h).
#include "level/element_loop_sound.h"

#include <cstdio>

#include "game/step_clocks.h"
#include "graphics/sprite.h"
#include "level/actors.h"
#include "level/elements.h"
#include "sound/positional_sound_fixture.h"
#include "sound/sound_engine.h"
#include "sys/audio_manual.h"

namespace {

// The element-level service reads the actor's first PERM sound and the sprite's screen x, and
// keeps its state in the element; the reset stops a playing loop and nothing else.
TEST_F(LoopSoundTest, ElementLoopSoundFollowsItsElement) {
    constexpr int kElement = 7, kActor = 3, kSprite = 5;
    const Element savedElement = ElementTables.Elements[kElement];
    const ActorDef savedActor = ActorTables.ActorDefs[kActor];
    Sprite sprite(0);
    Sprite* const savedSprite = Sprites.SpriteTable[kSprite];
    Sprites.SpriteTable[kSprite] = &sprite;
    Element& el = ElementTables.Elements[kElement];
    el = Element{};
    el.actorIndex = kActor;
    el.spriteIndex = kSprite;
    el.actionState = 1;  // FLY
    ActorDef& actor = ActorTables.ActorDefs[kActor];
    actor = ActorDef{};
    std::snprintf(actor.Name, sizeof actor.Name, "%s", "CHICKEN");
    actor.SoundCount[SoundListPerm] = 1;
    actor.SoundIds[SoundListPerm][0] = 9;
    actor.SoundP1[SoundListPerm][0] = 100;
    actor.SoundP2[SoundListPerm][0] = 0;

    sprite.screenX = 320;
    el.lastSoundX = 310;
    UpdateElementLoopSound(kElement, StepClocks.GameTick);
    EXPECT_EQ(el.loopSoundPlaying, 1);
    EXPECT_EQ(el.loopSoundSlot, 9);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), SoundPlaying);
    sprite.screenX = 330;
    UpdateElementLoopSound(kElement, StepClocks.GameTick);
    EXPECT_EQ(Rate(), 22050 - 10 * 200);
    EXPECT_EQ(el.lastSoundX, 330);

    StopElementLoopSound(kElement);
    EXPECT_EQ(el.loopSoundPlaying, 0);
    EXPECT_EQ(SoundGetStatus(kSampleChannel | 9), 0);
    // A second stop, and indices outside the tables, change nothing.
    sys::AudioNullClearCalls();
    StopElementLoopSound(kElement);
    for (int bad : {-1, kElementCount}) {
        StopElementLoopSound(bad);
        UpdateElementLoopSound(bad, StepClocks.GameTick);
    }
    el.actorIndex = -1;
    UpdateElementLoopSound(kElement, StepClocks.GameTick);
    el.actorIndex = kActorDefCount;
    UpdateElementLoopSound(kElement, StepClocks.GameTick);
    EXPECT_EQ(el.loopSoundPlaying, 0);
    EXPECT_TRUE(sys::AudioNullCalls().empty());

    Sprites.SpriteTable[kSprite] = savedSprite;
    ElementTables.Elements[kElement] = savedElement;
    ActorTables.ActorDefs[kActor] = savedActor;
}

}  // namespace
