/* The left mouse button on a screen point, sent to the window under it (see x11_pointer.c). */
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    int velkPointerPress(int x, int y);
    int velkPointerDrag(int x, int y);
    int velkPointerRelease(int x, int y);
    void velkPointerClose(void);

#ifdef __cplusplus
}
#endif
