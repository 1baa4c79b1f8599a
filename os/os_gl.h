// OpenGL contexts on the windows of os_window.h: an OpenGL 3.3 core,
// double-buffered context whose clip space follows the Direct3D conventions
// (glClipControl: origin at the upper left, depth from 0 to 1), so that the
// renderer keeps the engine's matrices, texture coordinates and row order.
// One consequence: a frame drawn straight into the default framebuffer
// appears upside down; the renderer draws into its own targets and flips the
// image once when it presents.
// GL entry points come from libepoxy, which resolves them for the context
// current on the calling thread.
// Invariant: main thread only; a context handle is valid until
// OS_GL_DestroyContext or OS_Video_Quit.
// May call: SDL2, libepoxy, os_window.
#pragma once

struct OS_Window;
struct OS_GLContext;

// The framebuffer the windows ask for; OS_Window_Create calls it before it
// creates a window, because some systems pick the pixel format then.
void OS_GL_SetWindowAttributes();

// Creates the context and makes it current on the window. Null on failure,
// with the reason in OS_LastError (no context, too old a version, no clip
// control).
OS_GLContext* OS_GL_CreateContext(OS_Window* window);
// Ignores null and unknown handles.
void OS_GL_DestroyContext(OS_GLContext* context);
// Destroys every context still alive (video shutdown).
void OS_GL_DestroyAll();
bool OS_GL_MakeCurrent(OS_Window* window, OS_GLContext* context);
void OS_GL_SwapWindow(OS_Window* window);
// 0 immediate, 1 or more: that many vertical blanks per swap. False when the
// driver refuses the interval.
bool OS_GL_SetSwapInterval(int interval);
// Size in pixels of the window's default framebuffer; 0 x 0 for null.
void OS_GL_GetDrawableSize(OS_Window* window, int* width, int* height);
// Index of the display the window is mostly on (0 when unknown): a change
// of it is a change of monitor.
int OS_GL_DisplayIndex(OS_Window* window);
// The system's handle of the context current on this thread (an
// SDL_GLContext); null when none is.
void* OS_GL_CurrentNativeContext();
// GL_RENDERER and GL_VERSION of the current context; "" without one.
const char* OS_GL_Renderer();
const char* OS_GL_Version();
