// What the tagged-stream formatters check and rewrite in their EdgeSinkSpec before they build a
// chain (the plane-set rules and their fixed order of filters), and the slots they share.
#pragma once
#include <cstdint>
#include <span>

#include "ES_ComponentSpec.h"
#include "ES_Stage.h"
#include "Imager/HB_Blocks.h"

// A filter a formatter chains and the row format it hands on (0: the one it received).
struct SifKnownFilter {
    int32_t id;
    int32_t formatAfter;
};

// Report lines of the rules, in the order they are checked.
struct SifSpecRuleLines {
    int32_t encoder;
    int32_t planeBits1;
    int32_t planeBits2;
    int32_t attributeCode1;
    int32_t attributeCode2;
    int32_t colourSpace2;
    int32_t colourSpace1;
};

// The line of the first rule the EdgeSinkSpec breaks (encoder refused, set-1 plane bits other than
// planeBits1, set-2 plane bits other than 8, attribute codes other than 0, 8, 255, colour spaces
// outside 0..4); 0 when it keeps them all.
int32_t SIF_BrokenSpecRule(const EdgeSinkSpec* spec, bool encoderAccepted, int32_t planeBits1,
                           const SifSpecRuleLines& lines);

// Rewrites the filter list in the order of known (unknown ids dropped, a repeated id keeps its
// later parameter) with the row format each filter receives. False when the screen filter's
// presence does not match the plane depths (it belongs exactly where a set is one bit deep).
bool SIF_OrderFilters(EdgeSinkSpec* spec, std::span<const SifKnownFilter> known, int32_t screenId,
                      int32_t inputFormats[ES_CHAIN_FILTERS]);

// The parameter set a formatter serves while a plane lasts.
struct SifPlaneChoice {
    int32_t select;              // non-zero: the first set
    int32_t planeBits;           // ES_NO_PLANE_SELECTED when none
    const EsPixelFormat* format; // into the formatter's EdgeSinkSpec; null when none
};

// A plane's start in a formatter over a chain (its record begins with EsFormatterHead): keeps
// the page block and the chosen set (choice may be null) and selects the set down the chain.
int32_t SIF_StartPlane(EsFormatter* formatter, SifPlaneChoice* choice, EsPageAttributes* pageCopy,
                       const EdgeSinkSpec& spec, int32_t select, const EsPageAttributes* page);
// Clears the choice (may be null) and resets the chain.
int32_t SIF_EndPlane(EsFormatter* formatter, SifPlaneChoice* choice);
EsLineNode* SIF_ForwardGetLineNode(EsFormatter* formatter);
// The chain encodes the row: 2 when it fails, else the row is counted and 0.
int32_t SIF_EncodeRow(EsFormatter* formatter, EsLineNode* node, int32_t* rows);
