#include "sys/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>

#include "sys/backend_internal.h"
#include "sys/input.h"
#include "sys/window_internal.h"
#include "sys/window_manual.h"
#include "sys/window_sdl.h"

namespace sys {
namespace {

std::mutex g_queueLock;
std::deque<Message> g_queue;
// Notified by every message queued, for the headless wait.
std::condition_variable g_queueFilled;
WindowProc g_proc = nullptr;
void* g_window = nullptr;
bool g_created = false;
bool g_destroyed = false;
bool g_goneFromOutside = false;
MinMaxInfo g_limits;

// Null back end state.
int g_nullWidth = 0, g_nullHeight = 0;
bool g_nullCursorInside = true;

// Last mouse position in window pixels, for the button messages.
int g_lastMouseX = 0, g_lastMouseY = 0;
bool g_pointerSeen = false;

std::atomic<int> g_termination{0};
std::atomic<bool> g_crashPending{false};
std::atomic<CrashEventHandler> g_crashHandler{nullptr};
std::atomic<PointerCoveredFn> g_pointerCovered{nullptr};

// Called by every pump before it looks at the queue.
void ServeCrashEvent() {
    if (!g_crashPending.exchange(false)) return;
    if (CrashEventHandler handler = g_crashHandler.load()) handler();
}

void Enqueue(uint32_t message, uintptr_t wParam, intptr_t lParam,
             const NativeEvent* native = nullptr) {
    {
        std::lock_guard<std::mutex> guard(g_queueLock);
        g_queue.push_back(
            Message{g_window, message, wParam, lParam, native ? *native : NativeEvent{}});
    }
    g_queueFilled.notify_one();
}

// SDL's headless drivers have no event wait of their own: SDL would wake every millisecond to
// poll them. Nothing arrives from them but what this process pushes, so after one pump the
// wait is on the message queue itself (other threads post into it).
void WaitHeadless(int timeoutMs) {
    detail::SdlPumpEvents();
    std::unique_lock<std::mutex> lock(g_queueLock);
    g_queueFilled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [] { return !g_queue.empty() || g_crashPending.load(); });
}

bool QueueEmpty() {
    std::lock_guard<std::mutex> guard(g_queueLock);
    return g_queue.empty();
}

// What differs between an SDL window and the null one (the memory-only window of the null
// back end, and the stand-in where SDL cannot make one).
struct WindowBackendOps {
    // False when the window cannot be made.
    bool (*create)(const char* title, int width, int height, void** window);
    void (*clientSize)(int* width, int* height);
    void (*show)();
    void (*raise)();
    bool (*headless)();
    void (*hide)();
    void (*destroy)();
    void (*pump)();
    // False when nothing will ever arrive: the null window has no events of its own.
    bool (*waitForEvent)(int timeoutMs);
    void (*waitMessage)(int timeoutMs);
    void (*setSizeLimits)(const MinMaxInfo& info);
    void (*setCursorVisible)(bool visible);
    bool (*cursorInClientArea)();
    void (*pushWake)();
    void (*inject)(const InputEvent& event);
    void (*sendPointerAgain)();
    void (*resendPointer)();
};

// The window's own, taken from the back end's when it is made; the null one until then.
const WindowBackendOps& Ops();

void ClientSize(int* width, int* height) {
    Ops().clientSize(width, height);
}

// Window pixels to game pixels through the display's view mapping, clamped to the game area
// (to the client area while no mapping is set).
void MapMouse(int x, int y, int* gameX, int* gameY) {
    const ViewMapping m = CurrentViewMapping();
    int limitW = 0, limitH = 0;
    if (m.outW > 0 && m.outH > 0 && m.gameW > 0 && m.gameH > 0) {
        x = static_cast<int>(static_cast<int64_t>(x - m.outX) * m.gameW / m.outW);
        y = static_cast<int>(static_cast<int64_t>(y - m.outY) * m.gameH / m.outH);
        limitW = m.gameW;
        limitH = m.gameH;
    } else {
        ClientSize(&limitW, &limitH);
    }
    *gameX = std::max(0, limitW > 0 ? std::min(x, limitW - 1) : x);
    *gameY = std::max(0, limitH > 0 ? std::min(y, limitH - 1) : y);
}

void OnTerminationSignal(int sig) {
    if (g_termination.exchange(1) != 0) {
        // Asked again while shutting down: end now.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

}  // namespace

intptr_t PackPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) |
                                 ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

intptr_t KeyLParam(const KeyInfo& key, bool down, int modifiers) {
    uint32_t l = 1;  // repeat count
    l |= (static_cast<uint32_t>(key.scanCode) & 0xFFu) << 16;
    if (key.extended) l |= kKeyExtendedBit;
    if (modifiers & kKeyModAlt) l |= kKeyContextBit;
    if (!down) l |= kKeyPreviousBit | kKeyTransitionBit;
    if (down && (modifiers & kKeyModRepeat)) l |= kKeyPreviousBit;
    return static_cast<intptr_t>(l);
}

namespace detail {

void LastPointer(int* x, int* y) {
    *x = g_lastMouseX;
    *y = g_lastMouseY;
}

void EnqueueNative(const NativeEvent& native) {
    Enqueue(WM_NULL, 0, 0, &native);
}

void ResendPointer() {
    Ops().resendPointer();
}

}  // namespace detail

namespace {

void SdlResendPointer() {
    if (!g_pointerSeen) return;
    InputEvent e;
    e.kind = InputEvent::MouseMove;
    e.a = g_lastMouseX;
    e.b = g_lastMouseY;
    detail::SdlPointerNow(&e.a, &e.b);
    detail::EnqueueTranslated(e);
}

void SdlSendPointerAgain() {
    int x = 0, y = 0;
    if (detail::SdlPointerNow(&x, &y)) {
        detail::EnqueueTranslated({InputEvent::MouseMove, x, y});
    } else {
        SdlResendPointer();
    }
}

}  // namespace

void SendPointerAgain() {
    Ops().sendPointerAgain();
}

namespace detail {

void EnqueueTranslated(const InputEvent& e, const NativeEvent* native) {
    switch (e.kind) {
        case InputEvent::Close:
            // A close request, never the quit itself: the procedure decides.
            Enqueue(WM_CLOSE, 0, 0, native);
            break;
        case InputEvent::FocusGained:
            Enqueue(WM_ACTIVATEAPP, 1, 0);
            Enqueue(WM_ACTIVATE, 1, 0, native);
            break;
        case InputEvent::FocusLost:
            Enqueue(WM_ACTIVATE, 0, 0, native);
            Enqueue(WM_ACTIVATEAPP, 0, 0);
            break;
        case InputEvent::Minimized:
            Enqueue(WM_SIZE, SIZE_MINIMIZED, 0, native);
            break;
        case InputEvent::Restored: {
            int w = 0, h = 0;
            ClientSize(&w, &h);
            Enqueue(WM_SIZE, SIZE_RESTORED, PackPoint(w, h), native);
            break;
        }
        case InputEvent::Moved:
            Enqueue(WM_MOVE, 0, PackPoint(e.a, e.b), native);
            break;
        case InputEvent::Exposed:
            Enqueue(WM_ERASEBKGND, 0, 0, native);
            break;
        case InputEvent::DisplayChanged:
            Enqueue(WM_DISPLAYCHANGE, 16, 0, native);
            break;
        case InputEvent::MouseMove: {
            g_lastMouseX = e.a;
            g_lastMouseY = e.b;
            g_pointerSeen = true;
            int x = 0, y = 0;
            MapMouse(e.a, e.b, &x, &y);
            Enqueue(WM_SETCURSOR, 0, 1 | (static_cast<intptr_t>(WM_MOUSEMOVE) << 16));
            Enqueue(WM_MOUSEMOVE, 0, PackPoint(x, y), native);
            break;
        }
        case InputEvent::ButtonDown:
        case InputEvent::ButtonUp: {
            const bool down = e.kind == InputEvent::ButtonDown;
            uint32_t message = 0;
            if (e.a == 1) message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (e.a == 3) message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (message == 0) break;  // middle and extra buttons are not used
            int x = 0, y = 0;
            MapMouse(g_lastMouseX, g_lastMouseY, &x, &y);
            Enqueue(message, 0, PackPoint(x, y), native);
            break;
        }
        case InputEvent::KeyDown:
        case InputEvent::KeyUp: {
            const bool down = e.kind == InputEvent::KeyDown;
            // The keyboard's buffer first: the procedure may poll for this key's number.
            FeedKeyEvent(e.a, down, (e.b & kKeyModRepeat) != 0);
            const KeyInfo key = LookupKey(e.a);
            const bool alt = (e.b & kKeyModAlt) != 0;
            // Alt combinations, F10 and Alt itself are system keys.
            const bool system = alt || key.virtualKey == VK_F10 || key.virtualKey == VK_MENU;
            uint32_t message =
                down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            Enqueue(message, key.virtualKey, KeyLParam(key, down, e.b), native);
            break;
        }
        case InputEvent::DeviceReset:
            break;
        case InputEvent::Destroyed:
            // As after an accepted close, but the window is already gone: nothing to hide.
            if (!g_created || g_destroyed) break;
            g_destroyed = true;
            g_goneFromOutside = true;
            Enqueue(WM_DESTROY, 0, 0, native);
            break;
    }
}

}  // namespace detail

namespace {

bool SdlCreate(const char* title, int width, int height, void** window) {
    *window = detail::SdlCreateWindow(title, width, height);
    return *window != nullptr;
}

void SdlShow() {
    detail::SdlShowWindow();
    if (detail::SdlHeadless()) {
        // Nobody activates a window without a desktop, and inactive windows run no frames.
        int w = 0, h = 0;
        ClientSize(&w, &h);
        Enqueue(WM_ACTIVATEAPP, 1, 0);
        Enqueue(WM_ACTIVATE, 1, 0);
        Enqueue(WM_SIZE, SIZE_RESTORED, PackPoint(w, h));
    }
}

void SdlWaitMessage(int timeoutMs) {
    // In slices, so a termination request is noticed.
    int left = timeoutMs;
    while (g_termination.load() == 0) {
        const int slice = (left < 0 || left > 100) ? 100 : left;
        if (detail::SdlHeadless())
            WaitHeadless(slice);
        else
            detail::SdlWaitEvent(slice);
        ServeCrashEvent();
        if (!QueueEmpty()) return;
        if (left >= 0) {
            left -= slice;
            if (left <= 0) return;
        }
    }
}

constexpr WindowBackendOps kSdlOps = {
    SdlCreate,
    detail::SdlClientSize,
    SdlShow,
    []() {
        if (!detail::SdlHeadless()) detail::SdlRaiseWindow();
    },
    detail::SdlHeadless,
    detail::SdlHideWindow,
    detail::SdlDestroyWindow,
    []() { detail::SdlPumpEvents(); },
    [](int timeoutMs) {
        detail::SdlWaitEvent(timeoutMs);
        return true;
    },
    SdlWaitMessage,
    detail::SdlSetSizeLimits,
    detail::SdlSetCursorVisible,
    detail::SdlCursorInClientArea,
    detail::SdlPushWakeEvent,
    detail::SdlPushEvent,
    SdlSendPointerAgain,
    SdlResendPointer,
};

constexpr WindowBackendOps kNullOps = {
    [](const char*, int width, int height, void** window) {
        *window = nullptr;
        g_nullWidth = width;
        g_nullHeight = height;
        return true;
    },
    [](int* width, int* height) {
        *width = g_nullWidth;
        *height = g_nullHeight;
    },
    []() {},
    []() {},
    []() { return false; },
    []() {},
    []() {},
    []() {},
    [](int) { return false; },
    [](int) {},
    [](const MinMaxInfo&) {},
    [](bool) {},
    []() { return g_nullCursorInside; },
    []() {},
    [](const InputEvent& event) { detail::EnqueueTranslated(event); },
    // The null window has no pointer of its own: only what a test injects.
    []() {},
    []() {},
};

// The table the next window is made with, chosen in SetBackend, and the one of the window
// there is (read by the threads that post a crash event).
constinit BackendTables<WindowBackendOps> g_backendOps{kSdlOps, kNullOps};
std::atomic<const WindowBackendOps*> g_ops{&kNullOps};

const WindowBackendOps& Ops() {
    return *g_ops.load(std::memory_order_relaxed);
}

}  // namespace

void SelectWindowBackend(Backend backend) {
    g_backendOps.Select(backend);
}

void* CreateMainWindow(const char* title, int width, int height, WindowProc proc) {
    g_proc = proc;
    g_created = true;
    g_destroyed = false;
    g_goneFromOutside = false;
    g_window = nullptr;
    const WindowBackendOps* ops = &g_backendOps.Chosen();
    // Where SDL cannot make the window, the null one stands in.
    if (!ops->create(title, width, height, &g_window)) {
        ops = &kNullOps;
        ops->create(title, width, height, &g_window);
    }
    g_ops.store(ops, std::memory_order_relaxed);
    return g_window;
}

void ShowMainWindow() {
    Ops().show();
}

void RaiseMainWindow() {
    Ops().raise();
}

bool IsHeadless() {
    return Ops().headless();
}

void ResetMainWindow() {
    Ops().destroy();
    std::lock_guard<std::mutex> guard(g_queueLock);
    g_queue.clear();
    g_proc = nullptr;
    g_window = nullptr;
    g_created = false;
    g_destroyed = false;
    g_goneFromOutside = false;
    g_ops.store(&kNullOps, std::memory_order_relaxed);
    g_limits = MinMaxInfo{};
    g_nullWidth = g_nullHeight = 0;
    g_nullCursorInside = true;
    g_lastMouseX = g_lastMouseY = 0;
    g_pointerSeen = false;
    g_crashPending.store(false);
    SetViewMapping(ViewMapping{});
}

bool PeekMessage(Message* out) {
    ServeCrashEvent();
    Ops().pump();
    std::lock_guard<std::mutex> guard(g_queueLock);
    if (g_queue.empty()) return false;
    if (out) *out = g_queue.front();
    return true;
}

bool GetMessage(Message* out) {
    Message m;
    for (;;) {
        ServeCrashEvent();
        {
            std::lock_guard<std::mutex> guard(g_queueLock);
            if (!g_queue.empty()) {
                m = g_queue.front();
                g_queue.pop_front();
                break;
            }
        }
        // Nothing will ever arrive on the null window: answer a null message.
        if (!Ops().waitForEvent(100)) break;
    }
    if (out) *out = m;
    return m.message != WM_QUIT;
}

void WaitMessage(int timeoutMs) {
    ServeCrashEvent();
    if (!QueueEmpty()) return;
    Ops().waitMessage(timeoutMs);
}

void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Enqueue(message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    Enqueue(WM_QUIT, static_cast<uintptr_t>(exitCode), 0);
}

intptr_t DispatchMessage(const Message& message) {
    if (message.message == WM_QUIT) return 0;
    const intptr_t result = SendMessage(message.message, message.wParam, message.lParam);
    if (message.message == WM_SIZE && message.wParam == SIZE_RESTORED) RefreshWindowLimits();
    return result;
}

intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (g_proc) return g_proc(g_window, message, wParam, lParam);
    return DefWindowProc(g_window, message, wParam, lParam);
}

intptr_t DefWindowProc(void*, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_CLOSE && g_created && !g_destroyed) {
        g_destroyed = true;
        // The SDL window itself stays until SDL ends: the display may still hold its renderer.
        Ops().hide();
        SendMessage(WM_DESTROY, 0, 0);
    }
    return 0;
}

bool WindowDestroyed() {
    return g_destroyed;
}

bool WindowGoneFromOutside() {
    return g_goneFromOutside;
}

void RefreshWindowLimits() {
    MinMaxInfo info = g_limits;
    const intptr_t r = SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    if (r != 0) return;
    g_limits = info;
    Ops().setSizeLimits(info);
}

void SetCursorVisible(bool visible) {
    Ops().setCursorVisible(visible);
}

bool CursorInClientArea() {
    if (!Ops().cursorInClientArea()) return false;
    const PointerCoveredFn covered = g_pointerCovered.load();
    if (!covered) return true;
    int x = 0, y = 0;
    MapMouse(g_lastMouseX, g_lastMouseY, &x, &y);
    return !covered(x, y);
}

void SetPointerCoveredTest(PointerCoveredFn covered) {
    g_pointerCovered.store(covered);
}

void InstallTerminationHandler() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TerminationRequested() {
    return g_termination.load() != 0;
}

void ResetTerminationRequest() {
    g_termination.store(0);
}

void SetCrashEventHandler(CrashEventHandler handler) {
    g_crashHandler.store(handler);
}

void PostCrashEvent() {
    g_crashPending.store(true);
    Ops().pushWake();
}

bool CrashEventPending() {
    return g_crashPending.load();
}

void GameToWindowPoint(int x, int y, int* windowX, int* windowY) {
    const ViewMapping m = CurrentViewMapping();
    if (m.outW > 0 && m.outH > 0 && m.gameW > 0 && m.gameH > 0) {
        // The middle of the window pixels that map onto the game pixel, so the forward
        // mapping's truncation lands on it again.
        x = m.outX + static_cast<int>((static_cast<int64_t>(x) * m.outW + m.outW / 2) / m.gameW);
        y = m.outY + static_cast<int>((static_cast<int64_t>(y) * m.outH + m.outH / 2) / m.gameH);
    }
    *windowX = x;
    *windowY = y;
}

void InjectEvent(const InputEvent& event) {
    Ops().inject(event);
}

void SetNullClientArea(int width, int height, bool cursorInside) {
    g_nullWidth = width;
    g_nullHeight = height;
    g_nullCursorInside = cursorInside;
}

}  // namespace sys
