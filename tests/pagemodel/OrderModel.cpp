#include "OrderModel.h"

#include <algorithm>
#include <array>

namespace {

using Side = OrderSide;

int half(int first, int slot, int count)
{
    return slot < count ? first + slot : -1;
}

// A booklet of pages first .. first + count - 1 as its sides come off the printer. Sheets are
// folded once and nested: the outermost sheet's outside carries the last slot (left) and the
// first page (right), its inside the second page and the second-last slot, and so inwards. A
// single-sided cover is a sheet of its own with one side: the first page and the last slot.
std::vector<Side> booklet(int first, int count, bool cover, bool flipped, int binding)
{
    struct Face {
        int left, right;
        bool alone;
    };
    std::vector<Face> faces;
    if (cover) {
        const int inner = std::max(count - 2, 0);
        const int sheets = (inner + 3) / 4;
        const int lastSlot = 1 + 4 * sheets;
        faces.push_back({lastSlot, 0, true});
        for (int j = 0; j < sheets; ++j) {
            faces.push_back({lastSlot - 1 - 2 * j, 1 + 2 * j, false});
            faces.push_back({2 + 2 * j, lastSlot - 2 - 2 * j, false});
        }
    } else {
        const int sheets = (count + 3) / 4;
        const int slots = 4 * sheets;
        for (int j = 0; j < sheets; ++j) {
            faces.push_back({slots - 1 - 2 * j, 2 * j, false});
            faces.push_back({2 * j + 1, slots - 2 - 2 * j, false});
        }
    }
    if (flipped)
        std::reverse(faces.begin(), faces.end());
    std::vector<Side> out;
    bool secondOfSheet = false;
    for (const Face& f : faces) {
        const bool empty = f.left >= count && f.right >= count;
        const bool back = !f.alone && secondOfSheet;
        secondOfSheet = f.alone ? false : !secondOfSheet;
        // An empty side at the end of the stack is not printed; one that comes first (the stack
        // turned round) must be, or every sheet after it would lose its back.
        if (empty && !flipped)
            continue;
        if (empty) {
            out.push_back({Side::Blank, -1, -1, back});
            continue;
        }
        int a = half(first, f.left, count), b = half(first, f.right, count);
        if (binding == 2)
            std::swap(a, b);
        out.push_back({Side::Booklet, a, b, back});
    }
    return out;
}

// The page ranges of the sub-booklets, in reading order.
std::vector<std::array<int, 2>> subBooklets(const OrderJob& job)
{
    std::vector<std::array<int, 2>> ranges;
    const int n = job.sides;
    if (job.kind == 1) {
        const int sheets = (n + 3) / 4;
        const int parts = (sheets + job.sheetsEach - 1) / job.sheetsEach;
        int start = 0;
        for (int i = 0; i < parts; ++i) {
            const int own = sheets / parts + (i < sheets % parts ? 1 : 0);
            const int end = i == parts - 1 ? n : start + 4 * own;
            ranges.push_back({start, end - start});
            start = end;
        }
    } else if (job.kind == 2) {
        // Each holds its sheets' pages; a single-sided cover takes half a sheet's place.
        const int each = 4 * job.sheetsEach;
        int start = 0;
        int size = job.singleCover ? each - 2 : each;
        while (start < n) {
            const int end = std::min(n, start + size);
            ranges.push_back({start, end - start});
            start = end;
            size = each;
        }
    } else {
        ranges.push_back({0, n});
    }
    return ranges;
}

std::vector<Side> bookletJob(const OrderJob& job)
{
    auto ranges = subBooklets(job);
    if (job.reverse)
        std::reverse(ranges.begin(), ranges.end());
    std::vector<Side> out;
    for (const auto& r : ranges) {
        const auto sides = booklet(r[0], r[1], job.singleCover && r[0] == 0, job.bit10 != job.reverse, job.binding);
        out.insert(out.end(), sides.begin(), sides.end());
    }
    return out;
}

std::vector<Side> sequenceJob(const OrderJob& job)
{
    std::vector<Side> out;
    for (int i = 0; i < job.sides; ++i)
        out.push_back({Side::Stored, i, -1, i % 2 == 1});
    if (job.reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

}

std::vector<OrderSide> order_ExpectedSides(const OrderJob& job)
{
    const std::vector<Side> sides = job.booklet ? bookletJob(job) : sequenceJob(job);
    // Manual two-sided printing: the backs first, last first; then the fronts on the turned
    // stack, first to last. A page sequence in reverse order takes its fronts last first too.
    std::vector<std::vector<Side>> passes;
    if (job.manual) {
        std::vector<Side> backs, fronts;
        if (job.booklet) {
            for (auto it = sides.rbegin(); it != sides.rend(); ++it)
                if (it->back)
                    backs.push_back(*it);
            for (const Side& s : sides)
                if (!s.back)
                    fronts.push_back(s);
        } else {
            for (int i = job.sides - 1; i >= 0; --i)
                if (i % 2 == 1)
                    backs.push_back({Side::Stored, i, -1, true});
            for (int k = 0; k < job.sides; ++k) {
                const int i = job.reverse ? job.sides - 1 - k : k;
                if (i % 2 == 0)
                    fronts.push_back({Side::Stored, i, -1, false});
            }
        }
        passes = {backs, fronts};
    } else {
        passes = {sides};
    }
    std::vector<Side> out;
    for (size_t p = 0; p < passes.size(); ++p) {
        // A blank cover is a sheet of its own: a front, or a back in the backs' pass.
        const bool back = job.manual && p == 0;
        const Side cover{Side::Cover, -1, -1, back}, backCover{Side::BackCover, -1, -1, back};
        for (int copy = 0; copy < std::max(job.copies, 1); ++copy) {
            if (job.reverse ? job.backCover : job.blankCover)
                out.push_back(job.reverse ? backCover : cover);
            out.insert(out.end(), passes[p].begin(), passes[p].end());
            if (job.reverse ? job.blankCover : job.backCover)
                out.push_back(job.reverse ? cover : backCover);
        }
    }
    return out;
}

std::vector<std::string> order_Expected(const OrderJob& job)
{
    const auto slot = [](int page) { return page < 0 ? std::string("-") : std::to_string(page); };
    std::vector<std::string> out;
    for (const Side& s : order_ExpectedSides(job)) {
        switch (s.kind) {
        case Side::Stored: out.push_back("P" + std::to_string(s.left)); break;
        case Side::Booklet: out.push_back("[" + slot(s.left) + "|" + slot(s.right) + "]"); break;
        case Side::Blank: out.push_back("blank"); break;
        case Side::Cover: out.push_back("cover"); break;
        case Side::BackCover: out.push_back("back"); break;
        }
    }
    return out;
}

int order_TwoSidedSheets(const OrderJob& job)
{
    int sheets = job.sides / 2;
    if (job.booklet) {
        sheets = 0;
        for (const auto& r : subBooklets(job)) {
            const bool cover = job.singleCover && r[0] == 0;
            sheets += cover ? (std::max(r[1] - 2, 0) + 3) / 4 : (r[1] + 3) / 4;
        }
    }
    return sheets * std::max(job.copies, 1);
}
