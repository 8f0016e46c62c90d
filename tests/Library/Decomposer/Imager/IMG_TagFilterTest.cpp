// The tag filter: one display-list object per outermost bracket with the tag its kind
// computes, nothing while a clip is built, and the two-bit filter's tags.
#include <gtest/gtest.h>

#include "ImgShapeFixture.h"
#include "ImgHeapUnits.h"

namespace {

class TagFilterTest : public ImgShapeFixture {
protected:
    int32_t begin(int32_t kind = IMG_TAG_GRAPHICS)
    {
        const IMG_TagRequest request{kind, 0, nullptr, nullptr};
        return IMG_TagFilter_BeginObject(tagFilter, &recorder.pmi, &request);
    }
    int32_t end() { return IMG_TagFilter_EndObject(tagFilter, &recorder.pmi); }
};

}  // namespace

TEST_F(TagFilterTest, NestedObjectsShareTheOutermostBracket)
{
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(begin(3), 0);
    EXPECT_EQ(begin(1), 0);  // an inner object: no second object, no second tag
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(taken(), (Strings{"start 3"}));
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(taken(), (Strings{"end"}));
    // An end without its begin closes nothing and puts the bracket out of step until it is
    // reset.
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(begin(), -1);
    EXPECT_EQ(end(), -1);
    EXPECT_TRUE(taken().empty());
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(begin(2), 0);
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(taken(), (Strings{"start 2", "end"}));
}

TEST_F(TagFilterTest, NothingIsBracketedWhileDisabled)
{
    ASSERT_EQ(IMG_TagFilter_Disable(tagFilter), 0);
    EXPECT_EQ(begin(), 0);
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(end(), 0);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(tagFilter->beginCount, 0);
}

TEST_F(TagFilterTest, TheTwoBitTagIsTheRequestsKindWhateverTheFixedTagOrBrush)
{
    ASSERT_EQ(IMG_TagFilter_StartFixedTag(tagFilter, 3), 0);
    ASSERT_EQ(IMG_TagFilter_SetBrushKind(tagFilter, 4), 0);
    for (int32_t kind : {1, 2, 3, 7}) {
        const IMG_TagRequest request{kind, 1, &gc, nullptr};
        int32_t tag = 0;
        EXPECT_EQ(tagFilter->computeTag(tagFilter, &request, &tag), 0);
        EXPECT_EQ(tag, kind);
    }
    EXPECT_EQ(IMG_TagFilter_EndFixedTag(tagFilter), 0);
    EXPECT_EQ(tagFilter->fixedTag, 0);
    // A refusal of the interface fails the object.
    recorder.pmi.startDrawing = [](IMG_PageManagerInterface*, int32_t) { return -1; };
    ASSERT_EQ(IMG_TagFilter_Enable(tagFilter), 0);
    EXPECT_EQ(begin(), -1);
    EXPECT_EQ(tagFilter->beginCount, 0);
}

TEST_F(TagFilterTest, AFilterWithoutAnInterfaceIsNotMadeAndLeavesNoMemoryBehind)
{
    const int32_t free = ImgFreeUnits(heap.memory());
    EXPECT_EQ(IMG_TagFilter2Bit_New(&context, nullptr), nullptr);
    EXPECT_EQ(IMG_TagFilter2Bit_New(nullptr, &recorder.pmi), nullptr);
    EXPECT_EQ(ImgFreeUnits(heap.memory()), free);
    EXPECT_EQ(IMG_TagFilter_Init(nullptr, &context, &recorder.pmi), -1);
    EXPECT_EQ(IMG_TagFilter_Enable(nullptr), -1);
    EXPECT_EQ(IMG_TagFilter_SetBrushKind(nullptr, 1), -1);
}
