/*
 * Runs two stream channels as a pair, so that one piece can fade out while the next fades in.
 * Requests only write names: PlayMusic empties the requested name of the active channel and puts
 * the new one on the other channel. The regular updates of both channels notice that requested and
 * current names differ, then fade, stop and start. The active channel changes hands only when the
 * new piece is started. Jingles borrow the inactive channel without touching its record.
 */
#include "sound/music_manager.h"

#include <cstring>

#include "platform/diagnostics.h"
#include "platform/profile_store.h"
#include "sound/level_music.h"
#include "sound/music_stream.h"
#include "sound/sound_engine.h"

MusicState Music;
LevelMusicState LevelMusic;

void ResetLevelMusicState() {
    LevelMusic = LevelMusicState{};
}

namespace {

constexpr int kMusicFlags = 0x1016;  // compressed, stereo, 16-bit, volume control
constexpr int kMusicRate = 44100;
constexpr int kPausedStreamFirst = 1;
constexpr int kPausedStreamLast = 3;

std::array<uint8_t, kSampleSlotCount> g_pausedSamples{};
std::array<uint8_t, kPausedStreamLast - kPausedStreamFirst + 1> g_pausedStreams{};

int OtherMusicChannel(int channel) {
    return channel == kMusicChannelA ? kMusicChannelB : kMusicChannelA;
}

void UpdateMusicChannel(int channel) {
    ServiceEndedStreams();
    MusicChannel& m = MusicChannelFor(channel);
    // Differing names mean a change is due. The old sound fades first, for instance 10, 6, 2, 0
    // with a step of 4, and only then is the name taken over. The new piece starts on the next
    // update, which finds a name and volume 0.
    if (std::strcmp(m.requestedName, m.currentName) != 0) {
        if (m.volume > 0) m.volume -= m.fadeOutStep;
        if (m.volume <= 0) {
            m.volume = 0;
            SoundStop(channel);
            std::memcpy(m.currentName, m.requestedName, kMusicNameSize);
            return;
        }
        SoundSetVolume(channel, m.volume);
        return;
    }
    if (m.currentName[0] != 0) {
        if (m.volume <= 0) {
            // Raising the volume before the start also keeps a failed start from being repeated on
            // every update, since this branch needs volume 0. A piece without a loop that has run
            // out is not started again for the same reason.
            m.volume = m.fadeInStep;
            Music.ActiveMusicChannel = channel;
            // A failed start leaves the channel silent; the manager carries on regardless.
            const int r =
                MusicPlayFile(channel, m.currentName, 0, 0, kMusicFlags, kMusicRate, m.volume);
            Trace("music %d %s %d", channel, m.currentName, r);
            return;
        }
        if (m.ducked) {
            // The counter has to fall below 0, so a duck of 2 seconds, 120 ticks, ends on the
            // 121st update. The fade-in below then brings the volume back.
            if (--m.duckTicks < 0) m.ducked = 0;
            if (m.volume > m.duckLevel) --m.volume;
            SoundSetVolume(channel, m.volume);
            return;
        }
        int target = Profile.SettingsBlock.musicVolume;
        if (m.volume < target) {
            m.volume += m.fadeInStep;
            if (m.volume > target) m.volume = target;
            SoundSetVolume(channel, m.volume);
        }
        return;
    }
    // Silent channel. A jingle plays here at volume 0 of the manager's count: stop only a
    // fade-out that has just run down, never what PlayJingle started.
    if (m.volume > 0) {
        m.volume -= m.fadeOutStep;
        if (m.volume <= 0) {
            m.volume = 0;
            SoundStop(channel);
        } else {
            SoundSetVolume(channel, m.volume);
        }
    }
}

}  // namespace

MusicChannel& MusicChannelFor(int channel) {
    return Music.MusicChannels[channel == kMusicChannelB ? 1 : 0];
}

// Resets the records only; a stream that is sounding is not stopped here.
void ResetMusicChannels() {
    Music.MusicChannels.fill(MusicChannel{});
    Music.ActiveMusicChannel = kMusicChannelA;
}

void MusicFileName(const char* request, char (&out)[kMusicNameSize]) {
    std::memset(out, 0, sizeof out);
    if (request == nullptr) return;
    // Longer requests are cut: a name is at most 63 characters.
    std::strncpy(out, request, kMusicNameSize - 1);
    // The search is case-sensitive and runs on the name after the cut. Both extensions have 4
    // characters, so the terminator stays in place: TUNE.PCM becomes TUNE.MUZ.
    if (char* pcm = std::strstr(out, ".PCM")) std::memcpy(pcm, ".MUZ", 4);
}

void UpdateMusicChannel5() {
    UpdateMusicChannel(kMusicChannelA);
}
void UpdateMusicChannel6() {
    UpdateMusicChannel(kMusicChannelB);
}

void PlayMusic(const char* name) {
    char file[kMusicNameSize];
    MusicFileName(name, file);
    MusicChannel& active = MusicChannelFor(Music.ActiveMusicChannel);
    if (std::strcmp(file, active.currentName) == 0) return;
    active.requestedName[0] = 0;
    // The active channel stays the same until the new piece starts, so a second request before
    // that replaces the first one here.
    std::memcpy(MusicChannelFor(OtherMusicChannel(Music.ActiveMusicChannel)).requestedName, file,
                kMusicNameSize);
}

void StopMusic() {
    MusicChannelFor(Music.ActiveMusicChannel).requestedName[0] = 0;
}

void PlaySelectedMusic() {
    Profile.MusicModePlaying = int16_t(Profile.SettingsBlock.musicMode);
    switch (Profile.SettingsBlock.musicMode) {
        case 0:
            PlayMusic(LevelMusic.LevelMusicNameA);
            break;
        case 1:
            PlayMusic(LevelMusic.LevelMusicNameB);
            break;
        case 2:
            StopMusic();
            break;
        default:
            break;
    }
}

void PlayJingle(const char* name) {
    char file[kMusicNameSize];
    MusicFileName(name, file);
    const int channel = OtherMusicChannel(Music.ActiveMusicChannel);
    const int r = MusicPlayFile(channel, file, 0, 0, kMusicFlags, kMusicRate,
                                Profile.SettingsBlock.effectsVolume);
    Trace("jingle %d %s %d", channel, file, r);
}

void DuckMusic(int level, int seconds) {
    MusicChannel& m = MusicChannelFor(Music.ActiveMusicChannel);
    m.ducked = 1;
    m.duckTicks = seconds * 60;
    m.duckLevel = level;
}

void PauseAllSounds() {
    for (int slot = 0; slot < kSampleSlotCount; ++slot) {
        SoundChannelId id = kSampleChannel | slot;
        // SoundTogglePause flips the state, so the sounds found playing are remembered and only
        // those are flipped back later.
        g_pausedSamples[size_t(slot)] = (SoundGetStatus(id) & SoundPlaying) ? 1 : 0;
        if (g_pausedSamples[size_t(slot)]) SoundTogglePause(id);
    }
    // Music channels 5 and 6 go on while the world is frozen.
    for (int ch = kPausedStreamFirst; ch <= kPausedStreamLast; ++ch) {
        uint8_t& memo = g_pausedStreams[size_t(ch - kPausedStreamFirst)];
        memo = (SoundGetStatus(ch) & SoundPlaying) ? 1 : 0;
        if (memo) SoundTogglePause(ch);
    }
}

void ResumeAllSounds() {
    // The memos are not cleared, so each resume needs its own pause before it; a second resume
    // would toggle the same sounds again.
    for (int slot = 0; slot < kSampleSlotCount; ++slot)
        if (g_pausedSamples[size_t(slot)]) SoundTogglePause(kSampleChannel | slot);
    for (int ch = kPausedStreamFirst; ch <= kPausedStreamLast; ++ch)
        if (g_pausedStreams[size_t(ch - kPausedStreamFirst)]) SoundTogglePause(ch);
}
