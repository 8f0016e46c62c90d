/*
 * Folds the needs of the stages of a chain into one descriptor, starting from the encoder's and
 * adding the filter slots in order. The two modes differ only in whether lines and plane buffers
 * are summed or shared.
 */
#include "ES_ComponentSpec.h"

#include <algorithm>

namespace {

// The smaller unit becomes the product of both; the larger one stays. A stage without a usable
// unit (0 or below) leaves the accumulated unit as it is rather than dividing by it.
int32_t productRule(int32_t accumulated, int32_t stage)
{
    if (stage <= 0)
        return accumulated;
    // The integer quotient is below 1 when accumulated is the smaller: 4 with 8 becomes 32, but 8
    // with 4 stays 8, so the order of folding matters.
    return accumulated / stage < 1 ? accumulated * stage : accumulated;
}

}

void ES2_CombineSpecs(int32_t mode, EsComponentSpec* accumulated, const EsComponentSpec* next)
{
    if (accumulated == nullptr || next == nullptr)
        return;
    if (mode == 0) {
        accumulated->lines += next->lines;
        accumulated->planeBuffers += next->planeBuffers;
    } else {
        accumulated->lines = std::max(accumulated->lines, next->lines);
        accumulated->planeBuffers = std::max(accumulated->planeBuffers, next->planeBuffers);
    }
    accumulated->leftMargin = std::max(accumulated->leftMargin, next->leftMargin);
    accumulated->rightMargin = std::max(accumulated->rightMargin, next->rightMargin);
    accumulated->marginAlign = productRule(accumulated->marginAlign, next->marginAlign);
    accumulated->widthAlign = productRule(accumulated->widthAlign, next->widthAlign);
}

int32_t ES_MergeDescriptors(EsComponentSpec* result, const EsComponentSpec* encoder,
                            const EsComponentSpec* const filters[ES_CHAIN_FILTERS])
{
    if (result == nullptr || encoder == nullptr || filters == nullptr)
        return 0;
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i)
        if (filters[i] == nullptr)
            return 0;
    // Working on a copy lets result be one of the input records and leaves it untouched when a
    // descriptor is missing.
    EsComponentSpec merged = *encoder;
    merged.inputFormats = 0;
    merged.outputFormats = 0;
    for (int32_t i = 0; i < ES_CHAIN_FILTERS; ++i)
        ES2_CombineSpecs(0, &merged, filters[i]);
    *result = merged;
    return 1;
}
