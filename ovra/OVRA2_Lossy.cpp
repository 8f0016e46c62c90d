/*
 * Smooths an image in place, three lines at a time, so that it codes smaller at the price of some
 * loss. The group is cut into cells of 3 by 3 pixels, and a cell is left alone, flattened to its
 * average or reduced to two means, depending on how its spread compares with the level. The first
 * pass keeps a code and an average per cell, which flattening at a higher level uses later, and
 * counts the codes in a histogram. Retuning reads that histogram together with the achieved and
 * target figures to choose the next level, so it must come before the reset that clears the
 * counts.
 */
#include "OVRA2_Lossy.h"

#include <cmath>
#include <cstring>

namespace {

int32_t round4(int32_t size)
{
    return (size + 3) / 4 * 4;
}

// Cells of a group, the last one partial when the width is not a multiple of 3.
int32_t cellsOf(int32_t width)
{
    // Width 10 gives 4, the number the loops visit. Width 9 also gives 4 although they visit 3, so
    // arrays sized by this are never too short.
    return width / 3 + 1;
}

// The bucket exponent of a level; 8 (one bucket per component) from level 256 on.
int32_t shiftOf(int32_t level)
{
    // Halves the level until it reaches 1: level 5 gives 2, level 8 gives 3, and levels 0 and 1
    // give 0.
    int32_t s = 0;
    while (level > 1 && s < 8) {
        level >>= 1;
        ++s;
    }
    return s;
}

// Converting an out-of-range double to an integer is undefined, so the value is clamped first. The
// tests are negated so that NaN, which fails any comparison, leaves at the first one with
// INT32_MIN.
int32_t toInt(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return int32_t(v);
}

// Pointers into the caller's rows, so storing through them changes the image itself. Row 0, the
// line above the group, is not part of a cell.
struct Cell {
    uint8_t* at[9]; // row-major over rows 1..3
};

// ---------------------------------------------------------------------------------------------
// One-byte and four-byte pixels: the same steps, per component for the four-byte kind.

template <class Px>
Px load(const uint8_t* p)
{
    // Copying by memcpy allows a four-byte pixel to start at any address.
    Px v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class Px>
void store(uint8_t* p, Px v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class Px>
constexpr int32_t componentsOf()
{
    return int32_t(sizeof(Px));
}

template <class Px>
int32_t component(Px v, int32_t c)
{
    return int32_t((v >> (8 * c)) & 0xFFu);
}

// True when each of the nine pixels equals its left neighbour or one of four pixels above it, from
// one column left to two columns right. The test reads from column x0 - 1 to x0 + 4, so the rows
// need readable pixels before the first column and beyond the last cell.
template <class Px>
bool structured(const Ovra2LossyRows rows, int32_t x0)
{
    constexpr int32_t B = componentsOf<Px>();
    for (int32_t r = 1; r <= 3; ++r) {
        const uint8_t* up = rows[r - 1];
        const uint8_t* row = rows[r];
        for (int32_t c = x0; c < x0 + 3; ++c) {
            const Px v = load<Px>(row + c * B);
            if (v != load<Px>(up + (c - 1) * B) && v != load<Px>(up + c * B) && v != load<Px>(up + (c + 1) * B) &&
                v != load<Px>(up + (c + 2) * B) && v != load<Px>(row + (c - 1) * B))
                return false;
        }
    }
    return true;
}

// With shift 3 the values 16 to 23 share bucket 2, while 24 falls into bucket 3. A shift of 0
// answers false even for equal pixels; codeOf then yields 0 for them anyway.
bool sameBucket(const uint8_t (&v)[9], int32_t shift)
{
    if (shift == 0)
        return false;
    const int32_t first = v[0] >> shift;
    for (int32_t i = 1; i < 9; ++i)
        if (v[i] >> shift != first)
            return false;
    return true;
}

bool sameBucket(const uint32_t (&v)[9], int32_t shift)
{
    // Shifting the whole pixel drags bits of one component into the next, and the mask removes
    // them. For shift 3 it is 0x1FE01FE0 ^ 0x00FF00FF = 0x1F1F1F1F, the five remaining bits of
    // each component. Shift 8 gives mask 0, so any nine pixels match.
    const uint32_t mask = (0xFF00FF00u >> shift) ^ 0x00FF00FFu;
    const uint32_t first = (v[0] >> shift) & mask;
    for (int32_t i = 1; i < 9; ++i)
        if (((v[i] >> shift) & mask) != first)
            return false;
    return true;
}

// What the code and the split need of a cell.
template <class Px>
struct Stats {
    // Only the first componentsOf<Px>() entries are filled; for one-byte pixels the other three
    // stay unset.
    int32_t max[4];
    int32_t min[4];
    int32_t sum[4];
};

template <class Px>
Stats<Px> statsOf(const Px (&v)[9])
{
    constexpr int32_t B = componentsOf<Px>();
    Stats<Px> s;
    for (int32_t c = 0; c < B; ++c) {
        int32_t hi = 0;
        int32_t lo = 255;
        int32_t sum = 0;
        for (int32_t i = 0; i < 9; ++i) {
            const int32_t x = component(v[i], c);
            hi = x > hi ? x : hi;
            lo = x < lo ? x : lo;
            sum += x;
        }
        s.max[c] = hi;
        s.min[c] = lo;
        s.sum[c] = sum;
    }
    return s;
}

template <class Px>
Px averageOf(const Stats<Px>& s)
{
    Px a = 0;
    // Adding 4 before dividing by 9 rounds to nearest: a sum of 49 gives 5 and 50 gives 6. The
    // largest sum, 2295, gives 255, so a component cannot spill into its neighbour.
    for (int32_t c = 0; c < componentsOf<Px>(); ++c)
        a |= Px(uint32_t((s.sum[c] + 4) / 9) << (8 * c));
    return a;
}

// The code is the widest component range or, for four-byte pixels with a nonzero measure, the
// rounded mean of the four ranges. Ranges 10, 3, 2 and 0 give 10 the first way and (15 + 2) >> 2 =
// 4 the second. The mean can round to 0 for pixels that still differ.
template <class Px>
int32_t codeOf(const Stats<Px>& s, int32_t measure)
{
    constexpr int32_t B = componentsOf<Px>();
    int32_t largest = 0;
    int32_t total = 0;
    for (int32_t c = 0; c < B; ++c) {
        const int32_t d = s.max[c] - s.min[c];
        largest = d > largest ? d : largest;
        total += d;
    }
    if (B == 4 && measure != 0)
        return (total + 2) >> 2;
    return largest;
}

// Splits the cell into two groups and gives their means and the largest component distance
// between them; high[i] tells the group of pixel i.
template <class Px>
int32_t split(const Px (&v)[9], const Stats<Px>& s, Px average, bool (&high)[9], Px& highMean, Px& lowMean)
{
    constexpr int32_t B = componentsOf<Px>();
    int32_t n = 0;
    // One-byte pixels go high when strictly above the average. That group can be empty: eight
    // pixels of 10 and one of 8 average to 10 after rounding, and none exceeds it.
    if constexpr (B == 1) {
        for (int32_t i = 0; i < 9; ++i) {
            high[i] = v[i] > average;
            n += high[i];
        }
    } else {
        // Each pixel is projected on the line from the component minima to the maxima, and those
        // clearly past the middle are high.
        int32_t mid[4];
        int32_t dir[4];
        auto divide = [&]() {
            n = 0;
            for (int32_t i = 0; i < 9; ++i) {
                int32_t dot = 0;
                for (int32_t c = 0; c < B; ++c)
                    dot += (component(v[i], c) - mid[c]) * dir[c];
                high[i] = dot >= 1;
                n += high[i];
            }
        };
        for (int32_t c = 0; c < B; ++c) {
            mid[c] = (s.max[c] + s.min[c] + 1) / 2;
            dir[c] = s.max[c] - s.min[c];
        }
        divide();
        // Happens when components run against each other. Pixels (0, 10) and (10, 0) have middle
        // (5, 5) and direction (10, 10), so both project to 0. Using the two pixels themselves
        // turns the direction to (-10, 10), and they project to 100 and -100.
        if (n == 0 || n == 9) {
            // The two pixels farthest apart stand for the extremes instead.
            int32_t far = -1;
            int32_t a = 0;
            int32_t b = 1;
            for (int32_t i = 0; i < 9; ++i)
                for (int32_t j = i + 1; j < 9; ++j) {
                    int32_t d = 0;
                    for (int32_t c = 0; c < B; ++c) {
                        const int32_t e = std::abs(component(v[i], c) - component(v[j], c));
                        d = e > d ? e : d;
                    }
                    if (d > far) {
                        far = d;
                        a = i;
                        b = j;
                    }
                }
            // The caller splits cells with a code of at least 2, so these two pixels differ by 2
            // or more in some component. The first then lands high and the second low, and neither
            // group is empty.
            for (int32_t c = 0; c < B; ++c) {
                const int32_t hi = component(v[a], c);
                const int32_t lo = component(v[b], c);
                mid[c] = (hi + lo + 1) / 2;
                dir[c] = hi - lo;
            }
            divide();
        }
    }
    int32_t hiSum[4] = {};
    int32_t loSum[4] = {};
    for (int32_t i = 0; i < 9; ++i)
        for (int32_t c = 0; c < B; ++c)
            (high[i] ? hiSum : loSum)[c] += component(v[i], c);
    highMean = 0;
    lowMean = 0;
    int32_t distance = 0;
    for (int32_t c = 0; c < B; ++c) {
        // The tests on n avoid a division by zero; an empty group gets mean 0. For one-byte pixels
        // the signed difference below is then not positive, so the distance stays 0.
        const int32_t h = n ? (hiSum[c] + n / 2) / n : 0;
        const int32_t l = n < 9 ? (loSum[c] + (9 - n) / 2) / (9 - n) : 0;
        highMean |= Px(uint32_t(h) << (8 * c));
        lowMean |= Px(uint32_t(l) << (8 * c));
        const int32_t d = B == 1 ? h - l : std::abs(h - l);
        distance = d > distance ? d : distance;
    }
    return distance;
}

template <class Px>
void loadCell(const Ovra2LossyRows rows, int32_t x0, Cell& cell, Px (&v)[9])
{
    constexpr int32_t B = componentsOf<Px>();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            uint8_t* p = rows[r + 1] + (x0 + c) * B;
            cell.at[r * 3 + c] = p;
            v[r * 3 + c] = load<Px>(p);
        }
}

template <class Px>
void fillCell(const Cell& cell, Px value)
{
    for (uint8_t* p : cell.at)
        store<Px>(p, value);
}

template <class Px>
void firstPass(Ovra2Lossy& st, const Ovra2LossyRows rows)
{
    constexpr int32_t B = componentsOf<Px>();
    const int32_t cells = (st.width + 2) / 3;
    // Levels 0 and 1 act alike here: a cell with a range of 1 is flattened in either case.
    const int32_t a = st.level > 1 ? st.level : 1;
    // Stays 0 until a repass has run on this object. From then on two groups whose means lie close
    // together are merged into the average.
    const int32_t passLimit = st.repassSeen ? a : 0;
    // The margin is rounded up to whole cells, so a margin of 4 pixels keeps the first 2 cells
    // unchanged.
    const int32_t first = (st.margin + 2) / 3;
    int32_t* histogram = st.tuner->histogram;
    bool nextStructured = st.structureTest && first < cells && structured<Px>(rows, 3 * first);
    Cell cell;
    Px v[9];
    for (int32_t k = 0; k < cells; ++k) {
        const int32_t x0 = 3 * k;
        loadCell<Px>(rows, x0, cell, v);
        const Stats<Px> s = statsOf<Px>(v);
        const Px average = averageOf<Px>(s);
        // Averages are stored for margin cells too, but their code stays 0, so flatten passes over
        // them and the histogram does not count them.
        store<Px>(st.averages + k * B, average);
        st.codes[k] = 0;
        if (k < first)
            continue;
        const bool isStructured = nextStructured;
        // The next cell is tested before this one is rewritten, because the test reads this cell's
        // last column. Testing it later would compare against smoothed pixels.
        if (st.structureTest && k + 1 < cells)
            nextStructured = structured<Px>(rows, x0 + 3);
        if (isStructured) {
            st.codes[k] = OVRA2_LOSSY_STRUCTURED;
            ++histogram[OVRA2_LOSSY_STRUCTURED];
            continue;
        }
        // Pixels in one bucket get code 0 whatever their range, which always leads to flattening
        // below.
        const int32_t code = sameBucket(v, st.shift) ? 0 : codeOf<Px>(s, st.codeMeasure);
        st.codes[k] = uint8_t(code);
        ++histogram[code];
        if (code <= a) {
            fillCell<Px>(cell, average);
            continue;
        }
        bool high[9];
        Px highMean;
        Px lowMean;
        const int32_t distance = split<Px>(v, s, average, high, highMean, lowMean);
        // With a limit of 8, means 8 apart are replaced by the average, and means 9 apart are kept
        // as two values.
        if (passLimit == 0 || passLimit < distance) {
            for (int32_t i = 0; i < 9; ++i)
                store<Px>(cell.at[i], high[i] ? highMean : lowMean);
        } else {
            fillCell<Px>(cell, average);
        }
    }
}

// Smooths again from the pixels as they now stand, without touching codes, averages or histogram.
// Here the structure test sees the cells to the left after they were rewritten, unlike in the
// first pass.
template <class Px>
void repass(Ovra2Lossy& st, const Ovra2LossyRows rows)
{
    const int32_t cells = (st.width + 2) / 3;
    const int32_t a = st.level > 1 ? st.level : 1;
    Cell cell;
    Px v[9];
    for (int32_t k = (st.margin + 2) / 3; k < cells; ++k) {
        const int32_t x0 = 3 * k;
        if (st.structureTest && structured<Px>(rows, x0))
            continue;
        loadCell<Px>(rows, x0, cell, v);
        const Stats<Px> s = statsOf<Px>(v);
        if (sameBucket(v, st.shift)) {
            // Nine equal pixels average to themselves, so the write can be skipped without
            // changing the result.
            bool equal = true;
            for (int32_t i = 1; i < 9; ++i)
                equal = equal && v[i] == v[0];
            if (!equal)
                fillCell<Px>(cell, averageOf<Px>(s));
            continue;
        }
        const int32_t code = codeOf<Px>(s, st.codeMeasure);
        if (code > 0 && code <= a)
            fillCell<Px>(cell, averageOf<Px>(s));
    }
}

// Relies on the codes and averages of the last first pass, which hold one group of lines; the rows
// must therefore be that same group. The averages date from before the smoothing.
template <class Px>
void flatten(Ovra2Lossy& st, const Ovra2LossyRows rows, int32_t level)
{
    constexpr int32_t B = componentsOf<Px>();
    const int32_t cells = (st.width + 2) / 3;
    Cell cell;
    Px v[9];
    for (int32_t k = 0; k < cells; ++k) {
        const int32_t code = st.codes[k];
        if (code == 0 || code > level)
            continue;
        loadCell<Px>(rows, 3 * k, cell, v);
        fillCell<Px>(cell, load<Px>(st.averages + k * B));
        // Marks the cell as flat, so a further call at a higher level skips it.
        st.codes[k] = 0;
    }
}

// The columns that complete the last cell copy the pixel left of them on all four rows while
// a kernel runs, and read zero otherwise.
void fillPartial(const Ovra2Lossy& st, const Ovra2LossyRows rows)
{
    if (st.partialCell == 0)
        return;
    // For width 10 the cells end at column 12, so columns 10 and 11 copy column 9. Row 0 is
    // included because the structure test reads it.
    const int32_t B = st.components == 4 ? 4 : 1;
    const int32_t end = (st.width + 2) / 3 * 3;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t x = st.width; x < end; ++x)
            std::memcpy(rows[r] + x * B, rows[r] + (st.width - 1) * B, size_t(B));
}

void clearPartial(const Ovra2Lossy& st, const Ovra2LossyRows rows)
{
    if (st.partialCell == 0)
        return;
    const int32_t B = st.components == 4 ? 4 : 1;
    const int32_t end = (st.width + 2) / 3 * 3;
    for (int32_t r = 0; r < 4; ++r)
        std::memset(rows[r] + st.width * B, 0, size_t((end - st.width) * B));
}

// Counts the cells whose code is below k, with k clamped to the histogram.
int32_t cumulative(const Ovra2Tuner& t, int32_t k)
{
    k = k < 0 ? 0 : k > OVRA2_LOSSY_CODES ? OVRA2_LOSSY_CODES : k;
    int32_t sum = 0;
    for (int32_t i = 0; i < k; ++i)
        sum += t.histogram[i];
    return sum;
}

}

Ovra2Lossy* OVRA2_LossyCreate(int32_t width, int32_t height, int32_t components, int32_t level, int32_t codeMeasure,
                              int32_t structureTest, int32_t slopeChoice, int32_t, Ovra2AllocCallback alloc,
                              void* allocUser, Ovra2FreeCallback release, void* releaseUser)
{
    if (width < 1 || components < 1 || components > 4)
        return nullptr;
    const ovra::Allocator allocator{alloc, allocUser, release, releaseUser};
    auto* st = static_cast<Ovra2Lossy*>(ovra::allocate(&allocator, int32_t(sizeof(Ovra2Lossy))));
    if (st == nullptr)
        return nullptr;
    *st = Ovra2Lossy{};
    st->allocator = allocator;
    st->width = width;
    st->components = components;
    st->lineBytes = width * components;
    st->height = height;
    st->paddedLineBytes = (width + 64) * components;
    st->codeMeasure = codeMeasure;
    st->structureTest = structureTest;
    st->level = level;
    st->shift = shiftOf(level);
    st->partialCell = width % 3;
    const int32_t cells = round4(cellsOf(width));
    st->tuner = static_cast<Ovra2Tuner*>(ovra::allocate(&allocator, int32_t(sizeof(Ovra2Tuner))));
    st->codes = static_cast<uint8_t*>(ovra::allocate(&allocator, cells));
    st->averages = static_cast<uint8_t*>(ovra::allocate(&allocator, cells * components));
    // One failed allocation gives up the whole object, through the same path as an ordinary
    // destroy.
    if (st->tuner == nullptr || st->codes == nullptr || st->averages == nullptr) {
        OVRA2_LossyDestroy(st);
        return nullptr;
    }
    *st->tuner = Ovra2Tuner{};
    // The divisor of the first retune, which has no earlier pass to measure against.
    st->tuner->slope = slopeChoice != 0 ? 6.0 : 9.0;
    std::memset(st->codes, 0, size_t(cells));
    std::memset(st->averages, 0, size_t(cells * components));
    return st;
}

void OVRA2_LossyDestroy(Ovra2Lossy* st)
{
    if (st == nullptr)
        return;
    // The structure holding the allocator is released last, so a copy is used throughout.
    const ovra::Allocator allocator = st->allocator;
    ovra::release(&allocator, st->averages);
    ovra::release(&allocator, st->codes);
    ovra::release(&allocator, st->tuner);
    ovra::release(&allocator, st);
}

void OVRA2_LossyReset(Ovra2Lossy* st, int32_t level, int32_t structureTest)
{
    st->shift = shiftOf(st->level);
    st->level = level;
    st->linesProcessed = 0;
    st->structureTest = structureTest;
    // Only the histogram is cleared in the tuner. Its history and count survive, so the next
    // retune can compare two passes; margin and error are kept as well.
    std::memset(st->tuner->histogram, 0, sizeof st->tuner->histogram);
}

int32_t OVRA2_LossySetMargin(Ovra2Lossy* st, int32_t bytes)
{
    // Rounds bytes up to whole pixels: 5 bytes of four-byte pixels make a margin of 2.
    st->margin = bytes > 0 ? (bytes + st->components - 1) / st->components : 0;
    return st->margin;
}

void OVRA2_LossyFilter(Ovra2Lossy* st, Ovra2LossyRows rows, int32_t repassFlag)
{
    fillPartial(*st, rows);
    if (repassFlag != 0) {
        st->repassSeen = 1;
        st->components == 4 ? repass<uint32_t>(*st, rows) : repass<uint8_t>(*st, rows);
    } else {
        st->components == 4 ? firstPass<uint32_t>(*st, rows) : firstPass<uint8_t>(*st, rows);
    }
    clearPartial(*st, rows);
    // Advances by three but stops at the height: a page of 10 lines counts 3, 6, 9, 10.
    st->linesProcessed = st->linesProcessed + 3 < st->height ? st->linesProcessed + 3 : st->height;
}

void OVRA2_LossyFlatten(Ovra2Lossy* st, Ovra2LossyRows rows, int32_t level)
{
    st->components == 4 ? flatten<uint32_t>(*st, rows, level) : flatten<uint8_t>(*st, rows, level);
    // Flattening writes whole cells, so the columns past the width have to be zeroed again.
    clearPartial(*st, rows);
}

int32_t OVRA2_LossyRetune(Ovra2Lossy* st, int32_t level, double achieved, double target)
{
    Ovra2Tuner& t = *st->tuner;
    // The history is a ring of four entries, and (index + 3) % 4 is the one written by the
    // previous call.
    const int32_t index = t.count % 4;
    t.history[index] = {level, achieved};
    ++t.count;
    const int32_t here = cumulative(t, level);
    const int32_t total = cumulative(t, OVRA2_LOSSY_CODES);
    const Ovra2TunerEntry& q = t.history[(index + 3) % 4];
    int32_t goal;
    // Two passes that achieved the same give no secant: the slope serves instead.
    if (t.count == 1 || q.achieved == achieved) {
        // The goal is the number of cells that should fall below the next level. With 400 of 1000
        // cells below now, achieved 2.75, target 2.0 and slope 6, it is 400 + 125 = 525.
        goal = here - toInt((target - achieved) / t.slope * total);
    } else {
        // Both counts come from the current histogram. If the earlier level has 200 cells below it
        // and achieved 3.0, and this one has 400 and achieved 2.5, the secant is 400 cells per
        // unit; a target of 2.0 then makes the goal 600.
        const double secant = double(here - cumulative(t, q.level)) / (q.achieved - achieved);
        goal = toInt(double(here) - double(toInt(secant * (target - achieved))));
    }
    int32_t next = OVRA2_LOSSY_MAX_LEVEL;
    int64_t sum = 0;
    for (int32_t k = 0; k < OVRA2_LOSSY_CODES; ++k) {
        sum += t.histogram[k];
        // Takes the first code at which the running count passes the goal; if none does, the
        // maximum level set above stands.
        if (sum > goal) {
            next = k;
            break;
        }
    }
    // The level must rise with each retune, even when the goal points lower. Past the maximum the
    // error is set, but the level is still returned, so callers have to check OVRA2_LossyGetError.
    if (next <= level)
        next = level + 1;
    if (next > OVRA2_LOSSY_MAX_LEVEL)
        st->error = OVRA2_LOSSY_REFUSED;
    return next;
}

int32_t OVRA2_LossyGetError(const Ovra2Lossy* st)
{
    return st->error;
}

int32_t OVRA2_LossyWorkSize(int32_t width, int32_t components, int32_t)
{
    // Mirrors the four allocations of OVRA2_LossyCreate and has to change with them. Width 10 with
    // four components needs 4 bytes of codes and 16 of averages, plus the two structures.
    const int32_t a = round4(cellsOf(width));
    return a + a * components + round4(int32_t(sizeof(Ovra2Lossy))) + round4(int32_t(sizeof(Ovra2Tuner)));
}
