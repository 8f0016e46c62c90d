/*
 * Turns tone settings into 256-entry lookup curves and folds them into a class's existing curves.
 * For each curve a tone curve is built on the stack, the curve's values are looked up in it, and
 * the result is multiplied by the ink scale. The curves are input and output at once, so building
 * twice on the same curves applies tone and scale twice.
 */
#include "CST_ToneCurves.h"

namespace {

void pinEnds(uint8_t* curve)
{
    curve[0] = 0;
    curve[255] = 255;
}

void composeAndScale(uint8_t* curve, const CstToneAdjust* group, float scale)
{
    uint8_t tone[256];
    CST_MakeToneCurve(group, tone);
    pinEnds(curve);
    for (int i = 0; i < 256; ++i)
        curve[i] = tone[curve[i]];
    pinEnds(curve);
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<uint8_t>(static_cast<int32_t>(curve[i] * scale));
    curve[0] = 0;
    curve[255] = static_cast<uint8_t>(static_cast<int32_t>(255 * scale));
}

}  // namespace

void CST_MakeToneCurve(const CstToneAdjust* group, uint8_t* curve)
{
    // Single precision throughout; a middle segment that leaves 0..255 is stored as it falls.
    const float y0 = 4.0f * group->shadow;
    const float y1 = 4.0f * group->midtone + 85.0f;
    const float y2 = 4.0f * group->highlight + 170.0f;
    const float a1 = (y1 - y0) / 85.0f;
    const float a2 = (y2 - y1) / 85.0f;
    const float a3 = (85.0f - 2.0f * group->highlight) / 85.0f;

    curve[0] = 0;
    bool rising = false;
    for (int i = 1; i <= 85; ++i) {
        // Entries stay 0 until the line first reaches 0, since a negative v would wrap in uint8_t.
        int32_t v = static_cast<int32_t>(static_cast<float>(i) * a1 + y0);
        rising = rising || v >= 0;
        curve[i] = rising ? static_cast<uint8_t>(v) : 0;
    }
    for (int i = 86; i <= 170; ++i)
        curve[i] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(i - 85) * a2 + y1));
    curve[255] = 255;
    bool falling = false;
    for (int i = 254; i >= 171; --i) {
        // The same guard from the top down: with y2 = 190 and a3 = 75/85, entry 254 works out at
        // 264 and is held at 255.
        int32_t v = static_cast<int32_t>(static_cast<float>(i - 170) * a3 + y2);
        falling = falling || v <= 255;
        curve[i] = falling ? static_cast<uint8_t>(v) : 255;
    }
}

void CST_BuildClassToneCurves(CstClassCurves* curves, const CstToneAdjust* groups, uint8_t inkReduction)
{
    const float scale = static_cast<float>(255 - inkReduction) / 255.0f;
    for (int k = 0; k < 4; ++k)
        composeAndScale(curves->outputCurves[k], &groups[k], scale);
    composeAndScale(curves->grayCurve, &groups[0], scale);
}
