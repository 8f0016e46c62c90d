/*
 * Feeds print jobs, some written by the real formatter and some worked out byte by byte, to the
 * stream inspector and checks what it reports, decodes and leaves on disk. The first tests call
 * the library: SI_InspectJob splits a job into header, stream and trailer and collects the JBIG
 * data of each page, SI_DecodePage turns that data into a bitmap, and SI_DecodePageStreams reads
 * OVRA2 and DUZI2 pages. The later ones run the tool on a job file in a scratch folder and look at
 * its exit status, its output and its page images. The shared header, trailer and page constants
 * are glued together or cut at chosen bytes, so the expected offsets are sums of their lengths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Library/Decomposer/EdgeSink/SifKwmRig.h"
#include "RES_Screens.h"
#include "PageStreamPixels.h"
#include "StreamInspector.h"
#include "support/ScratchDir.h"
#include "support/TestPages.h"
#include "support/ToolRun.h"

namespace {

// 53 bytes: the 9-byte universal exit, a 19-byte JOB line and a 25-byte ENTER line. The cut-header
// case further down relies on byte 35 falling inside the second @PJL line.
const std::string header = "\x1B%-12345X@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE=KWM\r\n";
// 28 bytes: exit, a 10-byte EOJ line, exit. The first 15 bytes therefore end inside the @PJL line,
// which the cut-trailer case uses.
const std::string trailer = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";

// Callers pass temporaries and read the result after the bytes are gone, so nothing in SiJob may
// point into the input.
SiJob inspect(const std::string& bytes)
{
    return SI_InspectJob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A KWM job written by the formatter itself: pages of the photograph halftoned with screen 0.
class KwmJob {
public:
    // The pool has to exist before the formatter is created. If it can't be made, create() is not
    // called, and write() then depends on the rig's formatter being null to return "".
    KwmJob()
    {
        if (rig.makePool() != nullptr)
            rig.formatter = rig.create();
    }
    // Runs before the rig member is destroyed, so the formatter is released while the rig's pool
    // and sink still exist. This also covers a job that write() gave up halfway.
    ~KwmJob()
    {
        if (rig.formatter != nullptr)
            rig.formatter->Destroy(rig.formatter);
    }

    // The stream of a job of the given number of pages, or "" when the formatter refused.
    std::string write(int32_t pages, int32_t width, int32_t height)
    {
        // One description serves all pages of the job; every page is also the same photograph,
        // which is why one expected bitmap can be compared with each of them.
        const EsPixelFormat gray = {1, 1, 0, 0};
        EsPageAttributes block{};
        block.size = 52;
        const test_pages::Photo photo{uint32_t(width), uint32_t(height)};
        EsFormatter* formatter = rig.formatter;
        if (formatter == nullptr || formatter->StartJob(formatter, nullptr, 0, 0) != 0)
            return "";
        // Each page sits inside its own plane: StartPlane, StartPage, the rows from top to bottom,
        // EndPage, EndPlane. Any nonzero status ends the job with "", so a caller only has to
        // check for an empty string.
        for (int32_t p = 0; p < pages; ++p) {
            if (formatter->StartPlane(formatter, 1, &block) != 0 ||
                formatter->StartPage(formatter, nullptr, 0, width, height, &gray, nullptr, nullptr, nullptr) != 0)
                return "";
            for (int32_t y = 0; y < height; ++y)
                if (rig.writePhotoRow(photo, width, y) != 0)
                    return "";
            if (formatter->EndPage(formatter) != 0 || formatter->EndPlane(formatter, 0) != 0)
                return "";
        }
        if (formatter->EndJob(formatter, 0, 0, 0) != 0)
            return "";
        // Returns all that the sink holds, and nothing here empties it first. A test that needs
        // two separate jobs therefore makes two KwmJob objects.
        return rig.sink.out;
    }

private:
    SifKwmRig rig;
};

}

// The formatter's own stream between a PJL header and trailer: the inspector finds where each
// part ends, and jbigkit turns every page back into the halftoned photograph.
TEST(StreamInspectorTest, FindsTheStreamInsideTheJobAndDecodesEveryPage)
{
    // 333 is no multiple of 8: a packed row takes 42 bytes with only 5 pixels in the last one, so
    // the comparison also covers the row's unused end bits.
    const int32_t width = 333, height = 57;
    KwmJob kwm;
    const std::string stream = kwm.write(3, width, height);
    ASSERT_FALSE(stream.empty());
    const SiJob job = inspect(header + stream + trailer);
    ASSERT_EQ(job.error, "");
    // The three lengths together have to cover the whole input, with no byte left over or counted
    // twice.
    EXPECT_EQ(job.headerLength, header.size());
    EXPECT_EQ(job.streamLength, stream.size());
    EXPECT_EQ(job.trailerLength, trailer.size());
    ASSERT_EQ(job.pages.size(), 3u);

    // The expected bits come from halftoning the photograph directly, without the formatter or
    // jbigkit, so an error in either one shows as a difference. The screen's header is skipped to
    // reach its data.
    static constexpr auto screen = res::clusteredScreen();
    const std::vector<uint8_t> expected = test_pages::bitmap(
        test_pages::Kind::Halftoned, width, height, screen.data() + res::kScreenHeaderBytes, screen[0], screen[2]);
    for (const SiPage& page : job.pages) {
        const SiImage image = SI_DecodePage(page);
        ASSERT_EQ(image.error, "");
        EXPECT_EQ(image.width, uint32_t(width));
        EXPECT_EQ(image.height, uint32_t(height));
        EXPECT_EQ(image.bitmap, expected);
    }
}

// Worked by hand: 'A' 81 A1 00 82 A2 03 00 83 A2 01 00; 'C' 91 A1 09 95 C2 (7000, 4961) 97 C3 (0, 0)
// 'Q'; two data blocks of 2 and 1 bytes ('R' A4 B1 A1 n); 'S' 'D' C1 A1 01; 'B'. The header is
// 20 bytes, the stream 48, the trailer 9 (the universal exit).
TEST(StreamInspectorTest, ListsEachCommandWithItsItemsAndFoldsRunsOfDataBlocks)
{
    const std::string pjl = "\x1B%-12345X@PJL RESET\n";
    // Given as a list of characters because the zero bytes would end a plain literal. A1 is
    // followed by one byte and A2 by two, low byte first: 03 00 is 3. C2 is followed by two such
    // pairs: 58 1B is 0x1B58 = 7000 and 61 13 is 0x1361 = 4961.
    const std::string stream = {'A', '\x81', '\xA1', '\x00', '\x82', '\xA2', '\x03', '\x00', '\x83', '\xA2',
                                '\x01', '\x00', 'C', '\x91', '\xA1', '\x09', '\x95', '\xC2', '\x58', '\x1B',
                                '\x61', '\x13', '\x97', '\xC3', '\x00', '\x00', '\x00', '\x00', 'Q', 'R',
                                '\xA4', '\xB1', '\xA1', '\x02', '\x11', '\x22', 'R', '\xA4', '\xB1', '\xA1',
                                '\x01', '\x33', 'S', 'D', '\xC1', '\xA1', '\x01', 'B'};
    const SiJob job = inspect(pjl + stream + "\x1B%-12345X");
    ASSERT_EQ(job.error, "");
    EXPECT_EQ(job.headerLength, 20u);
    EXPECT_EQ(job.streamLength, stream.size());
    EXPECT_EQ(job.trailerLength, 9u);
    // Offsets are hexadecimal and count from the start of the job, not of the stream: A stands at
    // 0x14 = 20, right after the header, and C 12 bytes later at 0x20. The two R blocks take 7 + 6
    // bytes, so S comes at 0x31 + 13 = 0x3E.
    EXPECT_EQ(job.listing, "job header: 20 bytes\n"
                           "00000014  A 81=0 82=3 83=1\n"
                           "00000020  C 91=9 95=(7000,4961) 97=(0,0)  (page 1)\n"
                           "00000030  Q\n"
                           "00000031  R x 2: 3 data bytes\n"
                           "0000003E  S D C1=1  (page 1: 2 blocks, 3 bytes)\n"
                           "00000043  B\n"
                           "stream: 48 bytes, 1 pages\n"
                           "trailer: 9 bytes\n");
    ASSERT_EQ(job.pages.size(), 1u);
    // The payloads of both blocks joined in order, without their R headers and counts.
    EXPECT_EQ(job.pages[0].jbig, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    EXPECT_EQ(job.pages[0].setEnd, 1);
}

// Broken streams are reported with the place they broke, never read past their end.
TEST(StreamInspectorTest, ReportsABrokenStreamWhereItBreaks)
{
    // Lengths are passed explicitly because each stream holds a zero byte. The literal is split
    // after \x00 since a following C would be read as another hex digit. The reported place is
    // where the failing command starts, not where the bytes run out: the first block promises 5
    // bytes and has 2, the input ends at 13, and the error names the R at 6.
    struct Case {
        std::string stream, error;
    } cases[] = {
        {std::string("A\x81\xA1\x00" "CQR\xA4\xB1\xA1\x05\x01\x02", 13), "short block at byte 6"},
        {std::string("A\x81\xA1\x00" "CQR\xA4\xB1\xA2", 10), "short block count at byte 6"},
        {std::string("A\x81\xA1\x00" "CQX", 7), "unknown command at byte 6"},
        {std::string("A\x81\xA1\x00" "R\xA4\xB1\xA1\x00", 9), "bad job attribute at byte 0"}, // data before any page
        {std::string("A\x81\xA1\x00" "CQSD\xC1", 9), "bad page end at byte 6"},
        {std::string("A\x81\xA1\x00" "CQ", 6), "no job end: the stream stops without its job end B at byte 6"},
    };
    for (const Case& c : cases) {
        // These streams have no PJL in front, so byte 0 of the input is also byte 0 of the stream.
        const SiJob job = inspect(c.stream);
        EXPECT_EQ(job.error, c.error) << job.listing;
    }
}

// Without pages the formatter writes nothing, and the trailer's own PJL lines are not taken
// for more header.
TEST(StreamInspectorTest, AJobWithoutPagesIsHeaderAndTrailerAlone)
{
    // Both parts open with the same universal exit and go on with @PJL lines, so the second exit,
    // 53 bytes in, has to be taken as the start of the trailer.
    const SiJob job = inspect(header + trailer);
    EXPECT_EQ(job.error, "");
    EXPECT_EQ(job.headerLength, header.size());
    EXPECT_EQ(job.streamLength, 0u);
    EXPECT_EQ(job.trailerLength, trailer.size());
    EXPECT_TRUE(job.pages.empty());
}

// An empty page has a fixed message. For garbage only the presence of an error is checked, not its
// words; its 20 bytes are as long as a whole JBIG header, so length alone does not rule it out.
TEST(StreamInspectorTest, APageWithoutJbigDataIsNotDecoded)
{
    SiPage empty;
    EXPECT_EQ(SI_DecodePage(empty).error, "no data");
    SiPage garbage;
    garbage.jbig = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_NE(SI_DecodePage(garbage).error, "");
}

namespace {

// The hand-worked 3 x 2 gray page of the page-formatter tests: both rows one colour run of 0x80.
const std::string ovra2Page("\xC2\xC0\xCF\xBA\0\0\0\x03\0\0\0\x02\0\0\0\x08\xBF\x81\x1F\xFF", 20);
// Opens with big-endian words, width 3, height 2, 1 component and a zero, then 5 bytes of row
// data. There is no magic in front, unlike the C2 C0 CF BA of ovra2Page. The length is explicit
// because of the zero bytes.
const std::string duzi2Page("\0\0\0\x03\0\0\0\x02\0\0\0\x01\0\0\0\0\xC5\x02\x80\x38\x02", 21);

// The caller names the format through ovra2. Pages are delivered through the reference even when
// the result is false, which the test of broken page streams relies on.
bool decodeStreams(const std::string& bytes, bool ovra2, std::vector<SiStreamPage>& pages, std::string& error)
{
    return SI_DecodePageStreams(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ovra2, pages, error);
}

}

// Pages follow each other with nothing between them, and a bare page without any PJL is read as
// well. The shared header names KWM in all the jobs, so it is the flag that decides how the pages
// are read.
TEST(StreamInspectorTest, PageStreamJobsGiveBackEveryPage)
{
    struct Case {
        const char* what;
        bool ovra2;
        std::string job;
        size_t pages;
    };
    const Case cases[] = {
        {"OVRA2 job", true, header + ovra2Page + ovra2Page + trailer, 2},
        {"DUZI2 job", false, header + duzi2Page + duzi2Page + trailer, 2},
        {"OVRA2 page file", true, ovra2Page, 1},
        {"DUZI2 page file", false, duzi2Page, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SiStreamPage> pages;
        std::string error;
        ASSERT_TRUE(decodeStreams(c.job, c.ovra2, pages, error)) << error;
        ASSERT_EQ(pages.size(), c.pages);
        for (const SiStreamPage& page : pages) {
            EXPECT_EQ(page.width, 3);
            EXPECT_EQ(page.height, 2);
            EXPECT_EQ(page.components, 1);
            // One value per pixel, and one inner vector per row.
            const std::vector<std::vector<uint32_t>> rows = {{0x80, 0x80, 0x80}, {0x80, 0x80, 0x80}};
            EXPECT_EQ(page.rows, rows);
        }
    }
}

// Each input starts with one good page and breaks in the second, so the error has to say page 2
// (counted from 1) and the first page has to remain.
TEST(StreamInspectorTest, APageStreamThatDoesNotReadKeepsThePagesBeforeIt)
{
    struct Case {
        const char* what;
        bool ovra2;
        std::string job;
        const char* error;
    };
    // The cuts hit different stages: 18 of 20 and 19 of 21 bytes leave the header whole and
    // shorten the row data, while 10 bytes end inside DUZI2's 16-byte header. In the magic case
    // the second page begins with 00 00 00 03 where C2 C0 CF BA is due.
    const Case cases[] = {
        {"OVRA2 page cut short", true, header + ovra2Page + ovra2Page.substr(0, 18), "page 2: the stream does not parse"},
        {"DUZI2 page cut short", false, header + duzi2Page + duzi2Page.substr(0, 19), "page 2: the stream does not parse"},
        {"OVRA2 magic missing", true, ovra2Page + duzi2Page, "page 2: no page header"},
        {"DUZI2 five components", false, duzi2Page + std::string("\0\0\0\x03\0\0\0\x02\0\0\0\x05\0\0\0\0", 16),
         "page 2: a header this reader does not take"},
        {"header cut short", false, duzi2Page + duzi2Page.substr(0, 10), "page 2: no page header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SiStreamPage> pages;
        std::string error;
        EXPECT_FALSE(decodeStreams(c.job, c.ovra2, pages, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(pages.size(), 1u);
    }
}

// ImageMagick reads the images back: gray as brightness (paper white), CMYK in its C, M, Y, K order.
TEST(StreamInspectorTest, PageImagesArePgmOfBrightnessAndCmykPam)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // Stream values count ink, PGM counts brightness, so each is written as 255 minus itself: 0
    // becomes FF and 200 becomes 55 = 0x37.
    SiStreamPage gray{2, 1, 1, {{0, 200}}};
    ASSERT_TRUE(SI_WritePageImage(dir.path("g.pgm"), gray));
    EXPECT_EQ(readFile(dir.path("g.pgm")), std::string("P5\n2 1\n255\n\xFF\x37", 13));
    SiStreamPage cmyk{2, 1, 4, {{0x44332211, 0x000000FF}}}; // K, C, M, Y in memory order
    ASSERT_TRUE(SI_WritePageImage(dir.path("c.pam"), cmyk));
    // Nothing is inverted for CMYK, only reordered. 0x44332211 lies in memory as 11 22 33 44 for
    // K, C, M, Y, so it reads back as C 34, M 51, Y 68, K 17; 0x000000FF is full black alone.
    const std::string pixels = runTool("convert " + dir.path("c.pam") + " -depth 8 txt:-");
    EXPECT_NE(pixels.find("0,0: (34,51,68,17)"), std::string::npos) << pixels;
    EXPECT_NE(pixels.find("1,0: (0,0,0,255)"), std::string::npos) << pixels;
}

namespace {

// The hand-worked stream of the listing test above: 'R' at 29, 'S' at 42, 'B' at 47.
const std::string kwmStream = {'A', '\x81', '\xA1', '\x00', '\x82', '\xA2', '\x03', '\x00', '\x83', '\xA2', '\x01',
                               '\x00', 'C', '\x91', '\xA1', '\x09', '\x95', '\xC2', '\x58', '\x1B', '\x61', '\x13',
                               '\x97', '\xC3', '\x00', '\x00', '\x00', '\x00', 'Q', 'R', '\xA4', '\xB1', '\xA1',
                               '\x02', '\x11', '\x22', 'R', '\xA4', '\xB1', '\xA1', '\x01', '\x33', 'S', 'D',
                               '\xC1', '\xA1', '\x01', 'B'};

// Keeps a path with spaces as one argument on the command line. The text itself must not contain a
// single quote.
std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

}

// The tool as a user runs it: what does not read is named with the byte where it stopped and
// exits 1; "N pages" and exit 0 only for a whole job, also one without pages; usage errors exit 2.
TEST(StreamInspectorTest, TheToolFailsLoudlyOnWhatDoesNotRead)
{
    const std::string at = " at byte ";
    const std::string h = std::to_string(header.size());
    KwmJob kwm;
    const std::string kwmJob = kwm.write(1, 40, 9);
    ASSERT_FALSE(kwmJob.empty());
    // 20 bytes are enough for a whole DUZI2 header, so that mode has to refuse the values in it
    // rather than report a missing header.
    const std::string random("\x93\x07\xE1\x5A\x00\xC4\x21\x9F\x6B\x11\x80\x3D\xFE\x02\x77\x48\xB0\x5C\x0E\x99", 20);
    struct Case {
        const char* what;
        std::string bytes;
        const char* mode;
        int exit;
        std::string message;
    };
    // Offsets are sums of part lengths. Cutting kwmStream at 34 keeps the first R with its count
    // of 2 but none of its data, so the error names 53 + 29 = 82; cutting at 47 drops just the
    // final B, so it names 53 + 47 = 100. An OVRA2 page read as DUZI2 fails because its magic
    // lands where the width is expected.
    const Case cases[] = {
        {"empty file", "", "", 1, "an empty file: expected a job header (ESC %-12345X) or a stream"},
        {"empty file as OVRA2", "", "ovra2", 1, "an empty file: expected a job header (ESC %-12345X) or a stream"},
        {"random bytes", random, "", 1, "expected the stream's job start A or the trailer (ESC %-12345X) at byte 0"},
        {"random bytes as DUZI2", random, "duzi2", 1, "page 1: a header this reader does not take"},
        {"cut inside its header", header.substr(0, 35), "", 1, "the job header is cut inside a @PJL line at byte 35"},
        {"cut after its header", header, "", 1,
         "the job ends after its header: expected the stream or the trailer (ESC %-12345X) at byte " + h},
        {"cut after its header, as OVRA2", header, "ovra2", 1,
         "the job ends after its header: expected the stream or the trailer (ESC %-12345X) at byte " + h},
        {"cut inside a data block", header + kwmStream.substr(0, 34), "", 1,
         "short block at byte " + std::to_string(header.size() + 29)},
        {"cut before its job end", header + kwmStream.substr(0, 47), "", 1,
         "no job end: the stream stops without its job end B at byte " + std::to_string(header.size() + 47)},
        {"bytes after the job end", header + kwmStream + "junk", "", 1,
         "expected the trailer (ESC %-12345X) or the end of the file at byte " + std::to_string(header.size() + 48)},
        {"cut before its trailer", header + kwmStream, "", 1,
         "the job ends after its stream: expected the trailer (ESC %-12345X) at byte " +
             std::to_string(header.size() + 48)},
        {"OVRA2 job cut before its trailer", header + ovra2Page, "ovra2", 1,
         "the job ends after its stream: expected the trailer (ESC %-12345X) at byte " +
             std::to_string(header.size() + ovra2Page.size())},
        {"cut inside its trailer", header + kwmStream + trailer.substr(0, 15), "", 1,
         "the trailer is cut inside a @PJL line at byte " + std::to_string(header.size() + 48 + 15)},
        {"DUZI2 job without its mode word", header + duzi2Page + trailer, "", 1,
         "expected the stream's job start A or the trailer (ESC %-12345X) at byte " + h +
             " (pages of OVRA2 or DUZI2 are read with the mode word ovra2 or duzi2)"},
        {"OVRA2 job read as DUZI2", header + ovra2Page + trailer, "duzi2", 1,
         "page 1: a header this reader does not take"},
        {"DUZI2 page cut inside its stream", header + duzi2Page.substr(0, 19), "duzi2", 1,
         "page 1: the stream does not parse"},
        {"OVRA2 job with bytes after its trailer", header + ovra2Page + trailer + "x", "ovra2", 1,
         "expected only ESC %-12345X, @PJL and @EOJO lines in the trailer" + at +
             std::to_string(header.size() + ovra2Page.size() + trailer.size())},
        {"KWM job without pages", header + trailer, "", 0, "stream: 0 bytes, 0 pages"},
        {"KWM job", header + kwmJob + trailer, "", 0, "stream: " + std::to_string(kwmJob.size()) + " bytes, 1 pages"},
        {"DUZI2 job without pages", header + trailer, "duzi2", 0, "0 pages"},
        {"OVRA2 job", header + ovra2Page + ovra2Page + trailer, "ovra2-cmyk", 0, "2 pages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for every case, so no result can come from files of the case before.
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the tool opens it. Binary mode keeps the line ends and zero bytes as they are.
        std::ofstream(dir.path("job.prn"), std::ios::binary) << c.bytes;
        std::string output;
        // The mode is left unquoted on purpose: an empty one then adds no argument at all, whereas
        // '' would be passed on as a mode word.
        const int exit = runToolStatus(quoted(STREAM_INSPECTOR_PATH) + " " + quoted(dir.path("job.prn")) + " " +
                                           quoted(dir.path("")) + " " + c.mode,
                                       output);
        EXPECT_EQ(exit, c.exit) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        if (c.exit != 0) {
            // A failed run must not look like a whole job without pages. The leading space keeps a
            // count such as "10 pages" from matching.
            EXPECT_EQ(output.find(" 0 pages"), std::string::npos) << output;
        }
    }
}

// The pictures in the folder are the job's or none: a run takes away the page images an earlier
// run of the same name left, and a run that fails leaves none of its own.
TEST(StreamInspectorTest, NoPageImageOutlivesTheRunItBelongsTo)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    KwmJob kwmTwo, kwmOne;
    const std::string twoPages = kwmTwo.write(2, 40, 9);
    const std::string onePage = kwmOne.write(1, 40, 9);
    ASSERT_FALSE(twoPages.empty());
    ASSERT_FALSE(onePage.empty());
    // Writes over the same job.prn each time, so all runs share the image names job-page-N and
    // each one meets what the last one left.
    const auto run = [&](const std::string& bytes, const char* mode) {
        std::ofstream(dir.path("job.prn"), std::ios::binary | std::ios::trunc) << bytes;
        std::string output;
        return runToolStatus(quoted(STREAM_INSPECTOR_PATH) + " " + quoted(dir.path("job.prn")) + " " +
                                 quoted(dir.path("")) + " " + mode,
                             output);
    };
    // Sorted because a folder lists its names in no promised order. Matches by prefix alone, so
    // the notes file is part of every expected list.
    const auto images = [&] {
        std::vector<std::string> found;
        for (const std::string& name : dir.names())
            if (name.rfind("job-page-", 0) == 0)
                found.push_back(name);
        std::sort(found.begin(), found.end());
        return found;
    };
    // Two files that no run may delete: one has the job's prefix but no page number, the other
    // belongs to a different job name.
    std::ofstream(dir.path("job-page-notes.pbm")) << "not a page image";
    std::ofstream(dir.path("other-page-1.pbm")) << "another job's";
    ASSERT_EQ(run(header + twoPages + trailer, ""), 0);
    EXPECT_EQ(images(), (std::vector<std::string>{"job-page-1.pbm", "job-page-2.pbm", "job-page-notes.pbm"}));
    // One page after two: page 1 is written anew and page 2, which this run does not produce, has
    // to disappear.
    ASSERT_EQ(run(header + onePage + trailer, ""), 0);
    EXPECT_EQ(images(), (std::vector<std::string>{"job-page-1.pbm", "job-page-notes.pbm"}));
    // Cut before its trailer: its page decodes, and still it is not kept.
    EXPECT_EQ(run(header + onePage, ""), 1);
    EXPECT_EQ(images(), (std::vector<std::string>{"job-page-notes.pbm"}));
    // The report is written for a failed run too, and says why the folder holds no pictures.
    EXPECT_NE(readFile(dir.path("job.txt")).find("no page images kept"), std::string::npos);
    ASSERT_EQ(run(header + ovra2Page + ovra2Page + trailer, "ovra2"), 0);
    EXPECT_EQ(images(), (std::vector<std::string>{"job-page-1.pgm", "job-page-2.pgm", "job-page-notes.pbm"}));
    // Page 1 is whole and only page 2 is cut, yet neither stays. The .pgm files of the previous
    // run go as well, so clearing up is not limited to .pbm.
    EXPECT_EQ(run(header + ovra2Page + ovra2Page.substr(0, 18), "ovra2"), 1);
    EXPECT_EQ(images(), (std::vector<std::string>{"job-page-notes.pbm"}));
    EXPECT_EQ(readFile(dir.path("other-page-1.pbm")), "another job's");
}

// Exit status 2 stands for a wrong command line, 1 for a file or folder that can't be used, and 0
// for help that was asked for. The job itself is whole, though without pages, so each refusal
// comes from the arguments.
TEST(StreamInspectorTest, TheToolRefusesWhatItIsNotGiven)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string job = dir.path("job.prn");
    std::ofstream(job, std::ios::binary) << header << trailer;
    const std::string tool = quoted(STREAM_INSPECTOR_PATH) + " ";
    const std::string usage = "usage: stream_inspector JOB OUTDIR [ovra2 | duzi2 | ovra2-cmyk | duzi2-cmyk]";
    struct Case {
        std::string arguments;
        int exit;
        std::string message;
    };
    // The last case shows that a missing output folder is not created: the run stops at its
    // report, which takes its name from the job file, job.prn giving job.txt.
    const Case cases[] = {
        {"", 2, usage},
        {"-h", 0, usage},
        {"--help", 0, usage},
        {quoted(job), 2, usage},
        {quoted(job) + " " + quoted(dir.path("")) + " ovra2xyz", 2, "unknown mode ovra2xyz"},
        {quoted(job) + " " + quoted(dir.path("")) + " duzi2 more", 2, usage},
        {quoted(dir.path("none.prn")) + " " + quoted(dir.path("")), 1, "cannot read " + dir.path("none.prn")},
        // A folder opens as a file would, but does not read: said by name, not an uncaught exception.
        {quoted(dir.path("")) + " " + quoted(dir.path("")), 1, "cannot read " + dir.path("") + ": it is a folder"},
        {quoted(job) + " " + quoted(dir.path("none")), 1, "cannot write " + dir.path("none") + "/job.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        EXPECT_EQ(runToolStatus(tool + c.arguments, output), c.exit) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}
