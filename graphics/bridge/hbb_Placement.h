// The placement matrix (a, b, c, d, tx, ty) of an image or image-mask header, from the six
// numbers the drawing and replay code carry it as.
#pragma once

template <typename Header>
void hbb_SetPlacement(Header& h, const float* m)
{
    h.a = m[0];
    h.b = m[1];
    h.c = m[2];
    h.d = m[3];
    h.tx = m[4];
    h.ty = m[5];
}
