/*
 * Shows a profile file as text and edits single values in it. Each editing command packs its
 * arguments into a context and passes it with a callback to Change, which reads the file, lets the
 * callback alter the values in memory and writes them back only if it succeeds. Dumping, and
 * writing a high-score row, also load the values into the global profile store and its score
 * tables, so the game's own code decodes them. That store is shared state: the functions here
 * reset it before loading and again when they are done.
 */
#include "qftool/profile_tool.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/profile_store.h"
#include "sys/profile.h"

namespace qftool {

namespace {

// Accepts a whole number within low and high, both included. Base 0 lets strtoll take prefixes, so
// "0x10" is 16 and "010" is 8. errno is cleared first because strtoll sets it on overflow but
// never resets it. Empty text and trailing characters, as in "12x", are refused, and *value is
// then left alone.
bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t* value) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (text[0] == '\0' || errno != 0 || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

// Turns "0A1f" into the bytes 0A 1F; an odd number of digits is refused and an empty text gives no
// bytes. Both characters are tested first because strtoul alone would also take a blank or a sign,
// as in "+5".
bool ParseHex(const char* text, std::vector<uint8_t>* bytes) {
    const size_t n = std::strlen(text);
    if (n % 2 != 0) return false;
    for (size_t i = 0; i < n; i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        const char pair[3] = {text[i], text[i + 1], 0};
        bytes->push_back(static_cast<uint8_t>(std::strtoul(pair, nullptr, 16)));
    }
    return true;
}

std::string Hex(const uint8_t* data, size_t size) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(b, sizeof b, "%02X", data[i]);
        out += b;
    }
    return out;
}

// A value as text when it is a terminated string of printable bytes, else as hex.
std::string ValueText(const std::vector<uint8_t>& data) {
    // The last byte must be the terminator and the ones before it printable: 41 42 00 shows as
    // "AB" in quotes, and a lone zero byte as an empty pair of quotes.
    bool text = !data.empty() && data.back() == 0;
    for (size_t i = 0; text && i + 1 < data.size(); ++i) text = data[i] >= 0x20 && data[i] < 0x7F;
    if (text) return "\"" + std::string(data.begin(), data.end() - 1) + "\"";
    // Tried after the text test, so four bytes such as 41 42 43 00 show as text. Others are read
    // as a little-endian signed number: 01 00 00 00 shows as 1 (01000000).
    if (data.size() == 4) {
        const int32_t v = static_cast<int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                               static_cast<uint32_t>(data[3]) << 24);
        return std::to_string(v) + " (" + Hex(data.data(), data.size()) + ")";
    }
    return data.size() <= 32 ? Hex(data.data(), data.size())
                             : "(" + std::to_string(data.size()) + " bytes)";
}

template <typename... Args>
void Append(std::string* out, const char* format, Args... args) {
    // The first call only measures, so a line of any length fits. The buffer has one byte more for
    // the terminator that snprintf writes, and pop_back drops it before the text is appended.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return;
    std::string line(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, args...);
    line.pop_back();
    *out += line;
}

void DescribeTable(std::string* out, char letter, const HighScoreTable& table) {
    // The rows are read between this decode and the encode at the end, both working on the same
    // table; an early return in between would leave the table decoded.
    DecodeHighScoreTable(table);
    for (int i = 0; i < kHighScoreEntryCount; ++i) {
        const HighScoreEntry e = table.Get(i);
        Append(out, "table %c %d %d %d %d %s\n", letter, i, e.score, e.level, e.submitted,
               e.name.data());
    }
    EncodeHighScoreTable(table);
}

// The text stored for a value the game reads as a string: its terminator included.
bool CheckedText(const std::string& name, const char* text, std::string* error) {
    const size_t limit = name == kProfileServerValue      ? kServerAddressBytes
                         : name == kProfileDirectoryValue ? kDirectoryValueBytes
                                                          : sys::kProfileMaxValueBytes;
    // The terminator counts against the limit: a limit of 16 bytes takes 15 characters, which is
    // also the number the message gives.
    if (std::strlen(text) + 1 > limit) {
        *error = name + " holds at most " + std::to_string(limit - 1) + " characters";
        return false;
    }
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qftool profile: %s\n", message.c_str());
    return 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qftool profile dump FILE\n"
                 "       qftool profile set FILE [--string|--number|--hex] NAME VALUE\n"
                 "       qftool profile remove FILE NAME\n"
                 "       qftool profile entry FILE A|B ROW SCORE LEVEL NAME\n"
                 "ScoreAddend (the high-score checksum's addend) is set as a number\n"
                 "settings fields:");
    for (const SettingsField& f : kSettingsFields) std::fprintf(stderr, " %s", f.name);
    std::fprintf(stderr, "\n");
    return 2;
}

// Reads the file (none yet: no values), changes the values, writes it back.
int Change(const std::string& path, bool (*change)(sys::ProfileValues*, void*, std::string*),
           void* context) {
    // The values stay empty when the file cannot be read, and the change then starts from nothing.
    // A change that returns false ends here, before any write, so the file keeps its content.
    sys::ProfileValues values;
    const bool existed = sys::ProfileReadFile(path, &values);
    std::string error;
    if (!change(&values, context, &error)) return Fail(error);
    // Creating is tried only when nothing was read. Any result but Created falls through to the
    // ordinary write, whose failure is the one reported.
    if (!existed && sys::ProfileCreateFile(path, values) == sys::ProfileCreateResult::Created)
        return 0;
    if (!sys::ProfileWriteFile(path, values)) return Fail("cannot write " + path);
    return 0;
}

struct SetRequest {
    const char* kind;
    const char* name;
    const char* value;
};

// Works in two ways. A settings field named without a kind changes one number inside the stored
// settings record; everything else, including a field's name given with an explicit kind, is
// stored as a value under that name.
bool SetValue(sys::ProfileValues* values, void* context, std::string* error) {
    const auto& r = *static_cast<const SetRequest*>(context);
    const std::string name = r.name;
    const SettingsField* field = FindSettingsField(r.name);
    if (field && r.kind == nullptr) {
        int64_t v = 0;
        if (!ParseNumber(r.value, INT32_MIN, INT32_MAX, &v)) {
            *error = std::string("not a number: ") + r.value;
            return false;
        }
        // Fields of a record not yet stored start from the factory settings.
        uint8_t record[kSettingsRecordBytes];
        EncodeSettingsRecord(SettingsRecord{}, record);
        // The query comes after the factory record has been encoded into the same buffer, so
        // stored settings replace the defaults. Only the named field then changes before the whole
        // record is stored again.
        sys::ProfileQuery(*values, kProfileConfig2Value, record, sizeof record);
        SettingsRecord settings = DecodeSettingsRecord(record);
        settings.*field->field = static_cast<int32_t>(v);
        EncodeSettingsRecord(settings, record);
        if (sys::ProfileSet(values, kProfileConfig2Value, record, sizeof record)) return true;
        *error = "the profile is full";
        return false;
    }
    std::vector<uint8_t> data;
    // The game reads the addend as a number: as text it would read as four other bytes.
    const char* defaultKind = name == kProfileScoreAddendValue ? "--number" : "--string";
    const std::string kind = r.kind ? r.kind : defaultKind;
    if (kind == "--string") {
        if (!CheckedText(name, r.value, error)) return false;
        data.assign(r.value, r.value + std::strlen(r.value) + 1);
    } else if (kind == "--number") {
        int64_t v = 0;
        // The range spans signed and unsigned 32-bit numbers, so -1 and 4294967295 are both
        // accepted and store the same bytes, FF FF FF FF.
        if (!ParseNumber(r.value, INT32_MIN, UINT32_MAX, &v)) {
            *error = std::string("not a 32-bit number: ") + r.value;
            return false;
        }
        // Lowest byte first: 258 is stored as 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    } else if (kind == "--hex") {
        if (!ParseHex(r.value, &data)) {
            *error = std::string("not hex bytes: ") + r.value;
            return false;
        }
    } else {
        *error = "unknown kind " + kind;
        return false;
    }
    if (sys::ProfileSet(values, r.name, data.data(), data.size())) return true;
    *error = "cannot set " + name + " (name up to 32 bytes, value up to 4096, 16 values)";
    return false;
}

struct EntryRequest {
    const char* table;
    const char* row;
    const char* score;
    const char* level;
    const char* name;
};

// As a new high score of the game: the row replaced, then the table sorted.
bool SetTableEntry(sys::ProfileValues* values, void* context, std::string* error) {
    // The context must be an EntryRequest, as ProfileCommand passes it with this callback. All
    // numbers are checked before the store is touched, so the later casts to int lose nothing.
    const auto& r = *static_cast<const EntryRequest*>(context);
    const std::string table = r.table;
    int64_t row = 0, score = 0, level = 0;
    if ((table != "A" && table != "B") || !ParseNumber(r.row, 0, kHighScoreEntryCount - 1, &row) ||
        !ParseNumber(r.score, INT32_MIN, INT32_MAX, &score) ||
        !ParseNumber(r.level, INT16_MIN, INT16_MAX, &level)) {
        *error = "an entry is a table A or B, a row 0-9, a score and a level";
        return false;
    }
    ResetProfileStore();
    ReadSettingsValues(*values);
    // The insertion needs the local tables loaded from the Config value. The store is reset on
    // this way out too, so no loaded values stay behind.
    if (Profile.ProfileRegistry.unread & UnreadConfig) {
        *error = "no Config value with the local tables (the game writes one at its first start)";
        ResetProfileStore();
        return false;
    }
    InsertHighScore(static_cast<int>(row), r.name, static_cast<int>(level), static_cast<int>(score),
                    table == "A" ? HighScoresA : HighScoresB);
    // Carries the changed tables from the global store back into the values that Change writes. It
    // must run before the reset.
    const bool stored = StoreSettingsValues(values);
    ResetProfileStore();
    if (!stored) *error = "the profile is full";
    return stored;
}

bool RemoveValue(sys::ProfileValues* values, void* context, std::string* error) {
    const char* name = static_cast<const char*>(context);
    // A name that is not there counts as a failure, so Change reports it and does not rewrite the
    // file.
    if (sys::ProfileRemove(values, name)) return true;
    *error = std::string("no value ") + name;
    return false;
}

}  // namespace

// Returns true for a damaged file as well: the damage goes into its own message, while the text
// describes the values that could be read. When the file cannot be read, only *error is set.
bool DescribeProfileFile(const std::string& path, std::string* text, std::string* error,
                         std::string* damage) {
    sys::ProfileValues values;
    if (!sys::ProfileReadFile(path, &values)) {
        *error = "cannot read " + path;
        return false;
    }
    // Read once more for where the game's reading stops: the store itself only keeps the
    // values before any damage.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    sys::ProfileValues again;
    sys::ProfileDamage where;
    // This second parse serves the damage report alone, through its result, the stopping position
    // and the number of values kept. The text below is built from the first reading.
    const sys::ProfileParse parse =
        sys::ParseProfileValues(bytes.data(), bytes.size(), &again, &where);
    if (damage) damage->clear();
    if (damage && parse == sys::ProfileParse::Foreign)
        *damage = path +
                  ": not a profile file (it does not begin with \"QFPROFILE1\"): the game "
                  "reads no values from it and moves it aside when it saves";
    if (damage && parse == sys::ProfileParse::Damaged)
        *damage = path + ": damaged: reading stopped at byte " + std::to_string(where.at) + " (" +
                  where.what + "); the game keeps the " + std::to_string(again.size()) +
                  (again.size() == 1 ? " value" : " values") + " before it";
    text->clear();
    Append(text, "values %zu\n", values.size());
    for (const sys::ProfileValue& v : values) {
        // The addend is shared with the server and never shown.
        const std::string shown =
            v.name == kProfileScoreAddendValue ? "(not shown)" : ValueText(v.data);
        Append(text, "value %s %zu %s\n", v.name.c_str(), v.data.size(), shown.c_str());
    }

    // Decoded by the store itself, as the game would read it.
    ResetProfileStore();
    ReadSettingsValues(values);
    // Each bit marks a stored value that could not be read. The sections below depend on their own
    // bit, so a file with only some of the values still shows those, without defaults passing for
    // stored data.
    const unsigned unread = Profile.ProfileRegistry.unread;
    if (!(unread & UnreadConfig2)) {
        const SettingsRecord s = DecodeSettingsRecord(Profile.ProfileRegistry.config2.data());
        for (const SettingsField& f : kSettingsFields)
            Append(text, "setting %s %d\n", f.name, s.*f.field);
        Append(text, "setting keyCodes %s\n", Hex(s.keyCodes.data(), s.keyCodes.size()).c_str());
        Append(text, "setting keyRecords %s\n",
               Hex(s.keyRecords.data(), s.keyRecords.size()).c_str());
    }
    if (!(unread & UnreadConfig)) {
        DescribeTable(text, 'A', HighScoresA);
        DescribeTable(text, 'B', HighScoresB);
    }
    if (!(unread & UnreadConfigI)) {
        DescribeTable(text, 'C', HighScoresC);
        DescribeTable(text, 'D', HighScoresD);
        const struct {
            const char* name;
            ProfileText which;
        } texts[] = {{"name", ProfileText::Name},
                     {"city", ProfileText::City},
                     {"email", ProfileText::Email},
                     {"lastHighScoreName", ProfileText::LastHighScoreName},
                     {"nickname", ProfileText::Nickname}};
        for (const auto& t : texts)
            Append(text, "text %s %s\n", t.name, StoredProfileText(t.which));
    }
    // Comes last because the tables and texts above are read from the global store.
    ResetProfileStore();
    return true;
}

// argv starts at the command, with the file second. The exact argument counts matter: a known
// command with too few or too many arguments ends in the usage text and status 2, while a failed
// operation gives 1.
int ProfileCommand(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[0];
    const std::string path = argv[1];
    if (command == "dump" && argc == 2) {
        std::string text, error, damage;
        if (!DescribeProfileFile(path, &text, &error, &damage)) return Fail(error);
        // Printed before the damage is reported, so a damaged file still shows its readable values
        // on stdout although the status is 1.
        std::fputs(text.c_str(), stdout);
        if (!damage.empty()) return Fail(damage);
        return 0;
    }
    if (command == "set" && (argc == 4 || argc == 5)) {
        // Name and value are taken from the end, so the optional kind does not shift them: with
        // five arguments it sits at index 2, with four it is null and SetValue chooses. The
        // request only points into argv and lives until Change returns.
        SetRequest r{argc == 5 ? argv[2] : nullptr, argv[argc - 2], argv[argc - 1]};
        return Change(path, SetValue, &r);
    }
    if (command == "remove" && argc == 3) return Change(path, RemoveValue, argv[2]);
    if (command == "entry" && argc == 7) {
        EntryRequest r{argv[2], argv[3], argv[4], argv[5], argv[6]};
        return Change(path, SetTableEntry, &r);
    }
    return Usage();
}

}  // namespace qftool
