/*
 * Builds small display lists in memory, renders them through the Renderer and the Distributor, and
 * records the rows that come out. DlBuilder lays out objects and links them into row lists,
 * RndRig::render hands the page record to RND_RenderPage, and the Capture callbacks copy page data
 * and rows into an RndCapture. Tests then read those copies through at, text, pixel, pixels and
 * classes. Log lines go to one list shared by the whole program, which a new RndRig empties.
 */
#include "RndTestRig.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "EdgeSink/ES_ComponentSpec.h"
#include "EdgeSink/ES_LineNode.h"
#include "Imager/MEM_Manager.h"

// The memory manager's log is an empty function; the test program reads it through this
// wrapper (tests/CMakeLists.txt renames the library's references with --wrap).
extern "C" int32_t __wrap__Z7MEM_LogPvPKcz(void*, const char* format, ...)
{
    // vsnprintf keeps at most 1023 characters and the terminator, so a longer message is stored
    // shortened and RndLogged has to be asked for the shortened text.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    RndLogLines().emplace_back(text);
    return 0;
}

std::vector<std::string>& RndLogLines()
{
    // A function-local static is built on the first call, so logging works however early it
    // starts.
    static std::vector<std::string> lines;
    return lines;
}

bool RndLogged(const std::string& line)
{
    for (const std::string& logged : RndLogLines())
        if (logged == line)
            return true;
    return false;
}

// ---- DlBuilder

DlBuilder::DlBuilder(int32_t width, int32_t height, int32_t colourKind)
    : flags_(size_t(height), 0), heads_(size_t(height), nullptr)
{
    // page_ points at rows_, and rows_ points into the two vectors, so the builder must stay in
    // place and the vectors keep their size while the page is in use. The tables have one entry
    // per row and start with zero flags and empty lists.
    rows_.rowFlags = flags_.data();
    rows_.rowHeads = heads_.data();
    page_.width = width;
    page_.height = height;
    page_.colourKind = colourKind;
    page_.rows = &rows_;
}

uint32_t DlBuilder::Rgb(uint8_t red, uint8_t green, uint8_t blue, uint8_t code)
{
    // Copying bytes instead of shifting keeps red first in memory on any machine. With
    // little-endian words Rgb(1, 2, 3) returns 0x0C030201.
    const uint8_t bytes[4] = {red, green, blue, code};
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

PmDlObject* DlBuilder::add(uint32_t kind, uint32_t number, int32_t row, uint16_t a, uint16_t b, const void* payload,
                           size_t payloadBytes, uint64_t source, uint32_t objectClass)
{
    // Rounds header and payload up to whole 32-bit words. make_unique zeroes the array, so bytes
    // not written below read as 0.
    const size_t words = (sizeof(PmDlObject) + payloadBytes + 3) / 4;
    objects_.push_back(std::make_unique<uint32_t[]>(words));
    auto* object = reinterpret_cast<PmDlObject*>(objects_.back().get());
    // Eight bytes are copied for colours and raster addresses alike. A colour arrives widened from
    // 32 bits, so on a little-endian machine it fills the first four bytes and the rest are 0.
    std::memcpy(object->source, &source, sizeof source);
    // The insertion below recovers the number with word >> 8, so kind and class have to stay
    // within the low eight bits.
    object->word = (number << 8) | kind | objectClass;
    object->a = a;
    object->b = b;
    std::memcpy(reinterpret_cast<uint8_t*>(object) + sizeof(PmDlObject), payload, payloadBytes);
    // Row lists run newest first.
    PmDlObject** link = &heads_[size_t(row)];
    // Passes objects with a higher number, so calls may come in any order: adding 4 to a list of
    // 5, 3 gives 5, 4, 3. An equal number goes in front of the earlier object.
    while (*link != nullptr && ((*link)->word >> 8) > number)
        link = &(*link)->next;
    object->next = *link;
    *link = object;
    // The builder keeps ownership. The pointer stays valid when objects_ grows, because only the
    // unique_ptrs move.
    return object;
}

PmDlObject* DlBuilder::rectangle(uint32_t number, int32_t row, int32_t rows, int32_t x0, int32_t x1, uint32_t colour,
                                 uint32_t objectClass)
{
    // Columns are stored in 16 bits, so x0 and x1 must lie within 0..65535.
    const uint16_t xs[2] = {uint16_t(x0), uint16_t(x1)};
    return add(PM_KIND_RECTANGLE, number, row, 0, uint16_t(rows), xs, sizeof xs, colour, objectClass);
}

PmDlObject* DlBuilder::edge(uint32_t number, int32_t row, int32_t rows, int32_t x, int32_t dx, uint32_t colour)
{
    const int32_t body[2] = {x, dx};
    return add(PM_KIND_EDGE, number, row, 0, uint16_t(rows), body, sizeof body, colour, 0);
}

PmDlObject* DlBuilder::trapezoid(uint32_t kind, uint32_t number, int32_t row, int32_t rows, int32_t xl, int32_t xr,
                                 int32_t dxl, int32_t dxr, uint32_t colour)
{
    const int32_t body[4] = {xl, xr, dxl, dxr};
    return add(kind, number, row, 0, uint16_t(rows), body, sizeof body, colour, 0);
}

PmDlObject* DlBuilder::path(uint32_t number, int32_t row, int32_t x0, int32_t x1, const std::vector<uint8_t>& codes,
                            uint32_t colour)
{
    // The first span takes four bytes ahead of the codes, and field a counts both: three codes
    // give a = 7. Field b, the row count of the other shapes, is 0 here.
    std::vector<uint8_t> data(4 + codes.size());
    const uint16_t xs[2] = {uint16_t(x0), uint16_t(x1)};
    std::memcpy(data.data(), xs, sizeof xs);
    std::memcpy(data.data() + 4, codes.data(), codes.size());
    return add(PM_KIND_SPAN_LIST, number, row, uint16_t(data.size()), 0, data.data(), data.size(), colour, 0);
}

// Stores the raster's address where the other shapes keep their colour. Nothing is copied, so the
// raster must live until the page is rendered.
PmDlObject* DlBuilder::sourced(uint32_t number, int32_t row, int32_t rows, int32_t x0, int32_t x1, void* raster,
                               uint32_t objectClass)
{
    const uint16_t xs[2] = {uint16_t(x0), uint16_t(x1)};
    return add(PM_KIND_RECTANGLE | PM_OBJECT_RASTER, number, row, 0, uint16_t(rows), xs, sizeof xs,
               reinterpret_cast<uintptr_t>(raster), objectClass);
}

// ---- RndCapture

namespace {

constexpr int32_t kCaptureFormatterId = 0x6201;

RndCapture* Owner(EsFormatter* self)
{
    // The cast holds only while ops is the first member of RndCapture.
    return reinterpret_cast<RndCapture*>(self);
}

int32_t CaptureStartJob(EsFormatter*, const HB_OutputLocation*, int32_t, int32_t)
{
    return 0;
}

int32_t CaptureEndJob(EsFormatter*, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t CaptureStartPlane(EsFormatter* self, int32_t, const EsPageAttributes*)
{
    ++Owner(self)->startPlanes;
    return 0;
}

int32_t CaptureEndPlane(EsFormatter* self, int64_t)
{
    ++Owner(self)->endPlanes;
    return 0;
}

int32_t CaptureStartPage(EsFormatter* self, uint8_t* buffer, int32_t length, int32_t width, int32_t height,
                         const EsPixelFormat* format, const EsSpoolDescriptors* input,
                         const EsSpoolDescriptors* output, const RndPageExtents* extents)
{
    // The counters add up over pages, but rows are cleared here, so they describe the latest page
    // only. lent keeps just the buffer's address, while the structures are copied.
    RndCapture* c = Owner(self);
    ++c->startPages;
    c->lent = buffer;
    c->lentSize = length;
    c->width = width;
    c->height = height;
    c->format = *format;
    c->input = *input;
    c->output = *output;
    c->extents = *extents;
    c->rows.clear();
    return 0;
}

int32_t CaptureEndPage(EsFormatter* self)
{
    ++Owner(self)->endPages;
    return 0;
}

EsLineNode* CaptureGetLineNode(EsFormatter*)
{
    return nullptr;
}

int32_t CaptureWriteLine(EsFormatter* self, EsLineNode* node)
{
    RndCapture* c = Owner(self);
    RndRow row;
    // The copied runs still carry their image pointers, so the pixel bytes are copied too, before
    // the node goes back to the pool.
    row.runs.assign(node->runs, node->runs + std::max(node->runCount, 0));
    row.imageKind = node->imageKind;
    // -100 marks a row without runs, for which ES_CheckLineNode is not called. Pixels are spread
    // out only when the check answers 0; otherwise they stay zero.
    row.check = node->runCount < 1 ? -100 : ES_CheckLineNode(node, &c->format, c->width);
    const auto bytes = size_t(std::max(c->format.components, 1));
    row.pixels.assign(size_t(std::max(c->width, 0)) * bytes, 0);
    if (row.check == 0)
        for (const EsRun& run : row.runs)
            for (int32_t x = run.x0; x <= run.x1; ++x)
                std::memcpy(&row.pixels[size_t(x) * bytes],
                            (run.attr & ES_RUN_IMAGE) != 0 ? run.image + size_t(x - run.x0) * bytes : run.colour,
                            bytes);
    // Taken before the push, so failWriteAt counts from 0. The failing row is still recorded.
    const bool fail = int32_t(c->rows.size()) == c->failWriteAt;
    c->rows.push_back(std::move(row));
    // The size already includes this row: with keepFrom = 3, rows 0 to 2 return their nodes and
    // row 3 is the first to hold on to its own.
    if (c->keepFrom < 0 || int32_t(c->rows.size()) <= c->keepFrom)
        ES_PutLineNode(c->pool, node);
    return fail ? 1 : 0;
}

int32_t CaptureDestroy(EsFormatter*)
{
    return 0;
}

}  // namespace

RndCapture::RndCapture()
{
    ops = EsFormatter{CaptureStartJob, CaptureEndJob,      CaptureStartPlane, CaptureEndPlane, CaptureStartPage,
                      CaptureEndPage,  CaptureGetLineNode, CaptureWriteLine,  CaptureDestroy};
}

const EsRun& RndCapture::at(int32_t y, int32_t x) const
{
    for (const EsRun& run : rows.at(size_t(y)).runs)
        if (run.x0 <= x && x <= run.x1)
            return run;
    // Static, so the returned reference stays valid after a miss, which is reported as a test
    // failure without stopping the test.
    static const EsRun none{};
    ADD_FAILURE() << "no run covers " << x << " on row " << y;
    return none;
}

std::string RndCapture::text(int32_t y) const
{
    std::ostringstream out;
    out << std::hex;
    for (const EsRun& run : rows.at(size_t(y)).runs) {
        if (out.tellp() > 0)
            out << ' ';
        // Columns and class are decimal, colour bytes two hex digits: a run over 0..99 with class
        // 1 and bytes 10 20 30 0c (hex) reads "0-99:1:1020300c".
        out << std::dec << run.x0 << '-' << run.x1 << ':' << (run.attr & 0xFF) << ':' << std::hex;
        for (int i = 0; i < 4; ++i)
            out << (run.colour[i] < 16 ? "0" : "") << int(run.colour[i]);
    }
    return out.str();
}

std::string RndCapture::pixel(int32_t y, int32_t x) const
{
    static const char digits[] = "0123456789abcdef";
    const auto bytes = size_t(std::max(format.components, 1));
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t b = rows.at(size_t(y)).pixels.at(size_t(x) * bytes + i);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string RndCapture::pixels(int32_t y, int32_t x0, int32_t x1) const
{
    std::string text;
    for (int32_t x = x0; x <= x1; ++x)
        text += (x > x0 ? " " : "") + pixel(y, x);
    return text;
}

std::string RndCapture::classes(int32_t y) const
{
    std::string text(size_t(width), '?');
    for (const EsRun& run : rows.at(size_t(y)).runs)
        for (int32_t x = run.x0; x <= run.x1 && x < width; ++x)
            text[size_t(x)] = char('0' + (run.attr & 3));
    return text;
}

// ---- RndRig

RndRig::RndRig(int32_t maxWidth, int32_t maxHeight, int32_t pixelSize) : block(std::make_unique<HB_ColorBlock>())
{
    converter = CST_Create(block.get(), host.context(), nullptr);
    EsComponentSpec spec = ES_NEUTRAL_SPEC;
    spec.lines = 2;
    pool = ES_CreateLinePool(host.context(), maxWidth, maxHeight, pixelSize, &spec);
    output.pool = pool;
    intermediate.pool = pool;
    // A printer formatter's id: the Distributor refills no slots of it at a page start.
    EdgeSinkSpec specs[2] = {};
    specs[0].formatterId = specs[1].formatterId = kCaptureFormatterId;
    // The Distributor is handed the addresses of both ops members, so the rig must not move after
    // this.
    distributor = ES_CreateDistributor(&specs[0], &output.ops, &specs[1], &intermediate.ops, nullptr, nullptr, pool,
                                       host.context());
    renderer = RND_Create(heap.memory(), 600, 600, maxWidth - 600, maxHeight - 600, converter);
    // Cleared last, so tests do not see lines logged while the rig was set up.
    RndLogLines().clear();
}

RndRig::~RndRig()
{
    // Users go before what they use: the Renderer, then the Distributor, then the line pool and
    // converter. The heaps are members and outlive this body.
    if (renderer != nullptr) {
        EXPECT_EQ(RND_Destroy(renderer), 0);
    }
    ES_DestroyDistributor(distributor);
    if (pool != nullptr)
        ES_ReleaseLinePool(pool);
    if (converter != nullptr)
        CST_Destroy(converter);
}

int32_t RndRig::render(PmPageRecord& page, EsPixelFormat format)
{
    // Words after the first four stay zero.
    HB_RenderParameter parameter{};
    parameter.words[0] = format.colourSpace;
    parameter.words[1] = format.components;
    parameter.words[2] = format.alphaPosition;
    parameter.words[3] = format.componentOrder;
    const HB_OutputLocation location{0x1234, 7};
    return RND_RenderPage(renderer, distributor, &page, &parameter, converter, &location);
}
