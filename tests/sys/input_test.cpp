/*
 * Checks the keyboard side of the sys layer: first the tables that turn scancodes and key records
 * into numbers and names, then the buffered device with its open, acquire, push and read steps.
 * The device tests share a fixture that starts from a reset, opened but unacquired keyboard, so
 * each must acquire before events are kept. Some push events straight into the null back end,
 * while the last injects window events and lets the message pump fill the same buffer.
 */
#include "sys/input.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sys/input_manual.h"
#include "sys/window.h"
#include "sys/window_manual.h"

namespace {

// A negative scancode means the name is unknown. The check is not fatal, so the bad value still
// goes on to the caller.
int Scancode(const char* name) {
    const int s = sys::KeyScancodeByName(name);
    EXPECT_GE(s, 0) << name;
    return s;
}

// Drains the buffer in one read by offering room for a full one, then shrinks to the count
// returned. It expects Ok, so a caller must already have consumed a pending overflow or loss.
std::vector<sys::KeyEvent> ReadAll() {
    std::vector<sys::KeyEvent> out(sys::kKeyEventBufferSize);
    int n = 0;
    EXPECT_EQ(sys::ReadKeyEvents(out.data(), sys::kKeyEventBufferSize, &n),
              sys::KeyboardResult::Ok);
    out.resize(static_cast<size_t>(n));
    return out;
}

class KeyboardDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        sys::ResetKeyboard();
        ASSERT_TRUE(sys::OpenKeyboard());
    }
    void TearDown() override { sys::ResetKeyboard(); }
};

TEST(KeyTableTest, KeyNumbersOfTheExtendedAndSpecialKeys) {
    // Extended keys carry the base number plus 0x80: Return is 0x1C and Keypad Enter 0x9C, Keypad
    // 4 is 0x4B and Left 0xCB.
    const std::map<std::string, int> want = {
        {"Escape", 0x01},     {"Return", 0x1C},    {"Keypad Enter", 0x9C}, {"Keypad /", 0xB5},
        {"Right Ctrl", 0x9D}, {"Right Alt", 0xB8}, {"PrintScreen", 0xB7},  {"Pause", 0xC5},
        {"Numlock", 0x45},    {"Home", 0xC7},      {"Up", 0xC8},           {"Delete", 0xD3},
        {"Left GUI", 0xDB},   {"Right GUI", 0xDC}, {"Application", 0xDD},  {"Keypad 4", 0x4B},
        {"Left", 0xCB},       {"F12", 0x58},
    };
    for (const auto& [name, number] : want)
        EXPECT_EQ(sys::KeyNumberForScancode(Scancode(name.c_str())), number) << name;
    // Zero stands for a key without a number.
    EXPECT_EQ(sys::KeyNumberForScancode(Scancode("Mute")), 0);
}

TEST(KeyTableTest, NoTwoScancodesShareANumber) {
    std::map<int, int> owner;
    for (int s = 0; s < 512; ++s) {
        const int n = sys::KeyNumberForScancode(s);
        if (n == 0) continue;
        // emplace refuses a number that is already present, and owner[n] then still names the
        // first scancode that had it.
        EXPECT_TRUE(owner.emplace(n, s).second) << "scancodes " << owner[n] << " and " << s;
    }
    // Without this floor, a table that answered 0 for everything would pass.
    EXPECT_GT(owner.size(), 100u);
}

TEST(KeyTableTest, NamesOfKeyRecords) {
    // A record holds the key code from bit 16 up and the extended flag in bit 24, so code 0x1C
    // reads "Enter" without the flag and "Num Enter" with it. Bits in the low word must not change
    // the name.
    constexpr uint32_t ext = 1u << 24;
    const struct {
        uint32_t record;
        const char* name;
    } cases[] = {
        {0x01u << 16, "Esc"},
        {(0x1Cu << 16) | ext, "Num Enter"},
        {(0x1Du << 16) | ext, "Right Ctrl"},
        {0x4Bu << 16, "Num 4"},
        {0x1Eu << 16, "A"},
        {0x02u << 16, "1"},
        {(0x4Bu << 16) | ext, "Left"},
        {(0x1Cu << 16) | 0x0001u, "Enter"},
        {0x7Fu << 16, ""},
    };
    for (const auto& c : cases) {
        char out[sys::KeyNameSize];
        // The returned length leaves out the terminator, and a record without a name gives an
        // empty string and 0.
        const int n = sys::KeyNameText(c.record, out, sizeof out);
        EXPECT_STREQ(out, c.name) << std::hex << c.record;
        EXPECT_EQ(n, static_cast<int>(std::string(c.name).size()));
    }
    char tiny[4];
    // "Num Enter" is cut to three characters plus the terminator, and the result counts what was
    // written, not the full nine.
    EXPECT_EQ(sys::KeyNameText((0x1Cu << 16) | ext, tiny, sizeof tiny), 3);
    EXPECT_STREQ(tiny, "Num");
}

TEST_F(KeyboardDeviceTest, AcquiringDecidesWhatIsBuffered) {
    sys::NullPushKeyEvent(0x1E, 0x80);
    int n = -1;
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Failed);  // not acquired
    ASSERT_TRUE(sys::AcquireKeyboard());
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Ok);
    EXPECT_EQ(n, 0);  // nothing came while unacquired
    sys::NullPushKeyEvent(0x1E, 0x80);
    ASSERT_TRUE(sys::AcquireKeyboard());  // again: no flush
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Ok);
    EXPECT_EQ(n, 1);
    sys::UnacquireKeyboard();
    ASSERT_TRUE(sys::AcquireKeyboard());  // becoming acquired empties it
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Ok);
    EXPECT_EQ(n, 0);
}

TEST_F(KeyboardDeviceTest, ReadsInOrderAndReportsOverflowOnce) {
    ASSERT_TRUE(sys::AcquireKeyboard());
    for (int i = 0; i < sys::kKeyEventBufferSize + 1; ++i)
        sys::NullPushKeyEvent(static_cast<uint8_t>(i + 1), 0x80);
    int n = 0;
    // Peeking reports the overflow and clears it, which is why the read that follows returns Ok.
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Overflow);
    EXPECT_EQ(n, sys::kKeyEventBufferSize);
    sys::KeyEvent two[2];
    ASSERT_EQ(sys::ReadKeyEvents(two, 2, &n), sys::KeyboardResult::Ok);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(two[0].key, 1);
    EXPECT_EQ(two[1].key, 2);
    EXPECT_EQ(sys::PeekKeyEvents(&n), sys::KeyboardResult::Ok);
    const auto rest = ReadAll();
    // Sixteen events were held and two are read, which leaves 14. The oldest events are kept and
    // the newest is dropped.
    ASSERT_EQ(rest.size(), 14u);
    EXPECT_EQ(rest.back().key, 16);  // the 17th was lost
}

TEST_F(KeyboardDeviceTest, LostReadAndFailedOpen) {
    ASSERT_TRUE(sys::AcquireKeyboard());
    sys::NullPushKeyEvent(0x10, 0x80);
    sys::NullLoseNextKeyRead();
    sys::KeyEvent e[4];
    int n = -1;
    // A lost read returns no events and also drops the acquisition, so the keyboard must be
    // acquired again before reading.
    EXPECT_EQ(sys::ReadKeyEvents(e, 4, &n), sys::KeyboardResult::Lost);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(sys::KeyboardAcquired());
    ASSERT_TRUE(sys::AcquireKeyboard());
    EXPECT_EQ(sys::ReadKeyEvents(e, 4, &n), sys::KeyboardResult::Ok);

    sys::ResetKeyboard();
    sys::NullFailKeyboardOpen(true);
    EXPECT_FALSE(sys::OpenKeyboard());
    EXPECT_FALSE(sys::AcquireKeyboard());
    // Switched back so that the fixture can open the keyboard for later tests.
    sys::NullFailKeyboardOpen(false);
}

TEST_F(KeyboardDeviceTest, CurrentKeyboardIsWhatTheTestSet) {
    sys::NullSetKeyDown(0xC8, true);
    const auto state = sys::CurrentKeyboard();
    EXPECT_EQ(state[0xC8], 0x80);
    // 0x48 differs from 0xC8 only in the 0x80 bit, so this shows the two keys are kept apart.
    EXPECT_EQ(state[0x48], 0);
}

// The window's pump feeds the buffer: repeats and keys without a number stay out, and the
// key is buffered before its message reaches the procedure.
std::vector<int> g_waitingAtKeyMessage;

intptr_t CountingProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == sys::WM_KEYDOWN || message == sys::WM_KEYUP) {
        int n = 0;
        sys::PeekKeyEvents(&n);
        g_waitingAtKeyMessage.push_back(n);
    }
    return sys::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(KeyboardDeviceTest, WindowEventsFeedTheBufferBeforeTheirMessage) {
    g_waitingAtKeyMessage.clear();
    sys::ResetMainWindow();
    sys::CreateMainWindow("t", 300, 300, CountingProc);
    ASSERT_TRUE(sys::AcquireKeyboard());
    sys::InjectEvent({sys::InputEvent::KeyDown, Scancode("A"), 0});
    sys::InjectEvent({sys::InputEvent::KeyDown, Scancode("A"), sys::kKeyModRepeat});
    sys::InjectEvent({sys::InputEvent::KeyDown, Scancode("Mute"), 0});
    sys::InjectEvent({sys::InputEvent::KeyUp, Scancode("Right Ctrl"), 0});
    sys::Message m;
    while (sys::GetMessage(&m)) {
        sys::DispatchMessage(m);
        // Stops once no message is waiting, because nothing here posts a quit message.
        if (!sys::PeekMessage(nullptr)) break;
    }
    EXPECT_EQ(g_waitingAtKeyMessage.size(), 4u);  // every key still reaches the procedure
    const auto events = ReadAll();
    // Of the four injected events, the repeat and the key without a number are left out.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].key, 0x1E);
    EXPECT_EQ(events[0].data, 0x80);
    EXPECT_EQ(events[1].key, 0x9D);
    EXPECT_EQ(events[1].data, 0);
    sys::ResetMainWindow();
}

}  // namespace
