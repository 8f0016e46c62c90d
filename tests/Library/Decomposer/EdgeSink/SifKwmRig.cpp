/*
 * Builds a KWM print chain for tests in steps that depend on each other: the constructor fills the
 * resources and the spec, makePool makes the line pool, create joins both into a formatter, and
 * writePhotoRow then feeds it rows. Each later step uses what the earlier one stored in the rig.
 */
#include "SifKwmRig.h"

#include <algorithm>
#include <vector>

#include "RES_Screens.h"

SifKwmRig::SifKwmRig()
{
    static constexpr auto screen = res::clusteredScreen();
    resources.add(102, 3000, std::vector<uint8_t>(screen.begin(), screen.end()));
    spec.formatterId = SIF_KWM_FORMATTER_ID;
    spec.filterIds[0] = 0x3005;
    spec.encoderId = 0x2101;
    spec.encoderOption = 5;
    const int32_t planeA[6] = {1, 0, 1, 1, 0, 0};
    const int32_t planeB[6] = {8, 0, 4, 4, 1, 3};
    std::copy(planeA, planeA + 6, spec.planeA);
    std::copy(planeB, planeB + 6, spec.planeB);
    // The formatter's resource lookups go to the rig's own tables, where the screen was added
    // above.
    spec.owner = resources.session();
    spec.extra = 64;
}

EsLinePool* SifKwmRig::makePool()
{
    const EsComponentSpec merged = {0, 0, 2, 1, 0, 0, 1, 1};
    pool = ES_CreateLinePool(host.context(), 1300, 2000, 4, &merged);
    return pool;
}

EsFormatter* SifKwmRig::create()
{
    return SIF_CreateKWMFormatter(&spec, pool, 600, 600, streams.writers(), streams.readers(), &sink.base, nullptr,
                                  nullptr, host.context());
}

int32_t SifKwmRig::writePhotoRow(const test_pages::Photo& photo, int32_t width, int32_t y)
{
    EsLineNode* node = formatter->GetLineNode(formatter);
    if (node == nullptr)
        return -1;
    for (int32_t x = 0; x < width; ++x)
        node->pixels[x] = photo.ink(uint32_t(x), uint32_t(y));
    node->runs[0] = EsRun{};
    node->runs[0].attr = ES_RUN_IMAGE;
    // x1 is inclusive: width 1300 gives 0 to 1299, the widest row makePool allows for.
    node->runs[0].x1 = int16_t(width - 1);
    node->runs[0].image = node->pixels;
    node->runCount = 1;
    node->imageKind = ES_IMAGE_FULL;
    return formatter->WriteLine(formatter, node);
}
