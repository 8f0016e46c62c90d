/*
 * Changes pixel colours along boundaries between differently coloured areas. encodeLine tags each
 * row, copies it into a four-row history and scans the row before it, since a decision needs the
 * row below; painting can reach two rows up and one down. Decisions read the untouched rows in
 * rowsA while trapped colours go to rowsB, so one trap does not influence the next decision. Line
 * nodes wait in a queue until no later scan can reach their row, and endPage flushes the rest.
 * startPage must have set up the histories before colour rows arrive.
 */
#include "ES_FilterTrapping.h"

#include <cstdio>
#include <cstring>

#include "ES_FilterSet.h"
#include "EdgeSink/ES_ClassMap.h"
#include "EdgeSink/ES_Message.h"
#include "EdgeSink/ES_NullEncoder.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr const char* modulePath = "Library\\Decomposer\\EdgeSink\\Filter\\src\\ES_FilterTrapping";

constexpr uint32_t keyMask = 0xFFFFFF;
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0;
constexpr uint32_t imageTag = 255;
constexpr uint8_t classTags[4] = {0, 0, 255, 0}; // class 2 runs are image pixels

// A component counts as light only above its threshold: with this set 240 is not light in the
// first component, 241 is.
constexpr uint8_t thresholdsPlain[3] = {240, 240, 210};
constexpr uint8_t thresholdsFour[3] = {230, 235, 195};

// Darkening of a light component by the other colour's component, in percent, by value / 16.
constexpr int32_t percent[16] = {88, 88, 88, 89, 89, 89, 90, 90, 91, 92, 93, 94, 95, 96, 97, 98};

// Continuations of a horizontal trap into the rows around it.
constexpr uint8_t rUp = 1;
constexpr uint8_t rDown = 2;
constexpr uint8_t sUp = 4;
constexpr uint8_t sDown = 8;
// Indexed by the corner class. The r flags extend the neighbour's side and the s flags this
// pixel's side, into the rows above (Up) or the row below (Down).
constexpr uint8_t continuations[9] = {0, rUp, rDown, sUp, sDown, rUp | rDown, sUp | sDown, rUp | sDown, sUp | rDown};

// Corner class by (UL = N, DL = N, U = K, D = K) as the bits 8, 4, 2, 1.
constexpr uint8_t cornerClass[16] = {0, 4, 3, 6, 2, 0, 8, 3, 1, 7, 0, 4, 5, 1, 2, 0};

ES_TrapFilter* asTrap(EsEncoder* e)
{
    return reinterpret_cast<ES_TrapFilter*>(e);
}

uint32_t keyOf(EsTrapPixel p)
{
    return p & keyMask;
}

uint32_t tagOf(EsTrapPixel p)
{
    return p >> 24;
}

int32_t component(uint32_t key, int32_t i)
{
    return int32_t(key >> (16 - 8 * i) & 0xFF);
}

uint32_t keyFrom(const uint8_t (&c)[3])
{
    return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

bool isGray(uint32_t key)
{
    return component(key, 0) == component(key, 1) && component(key, 1) == component(key, 2);
}

int32_t distance(int32_t a, int32_t b)
{
    return a > b ? a - b : b - a;
}

// The components must be pairwise less than 16 apart: 100, 110, 115 is near gray, 100, 110, 116 is
// not.
bool isNearGray(uint32_t key)
{
    const int32_t c0 = component(key, 0);
    const int32_t c1 = component(key, 1);
    const int32_t c2 = component(key, 2);
    return distance(c0, c1) < 16 && distance(c0, c2) < 16 && distance(c1, c2) < 16;
}

bool isLight(const ES_TrapFilter* t, uint32_t key, int32_t i)
{
    return component(key, i) > t->thresholds[i];
}

bool anyLight(const ES_TrapFilter* t, uint32_t key)
{
    return isLight(t, key, 0) || isLight(t, key, 1) || isLight(t, key, 2);
}

// Values below the amount stay as they are, so nothing wraps below zero: with 13, 200 becomes 187,
// 13 becomes 0 and 12 stays 12.
uint8_t lessOrKeep(int32_t value, int32_t amount)
{
    return uint8_t(value < amount ? value : value - amount);
}

// Black against a coloured neighbour: the black side gains in the neighbour's light components,
// the neighbour's side darkens. False for no trap.
bool trapBlack(const ES_TrapFilter* t, uint32_t other, uint8_t (&blackSide)[3], uint8_t (&otherSide)[3])
{
    if (isGray(other))
        return false;
    // With the plain thresholds a neighbour of 255, 200, 0 is light in the first component only:
    // the black side becomes 13, 0, 0 and the other side 242, 187, 0.
    if (anyLight(t, other)) {
        for (int32_t i = 0; i < 3; ++i) {
            blackSide[i] = isLight(t, other, i) ? 13 : 0;
            otherSide[i] = lessOrKeep(component(other, i), 13);
        }
        return true;
    }
    // A neighbour with no component above 128 gets no trap. Otherwise black stays black and the
    // other side loses 26: 200, 100, 20 becomes 174, 74, 20.
    if (component(other, 0) <= 128 && component(other, 1) <= 128 && component(other, 2) <= 128)
        return false;
    for (int32_t i = 0; i < 3; ++i) {
        blackSide[i] = 0;
        otherSide[i] = lessOrKeep(component(other, i), 26);
    }
    return true;
}

// A gray against a colour that is not near gray.
bool trapGray(uint32_t gray, uint32_t other, uint8_t (&graySide)[3], uint8_t (&otherSide)[3])
{
    if (isNearGray(other))
        return false;
    // Gray 200 against 255, 100, 5 gives 200, 190, 190 on the gray side and 242, 87, 13 on the
    // other: components below 13 are set to 13 instead of being lowered.
    const int32_t level = component(gray, 0);
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t o = component(other, i);
        graySide[i] = uint8_t(o == 255 ? level : level * 95 / 100);
        otherSide[i] = uint8_t(o >= 13 ? o - 13 : 13);
    }
    return true;
}

// True when one colour is light in some component and the other colour is light in the remaining
// two. 250, 0, 0 against 0, 250, 250 qualifies; against 0, 250, 0 it does not, as neither is light
// in the third.
bool mixed(const ES_TrapFilter* t, uint32_t k, uint32_t n)
{
    const bool k1 = isLight(t, k, 0), k2 = isLight(t, k, 1), k3 = isLight(t, k, 2);
    const bool n1 = isLight(t, n, 0), n2 = isLight(t, n, 1), n3 = isLight(t, n, 2);
    return (k1 && n2 && n3) || (k2 && n1 && n3) || (k3 && n1 && n2) || (k2 && k3 && n1) || (k1 && k3 && n2) ||
           (k1 && k2 && n3);
}

// Sets the trap colours S (this pixel's side) and R (the neighbour's) for K against N.
bool decide(ES_TrapFilter* t, uint32_t k, uint32_t n)
{
    // Black is also gray, so it has to be tested before isGray. When n is the black or gray one
    // the outputs are swapped, which keeps S on k's side and R on n's. A false result leaves both
    // trap colours unchanged.
    if (k == black)
        return trapBlack(t, n, t->trapS, t->trapR);
    if (n == black)
        return trapBlack(t, k, t->trapR, t->trapS);
    if (isGray(k))
        return trapGray(k, n, t->trapS, t->trapR);
    if (isGray(n))
        return trapGray(n, k, t->trapR, t->trapS);
    if (!mixed(t, k, n))
        return false;
    // A component changes only where one side is light and the other is not, and then the light
    // one is scaled down. With the plain thresholds 250 against 100 takes percent[6], which is 90,
    // and becomes 225.
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t ki = component(k, i);
        const int32_t ni = component(n, i);
        const bool kl = isLight(t, k, i);
        const bool nl = isLight(t, n, i);
        t->trapS[i] = uint8_t(kl && !nl ? percent[ni >> 4] * ki / 100 : ki);
        t->trapR[i] = uint8_t(nl && !kl ? percent[ki >> 4] * ni / 100 : ni);
    }
    return true;
}

// The rows and the trap colours of one scan.
struct Scan {
    ES_TrapFilter* t;
    int32_t width;
    int32_t above; // page rows above the scanned one, at most 2
    uint32_t s;
    uint32_t r;

    // Pixel x of history row gets the trap colour when its key is still the given one.
    bool paint(int32_t row, int32_t x, uint32_t key, uint32_t trap) const
    {
        // The test reads rowsA and the write goes to rowsB, so colours painted earlier do not
        // disturb later comparisons. The tag byte is kept, and a second paint of the same pixel
        // replaces the first.
        const EsTrapPixel p = t->rowsA[row][x];
        if (keyOf(p) != key)
            return false;
        t->rowsB[row][x] = (p & ~keyMask) | trap;
        return true;
    }
    // Covers x and x + 1, the k side of a boundary, and stops at the row's edge or at the first
    // pixel of another colour. leftward does the same for x - 1 and x - 2 on the n side.
    void rightward(int32_t row, int32_t x, uint32_t key, uint32_t trap) const
    {
        for (int32_t j = x; j <= x + 1 && j < width && paint(row, j, key, trap); ++j) {
        }
    }
    void leftward(int32_t row, int32_t x, uint32_t key, uint32_t trap) const
    {
        for (int32_t j = x - 1; j >= x - 2 && j >= 0 && paint(row, j, key, trap); --j) {
        }
    }

    // Traps the boundary between x - 1 and x, so x must be at least 1. The scanned row is painted
    // first; outside images the trap is then extended into the rows around it as the corner class
    // says.
    void horizontal(int32_t x, uint32_t k, uint32_t n)
    {
        rightward(2, x, k, s);
        leftward(2, x, n, r);
        if (t->inImage)
            return;
        const EsTrapPixel* up = t->rowsA[1];
        const EsTrapPixel* down = t->rowsA[3];
        const uint32_t dl = keyOf(down[x - 1]);
        const uint32_t d = keyOf(down[x]);
        int32_t cls;
        // Without a row above, only the two pixels below decide, and they must match each other.
        // Both k extends the k side down; any other colour selects the n side, where the key test
        // in paint still skips a third colour.
        if (above == 0) {
            cls = dl == d && d == k ? 4 : dl == d && d != k ? 2 : 0;
        } else {
            const uint32_t ul = keyOf(up[x - 1]);
            const uint32_t u = keyOf(up[x]);
            // A side is extended into a row only where it continues there without the other; where
            // both continue, that row has the same boundary at x itself. Example: n at upper left,
            // n at lower left and k below give index 13, class 1, so only the n side goes up.
            cls = cornerClass[(ul == n) << 3 | (dl == n) << 2 | (u == k) << 1 | (d == k)];
        }
        const uint8_t c = continuations[cls];
        if (c & rUp) {
            for (int32_t i = 0; i < above; ++i)
                leftward(1 - i, x, n, r);
            for (int32_t i = 0; i < above && paint(1 - i, x, n, r); ++i) {
            }
        }
        if (c & sUp)
            for (int32_t i = 0; i < above; ++i)
                rightward(1 - i, x, k, s);
        if (c & rDown)
            leftward(3, x, n, r);
        if (c & sDown)
            rightward(3, x, k, s);
    }

    bool trapHorizontal(int32_t x, uint32_t k, uint32_t n)
    {
        if (!decide(t, k, n))
            return false;
        s = keyFrom(t->trapS);
        r = keyFrom(t->trapR);
        horizontal(x, k, n);
        return true;
    }

    // The boundary lies between rows 1 and 2: k is painted in rows 2 and 3, n in rows 1 and 0, as
    // far as the colours hold and the page has rows above.
    void trapVertical(int32_t x, uint32_t k, uint32_t n)
    {
        if (!decide(t, k, n))
            return;
        s = keyFrom(t->trapS);
        r = keyFrom(t->trapR);
        if (paint(2, x, k, s))
            paint(3, x, k, s);
        for (int32_t i = 0; i < above && paint(1 - i, x, n, r); ++i) {
        }
    }

    // Row 2 against its neighbours; white runs and image pixels under image pixels in one step.
    void row()
    {
        const EsTrapPixel* a = t->rowsA[2];
        const EsTrapPixel* up = t->rowsA[1];
        const bool first = above == 0;
        int32_t x = 0;
        while (x < width) {
            const EsTrapPixel p = a[x];
            const uint32_t k = keyOf(p);
            if (tagOf(p) == imageTag) {
                bool made = false;
                // inImage limits the comparison with the left neighbour to the first pixel of an
                // image part. It also stops horizontal from extending that trap into other rows.
                if (!t->inImage) {
                    t->inImage = 1;
                    if (x > 0) {
                        const uint32_t l = keyOf(a[x - 1]);
                        if (k != l && k != white && l != white)
                            made = trapHorizontal(x, k, l);
                    }
                }
                // Image pixels under image pixels are not compared with the row above. In the
                // first row of a page rowsA[1] is still zeroed, so its tag is 0 and this skip does
                // not apply.
                if (tagOf(up[x]) == imageTag) {
                    t->inImage = 0;
                    ++x;
                    while (x < width && tagOf(a[x]) == imageTag && tagOf(up[x]) == imageTag)
                        ++x;
                    continue;
                }
                if (!made && !first) {
                    const uint32_t u = keyOf(up[x]);
                    if (k != u && k != white && u != white)
                        trapVertical(x, k, u);
                }
                ++x;
                continue;
            }
            t->inImage = 0;
            if (k == white) {
                // The stop pixel is taken into the step.
                ++x;
                while (x < width) {
                    const EsTrapPixel q = a[x++];
                    if (keyOf(q) != white)
                        break;
                    if (tagOf(q) == imageTag) {
                        t->inImage = 1;
                        break;
                    }
                }
                continue;
            }
            if (x == 0) {
                if (!first) {
                    const uint32_t u = keyOf(up[x]);
                    if (k != u && u != white)
                        trapVertical(x, k, u);
                }
                ++x;
                continue;
            }
            const uint32_t l = keyOf(a[x - 1]);
            const bool left = k != l && l != white;
            if (first) {
                if (left)
                    trapHorizontal(x, k, l);
                ++x;
                continue;
            }
            // A pixel trapped against its left neighbour is not trapped against the one above as
            // well; that is tried only when the left side gives no trap.
            if (left && trapHorizontal(x, k, l)) {
                ++x;
                continue;
            }
            const uint32_t u = keyOf(up[x]);
            if (k != u && u != white)
                trapVertical(x, k, u);
            ++x;
        }
    }
};

// The histories hold pixels as tag << 24 | key whatever the page's byte order.
void loadRow(const ES_TrapFilter* t, const uint8_t* pixels, EsTrapPixel* row)
{
    const int32_t tag = t->tagByte;
    const int32_t c = t->colourByte;
    for (int32_t x = 0; x < t->width; ++x, pixels += 4)
        row[x] = uint32_t(pixels[tag]) << 24 | uint32_t(pixels[c]) << 16 | uint32_t(pixels[c + 1]) << 8 | pixels[c + 2];
}

void storeRow(const ES_TrapFilter* t, const EsTrapPixel* row, uint8_t* pixels)
{
    const int32_t tag = t->tagByte;
    const int32_t c = t->colourByte;
    for (int32_t x = 0; x < t->width; ++x, pixels += 4) {
        const EsTrapPixel p = row[x];
        pixels[tag] = uint8_t(p >> 24);
        pixels[c] = uint8_t(p >> 16);
        pixels[c + 1] = uint8_t(p >> 8);
        pixels[c + 2] = uint8_t(p);
    }
}

// Every run becomes image pixels of the node's own buffer.
void makeImageRuns(EsLineNode* node)
{
    for (int32_t i = 0; i < node->runCount; ++i) {
        EsRun& run = node->runs[i];
        if (run.x0 != 0 && i > 0 && run.x0 <= node->runs[i - 1].x1)
            std::fputs("err\n", stdout);
        // The same-as-above mark is cleared because trapping can make a row differ from the one
        // above it.
        run.attr = (run.attr | ES_RUN_IMAGE) & ~ES_RUN_SAME_AS_ABOVE;
        run.image = node->pixels + run.x0 * 4;
    }
    node->imageKind = ES_IMAGE_FULL;
}

// What a page that never ended left behind: its histories and the rows it still held.
void dropPage(ES_TrapFilter* t)
{
    // Count and pointer are cleared along the way, so a second call does nothing.
    for (int32_t i = 0; i < t->queued; ++i)
        ES_PutLineNode(t->pool, t->queue[i]);
    t->queued = 0;
    if (t->histories != nullptr)
        HBS_Free(t->context, t->histories);
    t->histories = nullptr;
}

EsLineNode* takeOldest(ES_TrapFilter* t)
{
    EsLineNode* oldest = t->queue[0];
    for (int32_t i = 1; i < t->queued; ++i)
        t->queue[i - 1] = t->queue[i];
    --t->queued;
    return oldest;
}

// The oldest row's memory is reused for the newest row. Both histories must rotate together so
// that an index means the same page row in each.
void rotate(EsTrapPixel* (&rows)[ES_TRAP_ROWS])
{
    EsTrapPixel* oldest = rows[0];
    for (int32_t i = 1; i < ES_TRAP_ROWS; ++i)
        rows[i - 1] = rows[i];
    rows[ES_TRAP_ROWS - 1] = oldest;
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    ES_TrapFilter* t = asTrap(e);
    if (t->mono) {
        ++t->received;
        return t->next->EncodeLine(t->next, node);
    }
    if (t->histories == nullptr || ES_TagLineNodeClass(node, &t->pageFormat, classTags) != 0) {
        ES_PutLineNode(t->pool, node);
        return -1;
    }
    makeImageRuns(node);
    rotate(t->rowsA);
    rotate(t->rowsB);
    loadRow(t, node->pixels, t->rowsA[3]);
    std::memcpy(t->rowsB[3], t->rowsA[3], sizeof(EsTrapPixel) * size_t(t->width));
    ++t->received;
    // The newest row serves only as look-ahead for the scan of row 2, so scanning starts with the
    // second row received.
    if (t->received >= 2) {
        Scan scan{t, t->width, t->processed < 2 ? t->processed : 2, 0, 0};
        scan.row();
        ++t->processed;
    }
    // Once the fourth row is in, the scan of row 2 has made the last possible change to row 0, so
    // the oldest node can leave. Taking it out before the new node is queued keeps the queue
    // within its three entries.
    if (t->received >= ES_TRAP_ROWS) {
        EsLineNode* out = takeOldest(t);
        storeRow(t, t->rowsB[0], out->pixels);
        t->queue[t->queued++] = node;
        return t->next->EncodeLine(t->next, out);
    }
    t->queue[t->queued++] = node;
    return 0;
}

int32_t encodeBuffer(EsEncoder* e, EsPlaneBuffer* buffer)
{
    ES_TrapFilter* t = asTrap(e);
    if (t->mono) {
        ++t->received;
        return t->next->EncodeBuffer(t->next, buffer);
    }
    // Colour rows come as line nodes only: a buffer has no node to carry its trapped row on.
    ES_PutPlaneBuffer(t->pool, buffer);
    return -1;
}

int32_t startPage(EsEncoder* e, int32_t width, int32_t height, const EsPixelFormat* format)
{
    ES_TrapFilter* t = asTrap(e);
    dropPage(t);
    if (t->selectedFormat == nullptr)
        return -1;
    t->received = 0;
    // Parameter set 1 means pass-through: such a page gets no histories and its rows go straight
    // on.
    t->mono = t->selected == 1;
    if (!t->mono) {
        // Four-byte pixels of the page land in the pool's rows: the page must fit them.
        const EsLinePool* pool = t->pool;
        if (format == nullptr || width < 0 || width > pool->rowWidth - pool->leftMargin || pool->bytesPerPixel < 4)
            return -1;
        if (format->alphaPosition != 1 && format->alphaPosition != 2)
            return -1;
        t->pageFormat = *format;
        t->width = width;
        t->height = height;
        t->inImage = 0;
        t->processed = 0;
        // A page of width 0 still asks for a block of non-zero size. Width 1000 takes 4 * 1000 * 2
        // * 4 = 32000 bytes.
        const int32_t rowPixels = width > 0 ? width : 1;
        const size_t bytes = sizeof(EsTrapPixel) * size_t(rowPixels) * 2 * ES_TRAP_ROWS;
        t->histories = static_cast<EsTrapPixel*>(HBS_Alloc(t->context, uint32_t(bytes)));
        if (t->histories == nullptr)
            return -1;
        std::memset(t->histories, 0, bytes);
        for (int32_t i = 0; i < ES_TRAP_ROWS; ++i) {
            t->rowsA[i] = t->histories + i * rowPixels;
            t->rowsB[i] = t->histories + (ES_TRAP_ROWS + i) * rowPixels;
        }
        t->tagByte = format->alphaPosition == 1 ? 0 : 3;
        t->colourByte = format->alphaPosition == 1 ? 1 : 0;
    }
    return t->next->StartPage(t->next, width, height, format);
}

int32_t endPage(EsEncoder* e)
{
    ES_TrapFilter* t = asTrap(e);
    if (t->mono)
        return t->next->EndPage(t->next);
    if (t->histories == nullptr || t->received != t->height)
        return -1;
    // The last rows, as many as the page has up to three, oldest first.
    for (int32_t row = ES_TRAP_ROWS - t->queued; t->queued > 0; ++row) {
        // The queued rows are the newest ones, at the end of rowsB: three rows left start at index
        // 1, a page of one row at index 3.
        EsLineNode* out = takeOldest(t);
        storeRow(t, t->rowsB[row], out->pixels);
        if (t->next->EncodeLine(t->next, out) < 0) {
            dropPage(t);
            return -1;
        }
    }
    dropPage(t);
    return t->next->EndPage(t->next);
}

int32_t destroy(EsEncoder* e)
{
    ES_TrapFilter* t = asTrap(e);
    if (t->next != nullptr)
        t->next->Destroy(t->next);
    // The queued nodes must go back before the pool reference is released, and both before the
    // record is freed.
    dropPage(t);
    ES_ReleaseLinePool(t->pool);
    HBS_Free(t->context, t);
    return 0;
}

}

EsEncoder* ES_CreateTrapFilter(int32_t parameter, int32_t inputFormat, int32_t, const EsPixelFormat* format1, int32_t,
                               const EsPixelFormat* format2, EsEncoder* next, EsLinePool* pool,
                               HB_HostContext* context)
{
    if (format1 == nullptr || format2 == nullptr || next == nullptr || pool == nullptr)
        return nullptr;
    auto* t = static_cast<ES_TrapFilter*>(HBS_Alloc(context, sizeof(ES_TrapFilter)));
    if (t == nullptr)
        return nullptr;
    *t = ES_TrapFilter{};
    t->next = next;
    // Parameter 4 picks the second threshold set; any other value gets the plain one.
    std::memcpy(t->thresholds, parameter == 4 ? thresholdsFour : thresholdsPlain, sizeof t->thresholds);
    t->spec = ES_TRAP_SPEC;
    // A row of buffers brings no node to carry its trapped row on: line nodes only.
    if (inputFormat != ES_FORMAT_RUNS) {
        ES_ReportFailure(context, modulePath, 359);
        HBS_Free(context, t);
        return nullptr;
    }
    t->context = context;
    t->inputFormat = inputFormat;
    t->format1 = *format1;
    t->format2 = *format2;
    t->selected = ES_NO_PLANE_SELECTED;
    t->pool = ES_AddLinePoolRef(pool);
    ES_SetTrapOps(&t->ops);
    return &t->ops;
}

void ES_SetTrapOps(EsEncoder* e)
{
    e->SelectPlane = ES_SelectFilterSet<ES_TrapFilter>;
    e->Reset = ES_ResetFilterSet<ES_TrapFilter>;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = ES_ForwardGetLineNode;
    e->Reserved = ES_ForwardReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = encodeBuffer;
    e->Destroy = destroy;
}
