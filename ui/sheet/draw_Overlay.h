// The text overlay and its frame drawn by the user-interface library on the printer's context at
// the end of a page, in the area the graphics library reported for it; each repetition of a
// tiled overlay is announced to the graphics library with escape 0x5004.
#pragma once
#include "Gdi.h"
#include "WinTypes.h"

struct PageEndAnswer;
struct DrawSize;
struct DrawPoint;

// font: lfHeight and lfWidth in points, lfEscapement the angle in tenths of a degree. position 0
// tiles the area, else a placement code (draw_Layout.h). frameKind 0 none, 1 rectangle, 2
// ellipse. useFirstArea: the answer's first area in absolute coordinates, else its second area
// relative to the offset sent with escape 0x5004. 1 drawn (also when an empty text places
// nothing), -1 on any failure; the context is left as it was found.
int draw_OverlayText(HDC dc, const PageEndAnswer* page, WORD dpi, WORD position, const LOGFONTW* font, LPCWSTR text,
                     COLORREF colour, WORD frameKind, WORD useFirstArea);

// The pen width of a frame: 7 % of the font's height at dpi for a bold font, else 6 %, truncated.
LONG draw_FramePenWidth(const LOGFONTW* font, WORD dpi);

// The box a frame of the kind puts around a text of w x h with a pen: the rectangle 1.2 times the
// text plus the pen, the ellipse's square its diagonal plus twice the pen; without a frame the
// text itself. The text's origin centred in it.
void draw_TextBox(WORD frameKind, float w, float h, LONG pen, DrawSize* box, DrawPoint* textOrigin);
// The frame of draw_FrameCorners moved by (dx, dy): a polygon of the rectangle's corners or the
// ellipse in its box, with the context's pen and brush. The GDI's answer.
BOOL draw_Frame(HDC dc, WORD frameKind, const LONG corners[8], LONG dx, LONG dy);
