// The real dialog back end: Dear ImGui draws the model of dialog.cpp over the presented image
// (sys/video's present overlay, after the view was copied, never into the work surface) and
// turns what the player does into the model's own operations.
//
// ImGui works in game pixels; its draw lists are mapped onto the view's output rectangle, so
// the dialogs scale with the view in full screen. It sees the window's SDL events as
// sys/window kept them in the messages: keys and typed text only while a dialog has the
// keyboard, the pointer always (our own mapping, since the view is scaled). Tab, Shift+Tab,
// Space, Enter and Escape stay the model's, as on the null back end. A click ImGui reports
// runs the procedure later, when the posts are applied, never inside the present.
//
// No ImGui frame runs while no dialog exists, nor when the display composes nothing
// (headless, unless a test reads the output back).
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "sys/dialog.h"
#include "sys/dialog_internal.h"
#include "sys/text.h"
#include "sys/video.h"
#include "sys/video_sdl.h"
#include "sys/window_sdl.h"

namespace sys {
namespace {

// The atlas and DialogTextWidth both load the font at this size, so measured widths match drawn
// ones. The caption padding below follows from it: (20 - 14) / 2 = 3 pixels above and below the
// text.
constexpr float kFontPixels = 14.0f;
// Caption bar = font + 2 x this: the model's kDialogCaptionHeight.
constexpr float kFramePaddingY = (kDialogCaptionHeight - kFontPixels) / 2;
// Also the caption icon's left offset, and counted twice by DialogTextPadding for buttons, so a
// change here moves all three together.
constexpr float kFramePaddingX = 4.0f;
// An edit without a limit takes what a posted text takes.
constexpr size_t kUnlimitedEditBytes = kDialogPostTextBytes - 1;
// A code-page byte is at most this many bytes of UTF-8.
constexpr size_t kUtf8PerCodePageByte = 3;
// Counts entries, not bytes. Utf8 empties the whole cache once it is exceeded, so texts that keep
// changing cannot make it grow without end.
constexpr size_t kConversionCacheLimit = 4096;
// A keyboard focus asked of ImGui takes a frame to arrive; it is not asked again sooner.
constexpr int kFocusRetryFrames = 2;
// Together with the gap this shifts a list view's first column by 12 + 4 = 16 pixels; DrawListView
// and DialogTextPadding must agree on that sum.
constexpr float kIconSize = 12.0f;
constexpr float kIconGap = 4.0f;
constexpr float kColumnPadding = 12.0f;
// Counted once for the left and once for the right edge in DialogListViewChrome.
constexpr float kListBorder = 1.0f;
// Ticks hang below the slider's frame: with a frame 14 + 2 x 3 = 20 pixels high they run from 20
// to 23.
constexpr float kTickLength = 3.0f;
// The index order is left, right, middle, as TrackMouse assigns it and as ImGui reads
// io.MouseDown.
constexpr int kMouseButtons = 3;

// An edit's text between frames, in two forms: the UTF-8 buffer ImGui edits and the code-page text
// it was taken from. Comparing the latter with the model tells a change made by the game from the
// player's own typing.
struct EditView {
    std::vector<char> buffer;
    std::string synced;  // the model's text as the buffer last took it
    // False until the first copy and again after a resize zeroed the buffer; it forces a refill
    // even when the model's text still equals synced.
    bool filled = false;
};

// What DrawListBox saw on the last frame. The starting values differ from what the model gives (-1
// is its "no selection", a count is not negative), so the first frame counts as a change and
// scrolls to the selection.
struct ListState {
    int selected = -2;
    int count = -1;
};

// ImGui's side of one dialog, keyed by handle in State::views. A handle carries its opening's
// generation, so a dialog reopened in the same slot starts with a fresh view.
struct WindowView {
    float x = -FLT_MAX, y = -FLT_MAX;  // where ImGui last had it
    std::unordered_map<int, EditView> edits;
    std::unordered_map<int, ListState> lists;
    // The State::frame value of the last focus request. Starting at -100 lets the first request
    // through even at frame 0, since 0 - (-100) is above kFocusRetryFrames.
    int focusAsked = -100;
};

// Actions noted while drawing and carried out by ImGuiDialogsApplyInput, because a click or a
// close may run a procedure that destroys the dialog being drawn.
enum class PendingKind : uint8_t { Click, CloseBox, Focus };
// Holds the handle rather than a pointer: an earlier entry's procedure may have destroyed the
// dialog by the time this one is applied. The control is 0 for a close box.
struct Pending {
    PendingKind kind;
    DialogHandle dialog;
    int control;
};

// Everything this back end keeps between frames. The present overlay and the message handlers
// share it without a lock, which holds because both run on the main thread.
struct State {
    bool started = false;
    // True while ImGui's platform and renderer parts are both set up for the renderer below; Feed
    // and BuildFonts test it before they touch either.
    bool rendererReady = false;
    SDL_Renderer* renderer = nullptr;
    // The code page the atlas was built for; DrawDialogs compares it with the current one to
    // notice a language change.
    int fontCodePage = 0;
    // Must outlive BuildFonts: ImGui keeps the pointer to the glyph ranges and reads it when the
    // atlas is built later.
    ImVector<ImWchar> ranges;
    // -FLT_MAX is ImGui's own mark for "no pointer" and stays until the first mouse motion;
    // PointerOverDialog tests for it.
    float mouseX = -FLT_MAX, mouseY = -FLT_MAX;
    bool mouseDown[kMouseButtons] = {};
    // Remembers a press until the next ImGui frame has seen it, so a press and release that both
    // fall between two frames still make a click.
    bool mousePressed[kMouseButtons] = {};
    bool wantMouse = false;  // the last frame's capture
    // Set when a renderer is released, cleared once ImGuiDialogsApplyInput knows the new view
    // size.
    bool recentre = false;
    DialogHandle lastTop = 0;
    // Counts ImGui frames, not presents: it stands still while no dialog is open.
    int frame = 0;
    std::unordered_map<DialogHandle, WindowView> views;
    std::vector<Pending> pending;
    std::unordered_map<std::string, std::string> utf8;
    int utf8CodePage = 0;
};

// Built at its first use, so no order of static initialisation between source files matters.
State& S() {
    static State s;
    return s;
}

// --- Texts ---------------------------------------------------------------------------------

std::string Utf8(const std::string& text) {
    State& s = S();
    // The same bytes mean other characters in another code page, so a language change makes every
    // cached conversion wrong and drops them all.
    if (s.utf8CodePage != DialogCodePage() || s.utf8.size() > kConversionCacheLimit) {
        s.utf8.clear();
        s.utf8CodePage = DialogCodePage();
    }
    auto it = s.utf8.find(text);
    if (it == s.utf8.end())
        it = s.utf8.emplace(text, CodePageToUtf8(DialogCodePage(), text.c_str())).first;
    // Returned by value on purpose: callers hold several results at once, and a later call may
    // clear the map.
    return it->second;
}

// Reads through a buffer of at least 259 + 1 bytes, so a limit of 0, as DrawControl passes, still
// yields up to 259 bytes of text; a limit of 1000 gives a buffer of 1001.
std::string ControlText(DialogHandle d, int control, size_t limit) {
    std::vector<char> text(std::max<size_t>(limit, kUnlimitedEditBytes) + 1);
    DialogGetText(d, control, text.data(), text.size());
    return text.data();
}

// The start of the UTF-8 character before byte end.
int PreviousCharStart(const char* text, int end) {
    // Bytes of the form 10xxxxxx continue a character, so the loop backs over them to its lead
    // byte. For a two-byte character ending at 2, byte 1 is a continuation and the result is 0.
    int i = end - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    // An end of 0 would give -1; the clamp keeps the result a valid offset.
    return std::max(i, 0);
}

// --- Fonts ---------------------------------------------------------------------------------

// The code page's characters as ImGui's glyph ranges (pairs, zero-terminated).
void RangesOf(int codePage, ImVector<ImWchar>* out) {
    out->clear();
    std::vector<char32_t> chars = CodePageRepertoire(codePage);
    chars.push_back(0xFFFD);  // what an invalid byte shows
    // Merging below looks only at the last range, so neighbouring characters must arrive in
    // ascending order.
    std::sort(chars.begin(), chars.end());
    for (char32_t c : chars) {
        // ImWchar may be 16 bits wide, and after the sort everything that follows is too large as
        // well.
        if (c > 0xFFFF) break;
        const auto w = static_cast<ImWchar>(c);
        // Extends the open range by one. The characters 65, 66, 67, 70 become the pairs 65-67 and
        // 70-70. A repeated character equals the last end, matches neither branch and is dropped.
        if (!out->empty() && (*out)[out->Size - 1] + 1 == w)
            (*out)[out->Size - 1] = w;
        else if (out->empty() || (*out)[out->Size - 1] != w) {
            // Pushed twice as the start and end of a new range; later neighbours overwrite the
            // second.
            out->push_back(w);
            out->push_back(w);
        }
    }
    out->push_back(0);
}

// Replaces the whole atlas. It must run outside an ImGui frame, since text already laid out would
// refer to the old glyphs: ImGuiDialogsStart calls it before any frame, DrawDialogs before
// NewFrame.
void BuildFonts(int codePage) {
    State& s = S();
    ImGuiIO& io = ImGui::GetIO();
    // The texture shows the old atlas. Once it is gone, the renderer part's next NewFrame uploads
    // a new one.
    if (s.rendererReady) ImGui_ImplSDLRenderer_DestroyFontsTexture();
    io.Fonts->Clear();
    RangesOf(codePage, &s.ranges);
    // Picks the face within a font collection, where one file holds several.
    int index = 0;
    const std::string file = InterfaceFontFile(codePage, &index);
    ImFontConfig config;
    config.FontNo = index;
    // Thousands of glyphs: one sample each keeps the atlas within a texture.
    if (IsDoubleByteCodePage(codePage)) config.OversampleH = 1;
    // Stays null when no readable file is found. Readability is checked first because ImGui treats
    // a font file it cannot open as a programming error and may assert.
    ImFont* font = nullptr;
    if (!file.empty() && access(file.c_str(), R_OK) == 0)
        font = io.Fonts->AddFontFromFileTTF(file.c_str(), kFontPixels, &config, s.ranges.Data);
    // ImGui's built-in font covers basic Latin text; other characters then show its fallback
    // glyph.
    if (!font) io.Fonts->AddFontDefault();
    // Recorded even after the fallback, so a missing font file is not looked for again on every
    // frame.
    s.fontCodePage = codePage;
}

// --- Icons, drawn in code ------------------------------------------------------------------

ImU32 Rgb(int r, int g, int b) {
    return IM_COL32(r, g, b, 255);
}

// A head and shoulders in a square of side n with its top-left corner at p. The colour is the
// caller's, so free and busy users share the shape.
void DrawPerson(ImDrawList* dl, ImVec2 p, float n, ImU32 colour) {
    dl->AddCircleFilled(ImVec2(p.x + n * 0.5f, p.y + n * 0.3f), n * 0.22f, colour);
    dl->AddRectFilled(ImVec2(p.x + n * 0.15f, p.y + n * 0.58f), ImVec2(p.x + n * 0.85f, p.y + n),
                      colour, n * 0.3f, ImDrawFlags_RoundCornersTop);
}

// The list views' images: open game, game with password, user, busy user, notice.
constexpr int kNoticeImage = 4;
// Draws in a kIconSize square from p down and right. An unknown image draws nothing, yet
// DrawListView still keeps its space, so the texts stay aligned.
void DrawListIcon(ImDrawList* dl, ImVec2 p, int image) {
    const float n = kIconSize;
    switch (image) {
        case 0:
            dl->AddCircleFilled(ImVec2(p.x + n / 2, p.y + n / 2), n * 0.42f, Rgb(40, 160, 60));
            break;
        case 1:
            dl->AddRectFilled(ImVec2(p.x + n * 0.15f, p.y + n * 0.45f),
                              ImVec2(p.x + n * 0.85f, p.y + n), Rgb(200, 160, 30));
            dl->AddCircle(ImVec2(p.x + n / 2, p.y + n * 0.42f), n * 0.25f, Rgb(120, 100, 30), 0, 2);
            break;
        case 2:
            DrawPerson(dl, p, n, Rgb(50, 90, 190));
            break;
        case 3:
            DrawPerson(dl, p, n, Rgb(150, 150, 150));
            dl->AddLine(ImVec2(p.x, p.y + n), ImVec2(p.x + n, p.y), Rgb(200, 40, 40), 2);
            break;
        case 4:
            dl->AddTriangleFilled(ImVec2(p.x + n / 2, p.y), ImVec2(p.x + n, p.y + n),
                                  ImVec2(p.x, p.y + n), Rgb(230, 150, 20));
            dl->AddLine(ImVec2(p.x + n / 2, p.y + n * 0.35f), ImVec2(p.x + n / 2, p.y + n * 0.7f),
                        Rgb(255, 255, 255), 1.5f);
            break;
        default:
            break;
    }
}

// The caption icons, by the game's icon number; an unknown one is a plain square.
void DrawCaptionIcon(ImDrawList* dl, ImVec2 p, int icon) {
    const float n = kIconSize;
    // The shared centre: the key's shaft lies on its height and the hourglass's two triangles meet
    // in it.
    const ImVec2 c(p.x + n / 2, p.y + n / 2);
    switch (icon) {
        case 204:  // text input: a pen
            dl->AddLine(ImVec2(p.x + 1, p.y + n - 1), ImVec2(p.x + n - 1, p.y + 1),
                        Rgb(60, 60, 160), 3);
            break;
        case 216:  // high scores: a cup
            dl->AddRectFilled(ImVec2(p.x + 2, p.y + 1), ImVec2(p.x + n - 2, p.y + n * 0.6f),
                              Rgb(220, 170, 30), 3, ImDrawFlags_RoundCornersBottom);
            dl->AddRectFilled(ImVec2(p.x + 3, p.y + n - 2), ImVec2(p.x + n - 3, p.y + n),
                              Rgb(160, 120, 20));
            break;
        case 219:  // options: three sliders
            // Lines at 2, 6 and 10 pixels down, with handles starting at 2, 5 and 8 pixels across,
            // so the three look set to different values.
            for (int i = 0; i < 3; ++i) {
                const float y = p.y + 2 + i * 4.0f;
                dl->AddLine(ImVec2(p.x, y), ImVec2(p.x + n, y), Rgb(90, 90, 90));
                dl->AddRectFilled(ImVec2(p.x + 2 + i * 3.0f, y - 1.5f),
                                  ImVec2(p.x + 5 + i * 3.0f, y + 1.5f), Rgb(40, 110, 200));
            }
            break;
        case 187:  // session: a key
            dl->AddCircle(ImVec2(p.x + 3.5f, c.y), 3, Rgb(180, 140, 20), 0, 2);
            dl->AddLine(ImVec2(p.x + 6, c.y), ImVec2(p.x + n, c.y), Rgb(180, 140, 20), 2);
            dl->AddLine(ImVec2(p.x + n - 2, c.y), ImVec2(p.x + n - 2, c.y + 3), Rgb(180, 140, 20),
                        2);
            break;
        case 202:  // search: a magnifier
            dl->AddCircle(ImVec2(p.x + 5, p.y + 5), 4, Rgb(60, 60, 60), 0, 2);
            dl->AddLine(ImVec2(p.x + 8, p.y + 8), ImVec2(p.x + n, p.y + n), Rgb(60, 60, 60), 2.5f);
            break;
        case 183:  // chat: a speech bubble
            dl->AddRectFilled(ImVec2(p.x, p.y + 1), ImVec2(p.x + n, p.y + n * 0.7f),
                              Rgb(60, 140, 210), 3);
            dl->AddTriangleFilled(ImVec2(p.x + 3, p.y + n * 0.65f),
                                  ImVec2(p.x + 7, p.y + n * 0.65f), ImVec2(p.x + 2, p.y + n),
                                  Rgb(60, 140, 210));
            break;
        case 199:  // messages: the lists' notice sign
            DrawListIcon(dl, p, kNoticeImage);
            break;
        case 232:  // connecting: an hourglass
            dl->AddTriangleFilled(ImVec2(p.x + 2, p.y), ImVec2(p.x + n - 2, p.y), c,
                                  Rgb(120, 90, 50));
            dl->AddTriangleFilled(c, ImVec2(p.x + n - 2, p.y + n), ImVec2(p.x + 2, p.y + n),
                                  Rgb(120, 90, 50));
            break;
        default:
            dl->AddRectFilled(p, ImVec2(p.x + n, p.y + n), Rgb(120, 120, 120));
            break;
    }
}

// --- The renderer ---------------------------------------------------------------------------

void ReleaseRenderer() {
    State& s = S();
    // Called by the video layer's release hook and by EnsureRenderer, possibly both for one
    // change. The second call does nothing, and the very first renderer does not ask for
    // recentring.
    if (!s.rendererReady) return;
    // This frees the font texture, so it has to run while the SDL renderer still exists; that is
    // why it is hooked to the release.
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    s.rendererReady = false;
    s.renderer = nullptr;
    // A display change comes with a new renderer: the dialogs stay, centred on the new view.
    s.recentre = true;
}

// Binds ImGui to the renderer being presented, and rebinds when that has changed. On false
// DrawDialogs draws nothing, and the next present tries again.
bool EnsureRenderer(SDL_Renderer* renderer) {
    State& s = S();
    if (s.rendererReady && s.renderer == renderer) return true;
    ReleaseRenderer();
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (!window) return false;
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) return false;
    if (!ImGui_ImplSDLRenderer_Init(renderer)) {
        // Undoes the half that succeeded; otherwise the next attempt would initialise the platform
        // part twice.
        ImGui_ImplSDL2_Shutdown();
        return false;
    }
    s.renderer = renderer;
    s.rendererReady = true;
    return true;
}

// --- Drawing a dialog -----------------------------------------------------------------------

struct EditContext {
    int codePage;
    size_t limit;
    // Points at a local of DrawEdit, valid only during its InputText call.
    const std::string* model;
    // Points into the EditView, so what the callback records here is still known on the next
    // frame.
    std::string* synced;
};

// InputText calls this for each kind of event asked for in DrawEdit's flags. The result matters
// for the character filter alone, where non-zero rejects the character.
int EditCallback(ImGuiInputTextCallbackData* data) {
    const auto* e = static_cast<const EditContext*>(data->UserData);
    switch (data->EventFlag) {
        // Characters below 0x80 pass without a lookup; above that, an empty encoding means the
        // code page has no such character.
        case ImGuiInputTextFlags_CallbackCharFilter:
            // A character the code page lacks cannot be typed.
            return data->EventChar >= 0x80 && EncodeCodePage(e->codePage, data->EventChar).empty();
        // While an edit is active ImGui works on its own copy and overlooks changes to our buffer,
        // so a text set by the game has to enter through the callback.
        case ImGuiInputTextFlags_CallbackAlways:
            // Changed by the game while being edited (a sent chat line emptied).
            if (*e->model != *e->synced) {
                data->DeleteChars(0, data->BufTextLen);
                data->InsertChars(0, CodePageToUtf8(e->codePage, e->model->c_str()).c_str());
                *e->synced = *e->model;
            }
            return 0;
        case ImGuiInputTextFlags_CallbackEdit:
            // The limit counts code-page bytes: what does not fit goes, from the cursor back.
            while (Utf8ToCodePage(e->codePage, data->Buf).size() > e->limit &&
                   data->BufTextLen > 0) {
                // With the cursor at the very start nothing lies before it, so the end of the text
                // is trimmed instead. With a limit of 5 and x typed into abcde after c, the text
                // abcxde loses the x and the older text stays whole.
                const int end = data->CursorPos > 0 ? data->CursorPos : data->BufTextLen;
                const int start = PreviousCharStart(data->Buf, end);
                // DeleteChars also updates the length and the cursor, which the loop reads again;
                // a whole character goes each time, so no broken UTF-8 is left.
                data->DeleteChars(start, end - start);
            }
            return 0;
        default:
            return 0;
    }
}

// True between the player's click into a control and the moment the model hears of it. DrawEdit
// needs this to avoid taking the focus back during that gap.
bool FocusPending(DialogHandle d, int control) {
    for (const Pending& p : S().pending)
        if (p.kind == PendingKind::Focus && p.dialog == d && p.control == control) return true;
    return false;
}

// Appends to the queue that ImGuiDialogsApplyInput empties, keeping the order of the player's
// actions.
void Later(PendingKind kind, DialogHandle d, int control) {
    S().pending.push_back({kind, d, control});
}

// Text flows from the model to the buffer while the edit is inactive, and from the buffer to the
// model when the player changes it. For focus the model decides: ImGui is asked to follow it, and
// a click into the edit is reported back as a request.
void DrawEdit(DialogHandle d, const DialogControlDef& c, WindowView& view, bool owner) {
    State& s = S();
    EditView& e = view.edits[c.id];
    size_t limit = DialogEditLimit(d, c.id);
    if (limit == 0) limit = kUnlimitedEditBytes;
    // Room for the worst case of three UTF-8 bytes per code-page byte plus the terminator: a limit
    // of 10 gives 31.
    const size_t capacity = limit * kUtf8PerCodePageByte + 1;
    // Also the first-time case, as a new view's buffer is empty. Afterwards the size differs only
    // when the game changed the limit.
    if (e.buffer.size() != capacity) {
        e.buffer.assign(capacity, 0);
        e.filled = false;
    }
    const std::string model = ControlText(d, c.id, limit);
    // Worked out ahead to know whether the edit is active before InputText runs. It matches
    // InputText's own id because label and id stack are the same.
    const ImGuiID id = ImGui::GetID("##edit");
    const bool active = ImGui::GetActiveID() == id;
    // An active edit is left alone here; EditCallback brings the model's changes into it.
    if (!active && (!e.filled || model != e.synced)) {
        const std::string utf8 = CodePageToUtf8(DialogCodePage(), model.c_str());
        std::snprintf(e.buffer.data(), e.buffer.size(), "%s", utf8.c_str());
        e.synced = model;
        e.filled = true;
    }
    // The focused control of a dialog that lacks the keyboard must not pull ImGui's focus to
    // itself.
    const bool wanted = owner && DialogFocusedControl(d) == c.id;
    // Waits while another item is active, such as a slider being dragged, and for the retry gap:
    // asked at frame 10, it may ask again at 13.
    if (wanted && !active && !ImGui::IsAnyItemActive() &&
        s.frame - view.focusAsked > kFocusRetryFrames) {
        // Applies to the next item submitted, so nothing may be drawn between this and InputText.
        ImGui::SetKeyboardFocusHere();
        view.focusAsked = s.frame;
    }
    EditContext context{DialogCodePage(), limit, &model, &e.synced};
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter |
                                ImGuiInputTextFlags_CallbackAlways |
                                ImGuiInputTextFlags_CallbackEdit;
    if (DialogIsPassword(d, c.id)) flags |= ImGuiInputTextFlags_Password;
    ImGui::SetNextItemWidth(static_cast<float>(c.width));
    const bool changed =
        ImGui::InputText("##edit", e.buffer.data(), e.buffer.size(), flags, EditCallback, &context);
    if (changed) {
        const std::string typed = Utf8ToCodePage(DialogCodePage(), e.buffer.data());
        // The model cuts the text to its limit. Reading it back below, rather than keeping typed,
        // makes synced equal to what the model really holds, so the callback does not take the cut
        // for a change by the game.
        DialogType(d, c.id, typed.c_str());
        e.synced = ControlText(d, c.id, limit);
    }
    // The player clicked into an edit the model has not focused; the model learns of it when input
    // is applied.
    if (ImGui::IsItemActivated() && !wanted) Later(PendingKind::Focus, d, c.id);
    // The model moved the focus away (Tab, a click elsewhere): ImGui lets the edit go too.
    if (ImGui::IsItemActive() && !wanted && !ImGui::IsItemActivated() && !FocusPending(d, c.id))
        ImGui::ClearActiveID();
}

// The pick goes to the model at once, as it is plain state; the focus change waits in the queue.
void DrawDropDown(DialogHandle d, const DialogControlDef& c) {
    const int selected = DialogSelectedItem(d, c.id);
    const std::string preview = selected >= 0 ? Utf8(DialogItemText(d, c.id, selected)) : "";
    ImGui::SetNextItemWidth(static_cast<float>(c.width));
    // False while the list is closed, and EndCombo may be called only after true.
    if (!ImGui::BeginCombo("##drop", preview.c_str())) return;
    const int count = DialogItemCount(d, c.id);
    for (int i = 0; i < count; ++i) {
        // Items may have equal texts, which would otherwise share one ImGui id.
        ImGui::PushID(i);
        if (ImGui::Selectable(Utf8(DialogItemText(d, c.id, i)).c_str(), i == selected)) {
            DialogPick(d, c.id, i);
            Later(PendingKind::Focus, d, c.id);
        }
        // Only as the list opens; on later frames it would undo the player's scrolling.
        if (i == selected && ImGui::IsWindowAppearing()) ImGui::SetScrollHereY();
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void DrawSlider(DialogHandle d, const DialogControlDef& c) {
    int low = 0, high = 0, tick = 0;
    DialogSliderRange(d, c.id, &low, &high, &tick);
    int position = DialogSliderPosition(d, c.id);
    const float frame = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(static_cast<float>(c.width));
    // True only on a frame where the value changed, so a still slider sends nothing to the model.
    if (ImGui::SliderInt("##slider", &position, low, high, "%d")) {
        DialogPick(d, c.id, position);
        Later(PendingKind::Focus, d, c.id);
    }
    // A tick of 0 would loop for ever below, and an empty range would divide by zero.
    if (tick <= 0 || high <= low) return;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float grab = style.GrabMinSize;
    // The way the grab's centre can travel: the width less the padding on both sides and half a
    // grab at each end. In a range 0 to 10 with tick 5 the marks fall at 0, half and all of it.
    const float span = static_cast<float>(c.width) - grab - 2 * style.FramePadding.x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int t = low; t <= high; t += tick) {
        const float x = min.x + style.FramePadding.x + grab / 2 +
                        span * static_cast<float>(t - low) / static_cast<float>(high - low);
        dl->AddLine(ImVec2(x, min.y + frame), ImVec2(x, min.y + frame + kTickLength),
                    ImGui::GetColorU32(ImGuiCol_Text));
    }
}

// A list box: the newest selection is scrolled into view; long lines scroll sideways.
void DrawListBox(DialogHandle d, const DialogControlDef& c, WindowView& view) {
    ListState& state = view.lists[c.id];
    const int count = DialogItemCount(d, c.id);
    const int selected = DialogSelectedItem(d, c.id);
    // Scrolls only when the selection or the count changed since the last frame; doing so every
    // time would pull the player back from older lines.
    const bool follow = selected != state.selected || count != state.count;
    state.selected = selected;
    state.count = count;
    // Converted and measured before the child window begins, because its content width must be set
    // in advance.
    std::vector<std::string> lines;
    // The game's extent is a minimum: a line that needs more widens the scroll range further.
    float widest = static_cast<float>(DialogHorizontalExtent(d, c.id));
    for (int i = 0; i < count; ++i) {
        lines.push_back(Utf8(DialogItemText(d, c.id, i)));
        widest = std::max(widest, ImGui::CalcTextSize(lines.back().c_str()).x +
                                      2 * ImGui::GetStyle().ItemSpacing.x);
    }
    // Taken by the next window begun, here the child; a height of 0 leaves that to the content.
    ImGui::SetNextWindowContentSize(ImVec2(widest, 0));
    ImGui::BeginChild("##list", ImVec2(static_cast<float>(c.width), static_cast<float>(c.height)),
                      true, ImGuiWindowFlags_HorizontalScrollbar);
    for (int i = 0; i < count; ++i) {
        ImGui::PushID(i);
        if (ImGui::Selectable(lines[i].c_str(), i == selected)) {
            DialogPick(d, c.id, i);
            Later(PendingKind::Focus, d, c.id);
        }
        // 1.0 aligns the line with the bottom edge, so the lines before it stay visible.
        if (follow && i == selected) ImGui::SetScrollHereY(1.0f);
        ImGui::PopID();
    }
    // Needed whatever BeginChild returned, unlike EndCombo and EndTable.
    ImGui::EndChild();
}

void DrawListView(DialogHandle d, const DialogControlDef& c) {
    const ImVec2 size(static_cast<float>(c.width), static_cast<float>(c.height));
    const int columns = ListColumnCount(d, c.id);
    // An ImGui table needs at least one column; until the game adds one, an empty frame keeps the
    // place.
    if (columns <= 0) {
        ImGui::BeginChild("##view", size, true);
        ImGui::EndChild();
        return;
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                  ImGuiTableFlags_SizingFixedFit;
    // False when the table is clipped away; EndTable must then be skipped.
    if (!ImGui::BeginTable("##view", columns, flags, size)) return;
    // Keeps the header row in place while the rows scroll; it has to come before the first row.
    ImGui::TableSetupScrollFreeze(0, 1);
    const int rows = ListRowCount(d, c.id);
    for (int col = 0; col < columns; ++col) {
        const std::string header = Utf8(ListColumnHeader(d, c.id, col));
        // As wide as its widest text, header or row, so no row is cut short.
        float text = ImGui::CalcTextSize(header.c_str()).x;
        for (int r = 0; r < rows; ++r)
            text =
                std::max(text, ImGui::CalcTextSize(Utf8(ListItemText(d, c.id, r, col)).c_str()).x);
        // For a widest text of 50 pixels this gives 62, and 78 in the first column with its icon.
        // DialogTextPadding repeats the sum and must change with it.
        float width = text + kColumnPadding;
        if (col == 0) width += kIconSize + kIconGap;
        ImGui::TableSetupColumn(header.c_str(), ImGuiTableColumnFlags_WidthFixed, width);
        // The first width holds only at the table's first frame; a longer row later widens it.
        if (ImGui::GetCurrentTable()->Columns[col].WidthRequest < width)
            ImGui::TableSetColumnWidth(col, width);
    }
    ImGui::TableHeadersRow();
    const int selected = ListSelectedRow(d, c.id);
    for (int r = 0; r < rows; ++r) {
        ImGui::TableNextRow();
        ImGui::PushID(r);
        for (int col = 0; col < columns; ++col) {
            ImGui::TableSetColumnIndex(col);
            const std::string text = Utf8(ListItemText(d, c.id, r, col));
            if (col == 0) {
                // Remembered because the Selectable moves ImGui's cursor on, while icon and text
                // belong at its start.
                const ImVec2 at = ImGui::GetCursorScreenPos();
                // Covers the whole row, so a click in any column selects it. It comes first so
                // that the icon and the texts are painted over its highlight.
                if (ImGui::Selectable("##row", r == selected,
                                      ImGuiSelectableFlags_SpanAllColumns)) {
                    DialogPick(d, c.id, r);
                    Later(PendingKind::Focus, d, c.id);
                }
                DrawListIcon(ImGui::GetWindowDrawList(), ImVec2(at.x, at.y + 1),
                             ListItemImage(d, c.id, r));
                // Returns to the row's line; the cursor is then set 16 pixels right of the start,
                // past the icon.
                ImGui::SameLine(0, 0);
                ImGui::SetCursorScreenPos(ImVec2(at.x + kIconSize + kIconGap, at.y));
            } else if (ListColumnAlignOf(d, c.id, col) == DialogColumnAlign::Centre) {
                // With 90 pixels available and a text of 50 the shift is 20. A text wider than the
                // column stays at the left, so its beginning remains readable.
                const float free =
                    ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(text.c_str()).x;
                if (free > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free / 2);
            }
            ImGui::TextUnformatted(text.c_str());
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// Expects DrawDialog to have placed the cursor, pushed the control's id and set its disabled
// state. Anything that could run a procedure is only queued.
void DrawControl(DialogHandle d, const DialogControlDef& c, WindowView& view, bool owner) {
    const std::string text = Utf8(ControlText(d, c.id, 0));
    const ImVec2 size(static_cast<float>(c.width), static_cast<float>(c.height));
    switch (c.kind) {
        case DialogControlKind::Static:
            // The wrap position is measured from the window's left edge, hence the control's x
            // plus its width.
            ImGui::PushTextWrapPos(static_cast<float>(c.x + c.width));
            ImGui::TextUnformatted(text.c_str());
            ImGui::PopTextWrapPos();
            return;
        case DialogControlKind::Button:
        case DialogControlKind::Toggle: {
            // Held in a constant so that the colour's push and pop below cannot disagree.
            const bool checked =
                c.kind == DialogControlKind::Toggle && DialogButtonChecked(d, c.id);
            if (checked)
                ImGui::PushStyleColor(ImGuiCol_Button,
                                      ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            // The hidden suffix gives a button without text a usable id; the control id pushed by
            // DrawDialog keeps equal captions apart.
            if (ImGui::Button((text + "##button").c_str(), size))
                Later(PendingKind::Click, d, c.id);
            if (checked) ImGui::PopStyleColor();
            return;
        }
        case DialogControlKind::Edit:
            DrawEdit(d, c, view, owner);
            return;
        case DialogControlKind::DropDown:
            DrawDropDown(d, c);
            return;
        case DialogControlKind::Slider:
            DrawSlider(d, c);
            return;
        case DialogControlKind::ListBox:
            DrawListBox(d, c, view);
            return;
        case DialogControlKind::ListView:
            DrawListView(d, c);
            return;
    }
}

// Draws one dialog and settles its position both ways: a move by the game is forced on ImGui
// before the window begins, a drag is reported to the model after it ends.
void DrawDialog(DialogHandle d, bool owner) {
    State& s = S();
    WindowView& view = s.views[d];
    int x = 0, y = 0, w = 0, h = 0;
    DialogPosition(d, &x, &y, &w, &h);
    // Forced only when the model's position differs from ImGui's last one. Setting it on every
    // frame would work against a drag in progress.
    if (view.x != static_cast<float>(x) || view.y != static_cast<float>(y))
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)),
                                ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w), static_cast<float>(h)),
                             ImGuiCond_Always);
    // Room for the caption icon before the text.
    const std::string title = "    " + Utf8(DialogCaption(d)) + "###dialog" + std::to_string(d);
    // ImGui clears this when the close box is clicked.
    bool open = true;
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin(title.c_str(), &open, flags)) {
        const ImVec2 origin = ImGui::GetWindowPos();
        // ImGui clips content to the area below the caption, so the icon needs a wider rectangle;
        // false means it replaces the current one rather than intersecting with it.
        ImGui::PushClipRect(origin, ImVec2(origin.x + w, origin.y + h), false);
        DrawCaptionIcon(
            ImGui::GetWindowDrawList(),
            ImVec2(origin.x + kFramePaddingX, origin.y + (kDialogCaptionHeight - kIconSize) / 2),
            DialogIcon(d));
        ImGui::PopClipRect();
        // 0 when another dialog or the game has the keyboard, so no focus outline is drawn.
        const int focused = owner ? DialogFocusedControl(d) : 0;
        for (size_t i = 0; i < DialogControlCount(d); ++i) {
            const DialogControlDef* c = DialogControlAt(d, i);
            if (!c || c->hidden) continue;
            // Control positions leave out the caption: a y of 5 becomes 25 in the window.
            ImGui::SetCursorPos(
                ImVec2(static_cast<float>(c->x), static_cast<float>(kDialogCaptionHeight + c->y)));
            // Lets controls of one dialog share fixed labels such as ##edit or ##list without
            // sharing ImGui state.
            ImGui::PushID(c->id);
            ImGui::BeginDisabled(!DialogControlEnabled(d, c->id));
            DrawControl(d, *c, view, owner);
            ImGui::EndDisabled();
            ImGui::PopID();
            // Edits show their own cursor. For the rest the outline is drawn one pixel outside the
            // control, since ImGui does not know the model's focus.
            if (c->id == focused && c->kind != DialogControlKind::Edit) {
                const ImVec2 a(origin.x + c->x - 1, origin.y + kDialogCaptionHeight + c->y - 1);
                ImGui::GetWindowDrawList()->AddRect(a,
                                                    ImVec2(a.x + c->width + 2, a.y + c->height + 2),
                                                    ImGui::GetColorU32(ImGuiCol_NavHighlight));
            }
            // A procedure never runs here, so the dialog cannot go while it is drawn.
        }
    }
    // Read before End, while this is still the current window.
    const ImVec2 at = ImGui::GetWindowPos();
    ImGui::End();
    // The pointer is scaled, so a drag can leave fractions: 100.6 becomes 101. The model holds
    // whole pixels, and the view stores the same rounded value so that rounding alone does not
    // force the position next time.
    const int nx = static_cast<int>(std::lround(at.x)), ny = static_cast<int>(std::lround(at.y));
    if (nx != x || ny != y) DialogMove(d, nx, ny);  // dragged by its caption
    view.x = static_cast<float>(nx);
    view.y = static_cast<float>(ny);
    if (!open) Later(PendingKind::CloseBox, d, 0);
}

// ImGui's draw lists in game pixels onto the view's output rectangle.
void MapDrawData(ImDrawData* data, SDL_Renderer* renderer, int gameW, int gameH) {
    const VideoRect out = VideoOutputRect();
    // With a 640 wide game shown from 320 to 1600 the scale is 2, so game x 100 lands at 320 + 200
    // = 520.
    const float sx = static_cast<float>(out.right - out.left) / static_cast<float>(gameW);
    const float sy = static_cast<float>(out.bottom - out.top) / static_cast<float>(gameH);
    const float ox = static_cast<float>(out.left), oy = static_cast<float>(out.top);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        ImDrawList* list = data->CmdLists[n];
        // Changed in place, which works once per frame because Render rebuilds the lists; a second
        // pass would scale them twice.
        for (ImDrawVert& v : list->VtxBuffer) {
            v.pos.x = ox + v.pos.x * sx;
            v.pos.y = oy + v.pos.y * sy;
        }
        for (ImDrawCmd& cmd : list->CmdBuffer) {
            // Clip rectangles hold left, top, right and bottom and must move with the vertices, or
            // the content would be cut at its unscaled place.
            cmd.ClipRect.x = ox + cmd.ClipRect.x * sx;
            cmd.ClipRect.y = oy + cmd.ClipRect.y * sy;
            cmd.ClipRect.z = ox + cmd.ClipRect.z * sx;
            cmd.ClipRect.w = oy + cmd.ClipRect.w * sy;
        }
    }
    // The coordinates are now output pixels, so the display size has to be the output's and the
    // scale 1; the renderer part clips and scales by these.
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    data->DisplayPos = ImVec2(0, 0);
    data->DisplaySize = ImVec2(static_cast<float>(ow), static_cast<float>(oh));
    data->FramebufferScale = ImVec2(1, 1);
}

bool PointerOverDialog() {
    const State& s = S();
    // No motion has been seen yet, and converting this value to int would be undefined.
    if (s.mouseX == -FLT_MAX) return false;
    // The last frame's capture covers what reaches beyond a dialog, such as an open drop-down
    // list.
    return DialogAt(static_cast<int>(s.mouseX), static_cast<int>(s.mouseY)) != 0 || s.wantMouse;
}

// The present overlay: one ImGui frame over the copied view.
void DrawDialogs(SDL_Renderer* renderer) {
    State& s = S();
    // Clearing the capture matters: left over from the last dialog, it would go on taking the
    // game's clicks.
    if (!s.started || DialogOpenCount() == 0) {
        s.wantMouse = false;
        return;
    }
    const ViewMapping m = CurrentViewMapping();
    if (m.gameW <= 0 || m.gameH <= 0 || !EnsureRenderer(renderer)) return;
    // Before the NewFrame calls, so the new atlas is uploaded and used within this same frame.
    if (s.fontCodePage != DialogCodePage()) BuildFonts(DialogCodePage());
    ImGui_ImplSDLRenderer_NewFrame();
    // Sets the display size and pointer from the real window; the lines below overwrite them in
    // game pixels and therefore have to follow it.
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(m.gameW), static_cast<float>(m.gameH));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.MousePos = ImVec2(s.mouseX, s.mouseY);
    for (int i = 0; i < kMouseButtons; ++i) {
        // A press released before this frame still shows as down here and as up on the next one,
        // which ImGui reads as a click.
        io.MouseDown[i] = s.mouseDown[i] || s.mousePressed[i];
        s.mousePressed[i] = false;
    }
    // The window's cursor is hidden over the game (always in full screen): ImGui draws one.
    io.MouseDrawCursor = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE && PointerOverDialog();
    ImGui::NewFrame();
    const DialogHandle owner = DialogKeyboardFocus();
    const DialogHandle top = DialogByDepth(DialogOpenCount() - 1);
    for (int i = 0; i < DialogOpenCount(); ++i) {
        const DialogHandle d = DialogByDepth(i);
        if (!DialogVisible(d)) continue;
        // ImGui keeps its own stacking order. It is told only when the model's top dialog changes,
        // as asking every frame would take the focus from open popups.
        if (d == top && top != s.lastTop) ImGui::SetNextWindowFocus();
        DrawDialog(d, d == owner);
    }
    s.lastTop = top;
    ImGui::Render();
    // Kept for the messages that arrive before the next frame.
    s.wantMouse = io.WantCaptureMouse;
    ++s.frame;
    // What gone dialogs left behind.
    for (auto it = s.views.begin(); it != s.views.end();)
        it = DialogExists(it->first) ? std::next(it) : s.views.erase(it);
    // Valid only after Render, which is why the mapping to the output comes last.
    ImDrawData* data = ImGui::GetDrawData();
    MapDrawData(data, renderer, m.gameW, m.gameH);
    ImGui_ImplSDLRenderer_RenderDrawData(data);
}

// --- Input ---------------------------------------------------------------------------------

void TrackMouse(const SDL_Event& ev) {
    State& s = S();
    int x = 0, y = 0;
    switch (ev.type) {
        case SDL_MOUSEMOTION:
            x = ev.motion.x;
            y = ev.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The position is the last motion's: SDL sends one before a click elsewhere.
            const int button = ev.button.button == SDL_BUTTON_LEFT     ? 0
                               : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                               : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                       : -1;
            // Other buttons have no slot in the arrays and are ignored.
            if (button >= 0) {
                const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
                s.mouseDown[button] = down;
                if (down) s.mousePressed[button] = true;
            }
            return;
        }
        default:
            return;
    }
    const ViewMapping m = CurrentViewMapping();
    // The reverse of MapDrawData: with the view at 320, 1280 wide, and a 640 wide game, window x
    // 520 gives (520 - 320) * 640 / 1280 = 100. The test also prevents a division by zero.
    if (m.outW > 0 && m.outH > 0 && m.gameW > 0 && m.gameH > 0) {
        s.mouseX = static_cast<float>(x - m.outX) * static_cast<float>(m.gameW) /
                   static_cast<float>(m.outW);
        s.mouseY = static_cast<float>(y - m.outY) * static_cast<float>(m.gameH) /
                   static_cast<float>(m.outH);
    } else {
        s.mouseX = static_cast<float>(x);
        s.mouseY = static_cast<float>(y);
    }
}

// Keys the model reads itself never reach ImGui as presses.
bool ModelsKey(SDL_Scancode code) {
    // ImGui's keyboard navigation would act on these too, so one press would count twice.
    return code == SDL_SCANCODE_TAB || code == SDL_SCANCODE_RETURN ||
           code == SDL_SCANCODE_KP_ENTER || code == SDL_SCANCODE_ESCAPE ||
           code == SDL_SCANCODE_SPACE;
}

void Feed(const SDL_Event& ev) {
    // ImGui's SDL part has no state before it is initialised, so earlier events are dropped.
    if (S().rendererReady) ImGui_ImplSDL2_ProcessEvent(&ev);
}

bool KeyMessage(const Message& m, const SDL_Event* ev) {
    const DialogHandle owner = DialogKeyboardFocus();
    // A message may carry no SDL event; the model still handles its key, ImGui just does not see
    // it.
    const bool key = ev && (ev->type == SDL_KEYDOWN || ev->type == SDL_KEYUP);
    if (owner == 0) {
        if (key && ev->type == SDL_KEYUP) Feed(*ev);  // no key stays down in ImGui
        return false;
    }
    // Releases pass even for the model's own keys, so a key held while the focus moved cannot stay
    // down in ImGui.
    if (key && (ev->type == SDL_KEYUP || !ModelsKey(ev->key.keysym.scancode))) Feed(*ev);
    // Shift is known from the SDL event alone. DialogModelKey would read this as a plain Tab and
    // move forward, so it must be caught first.
    if (m.message == WM_KEYDOWN && m.wParam == VK_TAB && key && (ev->key.keysym.mod & KMOD_SHIFT)) {
        DialogPressKey(owner, DialogKey::ShiftTab);
        return true;
    }
    return DialogModelKey(m);
}

}  // namespace

bool ImGuiDialogsStart() {
    State& s = S();
    // A repeated start succeeds without creating a second context.
    if (s.started) return true;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no file names ImGui writes neither settings nor a log to disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Keyboard navigation serves the keys the model leaves to ImGui, such as the arrows; the
    // second flag keeps ImGui from changing the window's cursor.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
    // A drag that starts inside a dialog's body must not move it.
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.FrameRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameBorderSize = 1;
    // Makes ImGui's title bar 14 + 2 x 3 = 20 pixels high, the caption height DrawDialog adds when
    // it places controls.
    style.FramePadding = ImVec2(kFramePaddingX, kFramePaddingY);
    style.Colors[ImGuiCol_WindowBg].w = 1.0f;
    BuildFonts(DialogCodePage());
    SetPresentOverlay(DrawDialogs);
    // Lets ImGui free its texture before the video layer destroys the renderer it belongs to.
    SetRendererReleaseHook(ReleaseRenderer);
    s.started = true;
    return true;
}

// Measures a text as the dialogs would draw it, with an atlas of its own, so the shared one is
// untouched. Returns -1 when the font cannot be read or built; covered then stays false, and
// otherwise tells whether the font has a glyph for each character collected.
float DialogTextWidth(int codePage, const char* text, bool* covered) {
    *covered = false;
    int index = 0;
    const std::string file = InterfaceFontFile(codePage, &index);
    if (file.empty() || access(file.c_str(), R_OK) != 0) return -1;
    const std::string utf8 = CodePageToUtf8(codePage, text ? text : "");
    std::vector<ImWchar> chars;
    for (size_t at = 0, length = 0; at < utf8.size(); at += length) {
        const char32_t c = DecodeUtf8(utf8.c_str() + at, &length);
        // A length of 0 would repeat the same position for ever.
        if (length == 0) break;
        if (c <= 0xFFFF) chars.push_back(static_cast<ImWchar>(c));
    }
    // Only the text's own glyphs: the advances are the same as in the dialogs' whole atlas.
    ImVector<ImWchar> ranges;
    // One range per character, start and end equal; order and repeats do not matter for this
    // throwaway atlas.
    for (ImWchar c : chars) {
        ranges.push_back(c);
        ranges.push_back(c);
    }
    ranges.push_back(0);
    ImFontAtlas atlas;
    ImFontConfig config;
    config.FontNo = index;
    // An empty text passes null, for which ImGui takes its default ranges instead of an empty
    // list.
    ImFont* font = atlas.AddFontFromFileTTF(file.c_str(), kFontPixels, &config,
                                            chars.empty() ? nullptr : ranges.Data);
    if (!font || !atlas.Build()) return -1;
    *covered = std::all_of(chars.begin(), chars.end(),
                           [&](ImWchar c) { return font->FindGlyphNoFallback(c) != nullptr; });
    // As ImGui::CalcTextSize rounds it.
    return std::ceil(font->CalcTextSizeA(kFontPixels, FLT_MAX, 0, utf8.c_str()).x);
}

// What drawing adds to a text's own width: 8 pixels for buttons, 12 for a list view column and 28
// for the first one with its icon.
float DialogTextPadding(DialogControlKind kind, bool firstColumn) {
    switch (kind) {
        case DialogControlKind::Button:
        case DialogControlKind::Toggle:
            return 2 * kFramePaddingX;
        case DialogControlKind::ListView:
            return kColumnPadding + (firstColumn ? kIconSize + kIconGap : 0);
        default:
            return 0;
    }
}

float DialogListViewChrome() {
    // Read from a default style, so no ImGui context is needed. ImGuiDialogsStart leaves the
    // scrollbar size alone; setting it there would have to be repeated here.
    return ImGuiStyle().ScrollbarSize + 2 * kListBorder;
}

bool ImGuiDialogsCanShow() {
    return S().started && VideoSdlRenderer() != nullptr;
}

// On false the outputs are left untouched.
bool ImGuiDialogsViewSize(int* width, int* height) {
    const ViewMapping m = CurrentViewMapping();
    if (!VideoSdlRenderer() || m.gameW <= 0 || m.gameH <= 0) return false;
    *width = m.gameW;
    *height = m.gameH;
    return true;
}

// True means the game must not see the message. Keys follow the keyboard focus, the pointer what
// lies under it or ImGui's capture.
bool ImGuiDialogsForward(const Message& m) {
    State& s = S();
    SDL_Event event;
    const SDL_Event* ev = nullptr;
    if (m.native.present) {
        // Copied into a real SDL_Event, since the message stores plain bytes.
        std::memcpy(&event, m.native.bytes, sizeof event);
        ev = &event;
        // Done for messages the game will get as well, so the pointer is already right when it
        // reaches a dialog.
        TrackMouse(event);
    }
    if (DialogOpenCount() == 0) s.wantMouse = false;
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return KeyMessage(m, ev);
        // Carries SDL events without a game message of their own; typed text and the wheel are the
        // two used here.
        case WM_NULL:
            if (!ev) return false;
            if (ev->type == SDL_TEXTINPUT) {
                if (DialogKeyboardFocus() == 0) return false;
                Feed(*ev);
                return true;
            }
            if (ev->type == SDL_MOUSEWHEEL && PointerOverDialog()) {
                Feed(*ev);
                return true;
            }
            return false;
        // Fed to ImGui but not consumed, so the game hears of the activation too.
        case WM_ACTIVATE:
            if (ev) Feed(*ev);  // the window's own focus
            return false;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            const int x = LowWord(m.lParam), y = HighWord(m.lParam);
            // Taken before DialogPointerDown, which may change the stacking and the focus.
            const bool hit = DialogAt(x, y) != 0;
            // Over an open drop-down list beyond its dialog the click is ImGui's alone.
            if (hit || !s.wantMouse) DialogPointerDown(x, y);
            return hit || s.wantMouse;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // The capture keeps a drag that left its dialog, and the release ending it, away from
            // the game.
            return DialogAt(LowWord(m.lParam), HighWord(m.lParam)) != 0 || s.wantMouse;
        default:
            return false;
    }
}

void ImGuiDialogsApplyInput() {
    State& s = S();
    int w = 0, h = 0;
    // The request stays set until the new display knows its size, so it is not lost in between.
    if (s.recentre && ImGuiDialogsViewSize(&w, &h)) {
        s.recentre = false;
        for (int i = 0; i < DialogOpenCount(); ++i) {
            const DialogHandle d = DialogByDepth(i);
            int dw = 0, dh = 0;
            DialogPosition(d, nullptr, nullptr, &dw, &dh);
            // A 300 wide dialog in a 640 wide view goes to x = 170.
            DialogMove(d, (w - dw) / 2, (h - dh) / 2);
        }
    }
    std::vector<Pending> pending;
    // The queue is emptied before any procedure runs. One may lead to drawing and so to new
    // entries, which would otherwise disturb the loop; they wait for the next call.
    pending.swap(s.pending);
    for (const Pending& p : pending) {
        switch (p.kind) {
            case PendingKind::Click:
                DialogClick(p.dialog, p.control);
                break;
            case PendingKind::CloseBox:
                DialogCloseBox(p.dialog);
                break;
            case PendingKind::Focus:
                DialogSetFocus(p.dialog, p.control);
                break;
        }
    }
}

}  // namespace sys
