// What every reader of a level script shares: the word buffers, finding a section, the
// common section loop with comments, END and the switch of the reading handle to an
// included file or a shared actor or object file of the global archive, the number
// scaling by difficulty and network settings, and the small look-ups of several readers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

constexpr int kScriptWordSize = 128;
constexpr int kScriptLabelSize = 64;
constexpr int kScriptArgCount = 32;

struct ScriptReaderState {
    char ScriptWord[kScriptWordSize] = {};    // the current keyword
    char ScriptLabel[kScriptLabelSize] = {};  // label words, read and ignored
    char ScriptWord2[kScriptLabelSize] = {};  // the second word buffer (file and directory names)
    std::array<int, kScriptArgCount> ScriptArgs{};

    // The entry reading goes on from: the script, or the included or global file it switched
    // to.
    int ScriptHandle = -1;

    // The most recent TAKEGLOBALACTOR or TAKEGLOBALOBJECT: its size number and the number's
    // two-digit text ("0%d" below 10, else "%d").
    int GlobalSizeNumber = 0;
    char GlobalSizeText[16] = "00";
    // The size number of the most recent TAKEGLOBALACTOR (0 before the first), which the
    // DISTANCE and FLYLEVEL defaults and the palette tint use.
    int GlobalActorSizeNumber = 0;
    // n / 50.0 of the most recent TAKEGLOBALOBJECT (1.0 before the first); the objects defined
    // after it take it.
    float GlobalObjectScale = 1.0f;
    // SetDepthFactor's result: the depth factor of the objects of the global object file.
    float GlobalDepthFactor = 1.0f;
    // The label of the most recent TAKEGLOBALOBJECT.
    char GlobalObjectLabel[kScriptLabelSize] = {};
};
extern ScriptReaderState ScriptReader;

// ASCII letters to capitals, in place.
void UpperCaseWord(char* text);
// One word from the entry; false at the end of its data.
bool ReadScriptWord(int handle, char* out, size_t capacity);

// Back to the state before a level's script is read.
void ResetScriptReading();
// Every field of ScriptReader back to its start-up value (tests).
void ResetScriptReaderState();

// Rewinds the script and reads words until one equals the header (true, positioned behind
// it) or "EOF" or the end of the data (false).
bool FindSection(int script, const char* header);

// The checking mode's look at the whole script: headers that name no section, and a script
// that holds no section at all.
void CheckScriptSections(int script);

// Which reading switches a section knows.
enum ScriptSwitch : unsigned {
    SwitchInclude = 1,       // INCLUDE name ... EOI (level archive)
    SwitchGlobalActor = 2,   // TAKEGLOBALACTOR [=] dir n ... EOA
    SwitchGlobalObject = 4,  // TAKEGLOBALOBJECT [=] label (dir n | RND k dir n ...) ... EOO
};

// Which file the words come from.
enum class ScriptSource { Script, Included, GlobalActors, GlobalObjects };
ScriptSource CurrentScriptSource();
// The depth factor of the global object file being read, 1.0 for the script and included files.
float CurrentDepthFactor();

// Called with each keyword (in ScriptWord, upper-cased unless the section says otherwise):
// every word but comments and END, the switch words too, after their switch was made. The
// answer says whether the word was one of the section's (the checking mode names the others).
using SectionKeywordFn = bool (*)(const char* word, void* context);

// The common section loop: reads from ScriptHandle (which starts as script) until "END" or
// the end of the script's data. A file switched to ends at its end word or its data's end.
// upperCase false leaves words as written (the caller upper-cases, END must be capitals).
// `section` names the section in the checking mode's notes.
void ReadSection(int script, unsigned switches, SectionKeywordFn keyword, void* context,
                 bool upperCase = true, const char* section = "");

// A keyword function answering void takes every word as the section's.
template <typename F>
void ReadSection(int script, unsigned switches, F&& keyword, bool upperCase = true,
                 const char* section = "") {
    using Callable = std::decay_t<F>;
    Callable callable(std::forward<F>(keyword));
    ReadSection(
        script, switches,
        [](const char* word, void* context) -> bool {
            auto& call = *static_cast<Callable*>(context);
            if constexpr (std::is_same_v<decltype(call(word)), bool>) {
                return call(word);
            } else {
                call(word);
                return true;
            }
        },
        &callable, upperCase, section);
}

// The label word of a keyword (by convention "="), read into ScriptLabel and ignored; the
// checking mode names another word there, which is likely the keyword's value.
void ReadScriptLabelFrom(int handle);
inline void ReadScriptLabel() {
    ReadScriptLabelFrom(ScriptReader.ScriptHandle);
}

// The number readers of every script section: the next token of ScriptHandle as "%d" or
// "%f"; a token that does not start with a number leaves the fallback (the checking mode names
// it, and the end of the data where a number was wanted).
int ReadScriptInt(int fallback = 0);
int ReadScriptIntFrom(int handle, int fallback = 0);
float ReadScriptFloat(float fallback = 0.0f);
float ReadScriptFloatFrom(int handle, float fallback = 0.0f);
// The checking mode's look at a DISTANCE word that is no layer word: not a number, or a depth
// outside 0..99 (-1 the default). `whose`: "actor" or "object"; `otherwise`: what a word that
// is no number gives.
void NoteDepthWord(const char* word, bool number, int n, const char* whose, const char* otherwise);
// A value stored in one of the game's 16-bit fields, cut to it as the game does; the checking
// mode names a value that does not fit (with `field`, or the current keyword).
int16_t ScriptShort(int64_t value, const char* field = nullptr);

int ScaleForEasy(int n);
int ScaleForHard(int n);
int ScaleForPlayers(int n);
int ScaleForSetting(int n);
// Easy or hard scaling by the difficulty setting; normal (and any other value) unchanged.
int ScaleForDifficulty(int n);
// Points above it are a penalty of the difference.
constexpr int kPenaltyMarker = 10000;
// A points value that awards nothing, not even a popup, and is never scaled or rounded.
constexpr int kNoPointsValue = 102;
// Points rounded down to a multiple of 5, at least 5; the penalty marker is kept.
int RoundPoints(int points);
// A points value scaled by difficulty and rounded; a negative one is the negation of the
// rounding of its magnitude.
int ScaledPoints(int n);

constexpr int kSoundListRoom = 10;
struct SoundList {
    int count = 0;
    std::array<int16_t, kSoundListRoom> ids{};
    std::array<int16_t, kSoundListRoom> p1{};
    std::array<int16_t, kSoundListRoom> p2{};
};
// Lines of a sound file name and two ints until "END"; each sound loaded from the global
// archive. An eleventh line is a fatal content error.
void ParseSoundList(int script, SoundList& list);

int LayerIndexByName(const char* name);
int SequenceStartFrame(int actor, const char* name);
bool IsCountedActorName(const char* name);
// Fills out with min(n, limit) distinct values below limit; the count filled.
int PickDistinctIndices(short* out, int n, int limit);
int CountTakenActor(const char* name);
void SetDepthFactor(int n);
int FindActorByName(const char* name);
