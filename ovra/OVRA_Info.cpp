/*
 * Gathers the parameters for coding an image, fills in defaults, derives sizes and checks that the
 * values fit together. After init the setters and presets mostly just store what they are given;
 * normalize_ovra_info then turns zeros into defaults, works out the sample count and refuses bad
 * combinations. set_unit has to run before it, because the line bytes are the unit times the
 * samples. Errors go through fail, and the normalizing step also returns the code.
 */
#include "OVRA_Info.h"

#include "HuffmanRows.h"

namespace ovra {

// Wipes the parameter records, callbacks, allocator and result pointer, so it has to come before
// the setters.
void Info::init()
{
    callback_in = nullptr;
    callback_out = nullptr;
    for (int32_t i = 0; i < STREAMS; ++i) {
        code_user[i] = nullptr;
        image_user[i] = nullptr;
    }
    ncomp = 0;
    unit = 0;
    samples = 0;
    line_bytes = 0;
    for (int32_t i = 0; i < 5; ++i) {
        lookup_sizes[i] = 0;
        buffer_sizes[i] = 0;
    }
    buffer_sizes[SIZE_CODE_BUFFER] = CODE_BLOCK_BYTES;
    multi_stream = 0;
    image_width = 0;
    image_height = 0;
    image_bits = 0;
    tag_bits = 0;
    tag_position = 0;
    ihdr_extra = 0;
    aprm = Aprm{0, {1, 129, 128, 130, 131}, 0, 1, 2, 1, 1, 6, 0, 0};
    bprm = Bprm{1, 1, 0, 0};
    allocator = nullptr;
    result = nullptr;
}

void Info::set_image(int32_t width, int32_t height, int32_t bits)
{
    image_width = width;
    image_height = height;
    image_bits = bits;
}

void Info::set_tag(int32_t bits, int32_t position)
{
    tag_bits = bits;
    tag_position = position;
}

void Info::set_ihdr_extra(int32_t extra)
{
    ihdr_extra = extra;
}

// Choosing run table 2 gives an unset max_run that table's limit; a value set earlier stays.
void Info::set_tables(int32_t run, int32_t error, int32_t marker)
{
    aprm.run_table = run;
    aprm.error_table = error;
    aprm.marker_table = marker;
    if (run == 2 && aprm.max_run == 0)
        aprm.max_run = RUN_TABLE_2_LIMIT;
}

// Copying stops at the first NO_REFERENCE and the remaining slots are cleared, so the codes in use
// have no gaps, which used_ref_codes relies on. A list with NO_REFERENCE third keeps two codes
// whatever follows, and codes past the fifth are dropped.
void Info::set_ref_codes(std::span<const int32_t> codes)
{
    int32_t i = 0;
    for (; i < STREAMS && size_t(i) < codes.size() && codes[size_t(i)] != NO_REFERENCE; ++i)
        aprm.ref_codes[i] = codes[size_t(i)];
    for (; i < STREAMS; ++i)
        aprm.ref_codes[i] = NO_REFERENCE;
}

// Only five slots exist: an index past them is refused without reading a code.
void Info::set_differ(int32_t index)
{
    // The index is stored even when it is refused. The check looks at the codes as they are now,
    // so set_ref_codes has to come first.
    aprm.differ_index = index;
    if (index < 0 || index >= STREAMS || aprm.ref_codes[index] == NO_REFERENCE)
        fail(INFO_BAD_DIFFERER);
}

void Info::set_background(uint8_t value)
{
    set_background(value, value);
}

void Info::set_background(uint8_t component, uint8_t tag)
{
    aprm.comp_background = component;
    aprm.tag_background = tag;
}

// Not checked here: normalize_ovra_info replaces 0, lowers a value above the limit and refuses a
// negative one.
void Info::set_max_run(int32_t run)
{
    aprm.max_run = run;
}

void Info::set_predictors(int32_t component, int32_t tag)
{
    aprm.comp_predictor = component;
    aprm.tag_predictor = tag;
}

void Info::set_sampling(int32_t horizontal, int32_t vertical)
{
    bprm.h_sampling = horizontal;
    bprm.v_sampling = vertical;
}

// Has to be zero exactly when the colour transform is zero, or normalize_ovra_info refuses the
// pair.
void Info::set_arrangement(int32_t value)
{
    bprm.arrangement = value;
}

void Info::set_color_transform(int32_t value)
{
    bprm.color_transform = value;
}

void Info::set_aprm(const Aprm& record)
{
    aprm = record;
}

void Info::set_bprm(const Bprm& record)
{
    bprm = record;
}

void Info::set_extended_markers()
{
    aprm.marker_table = 6;
}

void Info::set_multi_stream()
{
    multi_stream = 1;
}

// All streams share one user pointer here; the overload with arrays gives each stream its own and
// reads STREAMS entries from both.
void Info::set_callbacks(Callback in, void* codeUser, Callback out, void* imageUser)
{
    callback_in = in;
    callback_out = out;
    for (int32_t i = 0; i < STREAMS; ++i) {
        code_user[i] = codeUser;
        image_user[i] = imageUser;
    }
}

void Info::set_callbacks(Callback in, void* const codeUsers[STREAMS], Callback out, void* const imageUsers[STREAMS])
{
    callback_in = in;
    callback_out = out;
    for (int32_t i = 0; i < STREAMS; ++i) {
        code_user[i] = codeUsers[i];
        image_user[i] = imageUsers[i];
    }
}

// Keeps the pointer, not a copy, so the caller's record has to live as long as it is used through
// this object.
void Info::set_allocator(Allocator* record)
{
    allocator = record;
}

void Info::set_result(Result* record)
{
    result = record;
}

// Depends on image_bits, so set_image comes first; with 0 bits it records the failure and changes
// nothing else.
void Info::set_v1_default()
{
    if (image_bits == 0) {
        fail(INFO_NO_IMAGE_BITS);
        return;
    }
    if (image_bits != 1 && image_bits != 8)
        aprm.comp_background = 255;
    aprm.marker_table = 5;
}

// Replaces only the fifth reference code, and only for 1 or 8 bits. That code counts only while
// the four slots before it are filled.
void Info::set_v1_preset(bool oneBitCode)
{
    set_v1_default();
    if (image_bits == 1 && oneBitCode)
        aprm.ref_codes[4] = 5;
    else if (image_bits == 8)
        aprm.ref_codes[4] = 8;
}

// Kinds 0 and 1 differ only in the run table. A kind without a case, such as 2, gets just the
// defaults. Here fifthCode is stored unchecked; normalize_ovra_info judges it later.
void Info::set_v1_preset(int32_t kind, int32_t fifthCode)
{
    set_v1_default();
    switch (kind) {
    case 0:
    case 1:
        aprm.differ_index = 3;
        aprm.comp_predictor = 2;
        aprm.error_table = 3;
        aprm.ref_codes[4] = fifthCode;
        if (kind == 1)
            aprm.run_table = 2;
        break;
    case 3:
        aprm.run_table = 2;
        aprm.error_table = 2;
        break;
    case 4:
    case 5:
    case 6: aprm.ref_codes[4] = 2; break;
    default: break;
    }
}

int32_t Info::run_limit() const
{
    return aprm.run_table == 1 ? RUN_TABLE_1_LIMIT : RUN_TABLE_2_LIMIT;
}

// Components in one coded unit, the tag included. With the transform, arrangement 1 keeps a whole
// group in one unit, so two by two pixels give 4 luma + 2 chroma = 6; arrangement 2 splits it over
// two units of 3. Without the transform sampling averages bytes and leaves the count alone.
int32_t Info::components() const
{
    int32_t n;
    if (bprm.color_transform == 0) {
        n = (image_bits + 7) / 8;
    } else {
        int32_t both = bprm.h_sampling == 2 && bprm.v_sampling == 2;
        int32_t one = (bprm.h_sampling == 2) != (bprm.v_sampling == 2);
        if (both)
            n = bprm.arrangement == 1 ? 6 : 3;
        else if (one)
            n = bprm.arrangement == 1 ? 4 : 2;
        else
            n = 3;
    }
    return n + (tag_bits != 0 ? 1 : 0);
}

// Packed pixels of 1, 2 or 4 bits count as one byte.
int32_t Info::source_pixel_bytes() const
{
    return (image_bits + 7) / 8 + (tag_bits != 0 ? 1 : 0);
}

// The product is taken in 64 bits, since width times bits can pass the 32-bit range. Bits round up
// to whole bytes: 10 pixels of 1 bit take 2 bytes, and 5 pixels of 24 bits with tags take 15 + 5 =
// 20.
int32_t Info::source_line_bytes() const
{
    return int32_t((int64_t(image_width) * image_bits + 7) / 8) + (tag_bits != 0 ? image_width : 0);
}

int32_t Info::used_ref_codes() const
{
    int32_t used = 0;
    while (used < STREAMS && aprm.ref_codes[used] != NO_REFERENCE)
        ++used;
    return used;
}

// The encoder pads units to 1, 2, 4 or 8 bytes, so 3 components take 4 and 5 to 7 take 8; the
// decoder uses the exact count. Sampling, arrangement, transform and tag have to be set before.
void Info::set_unit(bool encoder)
{
    ncomp = components();
    unit = ncomp;
    if (encoder)
        unit = ncomp <= 2 ? ncomp : ncomp <= 4 ? 4 : 8;
}

// Computed from the current image and tag settings, so it has to be called again if those change.
void Info::set_buffer_sizes()
{
    buffer_sizes[SIZE_LEADING_MARGIN] = LEADING_MARGIN_UNITS;
    buffer_sizes[SIZE_LINE_MARGINS] = LINE_MARGIN_UNITS;
    buffer_sizes[SIZE_SOURCE_PIXEL] = source_pixel_bytes();
    buffer_sizes[SIZE_SOURCE_LINE] = source_line_bytes();
    buffer_sizes[SIZE_CODE_BUFFER] = CODE_BLOCK_BYTES;
}

namespace {

bool isUsedRefCode(int32_t code)
{
    return (code >= 1 && code <= 32) || (code >= 128 && code <= 131) || code == 240 || code == 241;
}

bool in(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}

}

// Checks run in the order image, reference and table values, sampling, and the first failure
// decides the code. The defaults, samples and line_bytes are already written by then, even when
// the result is a refusal.
int32_t Info::normalize_ovra_info()
{
    int32_t limit = run_limit();
    if (aprm.max_run == 0 || aprm.max_run > limit)
        aprm.max_run = limit;

    if (aprm.comp_predictor == 0)
        aprm.comp_predictor = 1;
    if (aprm.tag_predictor == 0)
        aprm.tag_predictor = 2;
    if (aprm.run_table == 0)
        aprm.run_table = 1;
    if (aprm.error_table == 0)
        aprm.error_table = 1;
    if (aprm.marker_table == 0)
        aprm.marker_table = 6;
    if (bprm.h_sampling == 0)
        bprm.h_sampling = 1;
    if (bprm.v_sampling == 0)
        bprm.v_sampling = 1;

    // Units per coded line. Width 5 with horizontal sampling 2 gives 3 groups, and arrangement 2
    // makes that 6 units. Packed pixels are counted in whole bytes: 13 pixels of 1 bit give 2.
    int32_t n = image_width;
    if (bprm.h_sampling == 2)
        n = (n + 1) / 2;
    if ((bprm.h_sampling == 2 || bprm.v_sampling == 2) && bprm.arrangement == 2)
        n *= 2;
    if (image_bits == 1)
        n = (n + 7) / 8;
    else if (image_bits == 2)
        n = (n + 3) / 4;
    else if (image_bits == 4)
        n = (n + 1) / 2;
    samples = n;
    line_bytes = unit * samples;

    // A tag byte per pixel beside packed pixels would make the source line longer than the
    // coded line it is expanded through in place.
    bool bitsOk = image_bits == 1 || image_bits == 2 || image_bits == 4 || image_bits == 8 || image_bits == 16 ||
                  image_bits == 24 || image_bits == 32;
    if (!bitsOk || !in(tag_bits, 0, 3) || !in(tag_position, 0, 1) || !in(ihdr_extra, 0, 195) ||
        (tag_bits != 0 && image_bits < 8)) {
        fail(INFO_BAD_IHDR);
        return INFO_BAD_IHDR;
    }

    // Codes are checked only up to the first empty slot; used then bounds the differ index.
    int32_t used = 0;
    for (; used < STREAMS && aprm.ref_codes[used] != NO_REFERENCE; ++used)
        if (!isUsedRefCode(aprm.ref_codes[used])) {
            fail(INFO_BAD_APRM);
            return INFO_BAD_APRM;
        }

    // The differ index names one of the five slots: with all five used, 5 would be a sixth.
    int32_t lastDiffer = used < STREAMS - 1 ? used : STREAMS - 1;
    // With three codes in use the differ index may be 0 to 3, with four or five 0 to 4.
    if (!in(aprm.max_run, 1, limit) || !in(aprm.differ_index, 0, lastDiffer) || !in(aprm.comp_predictor, 1, 3) ||
        !in(aprm.tag_predictor, 1, 3) || !in(aprm.run_table, 1, 2) || !in(aprm.error_table, 1, 4) ||
        !in(aprm.marker_table, 5, 6)) {
        fail(INFO_BAD_APRM);
        return INFO_BAD_APRM;
    }

    // Arrangement and transform are both zero or both set. Sampling by 2 averages whole bytes and
    // so needs at least 8 bits, and the transform needs three colour bytes, hence 24.
    if (!in(bprm.h_sampling, 1, 2) || !in(bprm.v_sampling, 1, 2) || !in(bprm.arrangement, 0, 2) ||
        !in(bprm.color_transform, 0, 2) || ((bprm.arrangement == 0) != (bprm.color_transform == 0)) ||
        ((bprm.h_sampling == 2 || bprm.v_sampling == 2) && image_bits < 8) ||
        (bprm.color_transform != 0 && image_bits != 24)) {
        fail(INFO_BAD_BPRM);
        return INFO_BAD_BPRM;
    }
    return RESULT_NONE;
}

}
