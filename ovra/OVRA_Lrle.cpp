/*
 * Turns reference codes into pixel addresses, writes runs and reconstructed pixels through them,
 * and owns the five slots, the image buffer and the fixed line. Construction ends with
 * apply_initial_order, whose answer becomes ok(). For each line init_prefs has to run before
 * residues, reconstruct or distribute_run, because these offset the cur_ and ref_ pointers it
 * sets; reset clears those pointers again. Failures are recorded as codes in the result record.
 */
#include "OVRA_Lrle.h"

namespace ovra {

Referer::Referer(const Info& info, int32_t code, int32_t unit)
    : info_(&info), code_(code), unit_(unit), tagMask_((1 << info.tag_bits) - 1)
{
}

bool Referer::init_pref(ImageBuffer& image, const uint8_t* fixedLine)
{
    cur_ = image.current();
    const int32_t c = code_;
    if (c == 1 || c == RUC_CODE || c == NO_REFERENCE) {
        ref_ = cur_ - unit_;
    } else if (c >= 2 && c <= 32) {
        ref_ = cur_ - c * unit_;
    } else if (c >= 128 && c <= 131) {
        // Codes 128 to 131 look at the line above, from one unit left to two units right: 128
        // gives -1, 129 the unit straight above, 131 gives +2.
        ref_ = image.previous() + (c - 129) * unit_;
    } else if (c == FIXED_LINE_CODE && fixedLine) {
        ref_ = fixedLine;
    } else {
        ref_ = nullptr;
        info_->fail(REFERER_NOT_CONSTRUCTED);
        return false;
    }
    return true;
}

namespace {

// Predictor 1 difference, 2 exclusive or, 3 the pixel itself; decoding inverts it.
template <bool Decode>
inline uint8_t predict(int32_t predictor, uint8_t value, uint8_t ref)
{
    // The casts wrap modulo 256: value 3 against reference 250 codes as 9, and 250 + 9 = 259 comes
    // back as 3.
    if (predictor == 1)
        return Decode ? uint8_t(ref + value) : uint8_t(value - ref);
    return predictor == 2 ? uint8_t(value ^ ref) : value;
}

// The ncomp bytes of one pixel through the predictors, the tag byte masked to its bits.
template <bool Decode>
inline void predict_pixel(const Info& info, int32_t tagMask, const uint8_t* in, const uint8_t* ref, uint8_t* out)
{
    const int32_t n = info.ncomp;
    const int32_t cp = info.aprm.comp_predictor;
    for (int32_t k = 0; k < n; ++k)
        out[k] = predict<Decode>(cp, in[k], ref[k]);
    // The loop has already put the tag byte through the component predictor; this overwrites it
    // from in, so out must not overlap in.
    if (info.tag_bits) {
        const int32_t t = info.tag_position == 1 ? 0 : n - 1;
        out[t] = uint8_t(predict<Decode>(info.aprm.tag_predictor, in[t], ref[t]) & tagMask);
    }
}

}

void Predictor::residues(int32_t p, uint8_t* out) const
{
    predict_pixel<false>(*info_, tagMask_, cur_ + p * unit_, ref_ + p * unit_, out);
}

void Distributor::reconstruct(int32_t p, const uint8_t* residues) const
{
    predict_pixel<true>(*info_, tagMask_, residues, ref_ + p * unit_, cur_ + p * unit_);
}

// REPEAT and RUC put down one unit before count is looked at, so count must be at least 1 for
// them.
bool Distributor::distribute_run(int32_t p, int32_t count)
{
    uint8_t* dst = cur_ + p * unit_;
    const int32_t bytes = count * unit_;
    switch (state_) {
    // A reference closer than the run is long repeats itself: code 2 with count 5 copies the two
    // units before p, the same two again, then one more.
    case STATE_COPY: forward_copy(dst, ref_ + p * unit_, bytes); return true;
    case STATE_REPEAT: forward_copy(dst, ref_ + p * unit_, unit_); break;
    case STATE_RUC: std::memcpy(dst, ruc_colour(p), size_t(unit_)); break;
    default: info_->fail(DISTRIBUTOR_NOT_IN_USE); return false;
    }
    // The first unit is in place; the rest repeat it.
    if (count > 1)
        forward_copy(dst + unit_, dst, bytes - unit_);
    return true;
}

// Every early return leaves ok_ false and the members not yet made null, which the destructor
// accepts.
Lrle::Lrle(const Info& info, bool encoder) : info_(&info), unit_(encoder ? info.unit : info.ncomp)
{
    const Allocator* a = info.allocator;
    if (encoder)
        image_ = create<InImageBuffer>(a, info);
    else
        image_ = create<OutImageBuffer>(a, info);
    const int32_t badAlloc = encoder ? ENC_BAD_ALLOC : DEC_BAD_ALLOC;
    if (!image_) {
        info.fail(badAlloc);
        return;
    }
    if (!image_->ok())
        return;
    for (int32_t i = 0; i < SLOTS; ++i) {
        const int32_t code = info.aprm.ref_codes[i];
        if (encoder)
            slots_[i] = create<Predictor>(a, info, code, unit_);
        else
            slots_[i] = create<Distributor>(a, info, code, unit_);
        if (!slots_[i]) {
            info.fail(badAlloc);
            return;
        }
    }
    for (int32_t i = 0; i < SLOTS; ++i)
        if (info.aprm.ref_codes[i] == FIXED_LINE_CODE && !fixedLine_) {
            // One fixed line serves all slots with code 241. For 100 samples of 4 bytes it takes
            // (100 + 35) * 4 = 540 bytes; the pointer then moves 128 bytes in, so offsets down to
            // -32 units stay inside, and the destructor steps back by the same amount.
            fixedLine_ = static_cast<uint8_t*>(allocate(a, (info.samples + LINE_MARGIN_UNITS) * unit_));
            if (!fixedLine_) {
                info.fail(badAlloc);
                return;
            }
            fixedLine_ += LEADING_MARGIN_UNITS * unit_;
        }
    // The component background in every component byte, the tag background in the tag byte.
    for (int32_t k = 0; k < info.ncomp; ++k)
        background_[k] = info.aprm.comp_background;
    if (info.tag_bits)
        background_[info.tag_position == 1 ? 0 : info.ncomp - 1] = info.aprm.tag_background;
    predictor_ = info.aprm.differ_index;
    ok_ = apply_initial_order();
}

Lrle::~Lrle()
{
    const Allocator* a = info_->allocator;
    for (Referer*& s : slots_)
        destroy(a, s);
    destroy(a, image_);
    if (fixedLine_)
        release(a, fixedLine_ - LEADING_MARGIN_UNITS * unit_);
}

bool Lrle::apply_initial_order()
{
    ruc_ = 0;
    hasRuc_ = false;
    bool twice = false;
    for (int32_t i = 0; i < SLOTS; ++i) {
        const int32_t code = slots_[i]->code();
        slots_[i]->set_state(code == 1 ? STATE_REPEAT : code == RUC_CODE ? STATE_RUC
                                                       : code == NO_REFERENCE ? STATE_NONE : STATE_COPY);
        if (code == RUC_CODE) {
            twice |= hasRuc_;
            ruc_ = i;
            hasRuc_ = true;
        }
    }
    image_->fill_lines(background_);
    if (fixedLine_)
        for (int32_t i = -LEADING_MARGIN_UNITS; i < info_->samples + LINE_MARGIN_UNITS - LEADING_MARGIN_UNITS; ++i)
            std::memcpy(fixedLine_ + i * unit_, background_, size_t(unit_));
    // Reported only after the states and lines are set; ruc_ then names the last slot with code
    // 240.
    if (twice) {
        info_->fail(LRLE_RUC_TWICE);
        return false;
    }
    return true;
}

void Lrle::reset()
{
    for (int32_t i = 0; i < SLOTS; ++i) {
        list_[i] = int8_t(i);
        slots_[i]->clear_pointers();
    }
    pendingKind = NO_TOKEN;
    pendingLength = 0;
    adjustment = 0;
    predictor_ = info_->aprm.differ_index;
    image_->fill_lines(background_);
}

bool Lrle::init_prefs()
{
    for (Referer* s : slots_)
        if (!s->init_pref(*image_, fixedLine_))
            return false;
    return true;
}

}
