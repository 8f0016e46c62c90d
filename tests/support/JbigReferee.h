// jbigkit as the referee of our JBIG coder: its encoder under the options our pages use
// (sequential, one layer, order 0, no options, one stripe, no adaptive template moves) and its
// decoder. Test and benchmark programs only; the decomposer never links it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <jbig.h>
}

namespace jbig_referee {

inline void collect(unsigned char* start, size_t length, void* file)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file);
    out->insert(out->end(), start, start + length);
}

// The bi-level image entity of a bitmap of (width + 7) / 8 bytes per row, 1 = black, in stripes
// of stripeRows rows (0: one stripe).
inline std::vector<uint8_t> encode(const uint8_t* bitmap, uint32_t width, uint32_t height, uint32_t stripeRows = 0)
{
    std::vector<uint8_t> out;
    unsigned char* planes[1] = {const_cast<unsigned char*>(bitmap)};
    jbg_enc_state state;
    jbg_enc_init(&state, width, height, 1, planes, collect, &out);
    jbg_enc_layers(&state, 0);
    jbg_enc_options(&state, 0, 0, long(stripeRows != 0 ? stripeRows : height), 0, 0);
    jbg_enc_out(&state);
    jbg_enc_free(&state);
    return out;
}

struct Decoded {
    int result = -1; // JBG_EOK when the whole entity was read
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bitmap;
};

inline Decoded decode(const std::vector<uint8_t>& entity)
{
    Decoded d;
    jbg_dec_state state;
    jbg_dec_init(&state);
    size_t used = 0;
    std::vector<uint8_t> copy = entity;
    d.result = jbg_dec_in(&state, copy.data(), copy.size(), &used);
    if (d.result == JBG_EOK) {
        d.width = uint32_t(jbg_dec_getwidth(&state));
        d.height = uint32_t(jbg_dec_getheight(&state));
        const unsigned char* image = jbg_dec_getimage(&state, 0);
        d.bitmap.assign(image, image + jbg_dec_getsize(&state));
    }
    jbg_dec_free(&state);
    return d;
}

}
