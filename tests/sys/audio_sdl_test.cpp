// The audio layer's real back end under SDL's drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sys/audio.h"
#include "sys/backend.h"

namespace {

using namespace sys;

// Runs a test on the real back end with SDL_AUDIODRIVER set, then restores both.
class AudioSdlTest : public ::testing::Test {
protected:
    void UseDriver(const char* driver) { setenv("SDL_AUDIODRIVER", driver, 1); }
    void SetUp() override {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        saved_ = old ? old : "";
        hadDriver_ = old != nullptr;
        SetBackend(Backend::Real);
    }
    void TearDown() override {
        AudioClose();
        SetBackend(Backend::Null);
        if (hadDriver_)
            setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string saved_;
    bool hadDriver_ = false;
};

TEST_F(AudioSdlTest, DummyDeviceOpensMixesAndCloses) {
    UseDriver("dummy");
    ASSERT_EQ(AudioOpen(kAudioOutputRate), 0);
    EXPECT_TRUE(AudioIsOpen());
    const int h =
        AudioCreateBuffer(4096, 2, 22050, AudioCapVolume | AudioCapPan | AudioCapFrequency);
    ASSERT_GT(h, 0);
    EXPECT_EQ(AudioPlay(h, true), 0);
    EXPECT_EQ(AudioIsPlaying(h), 1);
    EXPECT_EQ(AudioSetFrequency(h, 30000), 0);
    AudioClose();
    EXPECT_FALSE(AudioIsOpen());
    // Reopening after a close works, and the old handle is gone.
    ASSERT_EQ(AudioOpen(kAudioOutputRate), 0);
    EXPECT_EQ(AudioIsPlaying(h), AudioErrInvalidParam);
}

TEST_F(AudioSdlTest, DriverThatCannotOpenLeavesTheLayerClosed) {
    UseDriver("no-such-driver");
    EXPECT_EQ(AudioOpen(kAudioOutputRate), AudioErrNoDevice);
    EXPECT_FALSE(AudioIsOpen());
    EXPECT_EQ(AudioCreateBuffer(64, 1, 22050, 0), AudioErrNoDevice);
    EXPECT_EQ(AudioPlay(1, false), AudioErrNoDevice);
    // And a later open with a working driver still succeeds.
    UseDriver("dummy");
    EXPECT_EQ(AudioOpen(kAudioOutputRate), 0);
}

}  // namespace
