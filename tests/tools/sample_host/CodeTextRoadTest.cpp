// Text by character codes end to end: runs set through HB_SetLogFont and HB_DrawCodeFont come out
// of the printer stream (decoded by jbigkit) where FreeType puts the same face's glyphs at the
// baseline origins of the font register's records; two faces in one job each print their own
// glyphs. The sample job's code-text page prints, decodes and passes its register check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InkPageJob.h"
#include "support/GlyphReferee.h"

namespace {

constexpr const char* kFolder = "/usr/share/fonts/truetype/dejavu/";

struct Line {
    std::string face;
    std::string file;
    float y;
    std::vector<SjRegisterEntry> records;
};

TEST(CodeTextRoadTest, TwoFacesInOneJobPrintTheirOwnGlyphsWhereTheRegisterPutsThem)
{
    InkPageJob run;
    ASSERT_TRUE(run.open("codes.prn")) << run.log;
    HB_Handle handle = run.handle;
    const SjEntries& hb = run.hb;
    SjCalls& calls = run.calls;

    // The same codes in the monospaced face first, then in the proportional one.
    const std::string text = "ag&Rw";
    std::vector<Line> lines = {{"DejaVu Sans Mono", "DejaVuSansMono.ttf", 1000, {}},
                               {"DejaVu Sans", "DejaVuSans.ttf", 1400, {}}};
    for (Line& line : lines) {
        uint8_t charSet = 0xFF;
        ASSERT_EQ(SJ_SetFont(hb, handle, calls, line.face, -100, 400, 0, 0, 0, 0, &charSet), 0);
        EXPECT_EQ(charSet, 0);
        ASSERT_EQ(HB_StartFontRegister(handle, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(SJ_DrawCodes(hb, handle, calls, text, 600, line.y, 150), 0);
        void* first = nullptr;
        int32_t count = 0;
        ASSERT_EQ(HB_GetFontRegister(handle, &first, &count, 0), 0);
        for (auto* e = static_cast<SjRegisterEntry*>(first); e != nullptr; e = e->next)
            line.records.push_back(*e);
        ASSERT_EQ(line.records.size(), text.size());
        EXPECT_EQ(count, int32_t(text.size()));
        ASSERT_EQ(HB_EndFontRegister(handle, nullptr, nullptr, nullptr), 0);
    }
    const SiImage page = run.finish();
    ASSERT_EQ(page.error, "");

    std::vector<RefereeInk> printed;
    for (const Line& line : lines) {
        std::vector<std::pair<int, int>> origins;
        for (size_t i = 0; i < line.records.size(); ++i) {
            const SjRegisterEntry& e = line.records[i];
            EXPECT_EQ(e.code, uint8_t(text[i]));
            EXPECT_EQ(e.corners[0], 600 + 150 * int(i));
            // Upright: the baseline lies between the ascent and descent lines at the run's y.
            EXPECT_LT(e.corners[1], int(line.y));
            EXPECT_GT(e.corners[7], int(line.y));
            origins.push_back({e.corners[0], int(line.y)});
        }
        printed.push_back(SI_BlackPixels(page, int(line.y) - 150, int(line.y) + 100));
        ASSERT_FALSE(printed.back().empty()) << line.face;
        FreeTypeFace face((std::string(kFolder) + line.file).c_str(), 100);
        ASSERT_TRUE(face.ok()) << line.file;
        const std::vector<uint32_t> characters(text.begin(), text.end());
        RefereeInk referee;
        ASSERT_TRUE(RefereePlace(face, characters, origins, 0.0, printed.back(), referee));
        EXPECT_EQ(RefereeAgreement(printed.back(), referee), "") << line.face;
    }
    // Each face's glyphs, not the other's: the proportional face's referee does not fit the
    // monospaced line.
    FreeTypeFace other((std::string(kFolder) + lines[1].file).c_str(), 100);
    std::vector<std::pair<int, int>> origins;
    for (const SjRegisterEntry& e : lines[0].records)
        origins.push_back({e.corners[0], int(lines[0].y)});
    RefereeInk wrong;
    ASSERT_TRUE(RefereePlace(other, std::vector<uint32_t>(text.begin(), text.end()), origins, 0.0, printed[0], wrong));
    EXPECT_NE(RefereeAgreement(printed[0], wrong), "");
}

// The sample page sets each character at its own advance, as an application measures it: FreeType's
// advance of the same face rounded to whole pixels.
TEST(CodeTextRoadTest, TheSamplePageMeasuresEachCharactersOwnAdvance)
{
    const std::string text = "iWm .Q";
    const struct {
        const char* face;
        const char* file;
        int32_t weight;
    } faces[] = {{"DejaVu Sans", "DejaVuSans.ttf", 400},
                 {"DejaVu Sans", "DejaVuSans-Bold.ttf", 700},
                 {"DejaVu Sans Mono", "DejaVuSansMono.ttf", 400}};
    for (const auto& f : faces) {
        FreeTypeFace referee((std::string(kFolder) + f.file).c_str(), 100);
        ASSERT_TRUE(referee.ok()) << f.file;
        const std::vector<float> advances = SJ_Advances(f.face, -100, f.weight, text);
        ASSERT_EQ(advances.size(), text.size()) << f.file;
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_NEAR(advances[i], referee.advance(uint8_t(text[i])), 0.5) << f.file << " '" << text[i] << "'";
    }
    const std::vector<float> sans = SJ_Advances("DejaVu Sans", -100, 400, "iW");
    ASSERT_EQ(sans.size(), 2u);
    EXPECT_LT(sans[0] * 2, sans[1]);
}

TEST(CodeTextRoadTest, TheSampleCodeTextPagePrintsAndPassesItsRegisterCheck)
{
    InkPageJob run;
    ASSERT_TRUE(run.open("page.prn")) << run.log;
    std::string log;
    EXPECT_TRUE(SJ_DrawPage(run.hb, run.handle, InkPageJob::job(), SjPageKind::CodeText, 0, run.calls, log)) << log;
    const SiImage page = run.finish();
    EXPECT_TRUE(run.calls.failures.empty()) << (run.calls.failures.empty() ? "" : run.calls.failures.begin()->first);
    EXPECT_GT(run.calls.calls["DrawCodeFont"], 10);
    ASSERT_EQ(page.error, "");
    // Every line left ink on its baseline's rows.
    for (const int y : {500, 700, 900, 1100, 1300, 1500, 1700, 1900, 2100})
        EXPECT_FALSE(SI_BlackPixels(page, y - 60, y).empty()) << y;
}

} // namespace
