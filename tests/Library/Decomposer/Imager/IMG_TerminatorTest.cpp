// The terminator: what it does to image records before the image shapes, and the chain it
// ends.
#include <gtest/gtest.h>

#include "IMG_ImageRecords.h"
#include "IMG_Page.h"
#include "IMG_Terminator.h"
#include "ImagerFixture.h"

namespace {

class TerminatorTest : public imgtest::ImagerTest {
public:
    void SetUp() override
    {
        ImagerTest::SetUp();
        ASSERT_EQ(startPage(), 0);
    }
    // The terminator is the last filter of the page's chain.
    IMG_CommandFilter* terminator() const
    {
        IMG_CommandFilter* f = processor()->head;
        while (f->next != nullptr)
            f = f->next;
        return f;
    }
    // Straight to the terminator: the RopReduction filter ahead of it holds back the ROPs
    // that open an idiom.
    void setRop(int32_t kind, int32_t value)
    {
        IMG_CommandFilter* t = terminator();
        ASSERT_EQ(t->SetRopMode(t, kind, value), 0);
    }
};

IMG_ImageRecord smoothImage()
{
    IMG_ImageRecord r{};
    r.collapse = 1;
    r.smoothReduce = 1;
    r.smoothEnlarge = 1;
    r.smoothReduceParam = 5;
    return r;
}

IMG_ImageMaskRecord smoothMask()
{
    IMG_ImageMaskRecord r{};
    r.collapse = 1;
    r.reduce = 1;
    r.maskSmoothReduce = 1;
    r.maskSmoothEnlarge = 1;
    r.maskSmoothReduceParam = 3;
    r.maskSmoothEnlargeParam = 0x40;
    return r;
}

}  // namespace

TEST_F(TerminatorTest, ImageRecordsLoseTheirSmoothingUnderANonCopyRop)
{
    // The image's scales of 0 refuse its shape and the mask's record places it nowhere, so
    // nothing is drawn; either way the record was adjusted first.
    const uint8_t data[4] = {};
    struct Case {
        int32_t kind, value;
        bool copy;
    };
    for (const Case& c : {Case{1, 0x66, false}, Case{0, 13, true}, Case{1, 204, true}, Case{0, 7, false}}) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.value);
        setRop(c.kind, c.value);
        IMG_CommandFilter* t = terminator();
        IMG_ImageRecord image = smoothImage();
        EXPECT_EQ(t->DrawImage(t, &image, nullptr, nullptr, data, nullptr), -1);
        EXPECT_EQ(image.collapse, c.copy ? 1 : 0);
        EXPECT_EQ(image.smoothReduce, c.copy ? 1 : 0);
        EXPECT_EQ(image.smoothEnlarge, c.copy ? 1 : 0);
        EXPECT_EQ(image.smoothReduceParam, 5);  // the processor's business, not the terminator's
        IMG_ImageMaskRecord mask = smoothMask();
        EXPECT_EQ(t->DrawImageMask(t, &mask, data), 0);
        EXPECT_EQ(mask.reduce, 0);  // never averaged
        EXPECT_EQ(mask.collapse, c.copy ? 1 : 0);
        EXPECT_EQ(mask.maskSmoothReduce, c.copy ? 1 : 0);
        EXPECT_EQ(mask.maskSmoothEnlarge, c.copy ? 1 : 0);
        EXPECT_EQ(mask.maskSmoothReduceParam, c.copy ? 3 : 0);
        EXPECT_EQ(mask.maskSmoothEnlargeParam, c.copy ? 0x40 : 0);
    }
}

TEST_F(TerminatorTest, AnImageWithDataAndAFileIsRefusedBeforeItsRecordIsTouched)
{
    setRop(1, 0x66);
    IMG_CommandFilter* t = terminator();
    const uint8_t data[4] = {};
    IMG_ImageRecord image = smoothImage();
    EXPECT_EQ(t->DrawImage(t, &image, nullptr, nullptr, data, "file"), -1);
    EXPECT_EQ(image.collapse, 1);
    EXPECT_EQ(image.smoothReduce, 1);
}

TEST_F(TerminatorTest, TheTerminatorEndsTheChainAndNeedsItsPage)
{
    IMG_CommandFilter* t = terminator();
    EXPECT_EQ(t->next, nullptr);
    EXPECT_EQ(t->pageNumber, 1);
    EXPECT_EQ(IMG_CommandFilter_FlushChain(t), 0);
    EXPECT_EQ(IMG_CommandFilterTerminator_New(&job_->context, nullptr, 0), nullptr);
    EXPECT_EQ(IMG_CommandFilterTerminator_New(nullptr, processor()->page, 0), nullptr);
    // A terminator without a context refuses everything it is given.
    IMG_JobContext* context = t->context;
    t->context = nullptr;
    EXPECT_EQ(t->SetCapStyle(t, 1), -1);
    EXPECT_EQ(t->SetRopMode(t, 0, 13), -1);
    EXPECT_EQ(t->DrawRectangle(t, {0, 0}, {1, 1}, 1), -1);
    EXPECT_EQ(t->EndPage(t), -1);
    t->context = context;
    EXPECT_EQ(t->SetCapStyle(t, 1), 0);
    EXPECT_EQ(processor()->page->graphicsContext.capStyle, 1);
}
