/* The left mouse button on a screen point, and a host's own window for a
   plug-in's UI (see x11_pointer.c). */
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    int velkPointerPress(int x, int y);
    int velkPointerDrag(int x, int y);
    int velkPointerRelease(int x, int y);
    void velkPointerClose(void);

    /* A mapped top-level window at the screen's origin; 0 without a display. */
    unsigned long velkHostWindow(int width, int height);
    void velkHostResize(unsigned long window, int width, int height);
    /* The window's size; 0 when it has one. */
    int velkWindowSize(unsigned long window, int* width, int* height);
    void velkHostDestroy(unsigned long window);
    /* 1 when the window and all above it are mapped. */
    int velkWindowViewable(unsigned long window);

#ifdef __cplusplus
}
#endif
