// The descriptor of a filter or encoder and how descriptors combine along a chain.
#pragma once
#include <cstdint>

// Row formats a stage takes or hands on (bits of inputFormats / outputFormats).
constexpr int32_t ES_FORMAT_RUNS = 1;        // line nodes of runs and pixels
constexpr int32_t ES_FORMAT_INTERLEAVED = 2; // plane buffer, mode 0
constexpr int32_t ES_FORMAT_PLANAR = 4;      // plane buffer, mode 1

struct EsComponentSpec {
    int32_t inputFormats;
    int32_t outputFormats;
    int32_t lines;        // line nodes the stage keeps at a time
    int32_t planeBuffers;
    int32_t leftMargin;   // pixels read left of x = 0
    int32_t rightMargin;  // pixels read right of the last pixel
    int32_t marginAlign;
    int32_t widthAlign;
};
static_assert(sizeof(EsComponentSpec) == 32);

// What an empty filter slot (id 0) contributes: nothing.
inline constexpr EsComponentSpec ES_NEUTRAL_SPEC = {0, 0, 0, 0, 0, 0, 1, 1};

constexpr int32_t ES_CHAIN_FILTERS = 16;

// Folds next into accumulated: mode 0 adds lines and planeBuffers, mode 1 takes their maximum;
// margins take the maximum, alignments the product rule. Null arguments do nothing.
void ES2_CombineSpecs(int32_t mode, EsComponentSpec* accumulated, const EsComponentSpec* next);

// The merged descriptor of a chain from its encoder's descriptor and the descriptors of its 16
// filter slots (ES_NEUTRAL_SPEC for empty ones). 1, or 0 when a descriptor is missing (null).
int32_t ES_MergeDescriptors(EsComponentSpec* result, const EsComponentSpec* encoder,
                            const EsComponentSpec* const filters[ES_CHAIN_FILTERS]);
