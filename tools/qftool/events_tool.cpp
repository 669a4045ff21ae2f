/*
 * Turns event lists given as text into one binary game-event message, and such a message back into
 * text. Writing parses each argument into a GameEvent, hands the collected list to the game's
 * batch encoder and can then overwrite the count field at the front. Reading runs the game's
 * decoder and prints the count field, a line per decoded event and a remark where count and
 * contents disagree. Both directions share one table of type names, so a type printed by name can
 * be typed in again. Parsers report through a bool and a message, which the command turns into an
 * exit status.
 */
#include "qftool/events_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "qftool/pak_tool.h"

namespace qftool {

namespace {

struct EventTypeName {
    int32_t code;
    const char* name;
};

// Searched by code when printing and by name when parsing. A type without a row can still be
// written and read as a plain number.
constexpr EventTypeName kEventTypeNames[] = {
    {ACTION, "ACTION"},
    {NEW_POSITION, "NEW_POSITION"},
    {SET_POSITION, "SET_POSITION"},
    {TEXT_MESSAGE, "TEXT_MESSAGE"},
    {CHANGE_STATE, "CHANGE_STATE"},
    {iActionSetMouse, "iActionSetMouse"},
    {iActionPC, "iActionPC"},
    {iActionSX, "iActionSX"},
    {iActionSY, "iActionSY"},
    {iActionPoints, "iActionPoints"},
    {iActionStartGame, "iActionStartGame"},
    {iIDNetPlayer, "iIDNetPlayer"},
    {iActivePlayer, "iActivePlayer"},
    {iEndOfDose, "iEndOfDose"},
    {iChangePauseState, "iChangePauseState"},
    {iActionIsReady, "iActionIsReady"},
    {iActionImReady, "iActionImReady"},
};

// The first row with the code gives the name. The decimal fallback is a spelling that ParseInt32
// accepts, so unnamed types also survive a trip through text.
std::string TypeText(int32_t code) {
    for (const EventTypeName& t : kEventTypeNames)
        if (t.code == code) return t.name;
    return std::to_string(code);
}

// Reads four bytes, lowest first. Each is widened to uint32_t before its shift, because a promoted
// int would push a high byte of 0x80 or more into the sign bit.
int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: qftool events write OUT [--n N] TYPE:slot:code:param ...\n"
                 "       qftool events read FILE\n");
    return 2;
}

}  // namespace

// Leaves *value alone on failure. Base 0 lets the prefix choose: "16", "0x10" and "020" all give
// 16. The limits are those of a signed number, so 0xFFFFFFFF is refused and -1 has to be written
// as such.
bool ParseInt32(const std::string& text, int32_t* value) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like one from this call.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Splits at the colons, then resolves the type by name or number and the other three fields as
// numbers. On failure *event may already be partly filled, so callers use it only after true.
bool ParseEventText(const std::string& input, GameEvent* event, std::string* error) {
    std::string fields[4];
    size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t colon = input.find(':', at);
        // The first three fields must end in a colon and the fourth must not contain one, which
        // makes exactly three colons the only accepted form. "ACTION:1:2" fails at the third
        // field, "ACTION:1:2:3:4" at the fourth.
        if ((k < 3) != (colon != std::string::npos)) {
            *error = "event '" + input + "' is not TYPE:slot:code:param";
            return false;
        }
        fields[k] = input.substr(at, k < 3 ? colon - at : std::string::npos);
        at = colon + 1;
    }
    bool named = false;
    for (const EventTypeName& t : kEventTypeNames)
        if (fields[0] == t.name) {
            event->type = t.code;
            named = true;
        }
    // A name wins over a number; only a first field that matches no row is parsed as a code.
    if (!named && !ParseInt32(fields[0], &event->type)) {
        *error = "unknown event type '" + fields[0] + "'";
        return false;
    }
    // Same order as the fields after the type, so values[k] belongs to fields[k + 1].
    int32_t* values[3] = {&event->slot, &event->code, &event->param};
    for (int k = 0; k < 3; ++k)
        if (!ParseInt32(fields[k + 1], values[k])) {
            *error = "'" + fields[k + 1] + "' in event '" + input + "' is not a 32-bit number";
            return false;
        }
    return true;
}

// Encodes the events first and patches the count afterwards, so a forced n changes only the first
// four bytes and the event data stays as encoded. An encoder failure gives an empty vector.
std::vector<uint8_t> BuildEventsMessage(const std::vector<GameEvent>& events, int32_t forcedN) {
    std::vector<uint8_t> bytes(BatchBytes(static_cast<int>(events.size())));
    if (EncodeGameEventBatch(events.data(), static_cast<int>(events.size()), bytes.data(),
                             bytes.size()) < 0)
        return {};
    if (forcedN >= 0) {
        const uint32_t n = static_cast<uint32_t>(forcedN);
        // Lowest byte first, the order GetI32 reads: a forced n of 400 is stored as 90 01 00 00.
        for (int b = 0; b < 4; ++b) bytes[b] = static_cast<uint8_t>(n >> (8 * b));
    }
    return bytes;
}

bool DescribeEventsMessage(const std::vector<uint8_t>& bytes, std::string* text,
                           std::string* error) {
    // The division gives the whole events the bytes could hold at most. The extra one keeps the
    // vector from being empty, so data() points at a real element even for a message of no bytes.
    std::vector<GameEvent> events(bytes.size() / kBatchEventBytes + 1);
    const int count = DecodeGameEventBatch(bytes.data(), bytes.size(), events.data(),
                                           static_cast<int>(events.size()));
    // The decoder gives only a negative number, so the reason is worked out from the size: too few
    // bytes for the header, or else a bad count.
    if (count < 0) {
        *error = bytes.size() < static_cast<size_t>(kBatchHeaderBytes) ? "shorter than its header"
                                                                       : "negative event count";
        return false;
    }
    // Read only after the decoder accepted the message, since GetI32 needs four bytes. This is the
    // n as sent, which may differ from the number of events decoded.
    const int32_t n = GetI32(bytes.data());
    *text = "n " + std::to_string(n) + "\n";
    for (int k = 0; k < count; ++k) {
        const GameEvent& e = events[k];
        *text += TypeText(e.type) + " " + std::to_string(e.slot) + " " + std::to_string(e.code) +
                 " " + std::to_string(e.param) + "\n";
    }
    // What a receiver would drop: a short count, or bytes past the last whole event.
    const size_t used = BatchBytes(count);
    // n counts four for each event. With n = 12 and two whole events present, 12 / 4 = 3 is more
    // than 2 and the remark says so.
    if (n / 4 > count)
        *text += "# n names " + std::to_string(n / 4) + " events, the message holds " +
                 std::to_string(count) + "\n";
    // Left-over bytes get their own remark only when n is satisfied; after a short message they
    // belong to the shortage already reported.
    if (used < bytes.size() && n / 4 <= count)
        *text += "# " + std::to_string(bytes.size() - used) + " bytes after the last event\n";
    return true;
}

// argv[0] is the subcommand and argv[1] its file. The status is 2 for a command line that cannot
// be understood and 1 for work that failed, including exceptions from reading or writing files.
int EventsCommand(int argc, char** argv) {
    if (argc < 2) return Usage();
    try {
        if (std::strcmp(argv[0], "write") == 0) {
            const std::string out = argv[1];
            int32_t forcedN = -1;
            std::vector<GameEvent> events;
            std::string error;
            for (int k = 2; k < argc; ++k) {
                if (std::strcmp(argv[k], "--n") == 0) {
                    // Negative counts are refused because a negative forcedN means "keep the real
                    // count" to BuildEventsMessage. The option may stand anywhere among the
                    // events, and the last one given holds.
                    if (k + 1 >= argc || !ParseInt32(argv[k + 1], &forcedN) || forcedN < 0) {
                        std::fprintf(stderr, "qftool events: --n wants a count of 0 or more\n");
                        return 2;
                    }
                    // Steps over the number, which would otherwise be parsed as an event.
                    ++k;
                    continue;
                }
                GameEvent e;
                if (!ParseEventText(argv[k], &e, &error)) {
                    std::fprintf(stderr, "qftool events: %s\n", error.c_str());
                    return 2;
                }
                events.push_back(e);
            }
            // Checked before anything is written, so too long a list leaves the output file
            // untouched.
            if (static_cast<int>(events.size()) > kBatchEventCapacity) {
                std::fprintf(stderr, "qftool events: at most %d events in one message\n",
                             kBatchEventCapacity);
                return 1;
            }
            WriteBytes(out, BuildEventsMessage(events, forcedN));
            return 0;
        }
        if (std::strcmp(argv[0], "read") == 0) {
            std::string text, error;
            if (!DescribeEventsMessage(ReadBytes(argv[1]), &text, &error)) {
                std::fprintf(stderr, "qftool events: %s: %s\n", argv[1], error.c_str());
                return 1;
            }
            std::cout << text;
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qftool events: %s\n", e.what());
        return 1;
    }
    // Reached when the subcommand is neither write nor read.
    return Usage();
}

}  // namespace qftool
