#include "engine/io/input_state.h"

#include "engine/io/input_record.h"
#include "os/os_keys.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int32_t kKeyboardStringRestartLength = 1023;
constexpr int32_t kMouseLockSettleSteps = 10;

template <size_t N>
using Flags = std::array<uint8_t, N>;

struct KeyboardTables {
    Flags<kInputKeyCount> held{};
    Flags<kInputKeyCount> pressed{};
    Flags<kInputKeyCount> released{};
};

struct GameSide {
    KeyboardTables keys;
    int32_t keyboardKey = 0;
    int32_t lastKey = 0;
    int32_t lastChar = 0;
    std::array<uint32_t, kKeyboardStringCapacity> text{};
    bool anyPressed = false;
    bool anyReleased = false;
    bool anyHeld = false;
    Flags<kInputDeviceCount * kInputButtonCount> buttonHeld{};
    Flags<kInputDeviceCount * kInputButtonCount> buttonPressed{};
    Flags<kInputDeviceCount * kInputButtonCount> buttonReleased{};
    std::array<int32_t, kInputDeviceCount> mouseButton{};
    std::array<int32_t, kInputDeviceCount> mouseLastButton{};
    Flags<kInputDeviceCount> wheelUp{};
    Flags<kInputDeviceCount> wheelDown{};
    std::array<int32_t, kInputDeviceCount> deviceX{};
    std::array<int32_t, kInputDeviceCount> deviceY{};
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    int32_t deltaX = 0;
    int32_t deltaY = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;
};

struct MessageSide {
    KeyboardTables keys;
    int32_t currentKey = 0;
    int32_t lastKey = 0;
    int32_t previousKey = 0;
    int32_t lastChar = 0;
    std::array<uint32_t, kKeyboardStringCapacity> text{};
    Flags<kInputButtonCount> buttonHeld{};
    Flags<kInputButtonCount> buttonPressed{};
    Flags<kInputButtonCount> buttonReleased{};
    int32_t button = 0;
    int32_t lastButton = 0;
    bool wheelUp = false;
    bool wheelDown = false;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    std::array<int32_t, kInputDeviceCount> pointerDown{};
    std::array<int32_t, kInputDeviceCount> pointerDownPrevious{};
};

struct IoMainState {
    GameSide game;
    MessageSide message;
    int32_t textLength = 0;
    std::array<int32_t, kInputKeyCount> keyMap{};
    std::array<PointerSlot, kPointerSlotCount> pointers{};
    std::array<PointerSlot, kPointerSlotCount> pointersCopy{};
    bool resync = false;  // set when a saved game is loaded
    bool mouseLocked = false;
    int32_t lockSettle = 0;
};

IoMainState g_io;

bool ValidKey(int32_t key) { return key >= 0 && key < kInputKeyCount; }
bool ValidDevice(int32_t device) { return device >= 0 && device < kInputDeviceCount; }
bool ValidButton(int32_t button) { return button >= 1 && button <= kInputButtonCount; }
size_t ButtonIndex(int32_t button, int32_t device)
{
    return static_cast<size_t>(device * kInputButtonCount + button - 1);
}
bool ValidDeviceButton(int32_t button, int32_t device) { return ValidButton(button) && ValidDevice(device); }

bool SlotActive(const PointerSlot& slot) { return (slot.state & 0x80000000u) != 0; }

void ResetKeyMapTable()
{
    for (int32_t k = 0; k < kInputKeyCount; ++k)
        g_io.keyMap[static_cast<size_t>(k)] = k;
}

// The stored code of an incoming key; -1 when the map sends it out of range.
int32_t MappedKey(int32_t code)
{
    const int32_t k = ValidKey(code) ? g_io.keyMap[static_cast<size_t>(code)] : code;
    return ValidKey(k) ? k : -1;
}

void ClearKeyboard(KeyboardTables& tables) { tables = KeyboardTables{}; }

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        AppendUtf8(out, 0xFFFD);
    }
}

// One code point of UTF-8; malformed bytes give U+FFFD and move on by one.
uint32_t DecodeUtf8(const unsigned char*& text)
{
    const unsigned char lead = *text;
    int length = 1;
    uint32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        ++text;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            ++text;
            return 0xFFFD;
        }
        code = (code << 6) | (text[i] & 0x3F);
    }
    text += length;
    return code;
}

void ClearDevice(int32_t device)
{
    GameSide& g = g_io.game;
    const auto d = static_cast<size_t>(device);
    g.mouseButton[d] = 0;
    g.mouseLastButton[d] = 0;
    g.wheelUp[d] = 0;
    g.wheelDown[d] = 0;
    for (int32_t b = 1; b <= kInputButtonCount; ++b) {
        const size_t i = ButtonIndex(b, device);
        g.buttonHeld[i] = 0;
        g.buttonPressed[i] = 0;
        g.buttonReleased[i] = 0;
    }
    if (device == 0) {
        MessageSide& m = g_io.message;
        m.button = 0;
        m.lastButton = 0;
        m.wheelUp = false;
        m.wheelDown = false;
        m.buttonHeld = {};
        m.buttonPressed = {};
        m.buttonReleased = {};
    }
}

void ClearKeysBothSides()
{
    ClearKeyboard(g_io.game.keys);
    ClearKeyboard(g_io.message.keys);
    g_io.game.keyboardKey = 0;
    g_io.game.lastKey = 0;
    g_io.game.lastChar = 0;
    g_io.message.currentKey = 0;
    g_io.message.previousKey = 0;
    g_io.message.lastKey = 0;
    g_io.message.lastChar = 0;
    g_io.game.anyPressed = false;
    g_io.game.anyReleased = false;
    g_io.game.anyHeld = false;
}

// The latch's handling of the two shift keys: key messages carry the
// generic code for either one, so their own entries come from the
// physical key state.
void LatchShiftKeys()
{
    MessageSide& m = g_io.message;
    const bool shift = m.keys.held[VK_SHIFT] != 0;
    for (const int32_t key : {static_cast<int32_t>(VK_LSHIFT), static_cast<int32_t>(VK_RSHIFT)}) {
        const auto k = static_cast<size_t>(key);
        const bool down = OS_GetKeyState(key) < 0;
        const bool before = g_io.game.keys.held[k] == 1;
        if (down && shift) {
            m.keys.held[k] = 1;
            m.keys.released[k] = 0;
            if (!before)
                m.keys.pressed[k] = 1;
        } else {
            m.keys.held[k] = 0;
            m.keys.pressed[k] = 0;
            if (down != before)
                m.keys.released[k] = 1;
        }
    }
}

void Resync()
{
    GameSide& g = g_io.game;
    MessageSide& m = g_io.message;
    m.lastChar = g.lastChar;
    m.text = g.text;
    m.lastKey = g.lastKey;
    m.currentKey = g.keyboardKey;
    m.keys = g.keys;
    m.lastButton = g.mouseLastButton[0];
    m.button = g.mouseButton[0];
    for (int32_t b = 1; b <= kInputButtonCount; ++b) {
        const auto i = static_cast<size_t>(b - 1);
        m.buttonHeld[i] = g.buttonHeld[ButtonIndex(b, 0)];
        m.buttonReleased[i] = g.buttonReleased[ButtonIndex(b, 0)];
        m.buttonPressed[i] = g.buttonPressed[ButtonIndex(b, 0)];
    }
    m.wheelUp = g.wheelUp[0] != 0;
    m.wheelDown = g.wheelDown[0] != 0;
    g_io.resync = false;
}

// The device the mouse drives this step, or -1 when a touch holds slot 0
// and the mouse holds no slot. usedFreeSlot0: the mouse took device 0
// because no slot was its own.
int32_t ChooseMouseDevice(bool* usedFreeSlot0)
{
    *usedFreeSlot0 = false;
    for (int32_t s = 0; s < kInputDeviceCount; ++s) {
        PointerSlot& slot = g_io.pointers[static_cast<size_t>(s)];
        if (SlotActive(slot) && slot.owner == 0) {
            slot.x = g_io.game.mouseX;
            slot.y = g_io.game.mouseY;
            slot.state = kPointerStateHeld;
            return s;
        }
    }
    if (!SlotActive(g_io.pointers[0])) {
        *usedFreeSlot0 = true;
        return 0;
    }
    return -1;
}

} // namespace

bool IO_KeyDown(int32_t key) { return ValidKey(key) && g_io.game.keys.held[static_cast<size_t>(key)] != 0; }
bool IO_KeyPressed(int32_t key) { return ValidKey(key) && g_io.game.keys.pressed[static_cast<size_t>(key)] != 0; }
bool IO_KeyReleased(int32_t key) { return ValidKey(key) && g_io.game.keys.released[static_cast<size_t>(key)] != 0; }

bool IO_MouseButtonDown(int32_t button, int32_t device)
{
    return ValidDeviceButton(button, device) && g_io.game.buttonHeld[ButtonIndex(button, device)] != 0;
}

bool IO_MouseButtonPressed(int32_t button, int32_t device)
{
    return ValidDeviceButton(button, device) && g_io.game.buttonPressed[ButtonIndex(button, device)] != 0;
}

bool IO_MouseButtonReleased(int32_t button, int32_t device)
{
    return ValidDeviceButton(button, device) && g_io.game.buttonReleased[ButtonIndex(button, device)] != 0;
}

bool IO_WheelUp(int32_t device) { return ValidDevice(device) && g_io.game.wheelUp[static_cast<size_t>(device)] != 0; }
bool IO_WheelDown(int32_t device)
{
    return ValidDevice(device) && g_io.game.wheelDown[static_cast<size_t>(device)] != 0;
}

int32_t IO_GetMouseButton(int32_t device)
{
    return ValidDevice(device) ? g_io.game.mouseButton[static_cast<size_t>(device)] : 0;
}

int32_t IO_GetMouseLastButton(int32_t device)
{
    return ValidDevice(device) ? g_io.game.mouseLastButton[static_cast<size_t>(device)] : 0;
}

int32_t IO_DeviceX(int32_t device) { return ValidDevice(device) ? g_io.game.deviceX[static_cast<size_t>(device)] : 0; }
int32_t IO_DeviceY(int32_t device) { return ValidDevice(device) ? g_io.game.deviceY[static_cast<size_t>(device)] : 0; }
int32_t IO_GetKeyboardKey() { return g_io.game.keyboardKey; }
int32_t IO_GetLastKey() { return g_io.game.lastKey; }
int32_t IO_GetLastChar() { return g_io.game.lastChar; }

std::string IO_GetKeyboardString()
{
    std::string text;
    for (uint32_t code : g_io.game.text) {
        if (code == 0)
            break;
        AppendUtf8(text, code);
    }
    return text;
}

int32_t IO_GetKeyMap(int32_t code) { return ValidKey(code) ? g_io.keyMap[static_cast<size_t>(code)] : code; }
bool IO_AnyKeyPressed() { return g_io.game.anyPressed; }
bool IO_AnyKeyReleased() { return g_io.game.anyReleased; }
bool IO_AnyKeyHeld() { return g_io.game.anyHeld; }
int32_t IO_WindowMouseX() { return g_io.game.mouseX; }
int32_t IO_WindowMouseY() { return g_io.game.mouseY; }

void IO_SetKeyboardKey(int32_t value)
{
    if (ValidKey(value))
        g_io.game.keyboardKey = value;
}

void IO_SetLastKey(int32_t value)
{
    g_io.game.lastKey = value;
    g_io.message.lastKey = value;
    g_io.message.currentKey = 0;
}

void IO_SetLastChar(int8_t byte)
{
    g_io.game.lastChar = byte;
    g_io.message.lastChar = byte;
}

void IO_SetKeyboardString(const char* text)
{
    std::array<uint32_t, kKeyboardStringCapacity>& stored = g_io.game.text;
    stored.fill(0);
    int32_t length = 0;
    if (text != nullptr) {
        const auto* cursor = reinterpret_cast<const unsigned char*>(text);
        while (*cursor != 0 && length < kKeyboardStringCapacity - 1)
            stored[static_cast<size_t>(length++)] = DecodeUtf8(cursor);
    }
    g_io.textLength = length;
    g_io.message.text = stored;
}

void IO_SetMouseButton(int32_t value, int32_t device)
{
    if (ValidButton(value) && ValidDevice(device))
        g_io.game.mouseButton[static_cast<size_t>(device)] = value;
}

void IO_SetMouseLastButton(int32_t value, int32_t device)
{
    if (ValidButton(value) && ValidDevice(device))
        g_io.game.mouseLastButton[static_cast<size_t>(device)] = value;
}

void IO_SetKeyMap(int32_t code, int32_t value)
{
    if (ValidKey(code))
        g_io.keyMap[static_cast<size_t>(code)] = value;
}

void IO_ResetKeyMap() { ResetKeyMapTable(); }

void IO_Clear()
{
    g_io.game.text.fill(0);
    g_io.message.text.fill(0);
    g_io.textLength = 0;
    ClearKeysBothSides();
    ClearDevice(0);
}

void IO_ClearKeys() { ClearKeysBothSides(); }

void IO_ClearKey(int32_t key)
{
    if (!ValidKey(key))
        return;
    const auto k = static_cast<size_t>(key);
    for (KeyboardTables* tables : {&g_io.game.keys, &g_io.message.keys}) {
        tables->held[k] = 0;
        tables->pressed[k] = 0;
        tables->released[k] = 0;
    }
}

void IO_ClearMouseDevice(int32_t device)
{
    if (ValidDevice(device))
        ClearDevice(device);
}

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!ValidDeviceButton(button, device))
        return;
    const size_t i = ButtonIndex(button, device);
    g_io.game.buttonHeld[i] = 0;
    g_io.game.buttonPressed[i] = 0;
    g_io.game.buttonReleased[i] = 0;
    if (device == 0) {
        const auto b = static_cast<size_t>(button - 1);
        g_io.message.buttonHeld[b] = 0;
        g_io.message.buttonPressed[b] = 0;
        g_io.message.buttonReleased[b] = 0;
    }
}

void IO_OnKeyDown(int32_t code, bool repeat)
{
    const int32_t k = MappedKey(code);
    if (k < 0)
        return;
    MessageSide& m = g_io.message;
    m.previousKey = m.currentKey;
    m.currentKey = k;
    m.lastKey = k;
    const auto i = static_cast<size_t>(k);
    if (m.keys.held[i] == 0 && !repeat)
        m.keys.pressed[i] = 1;
    m.keys.held[i] = 1;
}

void IO_OnKeyUp(int32_t code)
{
    const int32_t k = MappedKey(code);
    if (k < 0)
        return;
    MessageSide& m = g_io.message;
    if (k == m.currentKey) {
        if (ValidKey(m.previousKey) && m.keys.held[static_cast<size_t>(m.previousKey)] != 0)
            m.currentKey = m.previousKey == k ? 0 : m.previousKey;
        else
            m.currentKey = 0;
    }
    const auto i = static_cast<size_t>(k);
    m.keys.held[i] = 0;
    m.keys.released[i] = 1;
}

void IO_OnChar(uint32_t codePoint)
{
    MessageSide& m = g_io.message;
    m.lastChar = static_cast<int32_t>(codePoint);
    int32_t& length = g_io.textLength;
    length = std::clamp(length, 0, kKeyboardStringCapacity - 1);
    if (length >= kKeyboardStringRestartLength) {
        m.text[0] = m.text[static_cast<size_t>(length - 1)];
        length = 1;
    }
    if (codePoint == 8) {
        if (length > 0)
            --length;
    } else if (codePoint >= 32) {
        m.text[static_cast<size_t>(length++)] = codePoint;
    }
    m.text[static_cast<size_t>(length)] = 0;
}

void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y)
{
    if (!ValidButton(button))
        return;
    MessageSide& m = g_io.message;
    m.button = button;
    m.lastButton = button;
    const auto b = static_cast<size_t>(button - 1);
    if (m.buttonHeld[b] == 0)
        m.buttonPressed[b] = 1;
    m.buttonHeld[b] = 1;
    if (button != 1)
        return;
    for (int32_t s = 0; s < kInputDeviceCount; ++s) {
        PointerSlot& slot = g_io.pointers[static_cast<size_t>(s)];
        if (!SlotActive(slot)) {
            slot = PointerSlot{kPointerStateDown, x, y, 0};
            m.pointerDown[static_cast<size_t>(s)] = 1;
            return;
        }
    }
}

void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y)
{
    if (!ValidButton(button))
        return;
    MessageSide& m = g_io.message;
    m.button = 0;
    const auto b = static_cast<size_t>(button - 1);
    m.buttonHeld[b] = 0;
    m.buttonPressed[b] = 0;
    m.buttonReleased[b] = 1;
    if (button != 1)
        return;
    for (int32_t s = 0; s < kInputDeviceCount; ++s) {
        PointerSlot& slot = g_io.pointers[static_cast<size_t>(s)];
        if (SlotActive(slot) && slot.owner == 0) {
            slot = PointerSlot{0, x, y, 0};
            m.pointerDown[static_cast<size_t>(s)] = 0;
            return;
        }
    }
}

void IO_OnWheelUp() { g_io.message.wheelUp = true; }
void IO_OnWheelDown() { g_io.message.wheelDown = true; }

void IO_OnMouseMove(int32_t x, int32_t y)
{
    g_io.message.mouseX = x;
    g_io.message.mouseY = y;
}

void IO_OnMouseMotion(int32_t dx, int32_t dy)
{
    g_io.message.mouseX = static_cast<int32_t>(std::clamp<int64_t>(int64_t{g_io.message.mouseX} + dx, INT32_MIN, INT32_MAX));
    g_io.message.mouseY = static_cast<int32_t>(std::clamp<int64_t>(int64_t{g_io.message.mouseY} + dy, INT32_MIN, INT32_MAX));
}

int32_t IO_PointerDown(int32_t pointerId, int32_t x, int32_t y)
{
    for (int32_t s = 0; s < kPointerSlotCount; ++s) {
        PointerSlot& slot = g_io.pointers[static_cast<size_t>(s)];
        if (SlotActive(slot))
            continue;
        slot = PointerSlot{kPointerStateDown, x, y, pointerId};
        if (s < kInputDeviceCount) {
            g_io.game.deviceX[static_cast<size_t>(s)] = x;
            g_io.game.deviceY[static_cast<size_t>(s)] = y;
            g_io.message.pointerDown[static_cast<size_t>(s)] = 1;
        }
        return s;
    }
    return -1;
}

namespace {
int32_t FindPointer(int32_t pointerId)
{
    for (int32_t s = 0; s < kPointerSlotCount; ++s) {
        const PointerSlot& slot = g_io.pointers[static_cast<size_t>(s)];
        if (SlotActive(slot) && slot.owner == pointerId)
            return s;
    }
    return -1;
}

void MoveDevice(int32_t slot, int32_t x, int32_t y, int32_t down)
{
    if (slot >= kInputDeviceCount)
        return;
    g_io.game.deviceX[static_cast<size_t>(slot)] = x;
    g_io.game.deviceY[static_cast<size_t>(slot)] = y;
    g_io.message.pointerDown[static_cast<size_t>(slot)] = down;
}
} // namespace

int32_t IO_PointerUpdate(int32_t pointerId, int32_t x, int32_t y)
{
    // The mouse's own slot (owner 0) is the mouse's to move.
    const int32_t s = pointerId > 0 ? FindPointer(pointerId) : -1;
    if (s < 0)
        return -1;
    g_io.pointers[static_cast<size_t>(s)] = PointerSlot{kPointerStateHeld, x, y, pointerId};
    MoveDevice(s, x, y, 1);
    return s;
}

int32_t IO_PointerUp(int32_t pointerId, int32_t x, int32_t y)
{
    const int32_t s = pointerId > 0 ? FindPointer(pointerId) : -1;
    if (s < 0)
        return -1;
    g_io.pointers[static_cast<size_t>(s)] = PointerSlot{0, x, y, -1};
    MoveDevice(s, x, y, 0);
    return s;
}

const PointerSlot& IO_GetPointerSlot(int32_t slot)
{
    static const PointerSlot none{};
    return slot >= 0 && slot < kPointerSlotCount ? g_io.pointers[static_cast<size_t>(slot)] : none;
}

void IO_CopyPointerTable() { g_io.pointersCopy = g_io.pointers; }

const PointerSlot& IO_GetPointerSlotCopy(int32_t slot)
{
    static const PointerSlot none{};
    return slot >= 0 && slot < kPointerSlotCount ? g_io.pointersCopy[static_cast<size_t>(slot)] : none;
}

void IO_ClearGameEdges()
{
    GameSide& g = g_io.game;
    g.keys.pressed = {};
    g.keys.released = {};
    g.buttonPressed = {};
    g.buttonReleased = {};
    g.wheelUp = {};
    g.wheelDown = {};
}

void IO_Latch()
{
    if (g_io.resync)
        Resync();
    LatchShiftKeys();
    GameSide& g = g_io.game;
    MessageSide& m = g_io.message;
    g.lastChar = m.lastChar;
    g.text = m.text;
    g.lastKey = m.lastKey;
    g.keyboardKey = m.currentKey;
    g.keys.held = m.keys.held;
    for (int32_t k = 0; k < kInputKeyCount; ++k) {
        const auto i = static_cast<size_t>(k);
        g.keys.pressed[i] |= m.keys.pressed[i];
        g.keys.released[i] |= m.keys.released[i];
    }

    g.mouseLastButton[0] = m.lastButton;
    g.mouseButton[0] = m.button;
    for (int32_t b = 1; b <= kInputButtonCount; ++b)
        g.buttonHeld[ButtonIndex(b, 0)] = m.buttonHeld[static_cast<size_t>(b - 1)];
    g.wheelUp[0] = m.wheelUp ? 1 : 0;
    g.wheelDown[0] = m.wheelDown ? 1 : 0;

    g.mouseX = m.mouseX;
    g.mouseY = m.mouseY;
    g.cursorX = m.mouseX;
    g.cursorY = m.mouseY;

    bool usedFreeSlot0 = false;
    const int32_t device = ChooseMouseDevice(&usedFreeSlot0);
    if (device >= 0) {
        const auto d = static_cast<size_t>(device);
        g.deviceX[d] = g.mouseX;
        g.deviceY[d] = g.mouseY;
        for (int32_t b = 1; b <= kInputButtonCount; ++b) {
            const auto mb = static_cast<size_t>(b - 1);
            if (m.buttonPressed[mb] != 0)
                g.buttonPressed[ButtonIndex(b, device)] = 1;
            if (m.buttonReleased[mb] != 0)
                g.buttonReleased[ButtonIndex(b, device)] = 1;
        }
    }

    for (int32_t d = 0; d < kInputDeviceCount; ++d) {
        if (d == 0 && usedFreeSlot0)
            continue;
        const auto i = static_cast<size_t>(d);
        const size_t left = ButtonIndex(1, d);
        g.buttonHeld[left] = (m.pointerDown[i] & 1) != 0 ? 1 : 0;
        if (m.pointerDown[i] != m.pointerDownPrevious[i]) {
            if ((m.pointerDown[i] & 1) != 0)
                g.buttonPressed[left] = 1;
            else
                g.buttonReleased[left] = 1;
        }
    }
    m.pointerDownPrevious = m.pointerDown;

    m.keys.pressed = {};
    m.keys.released = {};
    m.buttonPressed = {};
    m.buttonReleased = {};
    m.wheelUp = false;
    m.wheelDown = false;
}

void IO_UpdateMouseDelta(int32_t clientWidth, int32_t clientHeight)
{
    GameSide& g = g_io.game;
    if (g_io.mouseLocked) {
        const int32_t hx = clientWidth / 2;
        const int32_t hy = clientHeight / 2;
        if (g_io.lockSettle > 0) {
            --g_io.lockSettle;
            g.deltaX = 0;
            g.deltaY = 0;
        } else {
            g.deltaX = g.mouseX - hx;
            g.deltaY = g.mouseY - hy;
        }
        // The cursor goes back to the centre: the next motion is measured
        // from there.
        g_io.message.mouseX = hx;
        g_io.message.mouseY = hy;
    } else {
        g.deltaX = g.mouseX - g.previousX;
        g.deltaY = g.mouseY - g.previousY;
    }
    g.previousX = g.mouseX;
    g.previousY = g.mouseY;
}

int32_t IO_MouseDeltaX() { return g_io.game.deltaX; }
int32_t IO_MouseDeltaY() { return g_io.game.deltaY; }

void IO_SetMouseLock(bool locked)
{
    if (locked != g_io.mouseLocked)
        g_io.lockSettle = kMouseLockSettleSteps;
    g_io.mouseLocked = locked;
}

bool IO_GetMouseLock() { return g_io.mouseLocked; }

void IO_WriteFrameRecord(InputFrameRecord* out)
{
    const GameSide& g = g_io.game;
    out->lastChar = g.lastChar;
    std::copy(g.text.begin(), g.text.end(), out->text);
    out->lastKey = g.lastKey;
    out->key = g.keyboardKey;
    std::copy(g.keys.held.begin(), g.keys.held.end(), out->held);
    std::copy(g.keys.released.begin(), g.keys.released.end(), out->released);
    std::copy(g.keys.pressed.begin(), g.keys.pressed.end(), out->pressed);
    std::copy(g.mouseLastButton.begin(), g.mouseLastButton.end(), out->mouseLastButton);
    std::copy(g.mouseButton.begin(), g.mouseButton.end(), out->mouseButton);
    std::copy(g.buttonHeld.begin(), g.buttonHeld.end(), out->buttonHeld);
    std::copy(g.buttonReleased.begin(), g.buttonReleased.end(), out->buttonReleased);
    std::copy(g.buttonPressed.begin(), g.buttonPressed.end(), out->buttonPressed);
    std::copy(g.wheelUp.begin(), g.wheelUp.end(), out->wheelUp);
    std::copy(g.wheelDown.begin(), g.wheelDown.end(), out->wheelDown);
    out->cursorX = g.cursorX;
    out->cursorY = g.cursorY;
    out->mouseX = g.mouseX;
    out->mouseY = g.mouseY;
}

void IO_ReadFrameRecord(const InputFrameRecord& record)
{
    GameSide& g = g_io.game;
    g.lastChar = record.lastChar;
    std::copy(std::begin(record.text), std::end(record.text), g.text.begin());
    g.text.back() = 0;
    g.lastKey = record.lastKey;
    g.keyboardKey = record.key;
    std::copy(std::begin(record.held), std::end(record.held), g.keys.held.begin());
    std::copy(std::begin(record.released), std::end(record.released), g.keys.released.begin());
    std::copy(std::begin(record.pressed), std::end(record.pressed), g.keys.pressed.begin());
    std::copy(std::begin(record.mouseLastButton), std::end(record.mouseLastButton), g.mouseLastButton.begin());
    std::copy(std::begin(record.mouseButton), std::end(record.mouseButton), g.mouseButton.begin());
    std::copy(std::begin(record.buttonHeld), std::end(record.buttonHeld), g.buttonHeld.begin());
    std::copy(std::begin(record.buttonReleased), std::end(record.buttonReleased), g.buttonReleased.begin());
    std::copy(std::begin(record.buttonPressed), std::end(record.buttonPressed), g.buttonPressed.begin());
    std::copy(std::begin(record.wheelUp), std::end(record.wheelUp), g.wheelUp.begin());
    std::copy(std::begin(record.wheelDown), std::end(record.wheelDown), g.wheelDown.begin());
    g.cursorX = record.cursorX;
    g.cursorY = record.cursorY;
    g.mouseX = record.mouseX;
    g.mouseY = record.mouseY;
    // The mouse's device follows the recorded window position.
    g.deviceX[0] = record.mouseX;
    g.deviceY[0] = record.mouseY;
}

void IO_RequestResync() { g_io.resync = true; }

void IO_ResetState()
{
    g_io = IoMainState{};
    ResetKeyMapTable();
}
