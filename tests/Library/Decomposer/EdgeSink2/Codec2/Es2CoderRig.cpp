/*
 * Maps a variant to its module paths and coder creators, and turns stream bytes into text that can
 * be compared. The two make functions fill in the fixed arguments, so that callers choose just the
 * variant, format, attribute code and, for OVRA2, the levels. The caller owns the returned coder
 * and destroys it. Expected bit strings go through Es2Padded before they are compared with the
 * output of Es2Bits.
 */
#include "Es2CoderRig.h"

#include <cstdio>

Es2Modules Es2ModulePaths(Es2Variant variant)
{
    switch (variant) {
    case Es2Variant::pixel:
        return {"Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeHuffmanPixelInterleave",
                "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanPixelInterleave"};
    case Es2Variant::plane:
        return {"Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeHuffmanPlaneInterleave",
                "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanPlaneInterleave"};
    case Es2Variant::symbol:
        break;
    }
    return {"Library\\Decomposer\\EdgeSink2\\Codec2\\OVRA\\src\\ES_OVRA2EncodeHuffmanSymbolSeparation",
            "Library\\Decomposer\\EdgeSink2\\Codec2\\LRLE\\src\\ES_DUZI2EncodeHuffmanSymbolSeparation"};
}

Es2HuffmanCoder* Es2MakeOvra2(Es2Variant variant, HB_HostContext* context, HB_StreamArray* output,
                              const EsPixelFormat* format, int32_t attributeCode, const uint8_t* levels)
{
    // The three creators share one signature, so one call below serves them all; a variant that is
    // neither pixel nor plane means symbol.
    Es2HuffmanCoderFactory make = variant == Es2Variant::pixel   ? ES2_CreateOVRA2PixelCoder
                                  : variant == Es2Variant::plane ? ES2_CreateOVRA2PlaneCoder
                                                                 : ES2_CreateOVRA2SymbolCoder;
    return make(8, attributeCode, format, &es2Params, 8, 0, &es2Gray, &es2Params, output, levels, context);
}

Es2LrleCoder* Es2MakeDuzi2(Es2Variant variant, HB_HostContext* context, HB_StreamArray* output,
                           const EsPixelFormat* format, int32_t attributeCode)
{
    Es2LrleCoderFactory make = variant == Es2Variant::pixel   ? ES2_CreateDUZI2PixelCoder
                               : variant == Es2Variant::plane ? ES2_CreateDUZI2PlaneCoder
                                                              : ES2_CreateDUZI2SymbolCoder;
    return make(8, attributeCode, format, &es2Params, 8, 0, &es2Gray, &es2Params, output, es2Levels, context);
}

std::string Es2Hex(const std::string& bytes)
{
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        // Four chars hold the space, two digits and the terminator.
        std::snprintf(buffer, sizeof buffer, out.empty() ? "%02X" : " %02X", b);
        out += buffer;
    }
    return out;
}

std::string Es2Bits(const std::string& bytes)
{
    std::string out;
    for (unsigned char b : bytes)
        for (int i = 7; i >= 0; --i)
            out += char('0' + ((b >> i) & 1));
    return out;
}

std::string Es2Padded(std::string bits)
{
    // A string that already fills whole bytes, or is empty, gains nothing; 001 becomes 00111111.
    while (bits.size() % 8 != 0)
        bits += '1';
    return bits;
}
