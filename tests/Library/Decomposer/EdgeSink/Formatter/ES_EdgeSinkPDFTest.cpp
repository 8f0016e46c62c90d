// The PDF formatter against qpdf and poppler: every document must pass qpdf's check, its
// cross-reference entries must point at their objects, and the image streams must hold the rows
// exactly (gray inverted).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EdgeSink/ES_Registry.h"
#include "EdgeSink/Filter/ES_FilterDiffusion.h"
#include "EdgeSink/Formatter/ES_EdgeSinkPDF.h"
#include "../EsTestChain.h"
#include "../EsTestHost.h"
#include "support/ToolRun.h"

namespace {

const std::string pdfPath = "Library\\Decomposer\\EdgeSink\\Formatter\\src\\ES_EdgeSinkPDF";
// The first field is the colour space (0 gray, 2 RGB, 4 CMYK) and the second the number of
// components. The Page constants describe the rows handed in, the Set constants what the spec asks
// to be written.
constexpr EsPixelFormat grayPage = {0, 1, 0, 0};
constexpr EsPixelFormat cmykPage = {4, 4, 0, 0};
constexpr EsPixelFormat rgbSet = {2, 3, 0, 0};
constexpr EsPixelFormat graySet = {0, 1, 0, 0};
constexpr EsPixelFormat cmykSet = {4, 4, 0, 0};

// Where the document goes: kept whole, or counted with only the short (text) writes kept.
struct Output {
    std::string bytes;
    bool keepAll = true;
    int64_t total = 0;
    std::map<int64_t, std::string> texts; // offset -> a write no longer than the text buffer
    int32_t writes = 0;

    // The handle is the address of the Output itself, which page() passes as the printer
    // descriptor, so the object must stay in place while a page is being written. The callback
    // always reports the full length as written.
    static int32_t write(uint64_t handle, const void* data, int32_t length, int32_t* written)
    {
        auto* o = reinterpret_cast<Output*>(uintptr_t(handle));
        const char* c = static_cast<const char*>(data);
        // When not everything is kept, a write longer than the text buffer is taken for image data
        // and merely counted.
        if (o->keepAll)
            o->bytes.append(c, size_t(length));
        else if (length <= ES_PDF_TEXT_BUFFER)
            o->texts[o->total].assign(c, size_t(length));
        // Added after the text is stored, because the key must be the offset at which the write
        // starts.
        o->total += length;
        ++o->writes;
        *written = length;
        return 1;
    }
    uint64_t handle() { return uint64_t(reinterpret_cast<uintptr_t>(this)); }

    // n bytes from offset, from the kept text writes that cover them; shorter when they do not.
    std::string at(int64_t offset, size_t n) const
    {
        if (keepAll)
            return offset < int64_t(bytes.size()) ? bytes.substr(size_t(offset), n) : "";
        // The write that covers offset is the last one starting at or before it, one step back
        // from upper_bound. With writes of 10 bytes at 0 and 5 bytes at 10, at(8, 4) finds 10,
        // steps back to 0, joins 15 bytes and returns bytes 8 to 11.
        auto it = texts.upper_bound(offset);
        if (it == texts.begin())
            return "";
        --it;
        std::string joined;
        for (auto next = it; next != texts.end() && joined.size() < size_t(offset - it->first) + n; ++next) {
            // A gap means dropped image data lies between the two writes; joining across it would
            // give bytes that are not neighbours in the document.
            if (next->first != it->first + int64_t(joined.size()))
                break;
            joined += next->second;
        }
        const size_t from = size_t(offset - it->first);
        return from < joined.size() ? joined.substr(from, n) : "";
    }
    // Every kept text, in order.
    std::string text() const
    {
        // Dropped image data leaves no mark here, so positions in the result show the order of the
        // texts but are not document offsets; at() is for those.
        std::string all;
        for (const auto& [offset, t] : texts)
            all += t;
        return all;
    }
};

EdgeSinkSpec pdfSpec(int32_t planeBits, const EsPixelFormat& set1, const EsPixelFormat& set2)
{
    EdgeSinkSpec spec{};
    spec.formatterId = 0x6001;
    spec.encoderId = 0;
    // One bit per component needs the screen filter, 6, at the head of the list; the reversed
    // order is refused, as CreationChecksTheSpecInOrder shows.
    if (planeBits == 1) {
        spec.filterIds[0] = 6;
        spec.filterIds[1] = 5;
    }
    esSetPlane(spec.planeA, planeBits, 0, set1);
    esSetPlane(spec.planeB, planeBits, 0, set2);
    return spec;
}

// Pixel bytes of page format size at (x, y): differ from place to place and page to page.
uint8_t sample(int32_t page, int32_t x, int32_t y, int32_t k)
{
    // The sum wraps at 256. Sample (page 1, x 2, y 3, k 0) is 14 + 39 + 0 + 29 = 82. The different
    // factors make a shifted column, row, component or page change the value.
    return uint8_t(x * 7 + y * 13 + k * 61 + page * 29);
}

class PdfFormatterTest : public ::testing::Test {
protected:
    // The formatter goes first because it still holds a reference to the pool. Tests that loop
    // over several documents also call this by hand and must then clear both pointers, or the
    // framework's own call would destroy the same objects twice.
    void TearDown() override
    {
        if (formatter != nullptr) {
            EXPECT_EQ(formatter->Destroy(formatter), 0);
        }
        if (pool != nullptr) {
            EXPECT_EQ(ES_ReleaseLinePool(pool), 0);
        }
    }

    // A pool sized for the format block's filters and encoder, and the formatter on it; the
    // formatter takes one reference.
    void create(const EdgeSinkSpec& spec, int32_t width, int32_t height, int32_t resolution = 600)
    {
        EsComponentSpec merged{};
        // The merged needs of the filters and the encoder size the pool, so a spec with other
        // filters gets a pool to match.
        ASSERT_NE(ES_MergeChainSpecs(&merged, spec.filterIds, spec.encoderId), 0);
        merged.lines += 1; // the node the test fills, as the intermediate chain's descriptor would add
        pool = ES_CreateLinePool(host.context(), width, height, 4, &merged);
        ASSERT_NE(pool, nullptr);
        formatter = ES_CreateFormatter(&spec, ES_AddLinePoolRef(pool), 0, Output::write, resolution, resolution,
                                       host.context());
        ASSERT_NE(formatter, nullptr);
        ASSERT_EQ(formatter->StartJob(formatter, nullptr, 0, 0), 0);
    }

    // One page whose rows are one image run of pixels from pixel(x, y, k), or one colour run
    // of pixel(0, y, k) when flat.
    void page(const EsPixelFormat& format, int32_t width, int32_t height, int32_t colourFlag,
              const std::function<uint8_t(int32_t, int32_t, int32_t)>& pixel, bool flat = false)
    {
        const EsSpoolDescriptors none = {-1, -1};
        const EsSpoolDescriptors printer = {int64_t(output.handle()), -1};
        // The order is fixed: StartPlane selects the set before StartPage, then come exactly
        // height lines, EndPage and EndPlane. A page with fewer lines fails in EndPage.
        ASSERT_EQ(formatter->StartPlane(formatter, colourFlag, nullptr), 0);
        ASSERT_EQ(formatter->StartPage(formatter, nullptr, 0, width, height, &format, &none, &printer, nullptr), 0);
        for (int32_t y = 0; y < height; ++y) {
            // The node comes straight from the pool, which is why create() adds a line to the
            // merged spec. WriteLine takes it over, so it is not given back here.
            EsLineNode* node = ES_GetLineNode(pool);
            ASSERT_NE(node, nullptr);
            EsRun& run = node->runs[0];
            run = EsRun{};
            run.x0 = 0;
            // x1 is the last pixel, not one past it, and is 16 bits wide, which holds the widest
            // page used here, 16000 pixels.
            run.x1 = int16_t(width - 1);
            // A flat row is one colour run and needs no pixel buffer filled, which keeps the very
            // large pages affordable; pixel() is then asked for x = 0 alone.
            if (flat) {
                for (int32_t k = 0; k < format.components; ++k)
                    run.colour[k] = pixel(0, y, k);
                node->imageKind = ES_IMAGE_NONE;
            } else {
                // The run points into the node's own buffer, with the components interleaved:
                // pixel 2, component 1 of a CMYK row is byte 2 * 4 + 1 = 9.
                run.attr = ES_RUN_IMAGE;
                run.image = node->pixels;
                for (int32_t x = 0; x < width; ++x)
                    for (int32_t k = 0; k < format.components; ++k)
                        node->pixels[x * format.components + k] = pixel(x, y, k);
                node->imageKind = ES_IMAGE_FULL;
            }
            node->runCount = 1;
            ASSERT_EQ(formatter->WriteLine(formatter, node), 0);
        }
        ASSERT_EQ(formatter->EndPage(formatter), 0);
        ASSERT_EQ(formatter->EndPlane(formatter, 0), 0);
    }

    std::string save(const std::string& name)
    {
        const std::string path = host.directory() + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a tool opens it.
        std::ofstream(path, std::ios::binary) << output.bytes;
        return path;
    }

    EsTestHost host{16u << 20};
    EsLinePool* pool = nullptr;
    EsFormatter* formatter = nullptr;
    Output output;
};

// Every entry is 20 bytes and points at "<k> 0 obj"; startxref points at "xref".
void expectCrossReferences(const std::function<std::string(int64_t, size_t)>& at, const std::string& tail,
                           int32_t objects)
{
    // Searched from the end, since the text in front may hold much else. The number after the 10
    // characters of "startxref\n" is the offset of the table.
    const size_t start = tail.rfind("startxref\n");
    ASSERT_NE(start, std::string::npos);
    const int64_t xref = std::stoll(tail.substr(start + 10));
    ASSERT_EQ(at(xref, 5), "xref\n");
    const std::string head = "xref\n0 " + std::to_string(objects) + " \n";
    // objects counts the free entry 0 as well. For 9 objects the head is 10 bytes and the table
    // 190, and the entry of object 3 starts at 10 + 3 * 20 = 70.
    std::string table = at(xref, head.size() + 20 * size_t(objects));
    ASSERT_EQ(table.substr(0, head.size()), head);
    EXPECT_EQ(table.substr(head.size(), 20), "0000000000 65535 f \n");
    for (int32_t k = 1; k < objects; ++k) {
        const std::string entry = table.substr(head.size() + 20 * size_t(k), 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n") << k;
        const std::string obj = std::to_string(k) + " 0 obj\n";
        // The ten digits are read as decimal despite their leading zeros, and the object's own
        // heading must stand exactly at that offset.
        ASSERT_EQ(at(std::stoll(entry.substr(0, 10)), obj.size()), obj) << "object " << k;
    }
}

}

// Counted and dropped: the image bytes of a page this size are checked by the smaller ones.
TEST_F(PdfFormatterTest, AnA4RgbPageHasTheFixedLayout)
{
    constexpr int32_t width = 4961, height = 7016;
    create(pdfSpec(8, rgbSet, rgbSet), width, height);
    // Set before the first page, ahead of any write, so the 104,419,128 image bytes are never
    // gathered in memory.
    output.keepAll = false;
    page(esBgrx, width, height, 0, [](int32_t, int32_t y, int32_t k) { return uint8_t(y + k); }, true);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const int64_t image = int64_t(width) * height * 3;
    ASSERT_GT(output.total, image);
    const std::string pdf = output.text();
    EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n");
    // Both sizes are half the pixel counts: 7016 gives 3508, while 4961 gives 2480.5, which the
    // MediaBox rounds up to 2481 and the drawing matrix keeps. The length 47 below counts the
    // content up to and including the line feed after Q.
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 2481 3508 ]"), std::string::npos);
    EXPECT_NE(pdf.find("<< /Length 47 >> \nstream\nq\n2480.500000 0 0 3508.000000 0 0 cm\n/Im1 Do\nQ\nendstream"),
              std::string::npos);
    EXPECT_NE(pdf.find("/ColorSpace /DeviceRGB \n/BitsPerComponent 8 \n/Length 8 0 R\n"), std::string::npos);
    // The length stands in object 8, behind the image, and is one more than the pixel bytes
    // because it includes the line feed before "endstream".
    EXPECT_NE(pdf.find("\nendstream\nendobj\n8 0 obj\n" + std::to_string(image + 1) + "\nendobj\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("/Size 9 \n"), std::string::npos);
    std::vector<size_t> positions;
    // The order in which the objects stand in the document, which is not the order of their
    // numbers: the image's length, 8, follows the image, 6, and object 3 closes the list.
    for (int32_t k : {1, 2, 4, 5, 6, 8, 7, 3}) {
        const size_t p = pdf.find("\n" + std::to_string(k) + " 0 obj\n");
        ASSERT_NE(p, std::string::npos) << k;
        positions.push_back(p);
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // The last kept write holds the end of the document with startxref. The 9 entries are the
    // eight objects and the free entry 0.
    expectCrossReferences([&](int64_t o, size_t n) { return output.at(o, n); }, output.texts.rbegin()->second, 9);
}

// Gray is written inverted, RGB reordered, CMYK as is, one bit per component through the
// diffusion and separation filters; each checked by the stream bytes qpdf reads back and, where
// it can give them, by pdfimages.
TEST_F(PdfFormatterTest, ImageStreamsHoldTheRowsExactly)
{
    struct Case {
        const char* name;
        int32_t planeBits;
        EsPixelFormat set;
        EsPixelFormat page;
        const char* colourSpace;
    } cases[] = {
        {"gray", 8, graySet, grayPage, "DeviceGray"},
        {"rgb", 8, rgbSet, esBgrx, "DeviceRGB"},
        {"cmyk", 8, cmykSet, cmykPage, "DeviceCMYK"},
        {"bilevel", 1, graySet, grayPage, "DeviceGray"},
    };
    // Small odd sizes bring out row padding: 13 one-bit pixels take two bytes with three bits left
    // over. The second page shows whether state leaks from the first.
    constexpr int32_t width = 13, height = 5, pages = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case by hand, so that each case gets a new pool, formatter and empty
        // output; on the first pass both pointers are null and nothing happens.
        TearDown();
        formatter = nullptr;
        pool = nullptr;
        output = Output{};
        create(pdfSpec(c.planeBits, c.set, c.set), width, height);
        for (int32_t n = 0; n < pages; ++n)
            page(c.page, width, height, 1, [n](int32_t x, int32_t y, int32_t k) { return sample(n, x, y, k); });
        ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
        const std::string path = save(std::string(c.name) + ".pdf");
        ASSERT_TRUE(passesQpdfCheck(path));
        EXPECT_NE(output.bytes.find(std::string("/ColorSpace /") + c.colourSpace + " \n/BitsPerComponent " +
                                    std::to_string(c.planeBits)),
                  std::string::npos);
        for (int32_t n = 0; n < pages; ++n) {
            std::string expected;
            if (c.planeBits == 1) {
                // The test's own diffusion of the inverted rows.
                std::vector<uint8_t> values;
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        values.push_back(uint8_t(~sample(n, x, y, 0)));
                // Two error rows of 13 + 4 = 17 cells, each starting one cell in, at 1 and 18 of
                // 34, which leaves room on both sides of the pixels. The vector is made anew for
                // each page, so the errors of one page do not reach the next.
                std::vector<int32_t> errors(2 * (width + 4));
                int32_t* previous = errors.data() + 1;
                int32_t* current = previous + width + 4;
                for (int32_t y = 0; y < height; ++y) {
                    uint8_t bits[2];
                    ES_DiffusePlane(values.data() + y * width, bits, width, previous, current);
                    // The errors just worked out become the previous row of the next line; without
                    // the swap the expected pattern would drift from the second or third row on.
                    std::swap(previous, current);
                    expected.append(reinterpret_cast<char*>(bits), 2);
                }
            } else {
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        for (int32_t k = 0; k < c.set.components; ++k) {
                            // Page pixels are B, G, R and an unused byte, so red (k 0) is read
                            // from byte 2, green from 1 and blue from 0. The other formats keep
                            // their order.
                            const int32_t from = c.page.components == 4 && c.set.components == 3 ? 2 - k : k;
                            uint8_t v = sample(n, x, y, from);
                            // Gray is stored inverted: a sample of 10 is expected as 245.
                            expected += char(c.set.colourSpace == 0 ? uint8_t(~v) : v);
                        }
            }
            // The stream's length counts the line feed in front of "endstream".
            const int32_t object = 5 * (n + 1) + 1;
            EXPECT_EQ(runTool("qpdf --show-object=" + std::to_string(object) + " --raw-stream-data " + path), expected + "\n")
                << "page " << n;
            // One-bit and CMYK images are left to the qpdf comparison above.
            if (c.planeBits == 8 && c.set.colourSpace != 4) {
                const std::string prefix = host.directory() + "/" + c.name;
                // Extraction is limited to one page, so its image is numbered 000 each time and
                // the second page overwrites the file of the first.
                ASSERT_EQ(runTool("pdfimages -f " + std::to_string(n + 1) + " -l " + std::to_string(n + 1) + " " +
                                  path + " " + prefix),
                          "");
                // poppler writes gray as PGM or as PPM of three equal bytes.
                std::string image = readFile(prefix + "-000.pgm");
                if (image.empty()) {
                    const std::string ppm = readFile(prefix + "-000.ppm");
                    // The last 13 * 5 * 3 = 195 bytes are samples and what comes before is the
                    // header. The header is kept, and for gray one byte of each three is taken,
                    // which gives the layout a PGM would have.
                    image = ppm.substr(0, ppm.size() - size_t(width * height * 3));
                    for (size_t i = image.size(); i < ppm.size(); i += c.set.colourSpace == 0 ? 3 : 1)
                        image += ppm[i];
                }
                ASSERT_GE(image.size(), expected.size()) << runTool("ls " + host.directory());
                // Compared from the end, because the image file starts with a header.
                EXPECT_EQ(image.substr(image.size() - expected.size()), expected) << "page " << n;
            }
        }
    }
}

// The end of the document leaves through the text buffer in parts and the offset table grows
// with the pages.
TEST_F(PdfFormatterTest, LongDocumentsStayIntact)
{
    // 900 pages make 5 * 900 + 4 = 4504 table entries, or 90,080 bytes, against 204 entries for 40
    // pages.
    for (int32_t pages : {40, 900}) {
        SCOPED_TRACE(pages);
        TearDown();
        formatter = nullptr;
        pool = nullptr;
        output = Output{};
        create(pdfSpec(8, graySet, graySet), 2, 2);
        for (int32_t n = 0; n < pages; ++n)
            page(grayPage, 2, 2, 1, [n](int32_t x, int32_t y, int32_t) { return uint8_t(n + x + y); });
        ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
        const std::string path = save("long.pdf");
        EXPECT_TRUE(passesQpdfCheck(path));
        EXPECT_NE(output.bytes.find("/Count " + std::to_string(pages) + " \n"), std::string::npos);
        expectCrossReferences([&](int64_t at, size_t n) { return output.bytes.substr(size_t(at), n); },
                              output.bytes, 5 * pages + 4);
    }
}

TEST_F(PdfFormatterTest, AJobWithoutPagesWritesNothing)
{
    create(pdfSpec(8, rgbSet, graySet), 8, 8);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    // The calls are counted as well as the bytes, so even a write of length 0 would be noticed.
    EXPECT_EQ(output.writes, 0);
    EXPECT_TRUE(output.bytes.empty());
}

// Offsets past 2^31 bytes: three pages of 720 MB, counted and dropped, with only the text kept.
TEST_F(PdfFormatterTest, OffsetsPastTwoGigabytesStayExact)
{
    // A page is 16000 * 15000 * 3 = 720,000,000 bytes. Two make 1.44 billion, still below 2^31 =
    // 2,147,483,648; the third passes it, so the objects behind its image get offsets that no
    // signed 32-bit number holds.
    constexpr int32_t width = 16000, height = 15000, pages = 3;
    create(pdfSpec(8, rgbSet, rgbSet), width, height);
    output.keepAll = false;
    for (int32_t n = 0; n < pages; ++n)
        page(esBgrx, width, height, 0, [](int32_t, int32_t, int32_t k) { return uint8_t(k); }, true);
    ASSERT_EQ(formatter->EndJob(formatter, 0, 0, 0), 0);
    const int64_t image = int64_t(width) * height * 3;
    ASSERT_GT(output.total, int64_t(pages) * image);
    ASSERT_GT(output.total, int64_t(1) << 31);
    std::string tail = output.texts.rbegin()->second;
    expectCrossReferences([&](int64_t o, size_t n) { return output.at(o, n); }, tail, 5 * pages + 4);
    // The table's offset is worked out independently: the total less the bytes from "xref\n0 " to
    // the end. Those last two characters keep the search from stopping at "startxref", which is
    // followed by the offset instead.
    EXPECT_NE(tail.find("startxref\n" + std::to_string(output.total - int64_t(tail.size() - tail.find("xref\n0 "))) ),
              std::string::npos);
}

TEST_F(PdfFormatterTest, CreationChecksTheSpecInOrder)
{
    struct Case {
        const char* what;
        std::function<void(EdgeSinkSpec&)> change;
        int32_t line;
    } cases[] = {
        {"encoder", [](EdgeSinkSpec& s) { s.encoderId = 1; }, 349},
        {"unequal bits", [](EdgeSinkSpec& s) { s.planeB[0] = 1; }, 354},
        {"bits", [](EdgeSinkSpec& s) { s.planeA[0] = s.planeB[0] = 4; }, 360},
        {"attribute", [](EdgeSinkSpec& s) { s.planeB[1] = 2; }, 365},
        {"set 1 space", [](EdgeSinkSpec& s) { s.planeA[2] = 1; }, 373},
        {"set 2 space", [](EdgeSinkSpec& s) { s.planeB[2] = 5; }, 380},
    };
    // The pool is made by hand because create() asserts that the formatter exists, while here
    // creation has to fail.
    const EsComponentSpec merged = {1, 0, 0, 2, 1, 3, 1, 1};
    pool = ES_CreateLinePool(host.context(), 8, 8, 4, &merged);
    ASSERT_NE(pool, nullptr);
    const int32_t before = host.usedUnits();
    for (const Case& c : cases) {
        EdgeSinkSpec spec = pdfSpec(8, rgbSet, rgbSet);
        c.change(spec);
        EsClearLog();
        EXPECT_EQ(ES_CreateFormatter(&spec, pool, 0, Output::write, 600, 600, host.context()), nullptr) << c.what;
        // Two entries are expected in this order: the check that found the wrong field, then
        // creation itself at 212.
        ASSERT_EQ(EsLogTexts().size(), 2u) << c.what;
        EXPECT_NE(EsLogTexts()[0].find(pdfPath + ", " + std::to_string(c.line)), std::string::npos) << c.what;
        EXPECT_NE(EsLogTexts()[1].find(pdfPath + ", 212"), std::string::npos) << c.what;
    }
    // One bit without the screen at the head of the list.
    EdgeSinkSpec spec = pdfSpec(1, graySet, graySet);
    // The same two filters in reverse order. The fields of the spec are valid, so the refusal
    // comes from the filter list, with its own line and message.
    spec.filterIds[0] = 5;
    spec.filterIds[1] = 6;
    EsClearLog();
    EXPECT_EQ(ES_CreateFormatter(&spec, pool, 0, Output::write, 600, 600, host.context()), nullptr);
    ASSERT_EQ(EsLogTexts().size(), 2u);
    EXPECT_NE(EsLogTexts()[0].find(pdfPath + ", 248"), std::string::npos);
    EXPECT_NE(EsLogTexts()[1].find("Set screen filter!!\n"), std::string::npos);
    // None of the refused creations may leave memory behind or keep a reference to the pool.
    EXPECT_EQ(host.usedUnits(), before);
    EXPECT_EQ(pool->refCount, 1);
}

// A row that cannot be reordered goes back to the pool.
TEST_F(PdfFormatterTest, ARowThatCannotBeReorderedIsGivenBack)
{
    create(pdfSpec(8, rgbSet, rgbSet), 4, 2);
    const EsSpoolDescriptors none = {-1, -1};
    const EsSpoolDescriptors printer = {int64_t(output.handle()), -1};
    // Two bytes a pixel cannot supply the three components of the RGB set. StartPage still accepts
    // the format, and the failure comes with the first line.
    const EsPixelFormat twoByte = {2, 2, 0, 0};
    ASSERT_EQ(formatter->StartPlane(formatter, 1, nullptr), 0);
    ASSERT_EQ(formatter->StartPage(formatter, nullptr, 0, 4, 2, &twoByte, &none, &printer, nullptr), 0);
    // Counted after StartPage and before the node is taken, so an equal count later means this
    // very node came back.
    const int32_t free = pool->freeNodeCount;
    EsLineNode* node = ES_GetLineNode(pool);
    ASSERT_NE(node, nullptr);
    node->runCount = 0;
    // A refused row gives 1 here, not -1, so callers have to test for anything other than 0.
    EXPECT_EQ(formatter->WriteLine(formatter, node), 1);
    EXPECT_EQ(pool->freeNodeCount, free);
    EXPECT_EQ(formatter->EndPage(formatter), -1); // the page is short
}
