// The parameter record of the OVRA codec: geometry, the IHDR, APRM and BPRM groups, the callbacks
// with their user values, the allocator and the result record. Encoder and decoder of one stream
// must be given equal records; the stream carries none of it.
#pragma once
#include <cstdint>
#include <span>

#include "OVRA_Result.h"

namespace ovra {

// Delivers (callback_in) or takes (callback_out) length bytes; returns the bytes it handled.
using Callback = int32_t (*)(uint8_t* buffer, int32_t length, void* user);

inline constexpr int32_t STREAMS = 5;
inline constexpr int32_t NO_REFERENCE = 255;
inline constexpr int32_t LEADING_MARGIN_UNITS = 32;
inline constexpr int32_t LINE_MARGIN_UNITS = 35;
inline constexpr int32_t CODE_BLOCK_BYTES = 1024;

enum LookupIndex : int32_t { LOOKUP_ORDER, LOOKUP_RUN, LOOKUP_ERROR, LOOKUP_MARKER, LOOKUP_TAG };
enum BufferSizeIndex : int32_t {
    SIZE_LEADING_MARGIN,
    SIZE_LINE_MARGINS,
    SIZE_SOURCE_PIXEL,
    SIZE_SOURCE_LINE,
    SIZE_CODE_BUFFER,
};

// The APRM group, laid out as a caller's record of it.
struct Aprm {
    int32_t max_run;
    int32_t ref_codes[STREAMS];
    int32_t differ_index;
    int32_t comp_predictor;
    int32_t tag_predictor;
    int32_t run_table;
    int32_t error_table;
    int32_t marker_table;
    uint8_t tag_background;
    uint8_t comp_background;
};
static_assert(sizeof(Aprm) == 52); // twelve ints and the two background bytes, padded

struct Bprm {
    int32_t h_sampling;
    int32_t v_sampling;
    int32_t arrangement;
    int32_t color_transform;
};
static_assert(sizeof(Bprm) == 16);

class Info {
public:
    Callback callback_in;
    void* code_user[STREAMS];
    Callback callback_out;
    void* image_user[STREAMS];
    int32_t ncomp;
    int32_t unit;
    int32_t samples;
    int32_t line_bytes;
    int32_t lookup_sizes[5];
    int32_t buffer_sizes[5];
    uint8_t multi_stream;
    int32_t image_width;
    int32_t image_height;
    int32_t image_bits;
    int32_t tag_bits;
    int32_t tag_position;
    int32_t ihdr_extra;
    Aprm aprm;
    Bprm bprm;
    Allocator* allocator;
    Result* result;

    Info() { init(); }

    void init();
    void set_image(int32_t width, int32_t height, int32_t bits);
    void set_tag(int32_t bits, int32_t position);
    void set_ihdr_extra(int32_t extra);
    void set_tables(int32_t run, int32_t error, int32_t marker);
    // Copies until the fifth code or a 255; the slots left take 255.
    void set_ref_codes(std::span<const int32_t> codes);
    void set_differ(int32_t index);
    void set_background(uint8_t value);
    void set_background(uint8_t component, uint8_t tag);
    void set_max_run(int32_t run);
    void set_predictors(int32_t component, int32_t tag);
    void set_sampling(int32_t horizontal, int32_t vertical);
    void set_arrangement(int32_t value);
    void set_color_transform(int32_t value);
    void set_aprm(const Aprm& record);
    void set_bprm(const Bprm& record);
    void set_extended_markers();
    void set_multi_stream();
    void set_callbacks(Callback in, void* codeUser, Callback out, void* imageUser);
    void set_callbacks(Callback in, void* const codeUsers[STREAMS], Callback out, void* const imageUsers[STREAMS]);
    void set_allocator(Allocator* record);
    void set_result(Result* record);

    // Version-1 stream defaults from the image bits.
    void set_v1_default();
    // Defaults, then for 1-bit images (when asked) and 8-bit images the fifth reference code
    // 5 and 8.
    void set_v1_preset(bool oneBitCode);
    // Defaults, then the preset of kind 0, 1, 3 or 4 to 6; fifthCode serves kinds 0 and 1.
    void set_v1_preset(int32_t kind, int32_t fifthCode);

    // Completes the record and checks it group by group, stopping at the first failing group.
    // Returns the code it recorded, -1 when the record passed.
    int32_t normalize_ovra_info();

    // Derived sizes.
    int32_t components() const;
    int32_t source_pixel_bytes() const;
    int32_t source_line_bytes() const;
    int32_t sample_pattern() const { return bprm.arrangement * 256 + bprm.h_sampling * 16 + bprm.v_sampling; }
    int32_t run_limit() const;
    // References the five slots carry before the first 255.
    int32_t used_ref_codes() const;
    // The component count as the unit size; rounded up to 1, 2, 4 or 8 bytes for the encoder.
    void set_unit(bool encoder);
    // Margins, source sizes and the code block size.
    void set_buffer_sizes();

    void fail(int32_t code) const
    {
        if (result)
            result->set(code);
    }
    bool failed() const { return result && result->failed(); }
};

}
