/*
 * Plays groups of twinkling stars that follow a recorded path one behind another. StarFieldInit
 * loads and tints the frames, prepares the shrink tables and seeds the stars; StarFieldLoadPath
 * then reads the path, and StarFieldRestart starts the play at a given origin. StarFieldUpdate
 * puts path points into a ring and pulses the stars, while StarFieldDraw draws each group at its
 * own place in the ring and moves that place on. Update and draw therefore work as a pair: pending
 * counts, for each group, the points stored but not yet passed.
 */
#include "game/star_fields.h"

#include <algorithm>
#include <cstdio>

#include "graphics/display.h"
#include "graphics/pictures.h"
#include "graphics/pixel_kernels.h"
#include "level/level_resources.h"
#include "platform/diagnostics.h"
#include "platform/game_random.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"

StarFieldsState StarFieldSet;

namespace {

constexpr int kFollowGap = 5;       // ring entries a follower keeps behind the group before it
constexpr int kFastPulseEvery = 3;  // a second pulse step on every third update
constexpr int kMoveOnPulseBit = 2;  // a star that bottoms out moves when the counter has this bit
constexpr int kPeriodMin = 2;
constexpr int kPeriodSpan = 12;
// Start lives run from 2 to 19, as periods run from 2 to 13: a draw modulo the span plus the
// minimum.
constexpr int kLifeStartMin = 2;
constexpr int kLifeStartSpan = 18;

// Builds the value byte by byte, low byte first, so alignment does not matter: 0x34, 0x12 gives
// 0x1234.
int LoadU16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// rand() % range, with no offset for an empty range; the draw is taken either way so the
// sequence does not depend on the range.
int DrawOffset(int range) {
    const int r = GameRand();
    return range >= 1 ? r % range : 0;
}

// The five fields of the run: their spread, groups, tint and path file.
struct StarFieldRow {
    int rangeX, rangeY, groups, perGroup;
    uint16_t tint;
    int tintLevel;
    const char* path;
};
constexpr StarFieldRow kStarFieldRows[kStarFieldCount] = {
    {30, 30, 10, 2, 0x00DE, 16, "gwazdki.bin"},   {30, 30, 10, 2, 0x3140, 20, "gwazdki1.bin"},
    {30, 30, 10, 2, 0x5700, 31, "gwazdki2.bin"},  {30, 30, 20, 2, 0x3140, 31, "gwiazdki1.bin"},
    {30, 30, 20, 2, 0x5700, 31, "gwiazdki2.bin"},
};

}  // namespace

void InitStarFields() {
    for (int i = 0; i < kStarFieldCount; ++i) {
        const StarFieldRow& r = kStarFieldRows[i];
        StarFieldSet.StarFields[i].StarFieldInit(r.rangeX, r.rangeY, r.groups, r.perGroup, r.tint,
                                                 r.tintLevel);
    }
    // The paths come in a second pass because StarFieldInit sets pathLength to 0 and would discard
    // a path loaded before it.
    for (int i = 0; i < kStarFieldCount; ++i)
        StarFieldSet.StarFields[i].StarFieldLoadPath(kStarFieldRows[i].path);
}

StarPathCheck CheckStarPath(const uint8_t* bytes, size_t size, int* count) {
    // Cleared first, so a refused path leaves the caller with 0 points.
    if (count) *count = 0;
    if (bytes == nullptr || size != static_cast<size_t>(kStarPathBytes))
        return StarPathCheck::WrongSize;
    const int n = LoadU16(bytes + kStarPathCountOffset);
    // A path without points cannot be played, and too large a count would make PathPoint read past
    // the data: 511 points of 4 bytes take 2044 of the 2048 bytes.
    if (n < 1 || n > kStarPathMaxPoints) return StarPathCheck::BadCount;
    if (count) *count = n;
    return StarPathCheck::Ok;
}

const char* StarPathCheckText(StarPathCheck check) {
    switch (check) {
        case StarPathCheck::Ok:
            return "ok";
        case StarPathCheck::WrongSize:
            return "not 2048 bytes";
        case StarPathCheck::BadCount:
            return "point count not within 1..511";
    }
    return "?";
}

// Gives the star a new place and period but leaves life, frame and state alone, so PulseStep can
// call it in the middle of a pulse.
void StarField::RandomizeStar(int g, int s) {
    StarRecord& star = stars[g][s];
    star.x = DrawOffset(rangeX);
    star.y = DrawOffset(rangeY);
    // At least 2, so the modulo by period in StarFieldUpdate cannot divide by zero.
    star.period = GameRand() % kPeriodSpan + kPeriodMin;
    // Folds the upper half below zero to centre the spread: with range 30, draws 0..15 stay and
    // 16..29 become -14..-1.
    if (rangeX >= 1 && star.x > rangeX / 2) star.x -= rangeX;
    if (rangeY >= 1 && star.y > rangeY / 2) star.y -= rangeY;
}

void StarField::SeedStars() {
    for (int g = 0; g < groups; ++g)
        for (int s = 0; s < starsPerGroup; ++s) {
            RandomizeStar(g, s);
            StarRecord& star = stars[g][s];
            star.life = GameRand() % kLifeStartSpan + kLifeStartMin;
            star.frame = GameRand() % kStarFrameCount;
            // The parity of x decides whether the star starts by shrinking (0) or growing (1),
            // which keeps a group from pulsing in step.
            star.phase = star.x & 1;
            star.state = kStarLive;
        }
}

// A frame that does not fit its storage, or whose header promises more than it holds, is
// kept as an empty picture: its stars draw nothing.
void StarField::LoadFrame(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "GWIAZDKA_F%02d.B16", k + 1);
    std::array<uint16_t, kStarImageWords>& frame = frames[k];
    // All zeros reads as a picture of size 0, which DrawGroup skips; each early return below
    // relies on this.
    frame.fill(0);
    if (PakFileExists(Startup.GlobalPak, name)) {
        const int size = PakFileSize(Startup.GlobalPak, name);
        if (size > kStarImageBytes) {
            DebugPrint("star frame %s refused: %d bytes, at most %d", name, size, kStarImageBytes);
            return;
        }
    }
    const int loaded = LoadPakFileCounted(Startup.GlobalPak, name, frame.data(), kStarImageBytes);
    if (loaded < 0) {
        // Cleared again because a failed load may have written part of the picture.
        frame.fill(0);
        return;
    }
    if (CheckImage16(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<size_t>(loaded)) !=
        0) {
        DebugPrint("star frame %s refused: its header does not fit its %d bytes", name, loaded);
        frame.fill(0);
    }
}

// Records the shrink boxes for each frame and life in advance. The runs lie one after another in a
// single buffer, and shrinkBoxAt keeps where each begins.
void StarField::MakeShrinkBoxes() {
    int used = 0;
    for (int k = 0; k < kStarFrameCount; ++k) {
        auto& at = shrinkBoxAt[k];
        at.fill(-1);
        for (int life = kStarLifeMin; life <= kStarLifeMax; ++life) {
            const int n = RecordShrinkBoxes(life, frames[k].data(), shrinkBoxes.data() + used,
                                            kStarShrinkBoxes - used);
            // A run that could not be recorded keeps -1, and DrawGroup then shrinks that size
            // directly. The used count does not move, so a later, smaller run may still fit.
            if (n < 0) continue;
            at[life] = used;
            used += n;
        }
    }
}

void StarField::StarFieldInit(int rx, int ry, int groupCount, int perGroup, uint16_t tint,
                              int tintLevel) {
    frameCounter = 0;
    playing = 0;
    pathIndex = 0;
    ringWriteIndex = 0;
    pathLength = 0;
    ringSize = kStarRingSize;
    // Clamped because both counts bound the loops over fixed-size arrays.
    groups = static_cast<uint16_t>(
        groupCount < 0 ? 0 : (groupCount > kStarGroupMax ? kStarGroupMax : groupCount));
    starsPerGroup = static_cast<uint16_t>(
        perGroup < 0 ? 0 : (perGroup > kStarsPerGroupMax ? kStarsPerGroupMax : perGroup));

    // Loaded afresh on each init because the tint is written into the pixels; tinting the same
    // data twice would add up.
    for (int k = 0; k < kStarFrameCount; ++k) LoadFrame(k);
    // Each frame tinted at its own size: frames need not share frame 0's.
    for (int i = 0; i < groups && i < kStarFrameCount; ++i) {
        uint16_t* frame = frames[i].data();
        const int w = Image16Width(frame), h = Image16Height(frame);
        TintRect16(tint, tintLevel, w, h, w, Image16Pixels(frame));
    }
    MakeShrinkBoxes();
    readIndex.fill(0);
    pending.fill(0);

    // Shared by all fields, so a seed is traced when it changes and not once per field.
    static bool traced = false;
    static uint32_t tracedSeed = 0;
    const uint32_t seed = RunSeed();
    if (!traced || seed != tracedSeed) Trace("seed %u", seed);
    traced = true;
    tracedSeed = seed;
    // Done for each field, so fields with the same ranges and counts start with the same stars
    // while RunSeed keeps its value. It must come before SeedStars, which draws from this
    // sequence.
    GameSrand(seed);

    // Set before SeedStars, whose offsets are drawn from these ranges.
    rangeX = rx;
    rangeY = ry;
    SeedStars();
}

void StarField::StarFieldLoadPath(const char* fileName) {
    // Stays 0 unless the file passes every check below, and StarFieldRestart does not play a field
    // of length 0.
    pathLength = 0;
    path.fill(0);
    if (PakFileExists(Startup.GlobalPak, fileName)) {
        const int size = PakFileSize(Startup.GlobalPak, fileName);
        if (size != kStarPathBytes) {
            DebugPrint("star path %s refused: %s", fileName,
                       StarPathCheckText(StarPathCheck::WrongSize));
            return;
        }
    }
    // A missing entry goes through the archive's error handling here.
    const int loaded = LoadPakFileCounted(Startup.GlobalPak, fileName, path.data(), kStarPathBytes);
    if (loaded < 0) {
        path.fill(0);
        return;
    }
    int count = 0;
    const StarPathCheck check = CheckStarPath(path.data(), static_cast<size_t>(loaded), &count);
    if (check != StarPathCheck::Ok) {
        DebugPrint("star path %s refused: %s", fileName, StarPathCheckText(check));
        return;
    }
    pathLength = static_cast<uint16_t>(count);
}

void StarField::StarFieldRestart(int x, int y) {
    originX = x;
    originY = y;
    readIndex.fill(0);
    // With nothing pending, the first update stores its point whatever the ring still holds from
    // an earlier play.
    pending.fill(0);
    SeedStars();
    ringWriteIndex = 0;
    pathIndex = 0;
    // Without a path there is nothing to play.
    playing = pathLength > 0 ? 1 : 0;
    Trace("stars restart %d %d playing=%d", x, y, playing);
}

// A point is four bytes, x then y, so index 3 starts at byte 12. There is no range check here; the
// caller keeps the index below pathLength.
StarPoint StarField::PathPoint(int index) const {
    const uint8_t* p = path.data() + static_cast<size_t>(index) * 4;
    return StarPoint{static_cast<uint16_t>(LoadU16(p)), static_cast<uint16_t>(LoadU16(p + 2))};
}

// Phase 0 shrinks and phase 1 grows. The blocks are separate tests, so a star that reaches the
// minimum turns and grows by one in the same call.
void StarField::PulseStep(StarRecord& star, int g, int s) {
    if (star.phase == 0 && star.life > kStarLifeMin) {
        star.life -= 1;
        if (star.life == kStarLifeMin) {
            star.phase = 1;
            // The star jumps while it is smallest, where the move shows least. The counter has bit
            // 2 set in two of every four updates, so some pulses keep their place.
            if (frameCounter & kMoveOnPulseBit) RandomizeStar(g, s);
            // An ending star disappears at its smallest size instead of being cut off in full
            // view.
            if (star.state == kStarEnding) star.state = kStarGone;
        }
    }
    if (star.phase == 1 && star.life < kStarLifeMax) {
        star.life += 1;
        if (star.life == kStarLifeMax) star.phase = 0;
    }
}

void StarField::StarFieldUpdate(int dx, int dy) {
    // Counts on even while the field is not playing, and Restart does not reset it.
    frameCounter = static_cast<uint16_t>(frameCounter + 1);
    if (!playing) return;
    originX += dx;
    originY += dy;

    const StarPoint p = PathPoint(pathIndex);
    pathIndex = static_cast<uint16_t>(pathIndex + 1);
    // The index stays on the last point once the path is used up: with 3 points, updates read 0,
    // 1, 2, 2 and so on. From then on live stars are marked as ending and go out at their next
    // minimum.
    if (pathIndex >= pathLength) {
        pathIndex = static_cast<uint16_t>(pathIndex - 1);
        for (int g = 0; g < groups; ++g)
            for (int s = 0; s < starsPerGroup; ++s) {
                StarRecord& star = stars[g][s];
                if (star.state == kStarLive) star.state = kStarEnding;
            }
    }

    // The ring size is added before the modulo so that write index 0 looks back at the last entry
    // and not at -1.
    const StarPoint& before = ring[(ringWriteIndex - 1 + kStarRingSize) % kStarRingSize];
    // A repeated point is not stored, so a resting path does not fill the ring with copies. If the
    // leading group has nothing left to read, the point is stored all the same.
    if (p.x != before.x || p.y != before.y || pending[0] == 0) {
        ring[ringWriteIndex] = p;
        ringWriteIndex += 1;
        for (int g = 0; g < groups; ++g) pending[g] += 1;
        ringWriteIndex %= kStarRingSize;
    }

    for (int g = 0; g < groups; ++g)
        for (int s = 0; s < starsPerGroup; ++s) {
            StarRecord& star = stars[g][s];
            PulseStep(star, g, s);
            // Three updates thus make four pulse steps, a little faster than one per update.
            if (frameCounter % kFastPulseEvery == 0) PulseStep(star, g, s);
            if (frameCounter % star.period == 0) star.frame = (star.frame + 1) % kStarFrameCount;
        }
}

void StarField::DrawGroup(int x, int y, int g, int pitch, uint16_t* pixels) {
    for (int s = 0; s < starsPerGroup; ++s) {
        const StarRecord& star = stars[g][s];
        if (star.state == kStarGone) continue;
        const uint16_t* frame = frames[star.frame].data();
        // The shrink kernel's own size rule, at the star's own frame's size.
        const double scale = star.life / 100.0;
        // Life is a percentage: a frame 24 wide at life 50 is drawn 12 wide. Sizes that round down
        // to 0 are skipped.
        const int w = static_cast<int>(Image16Width(frame) * scale);
        const int h = static_cast<int>(Image16Height(frame) * scale);
        if (w <= 0 || h <= 0) continue;
        // Half the shrunk size is taken off, so the star pulses around its centre and not from its
        // corner.
        const int sx = x + Video.ViewOffsetX + star.x - w / 2;
        const int sy = y + Video.ViewOffsetY + star.y - h / 2;
        // Only a star wholly on the work surface: the kernels do not clip its far edges.
        if (sx < 0 || sy < 0 || sx + w > std::min(Video.WorkWidth, pitch) ||
            sy + h > Video.WorkHeight)
            continue;
        // The surface under the star is copied to workA, combined there with the shrunk star, and
        // only the finished picture goes back to the screen.
        BlitRect16(sx, sy, w, h, pitch, pixels, 0, 0, w, Image16Pixels(workA.data()), 0);
        // The first two words of a picture are its width and height, which the copy above does not
        // write.
        workA[0] = workB[0] = static_cast<uint16_t>(w);
        workA[1] = workB[1] = static_cast<uint16_t>(h);
        const int at =
            star.life >= 0 && star.life <= kStarLifeMax ? shrinkBoxAt[star.frame][star.life] : -1;
        if (at >= 0)
            ShrinkFromBoxes(star.life, Image16Width(frame), Image16Height(frame), &shrinkBoxes[at],
                            workA.data(), workB.data());
        else
            ShrinkImage16(star.life, 0, frame, workA.data(), workB.data());
        BlendImage16(star.life, workB.data(), Image16Pixels(workA.data()));
        DrawImage16(sx, sy, workA.data());
    }
}

// Also moves the groups along the ring, so it sets the speed of the trail and has to be called for
// each frame, even without pixels.
void StarField::StarFieldDraw(int pitch, uint16_t* pixels) {
    if (!playing) return;
    for (int g = 0; g < groups; ++g) {
        // The read index is not wrapped when it advances, so it is reduced here; the distance test
        // below needs the unwrapped values.
        const StarPoint& at = ring[readIndex[g] % kStarRingSize];
        // Unlocked, nothing is drawn, but the trail moves on as it would.
        if (pixels != nullptr) DrawGroup(originX + at.x, originY + at.y, g, pitch, pixels);
        if (g == 0) continue;
        uint16_t& read = readIndex[g];
        uint16_t& left = pending[g];
        const int ahead = readIndex[g - 1];
        const int aheadPending = pending[g - 1];
        // A follower at 3 moves once the group before it is at 9 or beyond, which keeps the
        // spacing. When that group has nothing left to read, the gap no longer holds the follower
        // back and the trail closes up.
        if (left > 0 && ((ahead > read + kFollowGap && aheadPending > 0) || aheadPending == 0)) {
            read = static_cast<uint16_t>(read + 1);
            left = static_cast<uint16_t>(left - 1);
        }
    }
    // The leading group moves after the loop, so group 1 compares itself with the place where the
    // leader was just drawn.
    if (groups > 0 && pending[0] > 0) {
        readIndex[0] = static_cast<uint16_t>(readIndex[0] + 1);
        pending[0] = static_cast<uint16_t>(pending[0] - 1);
    }
}
