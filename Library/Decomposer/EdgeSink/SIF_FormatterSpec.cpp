/*
 * Checks a formatter's settings, puts its filter list into a fixed order and passes planes and
 * rows on to the encoder chain. Checking and ordering work on the settings alone; the plane and
 * row calls reach the chain through the downstream pointer at the head of the formatter's record.
 * The plane choice points into those settings, so they must stay in place while a plane lasts.
 */
#include "SIF_FormatterSpec.h"

#include "ES_NullEncoder.h"

namespace {

bool attributeCodeOk(int32_t code)
{
    // Higher bits are ignored: 0x1FF passes because its low byte is 255.
    const int32_t low = code & 0xFF;
    return low == 0 || low == 8 || low == 255;
}

bool colourSpaceOk(int32_t space)
{
    return space >= 0 && space <= 4;
}

}

int32_t SIF_BrokenSpecRule(const EdgeSinkSpec* spec, bool encoderAccepted, int32_t planeBits1,
                           const SifSpecRuleLines& lines)
{
    if (!encoderAccepted)
        return lines.encoder;
    if (spec->planeA[0] != planeBits1)
        return lines.planeBits1;
    if (spec->planeB[0] != 8)
        return lines.planeBits2;
    if (!attributeCodeOk(spec->planeA[1]))
        return lines.attributeCode1;
    if (!attributeCodeOk(spec->planeB[1]))
        return lines.attributeCode2;
    // Set 2 comes before set 1 here, unlike in the pairs above; with both wrong, it is the line
    // for set 2 that gets reported.
    if (!colourSpaceOk(spec->planeB[2]))
        return lines.colourSpace2;
    if (!colourSpaceOk(spec->planeA[2]))
        return lines.colourSpace1;
    return 0;
}

bool SIF_OrderFilters(EdgeSinkSpec* spec, std::span<const SifKnownFilter> known, int32_t screenId,
                      int32_t inputFormats[ES_CHAIN_FILTERS])
{
    bool present[ES_CHAIN_FILTERS] = {};
    int32_t parameter[ES_CHAIN_FILTERS] = {};
    bool screenListed = false;
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i)
        for (size_t f = 0; f < known.size() && f < ES_CHAIN_FILTERS; ++f)
            if (spec->filterIds[i] == known[f].id) {
                present[f] = true;
                parameter[f] = spec->filterParams[i];
                screenListed = screenListed || known[f].id == screenId;
            }
    // The list is rewritten in place, which is why ids and parameters were collected first. Unused
    // places at the end stay 0.
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i) {
        spec->filterIds[i] = 0;
        spec->filterParams[i] = 0;
        inputFormats[i] = 0;
    }
    int32_t n = 0;
    int32_t format = ES_FORMAT_RUNS;
    for (size_t f = 0; f < known.size() && f < ES_CHAIN_FILTERS; ++f) {
        if (!present[f])
            continue;
        spec->filterIds[n] = known[f].id;
        spec->filterParams[n] = parameter[f];
        // A filter receives the format left by the one before it, so its own formatAfter applies
        // from the next filter on; the first one gets runs.
        inputFormats[n] = format;
        if (known[f].formatAfter != 0)
            format = known[f].formatAfter;
        ++n;
    }
    const bool oneBitPlane = spec->planeA[0] == 1 || spec->planeB[0] == 1;
    return screenListed == oneBitPlane;
}

int32_t SIF_StartPlane(EsFormatter* f, SifPlaneChoice* choice, EsPageAttributes* pageCopy, const EdgeSinkSpec& spec,
                       int32_t select, const EsPageAttributes* page)
{
    if (page == nullptr)
        return -1;
    if (choice != nullptr) {
        // Element 0 is the depth and element 1 the attribute code; the pixel format is read in
        // place from element 2 on.
        const int32_t* set = select != 0 ? spec.planeA : spec.planeB;
        choice->select = select;
        choice->planeBits = set[0];
        choice->format = reinterpret_cast<const EsPixelFormat*>(set + 2);
    }
    *pageCopy = *page;
    EsEncoder* downstream = reinterpret_cast<EsFormatterHead*>(f)->downstream;
    return downstream->SelectPlane(downstream, select, static_cast<HB_Session*>(spec.owner));
}

int32_t SIF_EndPlane(EsFormatter* f, SifPlaneChoice* choice)
{
    // Cleared before the chain is reset, so the choice is gone even if the reset fails.
    if (choice != nullptr) {
        choice->planeBits = ES_NO_PLANE_SELECTED;
        choice->format = nullptr;
    }
    EsEncoder* downstream = reinterpret_cast<EsFormatterHead*>(f)->downstream;
    return downstream->Reset(downstream);
}

EsLineNode* SIF_ForwardGetLineNode(EsFormatter* f)
{
    EsEncoder* downstream = reinterpret_cast<EsFormatterHead*>(f)->downstream;
    return downstream->GetLineNode(downstream);
}

int32_t SIF_EncodeRow(EsFormatter* f, EsLineNode* node, int32_t* rows)
{
    EsEncoder* downstream = reinterpret_cast<EsFormatterHead*>(f)->downstream;
    // Just negative results count as failure; the row counter then stays unchanged.
    if (downstream->EncodeLine(downstream, node) < 0)
        return 2;
    ++*rows;
    return 0;
}
