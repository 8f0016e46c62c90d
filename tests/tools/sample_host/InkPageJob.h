// A job of one page on the linked decomposer for the text road tests: opened in a scratch
// directory with the sample job's blocks, its page started and filled in full black ink; at the
// end the page shown, the job closed and its stream decoded (jbigkit) into black pixels.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SampleJobLinked.h"
#include "StreamInspector.h"
#include "support/ScratchDir.h"

class InkPageJob {
public:
    // Opens the job and starts its page; false (with the reason in log) when a call failed.
    bool open(const std::string& name)
    {
        if (!dir_.ok())
            return false;
        paths = SJ_LinkedPaths(dir_.prefix(), name);
        handle = SJ_OpenJob(hb, SjSettings{}, paths, job(), calls, log);
        if (handle == nullptr)
            return false;
        HB_PageDescriptor descriptor;
        HB_PageParameter parameter;
        SJ_MakePageBlocks(job().settings, descriptor, parameter);
        const uint8_t ink[3] = {255, 255, 255};  // full ink, as the sample job counts it
        return HB_StartPage(handle, &descriptor, &job().spool, &parameter) == 0 &&
               HB_SetColorParameter(handle, &job().colour, nullptr, nullptr) == 0 && HB_SetDrawMode(handle, 2) == 0 &&
               HB_SetRopMode(handle, 1, 13) == 0 && HB_SetSolidColor(handle, 2, 3, ink) == 0;
    }
    // Shows and ends the page, closes the job and decodes its one page.
    SiImage finish()
    {
        EXPECT_EQ(HB_ShowPage(handle), 0);
        EXPECT_EQ(HB_EndPage(handle, 0), 0);
        EXPECT_TRUE(SJ_CloseJob(hb, handle, calls));
        handle = nullptr;
        std::ifstream in(paths.job, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const SiJob inspected = SI_InspectJob(bytes.data(), bytes.size());
        EXPECT_EQ(inspected.error, "");
        if (inspected.pages.size() != 1) {
            ADD_FAILURE() << inspected.pages.size() << " pages";
            return SiImage{};
        }
        SiImage page = SI_DecodePage(inspected.pages[0]);
        EXPECT_EQ(page.error, "");
        return page;
    }
    static SjJob& job()
    {
        static SjJob shared; // the colour block alone is 14 KiB
        return shared;
    }

    SjEntries hb = SJ_LinkedEntries();
    SjPaths paths;
    SjCalls calls;
    std::string log;
    HB_Handle handle = nullptr;

private:
    ScratchDir dir_;
};

// The black pixels of rows y0 .. y1 - 1 of a decoded page.
inline std::set<std::pair<int, int>> SI_BlackPixels(const SiImage& page, int y0 = 0, int y1 = 1 << 30)
{
    std::set<std::pair<int, int>> black;
    const size_t rowBytes = (size_t(page.width) + 7) / 8;
    for (uint32_t y = uint32_t(std::max(0, y0)); y < page.height && int(y) < y1; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
            if (page.bitmap[y * rowBytes + x / 8] & (0x80 >> (x % 8)))
                black.insert({int(x), int(y)});
    return black;
}
