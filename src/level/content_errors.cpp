/*
 * Records where the script reading stood when something failed and reports it in one stderr line,
 * with a message box for the fatal errors that want one. A caller may leave a site and a hint
 * beforehand; FatalContentError uses both up, stores the report, shows the box and asks for the
 * process to end. While a LevelIoErrorScope lives, I/O errors pass through PlacedIoError, which
 * notes the reading place before handing them on. The state is shared by the whole process, so one
 * site, one hint and one last report of each kind exist at a time.
 */
#include "level/content_errors.h"

#include <cstdio>
#include <cstdlib>

#include "level/level_resources.h"
#include "level/script_reader.h"
#include "platform/file_table.h"
#include "sys/app.h"

namespace {
bool g_raised = false;
ContentErrorReport g_last;
bool g_siteGiven = false;
ContentErrorReport g_site;
std::string g_hint;
ContentErrorReport g_lastIo;
IoErrorHandlerFn g_outerIoHandler = nullptr;
int g_ioScopes = 0;

// The answer is the outer handler's, so the scope adds a report without changing how the error is
// decided; with no outer handler it is false.
bool PlacedIoError(int code, const char* name) {
    g_lastIo = ContentErrorReport{};
    g_lastIo.exitCode = code;
    g_lastIo.text = name != nullptr ? name : "";
    g_lastIo.place = PlaceOfLastToken(ScriptReader.ScriptHandle);
    g_lastIo.owner = ScriptOwner();
    g_lastIo.word = LastToken(ScriptReader.ScriptHandle);
    std::fprintf(stderr, "I/O error %d while the level loads: %s at %s\n", code,
                 g_lastIo.text.c_str(), FormatContentErrorSite(g_lastIo).c_str());
    return g_outerIoHandler != nullptr ? g_outerIoHandler(code, name) : false;
}
}  // namespace

// Just the outermost scope swaps the handler. A nested one that saved again would store
// PlacedIoError as its own outer handler, and the next error would call itself without end.
LevelIoErrorScope::LevelIoErrorScope() {
    if (g_ioScopes++ > 0) return;
    g_outerIoHandler = IoErrorHandler;
    IoErrorHandler = PlacedIoError;
}

LevelIoErrorScope::~LevelIoErrorScope() {
    if (--g_ioScopes > 0) return;
    IoErrorHandler = g_outerIoHandler;
    g_outerIoHandler = nullptr;
}

const ContentErrorReport& LastIoErrorSite() {
    return g_lastIo;
}

void SetContentErrorSite(const ScriptPlace& place, const std::string& owner,
                         const std::string& word) {
    g_siteGiven = true;
    g_site.place = place;
    g_site.owner = owner;
    g_site.word = word;
}

void ClearContentErrorSite() {
    g_siteGiven = false;
}

void SetContentErrorHint(const std::string& hint) {
    g_hint = hint;
}

std::string FormatContentErrorSite(const ContentErrorReport& report) {
    std::string out;
    auto add = [&out](const std::string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += ": ";
        out += part;
    };
    add(report.place.archive);
    if (!report.place.file.empty())
        add(report.place.file +
            (report.place.line > 0 ? ":" + std::to_string(report.place.line) : std::string()));
    add(report.owner);
    // An error outside the script's words (a read of the archive itself) has none to name.
    if (!report.word.empty()) add("word '" + report.word + "'");
    add(report.hint);
    return out;
}

namespace {

// The error's text or caption with the subject in place of kSubject and the word in place of
// "%s" (replaced, never used as a format).
std::string Fill(const char* part, const char* subject, const char* word) {
    // A null part yields the subject as it is, even with a "%s" inside. "Division by zero: %s"
    // with the word "TEMPO 0" becomes "Division by zero: TEMPO 0".
    std::string text = part != nullptr ? part : (subject != nullptr ? subject : "");
    size_t mark = text.find("%s");
    if (part != nullptr && mark != std::string::npos)
        text.replace(mark, 2, word != nullptr ? word : "");
    return text;
}

}  // namespace

void FatalContentError(const ContentError& error, const char* subject, const char* word) {
    const int code = error.exitCode;
    g_raised = true;
    g_last = ContentErrorReport{};
    g_last.exitCode = code;
    g_last.text = error.box ? Fill(error.text, subject, word) : "";
    g_last.caption = Fill(error.caption, subject, word);
    if (g_siteGiven) {
        g_last.place = g_site.place;
        g_last.owner = g_site.owner;
        g_last.word = g_site.word;
    } else {
        g_last.place = PlaceOfLastToken(ScriptReader.ScriptHandle);
        g_last.owner = ScriptOwner();
        g_last.word = LastToken(ScriptReader.ScriptHandle);
    }
    g_last.hint = g_hint;
    // Site and hint serve one error. They are dropped before the exit call, which may return or
    // unwind, so the next error cannot inherit them.
    g_siteGiven = false;
    g_hint.clear();
    if (error.box) ShowMessageBox(g_last.text.c_str(), g_last.caption.c_str());
    std::fprintf(stderr, "fatal content error %d: %s [%s] at %s\n", code, g_last.text.c_str(),
                 g_last.caption.c_str(), FormatContentErrorSite(g_last).c_str());
    sys::ExitProcess(code);
}

void LevelFatal(const ContentError& error, const char* subject, const char* word) {
    FatalContentError(error, subject, word);
    // The exit hook of a tool or a test may return; nothing after a fatal error may run.
    std::fflush(nullptr);
    std::_Exit(sys::ExitStatusOf(error.exitCode));
}

bool ContentErrorRaised() {
    return g_raised;
}
// g_last stays as it was, so LastContentError still gives the old report; ContentErrorRaised tells
// whether it is current.
void ClearContentError() {
    g_raised = false;
    g_lastIo = ContentErrorReport{};
    g_siteGiven = false;
    g_hint.clear();
}
const ContentErrorReport& LastContentError() {
    return g_last;
}
