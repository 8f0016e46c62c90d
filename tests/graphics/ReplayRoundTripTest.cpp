// Recorded and replayed against drawn at once: every emitter's command stored in the page store
// and replayed makes the same decomposer calls as the emitter makes in the printer mode, on the
// recording decomposer call for call and on the real decomposer byte for byte of the printer
// stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ReplayFixture.h"
#include "SampleBlocks.h"
#include "SampleJob.h"
#include "SpoolerJobs.h"
#include "hbc_Emitters.h"
#include "support/ScratchDir.h"

namespace {

// Counts the emitters that failed.
struct Failures {
    int count = 0;
    void operator()(int rc) { count += rc != 0 ? 1 : 0; }
};

const GlyphRecord* sampleGlyph()
{
    // Lead 09 08 07 06, length 12 (little-endian), four bytes of glyph data.
    alignas(4) static const BYTE bytes[12] = {9, 8, 7, 6, 12, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    return reinterpret_cast<const GlyphRecord*>(bytes);
}

// Every emitter once, except the job texts (raw bytes that only the job's frame carries), with
// values the recorded form carries whole: a line type other than 6 has no dashes, and an image
// without a palette has colour depth 0 (neither is recorded).
int everyEmitter(OutputChannel* ch)
{
    Failures f;
    f(hbc_StartJob(ch, 0xC5, 1, 2));
    f(hbc_StartPage(ch));
    f(hbc_SetAxis(ch, 1, 0, 0, -1, 10, 20));
    f(hbc_SetRectangleClip(ch, 1, -2, 100, 200));
    f(hbc_SetRectangleClipF(ch, 1.5f, -2.5f, 400.25f, 100));
    f(hbc_ClipPath(ch));
    f(hbc_InitClip(ch));
    f(hbc_SetLineWidth(ch, 3));
    f(hbc_SetLineWidthF(ch, 2.5f));
    f(hbc_SetLineCap(ch, 2));
    f(hbc_SetLineJoin(ch, 1));
    f(hbc_AdjustStroke(ch, 1));
    f(hbc_SetFillMode(ch, 2));
    f(hbc_SetDrawMode(ch, 3));
    f(hbc_SetMiterLimit(ch, 10));
    f(hbc_SetMiterLimitF(ch, 4.5f));
    static const WORD dashes[] = {4, 5, 6};
    static const float dashesF[] = {1.5f, 2.5f};
    f(hbc_SetLineType(ch, 6, 3, 3, dashes));
    f(hbc_SetLineType(ch, 1, 0, 0, nullptr));
    f(hbc_SetLineTypeF(ch, 6, 0.5f, 2, dashesF));
    f(hbc_SetRopMode(ch, 1, 0xCC));
    f(hbc_SetSolidColor(ch, 2, 4, 0xFF8000));
    f(hbc_SetSolidColor(ch, 2, 3, 0x80));
    f(hbc_SetPatternBackground(ch, 1, 4, 1, 0x010203));
    f(hbc_SetHatchPattern(ch, 5, -6, 1, 4, 0x13, 0x102030));
    f(hbc_SetHatchPatternF(ch, 2.5f, -2.5f, 1, 3, 0x21, 0x80));
    static const BYTE bits[] = {0xFF, 0x00, 0x81, 0x42};
    f(hbc_SetMaskPattern(ch, 1, 2, 1, 3, 0x40, 16, 2, bits));
    f(hbc_SetPatternBackground(ch, 1, 3, 0, 0x7F));
    f(hbc_SetMaskPatternF(ch, 1.0f, -3.0f, 2, 4, 0x112233, 9, 2, bits));
    static const BYTE raster[] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    f(hbc_SetRasterPattern(ch, 1, 2, 1, 4, 24, 2, 1, 1, sizeof raster, raster));
    f(hbc_InitPath(ch));
    f(hbc_MovePoint(ch, -1, 2));
    f(hbc_MovePointF(ch, 0.5f, 2.5f));
    static const LONG pairs[] = {1, 2, -3, 4};
    f(hbc_AddLinePath(ch, 2, pairs));
    static const LONG fixed[] = {16, 40, -8, 1600, 3, 5}; // 28.4: 1, 2.5, -0.5, 100, 0.1875, 0.3125
    f(hbc_AddLinePathF(ch, 3, fixed));
    f(hbc_AddBezierPath(ch, 1, fixed));
    f(hbc_ClosePath(ch));
    f(hbc_DrawPath(ch));
    f(hbc_DrawRectangle(ch, 1, -2, 3, 4));
    f(hbc_DrawRectangleF(ch, 0.5f, 1.5f, 2.5f, 10));
    f(hbc_DrawEllipseArc(ch, 1, 2, 3, 4, 5, 6));
    const HbMaskHeader mask{1, 2, 8, 2, 0, 1, 0, 0, 1, 0, 0, 2};
    static const BYTE maskBits[] = {0x0F, 0xF0};
    f(hbc_DrawImageMask(ch, &mask));
    f(hbc_SendImageData(ch, maskBits, sizeof maskBits));
    // A palette image with a mask, its mask byte and image byte sent apart.
    static const BYTE palette[] = {0x00, 0xFF};
    const HbImageHeader paletted{0, 0, 1, 0, 0, 1, 0, 0, 2, 1, 2, 1, 1, 2, 10, 1, 2, 2, palette, 1, 1, 1, 1};
    static const BYTE maskByte = 0x80, imageByte = 0x40;
    f(hbc_DrawImage(ch, &paletted));
    f(hbc_SendImageData(ch, &maskByte, 1));
    f(hbc_SendImageData(ch, &imageByte, 1));
    // A grey image of 64 x 64 sent in pieces of 1000 bytes: a run across several refills.
    const HbImageHeader grey{100, 200, 0.2f, 0, 0, 0.2f, 0, 0, 64, 64, 1, 0, 0, 2, 3, 0, 0, 0, nullptr, 1, 8, 1, 4096};
    std::vector<BYTE> pixels(4096);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<BYTE>(i % 64 * 4 + i / 640);
    f(hbc_DrawImage(ch, &grey));
    for (size_t at = 0; at < pixels.size(); at += 1000)
        f(hbc_SendImageData(ch, pixels.data() + at, DWORD(std::min<size_t>(1000, pixels.size() - at))));
    f(hbc_DrawDataFont(ch, 1, 2, 7, sampleGlyph()));
    f(hbc_DrawDataFontAt(ch, 3, 4, sampleGlyph()));
    f(hbc_DrawDataFontF(ch, 0.5f, 1.5f, sampleGlyph()));
    f(hbc_SetPatternResolution(ch, 1, 600));
    f(hbc_SetGraphicsMode(ch, 1, 0));
    f(hbc_SetGraphicsMode(ch, 0, 3));
    f(hbc_ShowPage(ch));
    f(hbc_EndPage(ch));
    f(hbc_EndJob(ch));
    return f.count;
}

void fillPageBlocks(DecomposerSession* s)
{
    auto* parameter = reinterpret_cast<BYTE*>(&s->pageParameter);
    for (size_t i = 0; i < sizeof s->pageParameter; ++i)
        parameter[i] = static_cast<BYTE>(i * 3 + 1);
    auto* descriptor = reinterpret_cast<BYTE*>(&s->pageDescriptor);
    for (size_t i = 0; i < sizeof s->pageDescriptor; ++i)
        descriptor[i] = static_cast<BYTE>(200 - i);
}

}

TEST_F(ReplayTest, EveryEmitterRecordedAndReplayedMakesTheCallsItMakesAtOnce)
{
    fillPageBlocks(doc->session());
    ASSERT_EQ(ch->mode, kChnPrinter);
    ASSERT_EQ(everyEmitter(ch), 0);
    const std::vector<std::string> atOnce = lines();
    ASSERT_EQ(Recorder::get().count("HB_DrawImage"), 2u);

    Recorder::get().clear();
    ASSERT_EQ(chn_BeginStoredPage(ch, 0), 0);
    ASSERT_EQ(everyEmitter(ch), 0);
    ASSERT_EQ(chn_EndStoredPage(ch), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{}) << "storing calls nothing";
    ASSERT_EQ(chn_OpenStoredPage(ch, 0), 0);
    BYTE buffer[kReplayBlockSize];
    EXPECT_EQ(rec_Replay(ch, sizeof buffer, buffer), 0);
    EXPECT_EQ(lines(), atOnce);
    EXPECT_EQ(chn_StoredPageLeft(ch), 0);
    EXPECT_EQ(ch->liveAllocations, base);
}

TEST_F(ReplayTest, AMaskWithoutImageAsTheEmitterRecordsItIsReadAndNotDrawn)
{
    // Mask kind 2 with three bytes, image kind 1: the emitter records the mask bytes behind the
    // kind byte; read as commands they would clear the clip.
    const HbImageHeader maskOnly{0, 0, 1, 0, 0, 1, 0, 0, 8, 3, 2, 1, 3, 1, 0, 0, 0, 0, nullptr, 0, 0, 0, 0};
    static const BYTE maskBytes[] = {'A', 'R', 0};
    ASSERT_EQ(chn_BeginStoredPage(ch, 0), 0);
    ASSERT_EQ(hbc_DrawImage(ch, &maskOnly), 0);
    ASSERT_EQ(hbc_SendImageData(ch, maskBytes, sizeof maskBytes), 0);
    ASSERT_EQ(hbc_DrawPath(ch), 0);
    ASSERT_EQ(chn_EndStoredPage(ch), 0);
    ASSERT_EQ(chn_OpenStoredPage(ch, 0), 0);
    BYTE buffer[kReplayBlockSize];
    EXPECT_EQ(rec_Replay(ch, sizeof buffer, buffer), 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"HB_DrawPath 0"});
}

namespace {

// A page of the kinds of drawing the translation sends, through the emitters: solid fills,
// text-like rectangles, a filled and a stroked path, a clipped fill, a hatch and an enlarged grey
// image.
int drawPage(OutputChannel* ch)
{
    Failures f;
    f(hbc_StartPage(ch));
    f(hbc_SetDrawMode(ch, 2));
    f(hbc_SetRopMode(ch, 1, 13));
    f(hbc_SetFillMode(ch, 2));
    f(hbc_InitClip(ch));
    f(hbc_SetSolidColor(ch, 2, 3, 90));
    f(hbc_DrawRectangle(ch, 300, 300, 4660, 700));
    f(hbc_SetSolidColor(ch, 2, 3, 255));
    for (int line = 0; line < 30; ++line)
        for (int word = 0; word < 40; ++word) {
            const float x = 300.0f + float(word) * 100.0f, y = 900.0f + float(line) * 60.0f;
            f(hbc_DrawRectangleF(ch, x, y, x + 70.0f + float((line + word) % 4) * 5.0f, y + 36.0f));
        }
    f(hbc_SetSolidColor(ch, 2, 3, 159));
    f(hbc_InitPath(ch));
    f(hbc_MovePoint(ch, 1300, 3800));
    static const LONG star[] = {1711 * 16, 5066 * 16, 635 * 16, 4283 * 16, 1965 * 16, 4283 * 16, 889 * 16, 5066 * 16};
    f(hbc_AddLinePathF(ch, 4, star));
    f(hbc_ClosePath(ch));
    f(hbc_DrawPath(ch));
    f(hbc_SetDrawMode(ch, 1));
    f(hbc_SetLineWidth(ch, 40));
    f(hbc_SetSolidColor(ch, 1, 3, 255));
    f(hbc_InitPath(ch));
    f(hbc_MovePoint(ch, 2600, 3800));
    static const LONG frame[] = {4600, 3800, 4600, 5200, 2600, 5200};
    f(hbc_AddLinePath(ch, 3, frame));
    f(hbc_ClosePath(ch));
    f(hbc_DrawPath(ch));
    f(hbc_SetDrawMode(ch, 2));
    f(hbc_SetRectangleClip(ch, 400, 5600, 2400, 6600));
    f(hbc_SetSolidColor(ch, 2, 3, 255));
    f(hbc_DrawRectangle(ch, 300, 5500, 2500, 6700));
    f(hbc_InitClip(ch));
    f(hbc_SetPatternBackground(ch, 2, 3, 1, 0));
    f(hbc_SetHatchPattern(ch, 0, 0, 2, 3, 0x13, 255));
    f(hbc_DrawRectangle(ch, 2600, 5500, 4600, 6700));
    f(hbc_SetSolidColor(ch, 2, 3, 255));
    const HbImageHeader picture{300, 7000, 0.2f, 0, 0, 0.2f, 0, 0, 64, 64, 1, 0, 0, 2, 3, 0, 0, 0, nullptr, 1, 8, 1, 4096};
    std::vector<BYTE> pixels(4096);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<BYTE>((i % 64) * 4 + i / 64);
    f(hbc_DrawImage(ch, &picture));
    for (size_t at = 0; at < pixels.size(); at += 1500)
        f(hbc_SendImageData(ch, pixels.data() + at, DWORD(std::min<size_t>(1500, pixels.size() - at))));
    f(hbc_ShowPage(ch));
    f(hbc_EndPage(ch));
    return f.count;
}

// One job of one page on the real decomposer, the page drawn at once or stored and replayed;
// the printer stream it made.
std::vector<uint8_t> realJob(const std::string& folder, const std::u16string& name, bool stored)
{
    BridgeDocument doc(name, folder);
    EXPECT_TRUE(doc.ok());
    if (!doc.ok())
        return {};
    useSampleJobSettings(doc);
    std::u16string document = u"Replay referee";
    DOC_INFO_1W info{document.data(), nullptr, nullptr};
    EXPECT_NE(StartDocPrinterW(doc.printer(), 1, reinterpret_cast<BYTE*>(&info)), 0u);
    EXPECT_EQ(hbb_Start(doc.pdev), 0);
    OutputChannel* ch = doc.channel();
    DecomposerSession* s = doc.session();
    if (s == nullptr)
        return {};
    SjSettings settings;
    SJ_MakePageBlocks(settings, s->pageDescriptor, s->pageParameter);
    const std::vector<uint8_t> header = SJ_ByteRecord(SJ_HEADER), trailer = SJ_ByteRecord(SJ_TRAILER);
    EXPECT_EQ(s->table->StartJob(s->handle, 0), 0);
    EXPECT_EQ(hbb_SendJobText(ch, reinterpret_cast<const JobTextBlock*>(header.data()), 1), 0);
    if (!stored) {
        EXPECT_EQ(drawPage(ch), 0);
    } else {
        EXPECT_EQ(chn_OpenStore(ch, 0, sizeof(PageRecord), 1), 0);
        EXPECT_EQ(chn_BeginStoredPage(ch, 0), 0);
        EXPECT_EQ(drawPage(ch), 0);
        EXPECT_EQ(chn_EndStoredPage(ch), 0);
        EXPECT_EQ(chn_OpenStoredPage(ch, 0), 0);
        BYTE buffer[kReplayBlockSize];
        EXPECT_EQ(rec_Replay(ch, sizeof buffer, buffer), 0);
        chk_ClosePage(ch);
        EXPECT_EQ(chn_CloseStore(ch), 0);
    }
    EXPECT_EQ(hbb_SendJobText(ch, reinterpret_cast<const JobTextBlock*>(trailer.data()), 0), 0);
    EXPECT_EQ(hbc_EndJob(ch), 0);
    EXPECT_EQ(hbb_Stop(ch), 0);
    EXPECT_EQ(ch->liveAllocations, 0);
    EndDocPrinter(doc.printer());
    const std::vector<PltJob> jobs = PLT_Jobs(name);
    return jobs.empty() ? std::vector<uint8_t>() : jobs.back().bytes;
}

}

TEST_F(BridgeTest, APageStoredAndReplayedPrintsTheStreamItPrintsAtOnce)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string folder = realDecomposerFolder(dir);
    const std::vector<uint8_t> atOnce = realJob(folder, u"Replay at once", false);
    const std::vector<uint8_t> replayed = realJob(folder, u"Replay stored", true);
    ASSERT_GT(atOnce.size(), 1000u);
    EXPECT_EQ(replayed.size(), atOnce.size());
    EXPECT_TRUE(replayed == atOnce) << "the printer streams differ";
}
