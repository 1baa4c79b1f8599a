#include "os/os_gl.h"

#include "os/os_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

struct OS_GLContext {
    SDL_GLContext sdl = nullptr;
};

namespace {

std::vector<std::unique_ptr<OS_GLContext>> g_contexts;

auto FindContext(OS_GLContext* context)
{
    return std::find_if(g_contexts.begin(), g_contexts.end(),
                        [context](const std::unique_ptr<OS_GLContext>& c) { return c.get() == context; });
}

const char* GLString(GLenum name)
{
    if (SDL_GL_GetCurrentContext() == nullptr)
        return "";
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

void ReleaseContext(OS_GLContext* context)
{
    if (SDL_GL_GetCurrentContext() == context->sdl)
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(context->sdl);
}

} // namespace

void OS_GL_SetWindowAttributes()
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No alpha in the window's own framebuffer: under a compositor an alpha
    // channel would make the window see-through wherever a game clears to a
    // transparent colour.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

OS_GLContext* OS_GL_CreateContext(OS_Window* window)
{
    SDL_Window* sdl = OS_Window_Handle(window);
    if (sdl == nullptr) {
        OS_SetLastError("cannot create an OpenGL context without a window");
        return nullptr;
    }
    OS_GL_SetWindowAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (context == nullptr) {
        OS_SetLastError("no OpenGL 3.3 core context: %s", SDL_GetError());
        return nullptr;
    }
    // The context is current from here on; the checks below query it.
    const int version = epoxy_gl_version();
    const char* failure = nullptr;
    if (version < 33)
        failure = "OpenGL 3.3 or later is needed";
    else if (version < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control"))
        failure = "GL_ARB_clip_control (or OpenGL 4.5) is needed";
    if (failure == nullptr) {
        while (glGetError() != GL_NO_ERROR) {
        }
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        if (glGetError() != GL_NO_ERROR)
            failure = "glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) was refused";
    }
    if (failure != nullptr) {
        OS_SetLastError("%s; the driver gives OpenGL %s (%s)", failure, GLString(GL_VERSION),
                        GLString(GL_RENDERER));
        SDL_GL_MakeCurrent(sdl, nullptr);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    g_contexts.push_back(std::make_unique<OS_GLContext>());
    g_contexts.back()->sdl = context;
    return g_contexts.back().get();
}

void OS_GL_DestroyContext(OS_GLContext* context)
{
    auto found = FindContext(context);
    if (context == nullptr || found == g_contexts.end())
        return;
    ReleaseContext(context);
    g_contexts.erase(found);
}

void OS_GL_DestroyAll()
{
    for (const std::unique_ptr<OS_GLContext>& context : g_contexts)
        ReleaseContext(context.get());
    g_contexts.clear();
}

bool OS_GL_MakeCurrent(OS_Window* window, OS_GLContext* context)
{
    SDL_Window* sdl = OS_Window_Handle(window);
    if (sdl == nullptr || context == nullptr || FindContext(context) == g_contexts.end()) {
        OS_SetLastError("cannot make a context current without a window and a live context");
        return false;
    }
    if (SDL_GL_MakeCurrent(sdl, context->sdl) != 0) {
        OS_SetLastError("SDL_GL_MakeCurrent failed: %s", SDL_GetError());
        return false;
    }
    return true;
}

void OS_GL_SwapWindow(OS_Window* window)
{
    SDL_Window* sdl = OS_Window_Handle(window);
    if (sdl != nullptr)
        SDL_GL_SwapWindow(sdl);
}

bool OS_GL_SetSwapInterval(int interval)
{
    if (SDL_GL_SetSwapInterval(std::max(interval, 0)) != 0) {
        OS_SetLastError("swap interval %d refused: %s", interval, SDL_GetError());
        return false;
    }
    return true;
}

void OS_GL_GetDrawableSize(OS_Window* window, int* width, int* height)
{
    int w = 0;
    int h = 0;
    SDL_Window* sdl = OS_Window_Handle(window);
    if (sdl != nullptr)
        SDL_GL_GetDrawableSize(sdl, &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

int OS_GL_DisplayIndex(OS_Window* window)
{
    SDL_Window* sdl = OS_Window_Handle(window);
    const int index = sdl != nullptr ? SDL_GetWindowDisplayIndex(sdl) : 0;
    return index < 0 ? 0 : index;
}

void* OS_GL_CurrentNativeContext() { return SDL_GL_GetCurrentContext(); }

const char* OS_GL_Renderer() { return GLString(GL_RENDERER); }

const char* OS_GL_Version() { return GLString(GL_VERSION); }
