/*
 * Turns one settings record into the blocks a job is opened with and the two blocks a page is
 * started with. The library's fills write the format, colour and init blocks first, and the
 * settings' variants are laid over the format block afterwards, so a variant touches just the
 * fields in which it differs. The variants are tested one after another, not as alternatives:
 * where several are set, a later one overwrites the fields it shares with an earlier one.
 */
#include "SampleBlocks.h"

#include <cstring>

namespace {

// The sample job's own streams in place of the printer's.
void applyFormatVariants(const SjSettings& s, HB_FormatBlock& f)
{
    if (s.ownFilters) {
        std::memcpy(f.filterIds, s.filterIds, sizeof f.filterIds);
        std::memcpy(f.filterParams, s.filterParams, sizeof f.filterParams);
    }
    if (s.pdfBits != 0) {
        const int32_t gray[6] = {s.pdfBits, 0, 0, 1, 0, 0};
        std::memcpy(f.planeA, gray, sizeof gray);
        std::memcpy(f.planeB, gray, sizeof gray);
        f.renderA = f.renderB = HB_RenderFormat{{0, 1, 0, 0}};
        f.formatterId = 0x6001;
        // Wipes what the library fill or ownFilters left in the list. With 8 bits the list stays
        // empty, with 1 bit the two entries below are its whole content.
        std::memset(f.filterIds, 0, sizeof f.filterIds);
        std::memset(f.filterParams, 0, sizeof f.filterParams);
        if (s.pdfBits == 1) {
            f.filterIds[0] = 6;
            f.filterIds[1] = 5;
        }
        f.encoderId = 0;
        f.encoderOption = 0;
    }
    if (s.formatterId != 0) {
        const int32_t gray[6] = {8, 0, 0, 1, 0, 0};
        const int32_t colour[6] = {8, 0, 2, 4, 2, 1};
        std::memcpy(f.planeA, s.rgbPages ? colour : gray, sizeof gray);
        std::memcpy(f.planeB, s.rgbPages ? colour : gray, sizeof gray);
        f.renderA = f.renderB = s.rgbPages ? HB_RenderFormat{{2, 4, 2, 1}} : HB_RenderFormat{{0, 1, 0, 0}};
        f.colorMode = s.rgbPages ? 2 : 0;
        f.formatterId = s.formatterId;
        std::memset(f.filterIds, 0, sizeof f.filterIds);
        std::memset(f.filterParams, 0, sizeof f.filterParams);
        f.encoderId = s.formatterId == 0x6004 ? 4 : 0;
        f.encoderOption = 0;
    }
    if (s.pageStreamFormatter != 0) {
        const int32_t gray[6] = {8, 0, 1, 1, 0, 0};
        std::memcpy(f.planeA, gray, sizeof gray);
        // Just the first value of planeB changes here; the other five keep what the earlier fills
        // wrote.
        f.planeB[0] = 8;
        f.renderA = HB_RenderFormat{{1, 1, 0, 0}};
        f.formatterId = s.pageStreamFormatter;
        std::memset(f.filterIds, 0, sizeof f.filterIds);
        std::memset(f.filterParams, 0, sizeof f.filterParams);
        f.encoderId = s.pageStreamFormatter == 0x6100 ? 0x2001 : 0x2002;
        f.encoderOption = s.pageStreamOption;
        // Planes, render format and the emptied filters from above stay in force; only the
        // formatter, the encoder and its option are swapped.
        if (s.ovraPages) {
            f.formatterId = 0;
            f.encoderId = 1;
            f.encoderOption = 0;
        }
    }
    if (s.rowStream) {
        f.formatterId = 8;
        f.filterIds[0] = 0x1000;
        f.filterIds[1] = 0;
        f.filterParams[1] = 0;
        f.encoderId = 0x1000;
        f.encoderOption = 0;
    }
}

}

void SJ_FillBlocks(const SjSettings& s, HB_FormatBlock& format, HB_ColorBlock& colour, HB_InitBlock& init)
{
    hbb_FillFormatBlock(s, format);
    applyFormatVariants(s, format);
    // Settings outside the tables never reach the sample job: the block is whole either way.
    (void)hbb_FillColourBlock(s, colour);
    hbb_FillInitBlock(s, init);
    init.listArenaSize = s.listArenaSize;
    init.maxPageWidth = s.maxPageWidth;
    init.maxPageHeight = s.maxPageHeight;
}

namespace {

// A length in tenths of a millimetre in 600-dpi pixels.
float pixels(int32_t tenths)
{
    // 254 tenths of a millimetre make an inch, so the A4 width of 2100 gives 4960.63 pixels.
    return float(tenths) * 600.0f / 254.0f;
}

}

void SJ_MakePageBlocks(const SjSettings& s, HB_PageDescriptor& d, HB_PageParameter& p)
{
    d = HB_PageDescriptor{};
    d.imagerValue = 20;
    d.colorMode = s.colourMode == 1 ? 1 : 2;
    d.extentX = pixels(2100);
    d.extentY = pixels(2970);
    // The added half rounds to the nearest pixel: 4960.63 becomes 4961 and 7015.75 becomes 7016.
    d.width = uint16_t(d.extentX + 0.5f);
    d.height = uint16_t(d.extentY + 0.5f);
    d.orientation = 1;
    p = HB_PageParameter{};
    p.size = 48;
    p.turnFlag = 0;
    p.attribute6 = 2;  // paper code: A4
    p.attribute26 = 1; // media code
    p.printableLeft = pixels(40);
    p.printableTop = pixels(40);
    // Both margins come off before the conversion: 2020 tenths are 4771.65 pixels, stored less one
    // as 4770.65.
    p.printableWidthLess1 = pixels(2100 - 80) - 1;
    p.printableHeightLess1 = pixels(2970 - 80) - 1;
}

