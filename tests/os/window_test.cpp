#include "os/os_gl.h"
#include "os/os_clipboard.h"
#include "os/os_window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sets or clears environment variables for one scope and puts them back.
class ScopedEnv {
public:
    void Set(const char* name, const char* value)
    {
        Remember(name);
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        bool present;
        std::string value;
    };
    void Remember(const char* name)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
    }
    std::vector<Saved> m_saved;
};

class OsVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.Set("SDL_VIDEODRIVER", "offscreen");
        ASSERT_TRUE(OS_Video_Init()) << OS_LastError();
    }
    void TearDown() override { OS_Video_Quit(); }

    ScopedEnv m_env;

    // Window creation queues shown/exposed events; tests start from an empty queue.
    static void Drain()
    {
        OS_Event ignored;
        while (OS_PollEvent(&ignored)) {
        }
    }
};

TEST(OsVideoDriver, ChoosesOffscreenWhenThereIsNoDisplay)
{
    ScopedEnv env;
    env.Set("SDL_VIDEODRIVER", nullptr);
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    ASSERT_TRUE(OS_Video_Init()) << OS_LastError();
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    EXPECT_TRUE(OS_Video_IsHeadless());
    OS_Video_Quit();
    EXPECT_FALSE(OS_Video_IsInitialised());
}

TEST(OsVideoDriver, RefusesWindowsBeforeStart)
{
    EXPECT_EQ(OS_Window_Create("x", 64, 64, true, false, false, false), nullptr);
    EXPECT_NE(std::string(OS_LastError()), "");
    OS_Event event;
    EXPECT_FALSE(OS_PollEvent(&event));
    EXPECT_FALSE(OS_SetClipboardText("x"));
    EXPECT_EQ(OS_GetDisplayFrequency(), 0.0f);
}

// A colour written through GL comes back unchanged: the whole path from a
// context on a hidden offscreen window to the read-back, twice in a row
// because the runner starts and stops several times in one process.
TEST(OsGL, ContextClearsReadsBackAndPresentsTwiceInOneProcess)
{
    ScopedEnv env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(OS_Video_Init()) << OS_LastError();
        OS_Window* window = OS_Window_Create("gl", 64, 48, true, false, false, false);
        ASSERT_NE(window, nullptr) << OS_LastError();
        OS_GLContext* context = OS_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << OS_LastError();
        EXPECT_NE(std::string(OS_GL_Renderer()), "");

        int width = 0;
        int height = 0;
        OS_GL_GetDrawableSize(window, &width, &height);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);

        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[2], 0);
        OS_GL_SwapWindow(window);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        OS_GL_DestroyContext(context);
        OS_Window_Destroy(window);
        OS_Video_Quit();
    }
}

GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

// The point of the clip control: what Direct3D puts at the top of a target
// (clip-space y = +1) lands in the target's first row, and clip-space z = 0
// is depth 0, not 0.5.
TEST_F(OsVideo, ClipSpaceFollowsDirect3DRowsAndDepth)
{
    OS_Window* window = OS_Window_Create("clip", 32, 32, true, false, false, false);
    ASSERT_NE(window, nullptr) << OS_LastError();
    OS_GLContext* context = OS_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << OS_LastError();

    GLint origin = 0;
    GLint depthMode = 0;
    glGetIntegerv(GL_CLIP_ORIGIN, &origin);
    glGetIntegerv(GL_CLIP_DEPTH_MODE, &depthMode);
    EXPECT_EQ(origin, GL_UPPER_LEFT);
    EXPECT_EQ(depthMode, GL_ZERO_TO_ONE);

    GLuint colour = 0;
    GLuint depth = 0;
    GLuint fbo = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, 32, 32);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // A quad over the upper half of clip space, at z = 0.
    const char* vs = "#version 330 core\n"
                     "const vec2 p[4] = vec2[4](vec2(-1, 0), vec2(1, 0), vec2(-1, 1), vec2(1, 1));\n"
                     "void main() { gl_Position = vec4(p[gl_VertexID], 0.0, 1.0); }\n";
    const char* fs = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1, 0, 0, 1); }\n";
    GLuint program = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);

    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 1, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    unsigned char first[4] = {};
    unsigned char last[4] = {};
    float firstDepth = -1.0f;
    glReadPixels(16, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, first);
    glReadPixels(16, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, last);
    glReadPixels(16, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &firstDepth);
    EXPECT_EQ(first[0], 255) << "the top of clip space should be the first row";
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[2], 255);
    EXPECT_FLOAT_EQ(firstDepth, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    OS_GL_DestroyContext(context);
    OS_Window_Destroy(window);
}

TEST_F(OsVideo, WindowCreationRejectsBadSizesAndDestroyIgnoresStrangers)
{
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 10}}) {
        EXPECT_EQ(OS_Window_Create("bad", w, h, true, false, false, false), nullptr);
        EXPECT_NE(std::string(OS_LastError()).find("cannot create a window"), std::string::npos);
    }
    OS_Window* window = OS_Window_Create("caption", 40, 30, true, true, true, false);
    ASSERT_NE(window, nullptr) << OS_LastError();
    EXPECT_STREQ(SDL_GetWindowTitle(OS_Window_Handle(window)), "caption");
    OS_Window_SetCaption(window, "other");
    EXPECT_STREQ(SDL_GetWindowTitle(OS_Window_Handle(window)), "other");
    int w = 0;
    int h = 0;
    OS_Window_GetSize(window, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);

    OS_Window_Destroy(nullptr);
    OS_Window_Destroy(reinterpret_cast<OS_Window*>(&w));
    EXPECT_NE(OS_Window_Id(window), 0u);
    OS_Window_Destroy(window);
    EXPECT_EQ(OS_Window_Id(window), 0u);
    EXPECT_EQ(OS_Window_Handle(window), nullptr);
    OS_Window_Destroy(window);  // a second destroy of the same handle does nothing
    EXPECT_EQ(OS_GL_CreateContext(window), nullptr);
}

SDL_Event WindowEvent(uint32_t id, uint8_t kind, int32_t a = 0, int32_t b = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = kind;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

TEST_F(OsVideo, PollTranslatesSdlEvents)
{
    OS_Window* window = OS_Window_Create("events", 64, 64, true, false, false, false);
    ASSERT_NE(window, nullptr) << OS_LastError();
    const uint32_t id = OS_Window_Id(window);
    Drain();

    struct Case {
        const char* name;
        SDL_Event in;
        OS_Event out;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* name, SDL_Event in, OS_Event out) { cases.push_back({name, in, out}); };
    {
        SDL_Event e{};
        e.type = SDL_QUIT;
        add("quit", e, {.kind = OS_EventKind::Quit});
    }
    add("close", WindowEvent(id, SDL_WINDOWEVENT_CLOSE), {.kind = OS_EventKind::Close, .window = window});
    add("focus in", WindowEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED),
        {.kind = OS_EventKind::FocusGained, .window = window});
    add("focus out", WindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST), {.kind = OS_EventKind::FocusLost, .window = window});
    add("resize", WindowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
        {.kind = OS_EventKind::Resized, .window = window, .x = 800, .y = 600});
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_RALT;
        e.key.keysym.sym = SDLK_RALT;
        e.key.keysym.mod = KMOD_RALT;
        add("key down", e,
            {.kind = OS_EventKind::KeyDown, .window = window, .scancode = SDL_SCANCODE_RALT, .keycode = SDLK_RALT,
             .modifiers = KMOD_RALT, .repeat = true});
        e.type = SDL_KEYUP;
        e.key.repeat = 0;
        add("key up", e,
            {.kind = OS_EventKind::KeyUp, .window = window, .scancode = SDL_SCANCODE_RALT, .keycode = SDLK_RALT,
             .modifiers = KMOD_RALT});
    }
    {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_RIGHT;
        e.button.clicks = 2;
        e.button.x = 7;
        e.button.y = 9;
        add("right button down", e,
            {.kind = OS_EventKind::MouseButtonDown, .window = window, .x = 7, .y = 9, .button = OS_MOUSE_RIGHT,
             .clicks = 2});
        e.type = SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_MIDDLE;
        e.button.clicks = 1;
        add("middle button up", e,
            {.kind = OS_EventKind::MouseButtonUp, .window = window, .x = 7, .y = 9, .button = OS_MOUSE_MIDDLE,
             .clicks = 1});
    }
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = 30;
        e.motion.y = 40;
        e.motion.xrel = -3;
        e.motion.yrel = 4;
        add("motion", e, {.kind = OS_EventKind::MouseMove, .window = window, .x = 30, .y = 40, .dx = -3, .dy = 4});
    }
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = 1;
        e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
        add("flipped wheel", e, {.kind = OS_EventKind::MouseWheel, .window = window, .y = -1});
    }
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", "\xC3\xA9");
        OS_Event out{.kind = OS_EventKind::TextInput, .window = window};
        std::snprintf(out.text, sizeof out.text, "%s", "\xC3\xA9");
        add("text", e, out);
    }
    add("close of an unknown window", WindowEvent(id + 1000, SDL_WINDOWEVENT_CLOSE), {.kind = OS_EventKind::Close});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Events this layer does not translate are skipped on the way.
        SDL_Event skipped{};
        skipped.type = SDL_USEREVENT;
        SDL_Event in = c.in;
        ASSERT_EQ(SDL_PushEvent(&skipped), 1);
        ASSERT_EQ(SDL_PushEvent(&in), 1) << SDL_GetError();
        OS_Event out;
        ASSERT_TRUE(OS_PollEvent(&out));
        EXPECT_EQ(out.kind, c.out.kind);
        EXPECT_EQ(out.window, c.out.window);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
        EXPECT_EQ(out.dx, c.out.dx);
        EXPECT_EQ(out.dy, c.out.dy);
        EXPECT_EQ(out.button, c.out.button);
        EXPECT_EQ(out.clicks, c.out.clicks);
        EXPECT_EQ(out.scancode, c.out.scancode);
        EXPECT_EQ(out.keycode, c.out.keycode);
        EXPECT_EQ(out.modifiers, c.out.modifiers);
        EXPECT_EQ(out.repeat, c.out.repeat);
        EXPECT_STREQ(out.text, c.out.text);
        EXPECT_FALSE(OS_PollEvent(&out));
    }
    OS_Window_Destroy(window);
}

// Closing the last window must not turn into a quit by itself: the runner
// decides what a close request means.
TEST_F(OsVideo, DestroyingTheLastWindowQueuesNoQuit)
{
    OS_Window* window = OS_Window_Create("last", 16, 16, true, false, false, false);
    ASSERT_NE(window, nullptr) << OS_LastError();
    OS_Window_Destroy(window);
    OS_Event event;
    while (OS_PollEvent(&event))
        EXPECT_NE(event.kind, OS_EventKind::Quit);
}

TEST_F(OsVideo, OffscreenDisplayHasNoRefreshRateButASize)
{
    ASSERT_TRUE(OS_Video_IsHeadless());
    EXPECT_EQ(OS_GetDisplayFrequency(), 0.0f);
    int w = 0;
    int h = 0;
    EXPECT_TRUE(OS_GetScreenSize(&w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

TEST_F(OsVideo, ClipboardKeepsText)
{
    ASSERT_TRUE(OS_SetClipboardText("copied \xE2\x82\xAC")) << OS_LastError();
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "copied \xE2\x82\xAC");
    SDL_free(text);
}

// Without a display the box must not wait for a click nobody can give.
TEST(OsMessageBox, WithoutDisplayGoesToStandardError)
{
    struct Case {
        bool videoStarted;
        const char* caption;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {false, "Made with Vantor", "before start", "Made with Vantor: before start\n"},
        {true, "Game", "line one\nline two", "Game: line one\nline two\n"},
        {true, "", "no caption", "no caption\n"},
        {true, nullptr, nullptr, "\n"},
    };
    ScopedEnv env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    for (const Case& c : cases) {
        if (c.videoStarted) {
            ASSERT_TRUE(OS_Video_Init()) << OS_LastError();
        }
        testing::internal::CaptureStderr();
        OS_ShowMessageBox(c.caption, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        OS_Video_Quit();
    }
}

} // namespace
