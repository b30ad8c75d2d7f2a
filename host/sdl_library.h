#pragma once
// The window, event and audio library, opened when a window run starts or,
// headless, by the first use that needs it (a joystick), so that a headless
// run does not load it and the many libraries it brings (see
// core/shared_library.h).
//
// Every use begins with SDL_WasInit or SDL_InitSubSystem, which answer
// "not initialised" and "failed" when the library is missing, or with a
// message box, which then is not shown; the other calls are made only once
// a subsystem has started.

#include "core/shared_library.h"

#include <SDL.h>

// SDL_BlitSurface is SDL_UpperBlit under another name.
#define ZUB_SDL_FUNCTIONS(X)                                                                             \
    X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_GetCurrentVideoDriver) X(SDL_SetHint)                    \
    X(SDL_SetHintWithPriority) X(SDL_RegisterEvents) X(SDL_PollEvent) X(SDL_WaitEventTimeout)            \
    X(SDL_PushEvent) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetWindowSurface)                    \
    X(SDL_UpdateWindowSurfaceRects) X(SDL_GetWindowFlags) X(SDL_GetWindowTitle) X(SDL_SetWindowTitle)    \
    X(SDL_GetWindowPosition) X(SDL_SetWindowPosition) X(SDL_GetWindowSize) X(SDL_SetWindowSize)          \
    X(SDL_GetWindowBordersSize) X(SDL_GetWindowDisplayIndex) X(SDL_GetDisplayBounds) X(SDL_ShowWindow)   \
    X(SDL_HideWindow) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface) X(SDL_UpperBlit)          \
    X(SDL_FillRect) X(SDL_MapRGB) X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_CreateSystemCursor)      \
    X(SDL_FreeCursor) X(SDL_SetCursor) X(SDL_ShowCursor) X(SDL_GetMouseState) X(SDL_GetGlobalMouseState) \
    X(SDL_WarpMouseInWindow) X(SDL_GetModState) X(SDL_GetKeyboardState) X(SDL_SetClipboardText)         \
    X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice) X(SDL_NumJoysticks)           \
    X(SDL_JoystickOpen) X(SDL_JoystickClose) X(SDL_JoystickGetAttached) X(SDL_JoystickUpdate)            \
    X(SDL_JoystickNumAxes) X(SDL_JoystickGetAxis) X(SDL_JoystickNumButtons) X(SDL_JoystickGetButton)

// The calls that can come first.
#define ZUB_SDL_FIRST_FUNCTIONS(X) X(SDL_WasInit) X(SDL_InitSubSystem) X(SDL_ShowSimpleMessageBox)

namespace zub {

struct SdlLibrary {
    ZUB_ENTRY_POINTS(ZUB_SDL_FIRST_FUNCTIONS)
    ZUB_ENTRY_POINTS(ZUB_SDL_FUNCTIONS)
};

// Opens the library on the first call; null when it is not installed.
inline SdlLibrary const* sdl_library()
{
#define ZUB_SDL_ALL_FUNCTIONS(X) ZUB_SDL_FIRST_FUNCTIONS(X) ZUB_SDL_FUNCTIONS(X)
    static SdlLibrary const* s_library = ZUB_OPEN_LIBRARY(SdlLibrary, "libSDL2-2.0.so.0", ZUB_SDL_ALL_FUNCTIONS);
#undef ZUB_SDL_ALL_FUNCTIONS
    return s_library;
}

inline constexpr auto SDL_WasInit = [](Uint32 flags) -> Uint32 {
    SdlLibrary const* l = sdl_library();
    return l ? l->SDL_WasInit(flags) : 0;
};

inline constexpr auto SDL_InitSubSystem = [](Uint32 flags) -> int {
    SdlLibrary const* l = sdl_library();
    return l ? l->SDL_InitSubSystem(flags) : -1;
};

inline constexpr auto SDL_ShowSimpleMessageBox = [](Uint32 flags, char const* title, char const* text,
                                                    SDL_Window* window) -> int {
    SdlLibrary const* l = sdl_library();
    return l ? l->SDL_ShowSimpleMessageBox(flags, title, text, window) : -1;
};

#define ZUB_SDL_CALL(name) ZUB_LIBRARY_CALL(sdl_library, name)
ZUB_SDL_FUNCTIONS(ZUB_SDL_CALL)
#undef ZUB_SDL_CALL

}
