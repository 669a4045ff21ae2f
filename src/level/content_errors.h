// Fatal content errors of the level readers: the game's box, the full code on stderr (an
// exit status keeps only its low 8 bits) and the replaceable exit.
#pragma once

// minimal until its module lands
void FatalContentError(const char* text, const char* caption, int code);

// Our own errors of the level loader, the level resources, [ACTORS] and the frame lists.
constexpr const char* kNameTooLongText = "Name too long";
constexpr int kNameTooLongCode = 2100;
constexpr int kTooManyTbkCode = 2101;
constexpr int kTooManyAvoCode = 2102;
constexpr int kTooManyDedCode = 2103;
constexpr int kTooManyFlyFramesCode = 2104;
constexpr int kTooManySequencesCode = 2105;
constexpr int kTooManyRecipeEntriesCode = 2106;
constexpr int kTooManyActorFramesCode = 2107;
constexpr int kTooManyRecipeBlocksCode = 2108;
constexpr int kTooManySoundsCode = 2109;
constexpr int kTooManyModelFramesCode = 2110;
constexpr const char* kLoadFailedText = "Cannot load file";
constexpr int kLoadFailedCode = 2111;
constexpr const char* kBadFrameText = "Bad frame file";
constexpr int kBadFrameCode = 2112;
constexpr const char* kSoundTooLargeText = "Sound file too large";
constexpr int kSoundTooLargeCode = 2113;
constexpr int kZeroDivisorCode = 2114;
constexpr const char* kModelFramesNotFirstText = "MODELFRAMES after another frame list";
constexpr int kModelFramesNotFirstCode = 2115;
