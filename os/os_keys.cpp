#include "os/os_keys.h"

#include <SDL.h>

#include <array>

namespace {

struct KeyEntry {
    SDL_Scancode scancode;
    int32_t key;
    bool extended;
};

// Keys whose code does not depend on NumLock.
constexpr KeyEntry kFixedKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},  {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false}, {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},    {SDL_SCANCODE_MINUS, 0xBD, false},
    {SDL_SCANCODE_EQUALS, 0xBB, false},       {SDL_SCANCODE_LEFTBRACKET, 0xDB, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, false}, {SDL_SCANCODE_BACKSLASH, 0xDC, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, false},    {SDL_SCANCODE_SEMICOLON, 0xBA, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, false},   {SDL_SCANCODE_GRAVE, 0xC0, false},
    {SDL_SCANCODE_COMMA, 0xBC, false},        {SDL_SCANCODE_PERIOD, 0xBE, false},
    {SDL_SCANCODE_SLASH, 0xBF, false},        {SDL_SCANCODE_CAPSLOCK, 0x14, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, true},   {SDL_SCANCODE_SCROLLLOCK, 0x91, false},
    {SDL_SCANCODE_PAUSE, 0x13, false},        {SDL_SCANCODE_INSERT, 0x2D, true},
    {SDL_SCANCODE_HOME, 0x24, true},          {SDL_SCANCODE_PAGEUP, 0x21, true},
    {SDL_SCANCODE_DELETE, 0x2E, true},        {SDL_SCANCODE_END, 0x23, true},
    {SDL_SCANCODE_PAGEDOWN, 0x22, true},      {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},       {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},           {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, true},     {SDL_SCANCODE_KP_MULTIPLY, 0x6A, false},
    {SDL_SCANCODE_KP_MINUS, 0x6D, false},     {SDL_SCANCODE_KP_PLUS, 0x6B, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, false},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},   {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},   {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_LGUI, 0x5B, true},          {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, false},   {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_RGUI, 0x5C, true},
};

// The keypad's digits and point: with NumLock on, off.
struct KeypadEntry {
    SDL_Scancode scancode;
    int32_t numberKey;
    int32_t cursorKey;
};
constexpr KeypadEntry kKeypad[] = {
    {SDL_SCANCODE_KP_0, 0x60, 0x2D}, {SDL_SCANCODE_KP_1, 0x61, 0x23}, {SDL_SCANCODE_KP_2, 0x62, VK_DOWN},
    {SDL_SCANCODE_KP_3, 0x63, 0x22}, {SDL_SCANCODE_KP_4, 0x64, VK_LEFT}, {SDL_SCANCODE_KP_5, 0x65, 0x0C},
    {SDL_SCANCODE_KP_6, 0x66, VK_RIGHT}, {SDL_SCANCODE_KP_7, 0x67, 0x24}, {SDL_SCANCODE_KP_8, 0x68, VK_UP},
    {SDL_SCANCODE_KP_9, 0x69, 0x21}, {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},
};

// Held keys by virtual key, as the translated events left them.
std::array<bool, 256> g_held{};

bool IsRightSide(int32_t scancode)
{
    return scancode == SDL_SCANCODE_RSHIFT || scancode == SDL_SCANCODE_RCTRL || scancode == SDL_SCANCODE_RALT;
}

// The left or right code of a generic modifier key (0 for other keys).
int32_t SidedKey(int32_t virtualKey, bool right)
{
    switch (virtualKey) {
    case VK_SHIFT: return right ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return right ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return right ? VK_RMENU : VK_LMENU;
    default: return 0;
    }
}

} // namespace

int32_t OS_Keys_FromScancode(int32_t scancode, bool numLock, bool* extended)
{
    bool isExtended = false;
    int32_t key = 0;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        key = 'A' + (scancode - SDL_SCANCODE_A);
    } else if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        key = '1' + (scancode - SDL_SCANCODE_1);
    } else if (scancode == SDL_SCANCODE_0) {
        key = '0';
    } else if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        key = 0x70 + (scancode - SDL_SCANCODE_F1);
    } else if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        key = 0x7C + (scancode - SDL_SCANCODE_F13);
    } else {
        for (const KeypadEntry& entry : kKeypad) {
            if (entry.scancode == scancode)
                key = numLock ? entry.numberKey : entry.cursorKey;
        }
        for (const KeyEntry& entry : kFixedKeys) {
            if (entry.scancode == scancode) {
                key = entry.key;
                isExtended = entry.extended;
            }
        }
    }
    if (extended != nullptr)
        *extended = isExtended;
    return key;
}

int32_t OS_Keys_ToScancode(int32_t virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return SDL_SCANCODE_A + (virtualKey - 'A');
    if (virtualKey >= '1' && virtualKey <= '9')
        return SDL_SCANCODE_1 + (virtualKey - '1');
    if (virtualKey == '0')
        return SDL_SCANCODE_0;
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return SDL_SCANCODE_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x7C && virtualKey <= 0x87)
        return SDL_SCANCODE_F13 + (virtualKey - 0x7C);
    switch (virtualKey) {
    case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
    case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
    case VK_LMENU: return SDL_SCANCODE_LALT;
    case VK_RMENU: return SDL_SCANCODE_RALT;
    default: break;
    }
    for (const KeypadEntry& entry : kKeypad) {
        if (entry.numberKey == virtualKey)
            return entry.scancode;
    }
    // The first entry wins: the generic modifiers send their left key, Enter
    // the main one.
    for (const KeyEntry& entry : kFixedKeys) {
        if (entry.key == virtualKey)
            return entry.scancode;
    }
    return 0;
}

void OS_Keys_Note(int32_t scancode, int32_t virtualKey, bool down)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    g_held[static_cast<size_t>(virtualKey)] = down;
    if (const int32_t sided = SidedKey(virtualKey, IsRightSide(scancode)))
        g_held[static_cast<size_t>(sided)] = down;
    // The generic modifier stays down while its other side is held.
    for (const int32_t generic : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        if (virtualKey == generic && !down)
            g_held[static_cast<size_t>(generic)] = g_held[static_cast<size_t>(SidedKey(generic, false))] ||
                                                   g_held[static_cast<size_t>(SidedKey(generic, true))];
    }
}

void OS_Keys_ReleaseAll() { g_held.fill(false); }

int16_t OS_GetKeyState(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    uint16_t state = g_held[static_cast<size_t>(virtualKey)] ? 0x8000 : 0;
    if (virtualKey == VK_NUMLOCK && (SDL_GetModState() & KMOD_NUM) != 0)
        state |= 1;
    return static_cast<int16_t>(state);
}

void OS_Keys_SetNumLock(bool on)
{
    const SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

void OS_Keys_Send(int32_t virtualKey, bool down, uint32_t windowId)
{
    const int32_t scancode = OS_Keys_ToScancode(virtualKey);
    if (scancode == 0 || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = SDL_GetModState();
    SDL_PushEvent(&event);
}
