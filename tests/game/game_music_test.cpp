// The music's answers to the game's states: the high-score jingles once per game, the boss
// key (the music manager and its fixture: sound/music_manager_fixture.h).
#include "game/app_state.h"
#include "game/boss_phase.h"
#include "game/level_flow.h"
#include "game/step_clocks.h"
#include "sound/music_manager_fixture.h"

namespace {

// The high-score jingles of a game: each once, over the music ducked to a fifth.
TEST_F(MusicManagerTest, HighScoreJinglesPlayOncePerGameOverDuckedMusic) {
    Write("HIENTRY.MUZ", 120, -1);
    Write("HIFIRST.MUZ", 120, -1);
    LevelFlow.EntryJinglePlayed = 0;
    LevelFlow.TopJinglePlayed = 0;
    PlayMusic("A.MUZ");
    Service(20);
    ASSERT_EQ(M(6).volume, 64);
    auto creates = [] {
        int n = 0;
        for (const sys::AudioCall& c : sys::AudioNullCalls())
            n += c.kind == sys::AudioCallKind::Create;
        return n;
    };
    struct Step {
        void (*play)();
        int duckTicks;
    };
    for (const Step& step :
         {Step{PlayHighScoreEntryJingle, 8 * 60}, Step{PlayHighScoreTopJingle, 10 * 60}}) {
        const int before = creates();
        step.play();
        EXPECT_EQ(creates(), before + 1);
        EXPECT_TRUE(Playing(5));
        EXPECT_EQ(M(6).ducked, 1);
        EXPECT_EQ(M(6).duckTicks, step.duckTicks);
        EXPECT_EQ(M(6).duckLevel, 64 / 5);
        step.play();  // once per game
        EXPECT_EQ(creates(), before + 1);
        Service(60);
        EXPECT_EQ(M(6).volume, 64 / 5);
        EXPECT_TRUE(Playing(5));
        EXPECT_TRUE(Playing(6));
    }
    EXPECT_EQ(LevelFlow.EntryJinglePlayed, 1);
    EXPECT_EQ(LevelFlow.TopJinglePlayed, 1);
    LevelFlow.EntryJinglePlayed = 0;
    LevelFlow.TopJinglePlayed = 0;
}

TEST_F(MusicManagerTest, TheBossKeySilencesAndPausesTheMusicAndGivesItBack) {
    PlayMusic("A.PCM");
    Service(20);
    ASSERT_EQ(Music.ActiveMusicChannel, 6);
    ASSERT_TRUE(Playing(6));
    ASSERT_EQ(M(6).volume, 64);
    App.AppState = kStatePlaying;
    EnterBossKey();
    EXPECT_EQ(LastVolume(6), SoundVolumeToBuffer(0));
    EXPECT_TRUE(SoundGetStatus(6) & SoundPaused);
    EXPECT_EQ(SoundGetStatus(5), 0) << "a silent channel has nothing to pause";
    // The boss-key state services no music.
    LeaveBossKey();
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(LastVolume(6), SoundVolumeToBuffer(64)) << "the channel's own volume";
    EXPECT_EQ(App.AppState, kStatePlaying);
    App.AppState = 0;
    StepClocks.WorldFrozen = 0;
}

}  // namespace
