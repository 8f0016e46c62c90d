#include "ES_EdgeSink2LRLE.h"

namespace {

constexpr const char* planeExtensions[] = {"lr2", "lr2", "lr2", "lr2"};

// The component count of the stream's image in bytes 8-11; a five-stream page has one header,
// in stream 0, counting 8.
int32_t writeHeader(Es2PageFormatter* f, int32_t streams, int32_t space, bool attributes)
{
    if ((streams == 1 || streams == 4 || streams == 5) && (space < 0 || space > 4))
        return 1;
    // One stream in space 2 counts 3, or 4 with attributes, while space 4 counts 4 either way.
    // With four or five streams, spaces 2 and 3 give -1 and are refused. Other stream counts
    // return 0 with nothing written.
    int32_t components;
    if (streams == 1)
        components = space <= 1 ? (attributes ? 2 : 1) : space <= 3 ? (attributes ? 4 : 3) : 4;
    else if (streams == 4 || streams == 5)
        components = space == 2 || space == 3 ? -1 : streams == 5 ? 8 : (attributes ? 2 : 1);
    else
        return 0;
    if (components < 0)
        return 1;
    uint8_t header[16] = {};
    ES2_PutBig32(header, uint32_t(f->width));
    ES2_PutBig32(header + 4, uint32_t(f->height));
    ES2_PutBig32(header + 8, uint32_t(components));
    return streams == 5 ? ES2_WriteHeaderToFirst(f, header) : ES2_WriteHeaderToAll(f, header);
}

}

const Es2FormatterFamily ES2_DUZI2_PAGES = {"Library\\Decomposer\\EdgeSink2\\Formatter2\\src\\ES_EdgeSink2LRLE",
                                            0x2002,
                                            "DUZI2",
                                            "lrl",
                                            planeExtensions,
                                            writeHeader};
