#include "os/os_messages.h"

#include "os/os_keys.h"
#include "os/os_window.h"

#include <SDL.h>

#include <deque>
#include <unordered_map>

namespace {

// Translated messages not yet taken, and the pointer ids given to fingers.
struct MessageState {
    std::deque<OS_Message> pending;
    std::unordered_map<SDL_FingerID, int32_t> pointerIds;
    int32_t nextPointerId = 1;
};

MessageState g_messages;

void Post(OS_Window* window, uint32_t message, uint64_t wparam, int64_t lparam)
{
    g_messages.pending.push_back({window, message, wparam, lparam});
}

bool KeyHeld(int32_t virtualKey) { return OS_GetKeyState(virtualKey) < 0; }

// One code point from UTF-8 text; advances text. Malformed bytes give
// U+FFFD and move on by one.
uint32_t NextCodePoint(const char*& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    int length = 1;
    uint32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        ++text;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            ++text;
            return 0xFFFD;
        }
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    text += length;
    return code;
}

// The control characters that a key-down also types (as the system does
// for them; SDL's text events carry printable text only).
uint32_t ControlCharacter(int32_t virtualKey)
{
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return static_cast<uint32_t>(virtualKey);
    default:
        break;
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z' && KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU))
        return static_cast<uint32_t>(virtualKey - 'A' + 1);
    return 0;
}

void TranslateKey(const SDL_KeyboardEvent& key)
{
    OS_Window* window = OS_Window_FromId(key.windowID);
    const bool down = key.type == SDL_KEYDOWN;
    bool extended = false;
    const int32_t scancode = key.keysym.scancode;
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    const int32_t virtualKey = OS_Keys_FromScancode(scancode, numLock, &extended);
    if (virtualKey == 0)
        return;
    const bool altBefore = KeyHeld(VK_MENU);
    OS_Keys_Note(scancode, virtualKey, down);
    // Alt (alone or with a key, but not with Ctrl) and F10 make system keys.
    const bool altDown = altBefore || (down && virtualKey == VK_MENU);
    const bool system = (altDown && !KeyHeld(VK_CONTROL)) || virtualKey == 0x79;
    int64_t lparam = 1 | (static_cast<int64_t>(scancode & 0xFF) << 16);
    if (extended)
        lparam |= kKeyExtendedBit;
    if (altDown)
        lparam |= kKeyAltDownBit;
    if (!down)
        lparam |= kKeyRepeatBit | kKeyReleaseBit;
    else if (key.repeat != 0)
        lparam |= kKeyRepeatBit;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Post(window, message, static_cast<uint64_t>(virtualKey), lparam);
    if (down && !system) {
        if (const uint32_t character = ControlCharacter(virtualKey))
            Post(window, WM_CHAR, character, lparam);
    }
}

void TranslateText(const SDL_TextInputEvent& text)
{
    OS_Window* window = OS_Window_FromId(text.windowID);
    const char* cursor = text.text;
    while (*cursor != '\0')
        Post(window, WM_CHAR, NextCodePoint(cursor), 1);
}

// The MK_ bits of the buttons held, for mouse messages' wparam.
uint64_t ButtonBits(uint32_t sdlState)
{
    uint64_t bits = 0;
    if ((sdlState & SDL_BUTTON_LMASK) != 0)
        bits |= 0x01;
    if ((sdlState & SDL_BUTTON_RMASK) != 0)
        bits |= 0x02;
    if ((sdlState & SDL_BUTTON_MMASK) != 0)
        bits |= 0x10;
    if ((sdlState & SDL_BUTTON_X1MASK) != 0)
        bits |= 0x20;
    if ((sdlState & SDL_BUTTON_X2MASK) != 0)
        bits |= 0x40;
    if (KeyHeld(VK_SHIFT))
        bits |= 0x04;
    if (KeyHeld(VK_CONTROL))
        bits |= 0x08;
    return bits;
}

void TranslateButtonMessage(const SDL_MouseButtonEvent& button)
{
    if (button.which == SDL_TOUCH_MOUSEID)
        return;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message = 0;
    uint64_t wparam = ButtonBits(SDL_GetMouseState(nullptr, nullptr));
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    case SDL_BUTTON_X1:
    case SDL_BUTTON_X2:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        wparam |= static_cast<uint64_t>(button.button == SDL_BUTTON_X1 ? 1 : 2) << 16;
        break;
    default: return;
    }
    Post(OS_Window_FromId(button.windowID), message, wparam, OS_MakeLParam(button.x, button.y));
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    OS_Window* window = OS_Window_FromId(event.windowID);
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Post(window, WM_ACTIVATEAPP, 1, 0);
        Post(window, WM_ACTIVATE, 1, 0);
        Post(window, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The releases of keys held now go to whichever window has the
        // focus next: forget them here.
        OS_Keys_ReleaseAll();
        Post(window, WM_ACTIVATE, 0, 0);
        Post(window, WM_ACTIVATEAPP, 0, 0);
        Post(window, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Post(window, WM_SIZE, SIZE_RESTORED, OS_MakeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED: Post(window, WM_SIZE, SIZE_MINIMIZED, 0); break;
    // SDL keeps one cursor for all our windows: the window sets it again
    // whenever the mouse comes over its client area.
    case SDL_WINDOWEVENT_ENTER: Post(window, WM_SETCURSOR, 0, OS_MakeLParam(kHitClient, WM_MOUSEMOVE)); break;
    case SDL_WINDOWEVENT_MAXIMIZED: {
        int width = 0;
        int height = 0;
        OS_Window_GetSize(window, &width, &height);
        Post(window, WM_SIZE, SIZE_MAXIMIZED, OS_MakeLParam(width, height));
        break;
    }
    default: break;
    }
}

void TranslateFinger(const SDL_TouchFingerEvent& finger)
{
    OS_Window* window = OS_Window_FromId(finger.windowID);
    int width = 0;
    int height = 0;
    OS_Window_GetSize(window, &width, &height);
    const int64_t lparam = OS_MakeLParam(static_cast<int32_t>(finger.x * static_cast<float>(width)),
                                         static_cast<int32_t>(finger.y * static_cast<float>(height)));
    auto found = g_messages.pointerIds.find(finger.fingerId);
    if (finger.type == SDL_FINGERDOWN) {
        if (found == g_messages.pointerIds.end()) {
            found = g_messages.pointerIds.emplace(finger.fingerId, g_messages.nextPointerId).first;
            g_messages.nextPointerId = g_messages.nextPointerId >= 0xFFFF ? 1 : g_messages.nextPointerId + 1;
        }
        Post(window, WM_POINTERDOWN, static_cast<uint64_t>(found->second), lparam);
        return;
    }
    if (found == g_messages.pointerIds.end())
        return;
    const auto pointerId = static_cast<uint64_t>(found->second);
    if (finger.type == SDL_FINGERUP) {
        g_messages.pointerIds.erase(found);
        Post(window, WM_POINTERUP, pointerId, lparam);
    } else {
        Post(window, WM_POINTERUPDATE, pointerId, lparam);
    }
}

void TranslateToMessages(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT: Post(nullptr, WM_QUIT, 0, 0); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(e.key); break;
    case SDL_TEXTINPUT: TranslateText(e.text); break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID)
            break;
        if (SDL_GetRelativeMouseMode() == SDL_TRUE)
            Post(OS_Window_FromId(e.motion.windowID), WM_MOUSEMOVE, ButtonBits(e.motion.state) | kMouseMoveRelative,
                 OS_MakeLParam(e.motion.xrel, e.motion.yrel));
        else
            Post(OS_Window_FromId(e.motion.windowID), WM_MOUSEMOVE, ButtonBits(e.motion.state),
                 OS_MakeLParam(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateButtonMessage(e.button); break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        const int32_t sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        const int32_t delta = e.wheel.y * sign * kWheelDelta;
        if (delta == 0)
            break;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        Post(OS_Window_FromId(e.wheel.windowID), WM_MOUSEWHEEL,
             (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | ButtonBits(SDL_GetMouseState(nullptr, nullptr)),
             OS_MakeLParam(x, y));
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: TranslateFinger(e.tfinger); break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED: Post(nullptr, WM_DEVICECHANGE, kDevicesChanged, 0); break;
    default: break;
    }
}

} // namespace

bool OS_PollMessage(OS_Message* out)
{
    if (out == nullptr)
        return false;
    if (g_messages.pending.empty() && OS_Video_IsInitialised()) {
        SDL_Event e;
        while (g_messages.pending.empty() && SDL_PollEvent(&e) != 0)
            TranslateToMessages(e);
    }
    if (g_messages.pending.empty())
        return false;
    *out = g_messages.pending.front();
    g_messages.pending.pop_front();
    return true;
}

void OS_Messages_Reset()
{
    g_messages = MessageState{};
    OS_Keys_ReleaseAll();
}

void OS_CaptureMouse(bool capture)
{
    if (OS_Video_IsInitialised())
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}
