/*
 * Plays a print job through the engine's planning functions and writes down each side as a run of
 * integers, with nothing drawn. Sim turns the test's ComboJob into engine settings, feeds the
 * pages in one by one, and either prints a finished side at once or stores it. Stored sides come
 * out when the plan functions call back with the order to print them in, for a full sub-booklet or
 * at the end of the job. The cell a page lands in comes from a table built once from the
 * imposition functions.
 */
#include "PlannedJob.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imp_Geometry.h"
#include "pdev_PagePlan.h"
#include "pdev_SidePlan.h"
#include "support/A4Layout.h"

namespace {

// word is 1 for a front, 2 for a back and 0 when the job is one-sided.
struct SimSide {
    int word = 0;
    int source = 0;
    std::vector<std::pair<int, int>> cells; // slot and page
};

// The cells of every slot, by perSheet (index of 1, 2, 4, 8, 16, 32), order and landscape.
struct CellTable {
    std::array<std::array<std::array<std::array<int, 32>, 2>, 7>, 6> cell{};
    CellTable()
    {
        for (int n = 0; n < 6; ++n)
            for (int order = 0; order < 7; ++order)
                for (int landscape = 0; landscape < 2; ++landscape)
                    fill(n, order, landscape != 0);
    }
    // Lets imp_PlacePage place a page in each slot and reads the cell back from the rectangle, so
    // the table follows the imposition without repeating its order rules. With 8 per sheet the
    // grid has 2 columns, and a slot in row 1, column 1 gets cell 1 * 2 + 1 = 3. Slots from
    // perSheet up stay 0.
    void fill(int n, int order, bool landscape)
    {
        const int perSheet = 1 << n;
        LayoutRecord l = A4_Layout();
        static constexpr int kGrid[6][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 8}};
        l.pagesPerSheet = static_cast<WORD>(perSheet);
        l.gridColumns = static_cast<WORD>(kGrid[n][0]);
        l.gridRows = static_cast<WORD>(kGrid[n][1]);
        l.item264Mode = static_cast<DWORD>(order);
        l.turnedCells = perSheet == 2 || perSheet == 8 || perSheet == 32 ? 1 : 0;
        l.landscapeOrientation = landscape ? 1 : 0;
        // Cells are turned for 2, 8 and 32 per sheet, so the sheet lies the other way from its
        // pages: two landscape pages give 1 ^ 1 = 0, a portrait sheet.
        l.landscapeSheet = l.landscapeOrientation ^ l.turnedCells;
        ImpositionInput in{};
        imp_BuildInput(&l, &in);
        // Columns by their left edges from the left, rows from the bottom (the cell comes in the
        // sheet's pixels, y down; the order table counts rows up from the bottom).
        std::vector<float> lefts, tops;
        std::vector<ImpRect> cells(static_cast<size_t>(perSheet));
        for (int s = 0; s < perSheet; ++s) {
            imp_PlacePage(in, s + 1, 1, &cells[static_cast<size_t>(s)]);
            lefts.push_back(cells[static_cast<size_t>(s)].left);
            tops.push_back(cells[static_cast<size_t>(s)].top);
        }
        // Edges less than half a pixel apart count as one, so rounding cannot split a row or
        // column. Lefts of 0, 100 and 100.2 become 0 and 100, and 100.2 ranks 1. Descending turns
        // the ranks round, which gives row 0 to the largest top.
        const auto rank = [](std::vector<float> v, float x, bool descending) {
            std::sort(v.begin(), v.end());
            v.erase(std::unique(v.begin(), v.end(), [](float a, float b) { return std::fabs(a - b) < 0.5f; }), v.end());
            int i = 0;
            while (i < static_cast<int>(v.size()) && std::fabs(v[static_cast<size_t>(i)] - x) >= 0.5f)
                ++i;
            return descending ? static_cast<int>(v.size()) - 1 - i : i;
        };
        for (int s = 0; s < perSheet; ++s) {
            const ImpRect& c = cells[static_cast<size_t>(s)];
            cell[static_cast<size_t>(n)][static_cast<size_t>(order)][landscape ? 1 : 0][static_cast<size_t>(s)] =
                rank(tops, c.top, true) * kGrid[n][0] + rank(lefts, c.left, false);
        }
    }
};

const CellTable& cellTable()
{
    static const CellTable table;
    return table;
}

int log2Of(int perSheet)
{
    int n = 0;
    while ((1 << n) < perSheet)
        ++n;
    return n;
}

class Sim {
public:
    explicit Sim(const ComboJob& j) : combo(j)
    {
        const bool poster = j.layout == ComboLayout::Poster, booklet = j.layout == ComboLayout::Booklet;
        job.colourMode = j.colourAuto ? 0 : 1;
        job.twoSided = j.duplex == 1 || poster ? 1 : 2;
        job.pagesPerSheet = static_cast<WORD>(poster || booklet ? 1 : j.perSheet);
        job.skipBlankPages = j.skipBlank ? 1 : 0;
        job.poster = poster ? 1 : 0;
        job.posterColumns = job.posterRows = static_cast<SHORT>(j.poster);
        job.booklet = booklet ? 1 : 0;
        job.bookletKind = j.kind;
        job.sheetsPerSubBooklet = static_cast<SHORT>(j.sheetsEach);
        job.bookletStacking = j.bit10 ? 0 : 1;
        job.coverMode = j.cover == 3 ? 2 : j.cover != 0 ? 1 : 0;
        job.coverSource = static_cast<WORD>(j.cover == 2 ? kComboCoverOneSided : kComboCoverTwoSided);
        job.backCover = j.backCover ? 1 : 0;
        job.backCoverSource = kComboBackCoverSource;
        job.insertedSheets = j.inserts ? 1 : 0;
        job.insertSource = kComboInsertSource;
        job.sheetNumbers[0] = 1;
        job.sheetNumbers[1] = 3;
        job.copies = static_cast<SHORT>(j.copies);
        job.hostCollation = j.hostCopies && j.copies > 1 ? 1 : 0;
        job.reverseOrder = j.reverse ? 1 : 0;
        job.manualTwoSided = j.manual && job.twoSided == 2 ? 1 : 0;
        // Each of these three needs stored sides to play back, so each makes endSide store instead
        // of print. With one copy hostCollation stays 0, and asking for host copies alone causes
        // no replay.
        job.hostReplay = job.hostCollation || job.reverseOrder || job.manualTwoSided ? 1 : 0;
        layout = A4_Layout();
        layout.logical.twoSidedAllowed = 0; // source 7 (the one-sided cover) prints one side only
        layout.physical.twoSidedAllowed = 0;
        layout.pagesPerSheet = job.pagesPerSheet;
        layout.duplexSideMode = poster || booklet ? 0 : j.duplex == 1 ? 0 : j.duplex == 2 ? 2 : 1;
        layout.item322Mode = static_cast<DWORD>(j.binding);
        state.counters.escapePageNumber = 1;
        sided = layout.duplexSideMode != 0 || booklet;
        if (!poster && !booklet)
            cells = &cellTable().cell[static_cast<size_t>(log2Of(j.perSheet))][static_cast<size_t>(j.order)]
                                     [j.landscape ? 1 : 0];
    }

    ComboResult run()
    {
        for (int p = 1; p <= combo.pages; ++p)
            page(p, !combo_PageIsBlank(p));
        endJob();
        return result;
    }

private:
    int wordNow() const
    {
        return sided ? 1 + (state.counters.sideOfSheet & 1) : 0;
    }

    // Pairs are sorted by cell, so results compare equal whatever order the pages came in. A front
    // from source 7 with page 4 in cell 1 and page 3 in cell 0 becomes 1, 7, 2, 0, 3, 1, 4.
    void print(const SimSide& side)
    {
        ComboSides& out = result.sides;
        out.push_back(side.word);
        out.push_back(side.source);
        out.push_back(static_cast<int>(side.cells.size()));
        std::vector<std::pair<int, int>> sorted = side.cells;
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [cell, page] : sorted) {
            out.push_back(cell);
            out.push_back(page);
        }
    }

    bool keeps() const
    {
        return job.hostReplay || job.booklet;
    }

    // The first side after the store opens fixes base; endSide calls this before plan_CountSide,
    // so that side is not yet counted. Positions run from the start of the job: with base 8 the
    // third side goes to stored[10].
    void store(const SimSide& side)
    {
        if (!storeOpen) {
            storeOpen = true;
            base = state.counters.sidesEnded;
            count = 0;
        }
        const size_t at = static_cast<size_t>(base + count);
        if (stored.size() <= at)
            stored.resize(at + 1);
        stored[at] = side;
        ++count;
    }

    // The blank sides the plan asks for while recording.
    static int blank(void* context, const RecordItem& item)
    {
        auto* sim = static_cast<Sim*>(context);
        const SimSide side{sim->wordNow(), item.source, {}};
        // Only a replayed page sequence stores its blanks. Stored booklet sides thus come from
        // endSide alone and carry the page that replayed() reads from cells[0].
        if (sim->job.hostReplay && !sim->job.booklet)
            sim->store(side);
        else
            sim->print(side);
        return 0;
    }

    void beginPage()
    {
        if (!dataStarted) {
            dataStarted = true;
            outputDeferred = job.booklet != 0;
            if (plan_CoverAtJobStart(job)) {
                print({wordNow(), job.coverSource, {}});
                plan_CountCoverSheet(job, state, true);
            }
        }
        if ((state.jobFlags & kJobSideOpen) == 0) {
            state.jobFlags |= kJobSideOpen;
            const SidePaper paper{kComboDocumentSource, false, false, kComboDocumentSource};
            plan_BeginSide(job, state, layout, paper, blank, this);
            // Read after plan_BeginSide, which may send blanks first, so word and source are those
            // that apply to the page itself.
            side = SimSide{wordNow(), state.counters.currentSource, {}};
        }
        pageOpen = true;
    }

    // A drawn page opens at once; a blank one opens only if plan_PageLeavesNoTrace lets it count.
    // A page left out returns before plan_CountLogicalPage and so takes up no slot.
    void page(int number, bool drawn)
    {
        if (drawn)
            beginPage();
        if (!pageOpen) {
            if (plan_PageLeavesNoTrace(job, drawn))
                return;
            beginPage();
        }
        side.cells.push_back({cells != nullptr ? (*cells)[state.counters.slot] : 0, number});
        pageOpen = false;
        if (plan_CountLogicalPage(state.counters, layout.pagesPerSheet))
            endSide();
    }

    // Each tile is a side of its own that repeats the page, with the tile number as its cell. A 2
    // by 2 poster gives 0, 1, 2, 3, or 3, 2, 1, 0 in reverse order.
    void sendPoster(const SimSide& s)
    {
        const int tiles = job.posterColumns * job.posterRows;
        for (int i = 0; i < tiles; ++i) {
            const int tile = job.reverseOrder ? tiles - 1 - i : i;
            SimSide t{s.word, s.source, {}};
            for (const auto& c : s.cells)
                t.cells.push_back({tile, c.second});
            print(t);
        }
    }

    void endSide()
    {
        if (keeps()) {
            store(side);
            if (!job.hostReplay && job.booklet) {
                const ReplayPlan plan = planOf();
                // Without host replay a sub-booklet goes out as soon as it is full. Closing the
                // store makes the next side open a new one with its own base.
                if (plan_SubBookletFull(plan)) {
                    plan_Booklet(plan, plan.base, static_cast<WORD>(plan.base + plan.count - 1), kPlanAllSides,
                                 replayed, this);
                    storeOpen = false;
                }
            }
        } else if (job.poster) {
            sendPoster(side);
        } else {
            print(side);
        }
        plan_CountSide(state, true);
    }

    // copies is 1 unless hostCollation is set, so the replay repeats the job only when the host
    // makes the copies. A binding other than 2 counts as 1.
    ReplayPlan planOf() const
    {
        ReplayPlan plan{};
        plan.base = static_cast<WORD>(base);
        plan.count = static_cast<WORD>(count);
        plan.copies = job.hostCollation ? job.copies : 1;
        plan.reverse = job.reverseOrder != 0;
        plan.manual = job.manualTwoSided != 0;
        plan.hostReplay = job.hostReplay != 0;
        plan.booklet = job.booklet != 0;
        plan.bookletKind = job.bookletKind;
        plan.sheetsPerSub = job.sheetsPerSubBooklet;
        plan.stacking = job.bookletStacking;
        plan.binding = static_cast<int>(layout.item322Mode == 2 ? 2 : 1);
        plan.singleCover = job.singleSidedCover != 0;
        plan.coverMode = job.coverMode;
        plan.backCover = job.backCover != 0;
        return plan;
    }

    void coverSide(WORD source, bool back)
    {
        print({sided ? (back ? 2 : 1) : 0, source, {}});
    }

    // Called before each replayed side, but acts on the first only. With host replay the cover is
    // not printed here, because planOf passes coverMode on and the plan sends the cover as an item
    // of its own.
    void startDeferredOutput()
    {
        if (!outputDeferred)
            return;
        outputDeferred = false;
        if (job.coverMode == 2 && !job.hostReplay)
            coverSide(job.coverSource, false);
    }

    static int replayed(void* context, const PlanItem& item)
    {
        auto* sim = static_cast<Sim*>(context);
        sim->startDeferredOutput();
        const JobSettings& job = sim->job;
        switch (item.kind) {
        case kPlanStoredSide: {
            const SimSide& s = sim->stored[item.page];
            if (job.poster && !s.cells.empty())
                sim->sendPoster(s);
            else
                sim->print(s);
            break;
        }
        case kPlanBookletSide: {
            SimSide s{1 + (item.sideOfSheet & 1), 0, {}};
            // The half's index is its cell, and an empty half adds nothing: [-|0] yields one pair,
            // cell 1 with the page of stored side 0. When both halves hold pages, the source of
            // half 1 wins.
            for (int h = 0; h < 2; ++h) {
                if (item.halves[h] == kPlanNoPage)
                    continue;
                const SimSide& page = sim->stored[item.halves[h]];
                s.source = item.coverPaper ? job.coverSource : page.source;
                s.cells.push_back({h, page.cells[0].second});
            }
            sim->print(s);
            break;
        }
        case kPlanBlankSide: sim->print({1 + (item.sideOfSheet & 1), sim->state.counters.currentSource, {}}); break;
        case kPlanCoverSide: sim->coverSide(job.coverSource, item.pass == kPlanBacks); break;
        case kPlanBackCover: sim->coverSide(job.backCoverSource, item.pass == kPlanBacks); break;
        default: break;
        }
        return 0;
    }

    void endJob()
    {
        if ((state.jobFlags & kJobSideOpen) != 0)
            endSide();
        plan_EndRecording(job, state, layout, blank, this);
        result.counts.logicalPages = state.counters.logicalPages;
        result.counts.sides = state.counters.sidesEnded;
        if (state.counters.logicalPages == 0) {
            result.sides.clear();
            return;
        }
        // The store is closed when sides were printed directly or the last sub-booklet was just
        // full, so only the back cover can follow.
        if (!storeOpen) {
            if (job.backCover)
                coverSide(job.backCoverSource, false);
            return;
        }
        const ReplayPlan plan = planOf();
        if (job.manualTwoSided)
            result.counts.firstPass = plan_FirstPassSheets(plan);
        if (job.hostReplay) {
            // The plan carries backCover, so the replay sends the back cover itself, after each
            // copy; the other branch has to add it.
            plan_ReplayJob(plan, replayed, this);
        } else {
            plan_Booklets(plan, kPlanAllSides, replayed, this);
            startDeferredOutput();
            if (job.backCover)
                coverSide(job.backCoverSource, false);
        }
    }

    const ComboJob& combo;
    JobSettings job{};
    JobState state{};
    LayoutRecord layout{};
    bool sided = false;
    const std::array<int, 32>* cells = nullptr;
    bool dataStarted = false, outputDeferred = false, pageOpen = false, storeOpen = false;
    int base = 0, count = 0;
    std::vector<SimSide> stored;
    SimSide side;
    ComboResult result;
};

}

// perSheet must be a power of two up to 32 and order 0 to 6, the bounds of the table.
int planned_Cell(int perSheet, int order, bool landscape, int slot)
{
    return cellTable().cell[static_cast<size_t>(log2Of(perSheet))][static_cast<size_t>(order)][landscape ? 1 : 0]
                           [static_cast<size_t>(slot)];
}

ComboResult planned_Job(const ComboJob& job)
{
    Sim sim(job);
    return sim.run();
}
