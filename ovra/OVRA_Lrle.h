// The run-length layer: five reference slots behind the run tokens, their list in the order of
// last use, the pending run and the slot adjustment. Referer is a slot; Predictor is the
// encoder's (measures runs, computes residues), Distributor the decoder's (writes runs and
// reconstructed pixels into the line).
#pragma once
#include <cstdint>
#include <cstring>

#include "OVRA_ImageBuffer.h"

namespace ovra {

inline constexpr int32_t SLOTS = 5;
inline constexpr int32_t RUC_CODE = 240;
inline constexpr int32_t FIXED_LINE_CODE = 241;

enum SlotState : int32_t { STATE_NONE, STATE_COPY, STATE_REPEAT, STATE_RUC };

class Referer {
public:
    Referer(const Info& info, int32_t code, int32_t unit);
    virtual ~Referer() = default;
    Referer(const Referer&) = delete;
    Referer& operator=(const Referer&) = delete;

    // The reference of position 0 by the code; records 120 for a code outside the table.
    bool init_pref(ImageBuffer& image, const uint8_t* fixedLine);
    void clear_pointers() { ref_ = cur_ = nullptr; }
    // A takes B, B takes the pixel just coded or decoded.
    void push_colour(const uint8_t* unit)
    {
        std::memcpy(colourA_, colourB_, sizeof colourA_);
        std::memcpy(colourB_, unit, size_t(unit_));
    }
    // The recently used colour a run from p takes: A, or B when the reference of p equals A.
    const uint8_t* ruc_colour(int32_t p) const
    {
        return std::memcmp(ref_ + p * unit_, colourA_, size_t(unit_)) == 0 ? colourB_ : colourA_;
    }

    int32_t code() const { return code_; }
    int32_t state() const { return state_; }
    void set_state(int32_t state) { state_ = state; }
    const uint8_t* ref() const { return ref_; }
    uint8_t* cur() const { return cur_; }

protected:
    const Info* info_;
    int32_t code_;
    int32_t state_ = STATE_NONE;
    int32_t unit_;
    int32_t tagMask_;
    const uint8_t* ref_ = nullptr;
    uint8_t* cur_ = nullptr;
    uint8_t colourA_[8] = {};
    uint8_t colourB_[8] = {};
};

// Units compared as one value; loads through memcpy, so any alignment serves.
template <class T>
inline T load_unit(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class Predictor : public Referer {
public:
    using Referer::Referer;

    // Units from p on that the slot repeats. The end guard byte after the line stops every count.
    template <class T>
    int32_t run_length(int32_t p) const
    {
        const uint8_t* c = cur_ + p * int32_t(sizeof(T));
        int32_t n = 0;
        switch (state_) {
        case STATE_COPY: {
            const uint8_t* r = ref_ + p * int32_t(sizeof(T));
            while (load_unit<T>(c + n * int32_t(sizeof(T))) == load_unit<T>(r + n * int32_t(sizeof(T))))
                ++n;
            return n;
        }
        case STATE_REPEAT: {
            const T v = load_unit<T>(ref_ + p * int32_t(sizeof(T)));
            while (load_unit<T>(c + n * int32_t(sizeof(T))) == v)
                ++n;
            return n;
        }
        case STATE_RUC: {
            const T v = load_unit<T>(ruc_colour(p));
            while (load_unit<T>(c + n * int32_t(sizeof(T))) == v)
                ++n;
            return n;
        }
        default: return 0;
        }
    }
    // The residue bytes of the pixel at p against this slot's reference.
    void residues(int32_t p, uint8_t* out) const;
};

class Distributor : public Referer {
public:
    using Referer::Referer;

    // Writes count units from position p by the slot's state; records 200 for a slot in no use.
    bool distribute_run(int32_t p, int32_t count);
    // The pixel at p from its residues against this slot's reference.
    void reconstruct(int32_t p, const uint8_t* residues) const;
};

// Forward copy that repeats the source pattern when the ranges overlap (source before target).
inline void forward_copy(uint8_t* dst, const uint8_t* src, int32_t bytes)
{
    const int32_t distance = int32_t(dst - src);
    if (distance >= bytes || distance <= 0) {
        std::memmove(dst, src, size_t(bytes));
        return;
    }
    // The target repeats the distance bytes before it: copy them, then double what is copied.
    std::memcpy(dst, src, size_t(distance));
    int32_t done = distance;
    while (done < bytes) {
        int32_t n = done < bytes - done ? done : bytes - done;
        std::memcpy(dst + done, dst, size_t(n));
        done += n;
    }
}

class Lrle {
public:
    static constexpr int32_t NO_TOKEN = 6;

    // encoder: Predictor slots and an InImageBuffer, else Distributor slots and an OutImageBuffer.
    // Failures are recorded; ok() answers whether everything was made.
    Lrle(const Info& info, bool encoder);
    ~Lrle();
    Lrle(const Lrle&) = delete;
    Lrle& operator=(const Lrle&) = delete;
    bool ok() const { return ok_; }

    // Slot states from their codes, the RUC slot, both lines and margins to the background unit.
    bool apply_initial_order();
    // Construction order of the list, pointers cleared, no pending token, adjustment 0, lines
    // back to the background unit.
    void reset();
    // Every slot's reference for the current line; false with 120 recorded.
    bool init_prefs();
    void move_to_front(int32_t position)
    {
        int8_t s = list_[position];
        for (int32_t i = position; i > 0; --i)
            list_[i] = list_[i - 1];
        list_[0] = s;
    }
    Referer* at(int32_t position) const { return slots_[list_[position]]; }
    Referer* slot(int32_t index) const { return slots_[index]; }
    Referer* predictor() const { return slots_[predictor_]; }
    // The RUC slot when one is in state 3, else null.
    Referer* ruc() const { return slots_[ruc_]->state() == STATE_RUC ? slots_[ruc_] : nullptr; }
    bool has_ruc() const { return hasRuc_; }
    ImageBuffer* image() const { return image_; }
    const uint8_t* background() const { return background_; }
    int32_t unit() const { return unit_; }
    // The adjustment after a run of this slot and length.
    int32_t adjustment_after(const Referer* s, int32_t length) const
    {
        return length == info_->aprm.max_run || s->code() == RUC_CODE ? 0 : -1;
    }

    // Pending token: kind 0 to 4 (a run of the front slot), NO_TOKEN none; the run's length (the
    // encoder's whole length, the decoder's units still to write).
    int32_t pendingKind = NO_TOKEN;
    int32_t pendingLength = 0;
    int32_t adjustment = 0;

private:
    const Info* info_;
    ImageBuffer* image_ = nullptr;
    Referer* slots_[SLOTS] = {};
    int8_t list_[SLOTS] = {0, 1, 2, 3, 4};
    int32_t predictor_ = 0;
    int32_t ruc_ = 0;
    bool hasRuc_ = false;
    int32_t unit_;
    uint8_t background_[8] = {};
    uint8_t* fixedLine_ = nullptr; // code 241: background units with margins
    bool ok_ = false;
};

}
