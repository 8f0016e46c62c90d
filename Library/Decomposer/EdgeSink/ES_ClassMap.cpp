/*
 * Rewrites the pixel buffer of a row according to the object class in the low two bits of a run's
 * attr: tagging an extra byte, blanking the other classes or painting a colour per class. The
 * operations share one pattern: they refuse unsuitable formats before touching a pixel, then go
 * run by run and find the pixels from x0 and the pixel size. They change pixels only; attr and the
 * colour stored in a run stay as they were.
 */
#include "ES_ClassMap.h"

#include "ES_Reorder.h"

namespace {

// Components at full value per class: RGB by code (red, green, blue), CMYK by code (C, M, Y, K).
constexpr uint8_t rgbClass[4][3] = {{0, 0, 0}, {0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}};
// Classes 1 to 3 have the same hues as in rgbClass: magenta with yellow gives red, cyan with
// yellow green, cyan with magenta blue. Class 0 is black ink alone.
constexpr uint8_t cmykClass[4][4] = {{0, 0, 0, 0xFF}, {0, 0xFF, 0xFF, 0}, {0xFF, 0, 0xFF, 0}, {0xFF, 0xFF, 0, 0}};

int32_t runLength(const EsRun& run)
{
    return run.x1 - run.x0 + 1;
}

}

int32_t ES_TagLineNodeClass(EsLineNode* node, const EsPixelFormat* format, const uint8_t tags[4])
{
    bool rgb = format->colourSpace == 2 || format->colourSpace == 3;
    if (!rgb || format->alphaPosition == 0 || format->components != 4)
        return -1;
    int32_t extra = format->alphaPosition == 1 ? 0 : 3;
    for (int32_t r = 0; r < node->runCount; ++r) {
        EsRun& run = node->runs[r];
        uint8_t tag = tags[run.attr & ES_RUN_CLASS_MASK];
        uint8_t* px = node->pixels + run.x0 * 4;
        if (run.attr & ES_RUN_IMAGE) {
            for (int32_t x = run.x0; x <= run.x1; ++x, px += 4)
                px[extra] = tag;
        } else {
            // The tag goes into a copy, so run.colour keeps its own extra byte.
            uint8_t pixel[4] = {run.colour[0], run.colour[1], run.colour[2], run.colour[3]};
            pixel[extra] = tag;
            ES_FillPixels(px, pixel, 4, runLength(run));
        }
    }
    return 0;
}

int32_t ES_ExtractClass(EsLineNode* node, const EsPixelFormat* format, int32_t objectClass)
{
    int32_t size = ES_FormatPixelSize(format);
    if (size < 0)
        return -1;
    if (size != 1 && size != 3 && size != 4)
        return 1;
    // Blank means white: no ink for ink counts and CMYK, full value for gray and RGB, where an
    // extra byte becomes 0xFF too.
    uint8_t blank = format->colourSpace == 0 || format->colourSpace == 4 ? 0x00 : 0xFF;
    const uint8_t blankPixel[4] = {blank, blank, blank, blank};
    for (int32_t r = 0; r < node->runCount; ++r) {
        const EsRun& run = node->runs[r];
        uint8_t* px = node->pixels + run.x0 * size;
        if (int32_t(run.attr & ES_RUN_CLASS_MASK) != objectClass)
            ES_FillPixels(px, blankPixel, size, runLength(run));
        else if (!(run.attr & ES_RUN_IMAGE))
            ES_FillPixels(px, run.colour, size, runLength(run));
    }
    return 0;
}

int32_t ES_PaintClassMap(EsLineNode* node, const EsPixelFormat* format)
{
    if (format->colourSpace == 0 || format->colourSpace == 1)
        return -1;
    bool rgb = format->colourSpace == 2 || format->colourSpace == 3;
    if (!rgb && format->colourSpace != 4)
        return 1;
    int32_t size = rgb ? format->components : 4;
    if (size != 3 && size != 4)
        return 1;
    int32_t codes[4];
    if (ES_FormatCodes(format, codes) != 0)
        return -1;
    // The four class colours laid out in the format's byte order, plain and lightened.
    uint8_t plain[4][4] = {};
    uint8_t light[4][4] = {};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < size; ++i) {
            int32_t code = codes[i];
            if (code >= 0)
                plain[c][i] = rgb ? rgbClass[c][code] : cmykClass[c][code];
            // Lighter means more light in RGB but less ink in CMYK. Class 1 goes from FF 00 00 to
            // FF 7F 7F in R-G-B order, and from 00 FF FF 00 to 00 7F 7F 00 in C-M-Y-K order. A
            // negative code marks an RGB byte without a colour component; it stays 0 in both
            // tables.
            light[c][i] = rgb ? (code >= 0 ? uint8_t(plain[c][i] | 0x7F) : plain[c][i]) : uint8_t(plain[c][i] & 0x7F);
        }
    for (int32_t r = 0; r < node->runCount; ++r) {
        const EsRun& run = node->runs[r];
        uint32_t cls = run.attr & ES_RUN_CLASS_MASK;
        const uint8_t* colour = run.attr & ES_RUN_IMAGE ? light[cls] : plain[cls];
        ES_FillPixels(node->pixels + run.x0 * size, colour, size, runLength(run));
    }
    return 0;
}
