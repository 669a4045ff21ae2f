#include "qftool/content_build.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/star_fields.h"
#include "level/level_loader.h"
#include "level/script_check.h"
#include "platform/file_table.h"
#include "platform/pak_archive.h"
#include "platform/setup_state.h"
#include "qftool/art.h"
#include "qftool/font_tool.h"
#include "qftool/image_writers.h"
#include "qftool/layer_tool.h"
#include "qftool/level_dump.h"
#include "qftool/png_io.h"
#include "qftool/star_path_tool.h"
#include "qftool/wav_writer.h"
#include "sys/app.h"
#include "sys/app_manual.h"
#include "sys/backend.h"
#include "sys/message_box_manual.h"

namespace fs = std::filesystem;

namespace qftool {

namespace {

struct Where {
    std::string file;
    int line = 0;
    [[noreturn]] void Fail(const std::string& what) const {
        throw ContentError(file + ":" + std::to_string(line) + ": " + what);
    }
};

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w[0] == '#') break;
        words.push_back(w);
    }
    return words;
}

// One name with an optional "{first..last}" range: the names and the number texts.
struct Expansion {
    std::string name;
    std::string number;  // empty without a range
};

std::vector<Expansion> ExpandName(const std::string& name, const Where& where) {
    size_t open = name.find('{');
    if (open == std::string::npos) return {{name, ""}};
    size_t dots = name.find("..", open);
    size_t close = name.find('}', open);
    if (dots == std::string::npos || close == std::string::npos || dots > close)
        where.Fail("a range is written {first..last}: " + name);
    std::string first = name.substr(open + 1, dots - open - 1);
    std::string last = name.substr(dots + 2, close - dots - 2);
    auto digits = [](const std::string& s) {
        return !s.empty() && s.size() <= 6 && std::all_of(s.begin(), s.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
    };
    if (!digits(first) || !digits(last)) where.Fail("a range holds numbers: " + name);
    int from = std::stoi(first), to = std::stoi(last);
    if (to < from) where.Fail("a range runs upwards: " + name);
    std::vector<Expansion> out;
    for (int n = from; n <= to; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*d", static_cast<int>(first.size()), n);
        out.push_back({name.substr(0, open) + text + name.substr(close + 1), text});
    }
    return out;
}

// "{}" becomes the number as written, "{+k}" and "{-k}" the number moved by k.
std::string Substitute(const std::string& word, const std::string& number, const Where& where) {
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t open = word.find('{', at);
        if (open == std::string::npos) break;
        size_t close = word.find('}', open);
        if (close == std::string::npos) where.Fail("unclosed '{' in " + word);
        if (number.empty()) where.Fail("'{}' without a range in the name: " + word);
        std::string inner = word.substr(open + 1, close - open - 1);
        out += word.substr(at, open - at);
        if (inner.empty()) {
            out += number;
        } else {
            char* end = nullptr;
            long shift = std::strtol(inner.c_str(), &end, 10);
            if ((inner[0] != '+' && inner[0] != '-') || *end != '\0')
                where.Fail("bad '{" + inner + "}' in " + word);
            out += std::to_string(std::stol(number) + shift);
        }
        at = close + 1;
    }
    return out + word.substr(at);
}

std::string UpperName(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::vector<uint8_t> ReadSource(const fs::path& path, const Where& where) {
    std::ifstream in(path, std::ios::binary);
    if (!in) where.Fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The drawing a picture or layer entry names: `png PATH` or `art SHAPE key=value...`. A b8
// entry keeps a palette PNG's palette in `indexed`. Returns how many arguments the source took.
size_t ReadPictureSource(const std::string& format, const std::vector<std::string>& args,
                         const fs::path& folder, const Where& where, RgbaImage& image,
                         IndexedImage* indexed, bool* haveIndexed) {
    if (args.empty()) where.Fail(format + " needs a source: png PATH or art SHAPE ...");
    if (args[0] == "png") {
        if (args.size() < 2) where.Fail("png needs a path");
        fs::path path = folder / args[1];
        if (indexed) {
            // A palette PNG keeps its palette; any other is read for its alpha levels.
            try {
                *indexed = ReadIndexedPng(path.string());
                *haveIndexed = true;
            } catch (const std::exception&) {
                image = ReadPng(path.string());
            }
        } else {
            image = ReadPng(path.string());
        }
        return 2;
    }
    if (args[0] == "art") {
        if (args.size() < 2) where.Fail("art needs a shape");
        std::vector<std::string> params;
        size_t i = 2;
        for (; i < args.size() && args[i].rfind("--", 0) != 0; ++i) params.push_back(args[i]);
        image = DrawArt(args[1], ParseArtParams(params));
        return i;
    }
    where.Fail("unknown picture source '" + args[0] + "' (png or art)");
}

AlphaLayout AlphaOption(const std::string& value, const Where& where) {
    if (value == "rows") return AlphaLayout::Rows;
    if (value == "columns") return AlphaLayout::Columns;
    where.Fail("--alpha is rows or columns");
}

// A picture entry: its source, then the writer's options.
std::vector<uint8_t> BuildPicture(const std::string& format, const std::vector<std::string>& args,
                                  const fs::path& folder, const Where& where) {
    RgbaImage image;
    IndexedImage indexed;
    bool haveIndexed = false;
    const size_t used = ReadPictureSource(format, args, folder, where, image,
                                          format == "b8" ? &indexed : nullptr, &haveIndexed);
    const std::vector<std::string> writerArgs(args.begin() + static_cast<long>(used), args.end());

    SprOptions spr;
    bool levels = false;
    long maxBytes = -1;
    for (size_t k = 0; k < writerArgs.size(); ++k) {
        const std::string& opt = writerArgs[k];
        auto value = [&]() -> const std::string& {
            if (k + 1 >= writerArgs.size()) where.Fail(opt + " needs a value");
            return writerArgs[++k];
        };
        if (opt == "--encoding")
            spr.encoding = std::stoi(value());
        else if (opt == "--alpha")
            spr.alpha = AlphaOption(value(), where);
        else if (opt == "--levels")
            levels = true;
        else if (opt == "--max")
            maxBytes = std::stol(value());
        else
            where.Fail("unknown option " + opt);
    }

    std::vector<uint8_t> out;
    if (format == "spr")
        out = WriteSpr(image, spr);
    else if (format == "b16")
        out = WriteB16(image);
    else if (format == "hitmask")
        out = WriteHitMask(image);
    else if (format == "b8") {
        if (haveIndexed && !levels)
            out = WriteB8(indexed);
        else
            out = WriteB8(LevelsFromAlpha(image));
    }
    if (maxBytes >= 0 && static_cast<long>(out.size()) > maxBytes)
        where.Fail("the " + format + " picture takes " + std::to_string(out.size()) +
                   " bytes, more than the " + std::to_string(maxBytes) + " its buffer holds");
    return out;
}

// The numeric key=value arguments of a generated entry; a key it does not take is an error.
class NumberArgs {
public:
    NumberArgs(const std::vector<std::string>& args, const Where& where) : where_(where) {
        try {
            params_ = ParseArtParams(args);
        } catch (const std::exception& error) {
            where.Fail(error.what());
        }
    }
    // fallback < low: the key must be given.
    int Get(const std::string& key, int fallback, int low, int high) {
        auto it = params_.find(key);
        if (it == params_.end()) {
            if (fallback < low) where_.Fail("needs " + key);
            return fallback;
        }
        char* end = nullptr;
        long v = std::strtol(it->second.c_str(), &end, 10);
        if (end == it->second.c_str() || *end != '\0') where_.Fail(key + " is not a number");
        if (v < low || v > high)
            where_.Fail(key + " must lie in " + std::to_string(low) + ".." + std::to_string(high));
        params_.erase(it);
        return static_cast<int>(v);
    }
    void CheckAllUsed() const {
        if (!params_.empty()) where_.Fail("unknown parameter " + params_.begin()->first);
    }

private:
    const Where& where_;
    ArtParams params_;
};

void PutU16(std::vector<uint8_t>& out, size_t at, int v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// font family=A|L|SL face=... height=... [bold=1] [cp=N] [codes=...] [edges=1] [top=ROWS]
std::vector<uint8_t> BuildFontEntry(const std::vector<std::string>& args, const Where& where,
                                    ContentArchive& archive) {
    ArtParams params = ParseArtParams(args);
    const auto family = params.find("family");
    if (family == params.end()) where.Fail("font needs family=A, L or SL (its buffer size)");
    const size_t limit = family->second == "A"    ? kFontSizeA
                         : family->second == "L"  ? kFontSizeL
                         : family->second == "SL" ? kFontSizeSL
                                                  : 0;
    if (limit == 0) where.Fail("font family is A, L or SL");
    params.erase(family);
    FontBuildOptions options = FontOptionsFrom(params);
    options.maxBytes = limit;
    std::string used;
    std::vector<uint8_t> font = BuildOutlinedFont(options, &used);
    archive.faces[options.face] = used;
    return font;
}

// textpic texts=FILE id=N [face=...] [height=H] [bold=0] [cp=N] [wide=1]: the text of id N
// in FILE (lines "N text"); an id without a line shows its number.
std::vector<uint8_t> BuildTextPictureEntry(const std::vector<std::string>& args,
                                           const fs::path& folder, const Where& where,
                                           ContentArchive& archive) {
    ArtParams params = ParseArtParams(args);
    const auto texts = params.find("texts");
    const auto id = params.find("id");
    if (texts == params.end() || id == params.end())
        where.Fail("textpic needs texts=FILE and id=N");
    const int wanted = std::stoi(id->second);
    std::string text = std::to_string(wanted);
    std::ifstream in(folder / texts->second);
    if (!in) where.Fail("cannot read " + (folder / texts->second).string());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int n = -1;
        if (!(words >> n) || n != wanted) continue;
        std::string rest;
        std::getline(words, rest);
        const size_t start = rest.find_first_not_of(' ');
        text = start == std::string::npos ? "" : rest.substr(start);
    }
    params.erase("texts");
    params.erase("id");
    TextPictureOptions options = TextPictureOptionsFrom(params);
    options.text = text;
    std::string used;
    std::vector<uint8_t> picture = BuildTextPicture(options, &used);
    archive.faces[options.face] = used;
    return picture;
}

// A star path file of the one writer (star_path_tool).
std::vector<uint8_t> BuildStarPath(const std::vector<std::string>& args, const Where& where) {
    NumberArgs values(args, where);
    const int points = values.Get("points", 200, 1, kStarPathMaxPoints);
    const int width = values.Get("width", 600, 0, 65535);
    const int height = values.Get("height", 300, 0, 65535);
    const int turns = values.Get("turns", 2, 0, 50);
    values.CheckAllUsed();
    return StarPathFile(points, width, height, turns);
}

// A layer image drawn or read from a PNG, cut into its tiles by the layer writer.
std::vector<uint8_t> BuildLayer(const std::vector<std::string>& args, const fs::path& folder,
                                const Where& where) {
    RgbaImage image;
    const size_t used = ReadPictureSource("layer", args, folder, where, image, nullptr, nullptr);
    LayerOptions options;
    for (size_t k = used; k < args.size(); ++k) {
        if (args[k] == "--alpha" && k + 1 < args.size())
            options.alpha = AlphaOption(args[++k], where);
        else
            where.Fail("unknown layer option " + args[k]);
    }
    return WriteLayerImage(image, options);
}

// A layer image of the given size whose tiles are all empty: header, then the directory.
std::vector<uint8_t> BuildBlankLayer(const std::vector<std::string>& args, const Where& where) {
    NumberArgs values(args, where);
    const int width = values.Get("width", 0, 1, 30 * 256);
    const int height = values.Get("height", 0, 1, 30 * 256);
    values.CheckAllUsed();
    const int across = (width + 255) / 256, down = (height + 255) / 256;
    constexpr int kHeader = 20, kTileEntry = 32;
    std::vector<uint8_t> out(kHeader + static_cast<size_t>(across) * down * kTileEntry, 0);
    PutU16(out, 4, kHeader);  // the directory follows the header; no alpha part
    PutU16(out, 8, 17);
    PutU16(out, 12, across);
    PutU16(out, 14, down);
    PutU16(out, 16, width);
    PutU16(out, 18, height);
    return out;
}

void AddEntry(ContentArchive& archive, PakEntrySpec entry, const Where& where) {
    // The same rule as pak pack: a sound the game would refuse never reaches the archive.
    const std::string refusal = WavEntryRefusal(entry.name, entry.data);
    if (!refusal.empty())
        where.Fail(entry.name + ": " + refusal + " (convert it with qftool wav convert)");
    for (const PakEntrySpec& e : archive.entries)
        if (e.name == entry.name) where.Fail("the entry " + entry.name + " is listed twice");
    archive.entries.push_back(std::move(entry));
}

void ReadLine(ContentArchive& archive, const std::vector<std::string>& words,
              const fs::path& folder, const Where& where) {
    if (words.size() < 2) where.Fail("an entry name and a kind are needed");
    const std::string& kind = words[1];
    const TextRule textRule;

    if (kind == "tree") {
        if (words.size() != 3) where.Fail("tree takes one folder");
        fs::path root = folder / words[2];
        if (!fs::is_directory(root)) where.Fail("not a folder: " + root.string());
        std::vector<std::string> files;
        try {
            files = VisibleFilesBelow(root.string());
        } catch (const std::exception& error) {
            where.Fail(error.what());
        }
        std::string prefix = words[0] == "-" ? "" : words[0];
        for (const std::string& relative : files) {
            const fs::path file = root / relative;
            PakEntrySpec entry;
            try {
                entry.name = EntryNameForPath(prefix + relative);
            } catch (const std::exception& error) {
                where.Fail(error.what());
            }
            entry.data = ReadSource(file, where);
            entry.text = textRule.IsText(entry.name);
            if (entry.text) archive.texts.push_back({entry.name, file.string()});
            AddEntry(archive, std::move(entry), where);
        }
        return;
    }

    for (const Expansion& x : ExpandName(words[0], where)) {
        std::vector<std::string> args;
        for (size_t i = 2; i < words.size(); ++i)
            args.push_back(Substitute(words[i], x.number, where));
        PakEntrySpec entry;
        entry.name = UpperName(x.name);
        if (entry.name.empty() || entry.name.size() > static_cast<size_t>(kPakNameMax))
            where.Fail("entry names have 1 to 23 characters: " + entry.name);
        try {
            if (kind == "file") {
                if (args.size() != 1) where.Fail("file takes one path");
                fs::path path = folder / args[0];
                entry.data = ReadSource(path, where);
                entry.text = textRule.IsText(entry.name);
                if (entry.text) archive.texts.push_back({entry.name, path.string()});
            } else if (kind == "tone") {
                entry.data = ToneWav(args);
            } else if (kind == "spr" || kind == "b16" || kind == "b8" || kind == "hitmask") {
                entry.data = BuildPicture(kind, args, folder, where);
            } else if (kind == "layer") {
                entry.data = BuildLayer(args, folder, where);
            } else if (kind == "blanklayer") {
                entry.data = BuildBlankLayer(args, where);
            } else if (kind == "font") {
                entry.data = BuildFontEntry(args, where, archive);
            } else if (kind == "textpic") {
                entry.data = BuildTextPictureEntry(args, folder, where, archive);
            } else if (kind == "starpath") {
                entry.data = BuildStarPath(args, where);
            } else if (kind == "placeholder") {
                if (!args.empty()) where.Fail("placeholder takes no arguments");
                // Reads as the archive's built-in block; its size may not pass the block's.
                entry.noData = true;
                entry.data.assign(kPakPlaceholderSize, 0);
            } else {
                where.Fail("unknown kind '" + kind + "'");
            }
        } catch (const ContentError&) {
            throw;
        } catch (const std::exception& error) {
            where.Fail(entry.name + ": " + error.what());
        }
        AddEntry(archive, std::move(entry), where);
    }
}

struct LevelCheckExit {
    int code;
};

[[noreturn]] void ThrowLevelCheckExit(int code) {
    throw LevelCheckExit{code};
}

// The host path of an entry's source, for the messages; the entry's name in the archive when
// no source of the list has it.
std::string SourcePath(const std::vector<ContentSource>& texts, const ScriptPlace& place) {
    for (const ContentSource& source : texts)
        if (strcasecmp(source.entryName.c_str(), place.file.c_str()) == 0) return source.path;
    return place.archive.empty() ? place.file : place.archive + ":" + place.file;
}

// Loads the level archive as the game does, in the readers' checking mode: a content error,
// or any word the readers skipped, misread or cut, becomes a ContentError naming each with its
// source file and line.
void CheckLevel(const fs::path& pak, const std::string& globalPak,
                const std::vector<ContentSource>& texts, const std::string& listPath) {
    sys::SetBackend(sys::Backend::Null);
    sys::SetExitHook(ThrowLevelCheckExit);
    sys::ResetMessageBoxRecord();
    // A missing entry is a content error here, as it is in the game: the box, then the end.
    struct HandlerScope {
        IoErrorHandlerFn saved = IoErrorHandler;
        HandlerScope() { IoErrorHandler = IoErrorBox; }
        ~HandlerScope() { IoErrorHandler = saved; }
    } handler;
    LevelDumpOptions options;
    options.levelPak = pak.string();
    options.globalPak = globalPak;
    std::ostringstream discard;
    std::string failure;
    BeginScriptCheck();
    try {
        DumpLevel(options, discard);
    } catch (const LevelCheckExit& exit) {
        failure = LevelFailureLine(
            exit.code, [&](const ScriptPlace& place) { return SourcePath(texts, place); });
        if (LevelLoader.LevelPak >= 0)
            ClosePak(LevelLoader.LevelPak);  // the load stopped with its archive open
        LevelLoader.LevelPak = -1;
        LevelLoader.LevelCfg = -1;
        if (failure.empty())
            failure = listPath + ": the level does not load (exit code " +
                      std::to_string(exit.code) + ")";
    }
    EndScriptCheck();
    sys::SetExitHook(nullptr);
    std::string message;
    for (const ScriptNote& note : ScriptCheck.ScriptNotes) {
        ScriptNote shown = note;
        shown.place.file = SourcePath(texts, note.place);
        message += (message.empty() ? "" : "\n") + FormatScriptNote(shown);
    }
    if (!failure.empty()) message += (message.empty() ? "" : "\n") + failure;
    if (!message.empty()) throw ContentError(message);
}

}  // namespace

ContentArchive ReadContentList(const std::string& listPath) {
    std::ifstream in(listPath);
    if (!in) throw ContentError(listPath + ": cannot read the content list");
    fs::path folder = fs::path(listPath).parent_path();
    ContentArchive archive;
    Where where{listPath, 0};
    for (std::string line; std::getline(in, line);) {
        ++where.line;
        std::vector<std::string> words = SplitWords(line);
        if (words.empty()) continue;
        ReadLine(archive, words, folder, where);
    }
    return archive;
}

void BuildContentArchive(const ContentBuildOptions& options) {
    ContentArchive archive = ReadContentList(options.list);
    for (const auto& [name, family] : archive.faces)
        std::printf("%s: face %s: %s\n", options.list.c_str(), name.c_str(), family.c_str());
    fs::path output = fs::absolute(options.output);
    // Built in a folder of its own beside the output under the output's name, so a level is
    // checked under the name the game opens, and moved into place in one rename.
    fs::path work = output.parent_path() /
                    (".build-" + output.filename().string() + "-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::path staged = work / output.filename();
    try {
        WritePak(staged.string(), archive.entries);
        if (!options.globalPak.empty())
            CheckLevel(staged, fs::absolute(options.globalPak).string(), archive.texts,
                       options.list);
        fs::rename(staged, output);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        throw;
    }
    fs::remove_all(work);
}

int ContentCommand(int argc, char** argv) {
    auto usage = [] {
        std::fprintf(stderr, "usage: qftool content build LIST OUT.PAK [--level GLOBAL.PAK]\n");
        return 2;
    };
    if (argc < 3 || std::string(argv[0]) != "build") return usage();
    ContentBuildOptions options;
    options.list = argv[1];
    options.output = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--level" && i + 1 < argc)
            options.globalPak = argv[++i];
        else
            return usage();
    }
    try {
        BuildContentArchive(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace qftool
