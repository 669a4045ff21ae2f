// The upload's two texts on their own: the fixed-width score record and its checksum, and the
// addend the profile may set.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "net/hiscore_upload.h"
#include "platform/profile_store.h"
#include "sys/profile.h"

namespace {

// The text is cut before it is filled with blanks, so the result has exactly the given width for a
// text of any length. Padded("Ann", 5) gives "Ann" and two blanks, and Padded("Annie", 3) gives
// "Ann".
std::string Padded(const std::string& text, size_t width) {
    std::string t = text.substr(0, width);
    t.resize(width, ' ');
    return t;
}

// Builds one record in a buffer of the message's own text size and returns it. On the way it
// checks that the returned count equals the length of the text, terminator not counted.
std::string Record(const char* name, const char* city, const char* email, const char* nameA,
                   int levelA, int scoreA, const char* nameB, int levelB, int scoreB) {
    char out[kLobbyMessageTextSize];
    const int n = BuildScoreRecord(out, sizeof out, name, city, email, nameA, levelA, scoreA, nameB,
                                   levelB, scoreB);
    EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
    return out;
}

// The three profile texts take 32 characters each and the two best names 16 each, so the numbers
// start at 3 x 32 + 2 x 16 = 128, each after a single blank.
TEST(HiscoreRecord, FieldsAreCutOrPaddedToTheirWidthsThenTheNumbersFollow) {
    // Forty characters exceed both widths, so this one string tests the cut in all five fields.
    const std::string long40(40, 'N');
    struct Case {
        const char* what;
        const char* name;
        const char* city;
        const char* email;
        const char* nameA;
        int levelA, scoreA;
        const char* nameB;
        int levelB, scoreB;
        std::string expected;
    } cases[] = {
        {"short texts are padded", "Ann", "Oslo", "a@b.c", "ANN", 3, 1200, "BOB", 4, 0,
         Padded("Ann", 32) + Padded("Oslo", 32) + Padded("a@b.c", 32) + Padded("ANN", 16) +
             Padded("BOB", 16) + " 3 1200 4 0"},
        {"long texts are cut", long40.c_str(), long40.c_str(), long40.c_str(), long40.c_str(), 9,
         123456, long40.c_str(), 10, 7,
         std::string(96, 'N') + std::string(32, 'N') + " 9 123456 10 7"},
        {"empty texts are all blanks", "", "", "", "", 0, 0, "", 0, 0,
         std::string(128, ' ') + " 0 0 0 0"},
        {"missing texts count as empty", nullptr, nullptr, nullptr, nullptr, 1, 5, nullptr, 2, 6,
         std::string(128, ' ') + " 1 5 2 6"},
        // A submitted entry is passed with score 0.
        {"a submitted entry sends 0", "Ann", "", "", "ANN", 5, 0, "BOB", 6, 0,
         Padded("Ann", 96) + Padded("ANN", 16) + Padded("BOB", 16) + " 5 0 6 0"},
        {"negative numbers in decimal", "x", "y", "z", "p", -1, -2000000000, "q", 32767, 2147483647,
         Padded("x", 32) + Padded("y", 32) + Padded("z", 32) + Padded("p", 16) + Padded("q", 16) +
             " -1 -2000000000 32767 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Record(c.name, c.city, c.email, c.nameA, c.levelA, c.scoreA, c.nameB, c.levelB,
                         c.scoreB),
                  c.expected);
    }
}

TEST(HiscoreRecord, ASmallBufferIsFilledAndTerminated) {
    // Room for 19 characters and the terminator, so the text ends inside the 32 characters of the
    // first field.
    char out[20];
    const int n =
        BuildScoreRecord(out, sizeof out, "Ann", "Oslo", "a@b.c", "ANN", 3, 1200, "BOB", 4, 0);
    // The count is what was written, not the length the whole record would have had.
    EXPECT_EQ(n, 19);
    EXPECT_EQ(std::string(out), Padded("Ann", 19));
    // The longest record still fits the message's text.
    char full[kLobbyMessageTextSize];
    // INT32_MIN is the longest number in decimal, 11 characters with its sign. Four of them with
    // their blanks add 48 to the 128 of the fields, 176 in all.
    EXPECT_LT(BuildScoreRecord(full, sizeof full, "", "", "", "", INT32_MIN, INT32_MIN, "",
                               INT32_MIN, INT32_MIN),
              kLobbyMessageTextChars);
}

// The addend counts once for each character, not once for the record: "AB 1" with 7 gives 65 + 66
// + 32 + 49 = 212, plus 4 x 7 = 240.
TEST(HiscoreChecksum, EachCharacterCountsAsASignedByteWithTheAddend) {
    struct Case {
        const char* what;
        std::string record;
        int32_t addend;
        // The wrapping cases work this out in unsigned arithmetic, where overflow is defined, and
        // then convert. For "AA" that is 2 x 0x80000040, which leaves 0x80 or 128 in 32 bits.
        int32_t sum;
        // Null where the sum depends on the default addend; that case is checked through its sum
        // alone.
        const char* text;
    } cases[] = {
        {"empty record", "", 1000, 0, "0"},
        {"ascii, addend 0", "AB", 0, 65 + 66, "131"},
        {"ascii, the default addend", "AB", kHiscoreChecksumAddend,
         65 + 66 + 2 * kHiscoreChecksumAddend, nullptr},
        {"another addend", "AB 1", 7, 65 + 66 + 32 + 49 + 4 * 7, "240"},
        {"bytes above 127 count negative", "\xE9\xFF", 0, -23 - 1, "-24"},
        {"a negative total prints with its sign", "\x80\x80\x80", 0, -384, "-384"},
        // 3 x (65 + 0x7FFFFFFF) wraps around in 32 bits.
        {"the sum wraps around", "AAA", INT32_MAX, static_cast<int32_t>(3u * (65u + 0x7FFFFFFFu)),
         "-2147483456"},
        {"a wrapped sum prints as a signed number", "AA", INT32_MAX,
         static_cast<int32_t>(2u * (65u + 0x7FFFFFFFu)), "128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScoreRecordChecksum(c.record.c_str(), c.addend), c.sum);
        char text[16];
        BuildChecksumText(text, sizeof text, c.record.c_str(), c.addend);
        // The text must be the plain signed decimal form of the sum, with no padding and no plus
        // sign.
        EXPECT_EQ(std::string(text), std::to_string(c.sum));
        if (c.text) {
            EXPECT_STREQ(text, c.text);
        }
    }
}

// The four bytes are read lowest first, so 39 30 00 00 becomes 0x3039 = 12345. A value of another
// length is ignored as a whole: neither its first bytes nor a padded form is used.
TEST(HiscoreAddend, TheProfilesValueOverridesTheDefaultOnlyWhenItIsFourBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> value;  // empty: no value
        int32_t expected;
    } cases[] = {
        {"no value", {}, kHiscoreChecksumAddend},
        {"four bytes, little-endian", {0x39, 0x30, 0, 0}, 12345},
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"too short", {1, 2}, kHiscoreChecksumAddend},
        {"too long", {1, 2, 3, 4, 5}, kHiscoreChecksumAddend},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the addend back to its default, so an override from the case before can't pass
        // for this one's result.
        ResetProfileStore();
        sys::ProfileValues values;
        // The server's address is present in each case, so the flag checked below can only tell
        // about the addend.
        sys::ProfileSetString(&values, kProfileServerValue, "127.0.0.1:4000");
        if (!c.value.empty())
            sys::ProfileSet(&values, kProfileScoreAddendValue, c.value.data(), c.value.size());
        ReadSettingsValues(values);
        EXPECT_EQ(HiscoreAddend(), c.expected);
        // An optional value: its absence is no read failure.
        EXPECT_FALSE(Profile.ProfileRegistry.unread & UnreadServer);
    }
    ResetProfileStore();
    EXPECT_EQ(HiscoreAddend(), kHiscoreChecksumAddend);
}

}  // namespace
