#include "JobModel.h"

#include <algorithm>

#include "OrderModel.h"

namespace {

// The ways a side's cells can be read: along rows or down columns, from the left or the right,
// from the top or the bottom.
struct Reading {
    bool columnsFirst, fromLeft, fromTop;
};
constexpr Reading kReadings[8] = {
    {false, true, true},  {true, true, true},  {false, false, true},  {true, false, true},
    {false, true, false}, {true, true, false}, {false, false, false}, {true, false, false},
};

struct Grid {
    int columns, rows;
};

Grid gridOf(int perSheet)
{
    switch (perSheet) {
    case 2: return {1, 2};
    case 4: return {2, 2};
    case 8: return {2, 4};
    case 16: return {4, 4};
    case 32: return {4, 8};
    default: return {1, 1};
    }
}

// Which reading an order means, by hand from the N-up order table: the cells of a sheet turned
// against its pages (2, 8 and 32 per sheet, or a landscape page) read the other way.
int readingOf(int perSheet, int order, bool landscape)
{
    const bool turned = (perSheet == 2 || perSheet == 8 || perSheet == 32) != landscape;
    if (perSheet == 1)
        return 4;
    if (perSheet == 2) {
        const bool listed = order == 1 || order == 3 || order == 4;
        return turned == listed ? 1 : 5;
    }
    switch (order) {
    case 3: return turned ? 1 : 4;
    case 4: return turned ? 0 : 5;
    case 5: return turned ? 5 : 6;
    case 6: return turned ? 4 : 7;
    default: return 0; // orders 0 to 2: left to right, top to bottom
    }
}

struct Recorded {
    int source;
    bool back;
    std::vector<int> pages; // in slot order; empty for a blank side
};

void put(ComboSides& out, int word, int source, const std::vector<std::pair<int, int>>& cells)
{
    out.push_back(word);
    out.push_back(source);
    out.push_back(static_cast<int>(cells.size()));
    for (const auto& [cell, page] : cells) {
        out.push_back(cell);
        out.push_back(page);
    }
}

int coverSourceOf(const ComboJob& job)
{
    return job.cover == 2 ? kComboCoverOneSided : kComboCoverTwoSided;
}

ComboResult bookletJob(const ComboJob& job, const std::vector<int>& pages, bool sided, bool manual, int hostCopies)
{
    ComboResult r;
    OrderJob o;
    o.sides = static_cast<int>(pages.size());
    o.reverse = job.reverse;
    o.manual = manual;
    o.copies = hostCopies;
    o.booklet = true;
    o.kind = job.kind;
    o.sheetsEach = job.sheetsEach;
    o.bit10 = job.bit10;
    o.binding = job.binding;
    o.singleCover = job.cover == 2;
    o.blankCover = job.cover == 3;
    o.backCover = job.backCover;
    const bool coverSheet = job.cover == 1 || job.cover == 2;
    for (const OrderSide& s : order_ExpectedSides(o)) {
        const int word = sided ? (s.back ? 2 : 1) : 0;
        std::vector<std::pair<int, int>> cells;
        int source = kComboDocumentSource;
        if (s.kind == OrderSide::Cover)
            source = coverSourceOf(job);
        else if (s.kind == OrderSide::BackCover)
            source = kComboBackCoverSource;
        if (s.kind == OrderSide::Booklet) {
            if (s.left >= 0)
                cells.push_back({0, pages[static_cast<size_t>(s.left)]});
            if (s.right >= 0)
                cells.push_back({1, pages[static_cast<size_t>(s.right)]});
            // The outer sheet is the cover: the first page's side, and the second's unless the
            // cover is a single side.
            const auto holds = [&](int i) { return s.left == i || s.right == i; };
            if (coverSheet && (holds(0) || (holds(1) && job.cover == 1)))
                source = coverSourceOf(job);
        }
        put(r.sides, word, source, cells);
    }
    r.counts.logicalPages = static_cast<int>(pages.size());
    r.counts.sides = static_cast<int>(pages.size());
    r.counts.firstPass = manual ? order_TwoSidedSheets(o) : 0;
    return r;
}

}

int model_Cell(int perSheet, int order, bool landscape, int slot)
{
    const Grid g = gridOf(perSheet);
    const Reading r = kReadings[readingOf(perSheet, order, landscape)];
    const int along = r.columnsFirst ? g.rows : g.columns;
    int first = slot / along, second = slot % along; // the line, and the place in it
    int x = r.columnsFirst ? first : second;
    int y = r.columnsFirst ? second : first;
    if (!r.fromLeft)
        x = g.columns - 1 - x;
    if (!r.fromTop)
        y = g.rows - 1 - y;
    return y * g.columns + x;
}

ComboResult model_Job(const ComboJob& job)
{
    std::vector<int> pages;
    for (int p = 1; p <= job.pages; ++p)
        if (!(job.skipBlank && combo_PageIsBlank(p)))
            pages.push_back(p);
    if (pages.empty())
        return {};
    const bool poster = job.layout == ComboLayout::Poster;
    const bool booklet = job.layout == ComboLayout::Booklet;
    // A poster prints one-sided whatever the duplex setting says.
    const bool twoSided = job.duplex != 1 && !poster;
    const bool manual = job.manual && twoSided;
    const int hostCopies = job.hostCopies && job.copies > 1 ? job.copies : 1;
    const bool replayed = job.reverse || manual || hostCopies > 1;
    const bool sided = booklet || twoSided;
    if (booklet)
        return bookletJob(job, pages, sided, manual, hostCopies);

    // The sides as recorded: each side's pages, its source and whether it is a sheet's back.
    const int perSide = poster ? 1 : job.perSheet;
    std::vector<Recorded> recorded;
    const int sheetSides = twoSided ? 2 : 1;
    int sheet = 0;    // sheets begun and finished before the current one
    int position = 0; // sides already on the current sheet
    // A blank cover (mode 3 here) is the job's first sheet.
    if (job.cover == 3)
        sheet = 1;
    std::vector<int> inserts;
    // A poster's sheets are the tiles of its pages: no sheet goes in between.
    if (job.inserts && !poster)
        inserts = {1, 3};
    int previous = -1;
    int emptyBacks = 0;
    const int contentSides = (static_cast<int>(pages.size()) + perSide - 1) / perSide;
    const auto finishSide = [&] {
        if (++position == sheetSides) {
            position = 0;
            ++sheet;
        }
    };
    for (int k = 0; k < contentSides; ++k) {
        // Cover mode 1: the first sheet on cover paper, its back too when that paper prints
        // two-sided.
        const bool onCover = (job.cover == 1 || job.cover == 2) && (k == 0 || (k == 1 && twoSided && job.cover == 1));
        const int source = onCover ? coverSourceOf(job) : kComboDocumentSource;
        // A change of paper closes a sheet with a front only; under reverse order and manual
        // two-sided printing it gets a blank back, so that the sheets keep their sides.
        if (previous >= 0 && source != previous && position == 1) {
            if (job.reverse || manual)
                recorded.push_back({previous, true, {}});
            else
                ++emptyBacks; // counted as a side all the same
            position = 0;
            ++sheet;
        }
        if (position == 0) {
            for (auto it = inserts.begin(); it != inserts.end();) {
                if (*it != sheet + 1) {
                    ++it;
                    continue;
                }
                recorded.push_back({kComboInsertSource, false, {}});
                if (twoSided)
                    recorded.push_back({kComboInsertSource, true, {}});
                ++sheet;
                it = inserts.erase(it);
            }
        }
        Recorded side{source, position == 1, {}};
        for (int i = k * perSide; i < std::min<int>((k + 1) * perSide, static_cast<int>(pages.size())); ++i)
            side.pages.push_back(pages[static_cast<size_t>(i)]);
        recorded.push_back(side);
        finishSide();
        previous = source;
    }
    // The last sheet's empty back, when its paper prints two-sided.
    if (twoSided && position == 1 && (job.reverse || manual) && previous != kComboCoverOneSided)
        recorded.push_back({previous, true, {}});

    ComboResult r;
    r.counts.logicalPages = static_cast<int>(pages.size());
    r.counts.sides = static_cast<int>(recorded.size()) + emptyBacks + (job.cover == 3 && !replayed ? 1 : 0);
    OrderJob o;
    o.sides = static_cast<int>(recorded.size());
    o.reverse = job.reverse;
    o.manual = manual;
    o.copies = hostCopies;
    o.blankCover = job.cover == 3;
    o.backCover = job.backCover;
    r.counts.firstPass = manual ? order_TwoSidedSheets(o) : 0;
    const int tiles = poster ? job.poster * job.poster : 1;
    for (const OrderSide& s : order_ExpectedSides(o)) {
        if (s.kind == OrderSide::Cover || s.kind == OrderSide::BackCover) {
            put(r.sides, sided ? (s.back ? 2 : 1) : 0,
                s.kind == OrderSide::Cover ? coverSourceOf(job) : kComboBackCoverSource, {});
            continue;
        }
        const Recorded& side = recorded[static_cast<size_t>(s.left)];
        const int word = sided ? (side.back ? 2 : 1) : 0;
        if (poster && !side.pages.empty()) {
            // Each tile is a sheet of its own, the last first in reverse order.
            for (int t = 0; t < tiles; ++t)
                put(r.sides, word, side.source, {{job.reverse ? tiles - 1 - t : t, side.pages[0]}});
            continue;
        }
        std::vector<std::pair<int, int>> cells;
        for (size_t i = 0; i < side.pages.size(); ++i)
            cells.push_back({model_Cell(job.perSheet, job.order, job.landscape, static_cast<int>(i)), side.pages[i]});
        std::sort(cells.begin(), cells.end());
        put(r.sides, word, side.source, cells);
    }
    return r;
}

std::string combo_Describe(const ComboJob& j)
{
    std::string s;
    if (j.layout == ComboLayout::PagesPerSheet)
        s = std::to_string(j.perSheet) + " per sheet order " + std::to_string(j.order) + (j.landscape ? " landscape" : "");
    else if (j.layout == ComboLayout::Poster)
        s = "poster " + std::to_string(j.poster);
    else
        s = "booklet kind " + std::to_string(j.kind) + " sheets " + std::to_string(j.sheetsEach) + " binding " +
            std::to_string(j.binding) + (j.bit10 ? " bit10" : "");
    s += ", " + std::to_string(j.pages) + " pages, duplex " + std::to_string(j.duplex);
    if (j.reverse)
        s += ", reverse";
    if (j.manual)
        s += ", manual";
    if (j.copies > 1)
        s += j.hostCopies ? ", 2 host copies" : ", 2 printer copies";
    static const char* const kCovers[] = {"", ", cover from a two-sided source", ", cover from a one-sided source",
                                          ", blank cover"};
    s += kCovers[j.cover];
    if (j.backCover)
        s += ", back cover";
    if (j.inserts)
        s += ", inserts";
    if (j.colourAuto)
        s += ", automatic colour";
    if (j.skipBlank)
        s += ", skip blank pages";
    return s;
}

std::string combo_SidesText(const ComboSides& sides)
{
    std::string out;
    for (size_t i = 0; i + 2 < sides.size();) {
        const int word = sides[i], source = sides[i + 1], cells = sides[i + 2];
        out += "w" + std::to_string(word) + "s" + std::to_string(source) + "[";
        i += 3;
        for (int c = 0; c < cells && i + 1 < sides.size(); ++c, i += 2)
            out += (c != 0 ? " " : "") + std::to_string(sides[i]) + ":" + std::to_string(sides[i + 1]);
        out += "] ";
    }
    return out;
}
