// platform/gdi.h — the text-drawing calls the display page uses: Windows GDI, or the host's recording surface elsewhere.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <stdint.h>

typedef uint32_t COLORREF;  // 0x00BBGGRR
struct Surface;             // the host's drawing surface (platform/surface.h)
typedef Surface* HDC;
struct HFONT__;             // a font, as Windows declares it
typedef HFONT__* HFONT;

// Implemented by the host; they record what the page draws.
__attribute__((visibility("default"))) COLORREF SetTextColor(HDC hdc, COLORREF colour);
__attribute__((visibility("default"))) int TextOutA(HDC hdc, int x, int y, const char* text, int length);
#endif
