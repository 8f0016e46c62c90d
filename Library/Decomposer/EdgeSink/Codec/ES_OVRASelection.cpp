/*
 * Keeps copies of two plane parameter sets and decodes the type word of the chosen one; a type
 * word of 0x010000FF gives depth 255 and order flag 1.
 */
#include "ES_OVRASelection.h"

#include "ES_OVRAPixelModel.h"

void ES_OVRAInitSelection(OvraSelection* s, int32_t planeBits1, int32_t typeWord1, const EsPixelFormat* format1,
                          int32_t planeBits0, int32_t typeWord0, const EsPixelFormat* format0)
{
    *s = OvraSelection{};
    s->set1 = EsPlaneParams{planeBits1, typeWord1, *format1};
    s->set0 = EsPlaneParams{planeBits0, typeWord0, *format0};
    ES_OVRAUnselect(s);
}

void ES_OVRASelect(OvraSelection* s, int32_t select)
{
    const EsPlaneParams& set = select != 0 ? s->set1 : s->set0;
    s->selected = select != 0 ? 1 : 0;
    s->planeBits = set.planeBits;
    s->depth = ES_OVRADepthCode(set.attributeCode);
    s->orderFlag = ES_OVRAOrderFlag(set.attributeCode);
    // Points into s itself, so a copied OvraSelection would still refer to the set inside the old
    // object.
    s->format = &set.format;
}

void ES_OVRAUnselect(OvraSelection* s)
{
    s->selected = ES_NO_PLANE_SELECTED;
    s->format = nullptr;
}
