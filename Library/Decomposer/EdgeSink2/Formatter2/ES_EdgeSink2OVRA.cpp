#include "ES_EdgeSink2OVRA.h"

namespace {

constexpr const char* planeExtensions[] = {"ov2", "ov2", "ov2", "ov2"};

// Bits per pixel of the stream's image in bytes 14-15; a five-stream page has no header.
int32_t writeHeader(Es2PageFormatter* f, int32_t streams, int32_t space, bool attributes)
{
    if ((streams == 1 || streams == 4 || streams == 5) && (space < 0 || space > 4))
        return 1;
    // One stream in space 3 gives 24, or 32 with attributes; each of four streams gives 8 or 16.
    // Spaces 2 and 3 are refused with four or five streams.
    int32_t bits;
    if (streams == 1)
        bits = space <= 1 ? (attributes ? 16 : 8) : space <= 3 ? (attributes ? 32 : 24) : 32;
    else if (streams == 4)
        bits = space == 2 || space == 3 ? -1 : (attributes ? 16 : 8);
    else
        return streams == 5 && (space == 2 || space == 3) ? 1 : 0;
    if (bits < 0)
        return 1;
    uint8_t header[16] = {0xC2, 0xC0, 0xCF, 0xBA};
    ES2_PutBig32(header + 4, uint32_t(f->width));
    ES2_PutBig32(header + 8, uint32_t(f->height));
    // High byte first: 24 bits are stored as 00 18.
    header[14] = uint8_t(bits >> 8);
    header[15] = uint8_t(bits);
    return ES2_WriteHeaderToAll(f, header);
}

}

const Es2FormatterFamily ES2_OVRA2_PAGES = {"Library\\Decomposer\\EdgeSink2\\Formatter2\\src\\ES_EdgeSink2OVRA",
                                            0x2001,
                                            "OVRA2",
                                            "ovr",
                                            planeExtensions,
                                            writeHeader};
