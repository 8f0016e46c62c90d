// The font cache: the run form chosen when it is smaller than the bitmap, the face-name table,
// and glyphs handed back in the form they were stored in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FNT_FontCache.h"
#include "FntTestKit.h"
#include "PageManager/PM_Requests.h"

namespace {

// A raw image from rows of '#' and '.'.
struct RawGlyph {
    // Packs the rows into bits, most significant bit leftmost, with the width taken from the first
    // row. Column 10, for example, is bit 0x20 of byte 1 in its row. The image points into this
    // object's own vector, so the object must outlive every use of the image.
    explicit RawGlyph(const std::vector<std::string>& rows)
    {
        image.width = static_cast<uint16_t>(rows.empty() ? 0 : rows[0].size());
        image.height = static_cast<uint16_t>(rows.size());
        const int stride = (image.width + 7) / 8;
        // The extra byte keeps the buffer from being empty, so the bits pointer is valid even for
        // a glyph without rows.
        bits.assign(size_t(stride) * rows.size() + 1, 0);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] == '#')
                    bits[r * stride + c / 8] |= uint8_t(0x80 >> (c % 8));
        image.bytesPerRow = static_cast<uint16_t>(stride);
        image.bits = bits.data();
        image.kind = FNT_IMAGE_RAW;
        // Offsets other than zero let the tests see that they are carried over into the run form
        // and through the cache.
        image.xOffset = 2.0f;
        image.yOffset = -3.0f;
    }
    FntGlyphImage image{};
    std::vector<uint8_t> bits;
};

// Places single pixels on even columns, so the blank column between them makes each one a run of
// its own. A row takes width / 2 of them: at width 32, pixel 20 goes to row 20 / 16 = 1, column 2
// * 4 = 8. The number of runs may not exceed height * (width / 2).
std::vector<std::string> rowsWithRuns(int width, int height, int runs)
{
    std::vector<std::string> rows(height, std::string(width, '.'));
    for (int k = 0; k < runs; ++k)
        rows[k / (width / 2)][2 * (k % (width / 2))] = '#';
    return rows;
}

// The run image drawn back as rows of '#' and '.'.
std::vector<std::string> picture(const FntGlyphImage& image)
{
    std::vector<std::string> rows(image.height, std::string(image.width, '.'));
    // The runs of all rows lie in one array, so this index carries on from row to row while
    // rowCounts tells how many belong to each. The end column x1 is part of the run.
    int next = 0;
    for (int r = 0; r < image.height; ++r)
        for (int k = 0; k < image.rowCounts[r]; ++k, ++next)
            for (int x = image.runs[next].x0; x <= image.runs[next].x1; ++x)
                rows[r][x] = '#';
    return rows;
}

class FntFontCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture owns the arena and the cache only works in it, so TearDown destroys the
        // cache before it frees the memory.
        arena_ = std::aligned_alloc(16, FNT_GLYPH_ARENA_BYTES);
        cache_ = FNT_FontCache_Create(pool_.memory(), arena_, FNT_GLYPH_ARENA_BYTES);
        ASSERT_NE(cache_, nullptr);
    }
    void TearDown() override
    {
        FNT_FontCache_Destroy(cache_);
        std::free(arena_);
    }
    static FntGlyphKey faceKey(const std::string& face, uint8_t trail = 'A')
    {
        FntGlyphKey key{};
        key.faceLength = static_cast<uint8_t>(face.size());
        // The copy adds no terminator; the zeroed key supplies it for names shorter than the
        // field. The trail byte is what tells two glyphs of the same face apart here.
        face.copy(key.face, face.size());
        key.trailByte = trail;
        key.weight = 400;
        return key;
    }

    FntTestPool pool_;
    void* arena_ = nullptr;
    FntFontCache* cache_ = nullptr;
};

TEST_F(FntFontCacheTest, BitmapsBecomeRunsOnlyWhenTheRunsAreSmaller)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool runs;
        int runCount;
    };
    // The rows fit a limit of the bitmap's bytes divided by four, rounded down, which the run
    // count must stay below. 32 x 32 takes 128 bytes, limit 32, so 31 runs convert and 32 do not.
    // 40 x 3 takes 15 bytes, limit 3, so 2 runs convert. A blank 8 x 4 has 0 runs under a limit of
    // 1.
    const Case cases[] = {
        {"8 x 4 with ink: limit 1", {"..##....", "........", "........", "........"}, false, 0},
        {"8 x 4 blank", {"........", "........", "........", "........"}, true, 0},
        {"16 x 1 under 4 bytes: limit 0", {"...#............"}, false, 0},
        {"32 x 32, 31 runs", rowsWithRuns(32, 32, 31), true, 31},
        {"32 x 32, 32 runs", rowsWithRuns(32, 32, 32), false, 0},
        {"40 x 3 odd height, limit 3", {"###.....##..............................", "", ""}, true, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows = c.rows;
        // Rows given as empty strings are filled up to the first row's width, because the picture
        // drawn back has full rows and is compared with these.
        for (auto& r : rows)
            r.resize(rows[0].size(), '.');
        RawGlyph raw(rows);
        FntGlyphImage runs = FNT_BitmapToRuns(pool_.memory(), &raw.image);
        EXPECT_EQ(runs.rowCounts != nullptr, c.runs) << c.what;
        // Null row counts mean that the bitmap was not converted, so there is nothing to compare
        // or free.
        if (runs.rowCounts == nullptr)
            continue;
        EXPECT_EQ(runs.runCount, c.runCount) << c.what;
        // The row counts are padded to an even number of entries: 3 rows give 4, and the spare one
        // must be 0.
        EXPECT_EQ(runs.rowEntries, raw.image.height + raw.image.height % 2) << c.what;
        // In a run image the low byte of this field holds the format mark and not a row length.
        EXPECT_EQ(runs.bytesPerRow & 0xFF, FNT_RUN_FORMAT);
        EXPECT_EQ(runs.xOffset, 2.0f);
        EXPECT_EQ(runs.yOffset, -3.0f);
        EXPECT_EQ(picture(runs), rows) << c.what;
        if (raw.image.height % 2 != 0) {
            EXPECT_EQ(runs.rowCounts[raw.image.height], 0) << c.what;
        }
        // The run form was allocated from the pool, so it has to go back to the same pool.
        FNT_FreeRuns(pool_.memory(), &runs);
    }
}

TEST_F(FntFontCacheTest, StoredGlyphsComeBackInTheirStoredForm)
{
    // Runs stored from a raw image with few runs; the raw form of an inky small glyph.
    const std::vector<std::string> wideRows = {"################################", "", "", "", "", "", "",
                                               "################################"};
    std::vector<std::string> padded = wideRows;
    for (auto& r : padded)
        r.resize(32, '.');
    // 32 x 8 takes 32 bytes, limit 8, so its 2 runs are stored as runs. The small glyph takes 2
    // bytes, limit 0, and stays raw.
    RawGlyph wide(padded);
    RawGlyph small({"#.#.#.#.", ".#.#.#.#"});
    const FntGlyphKey wideKey = faceKey("Serif", 'W');
    const FntGlyphKey smallKey = faceKey("Serif", 's');
    FntGlyphImage out{};
    ASSERT_EQ(FNT_FontCache_Insert(cache_, &wideKey, &wide.image, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_RUNS);
    ASSERT_EQ(FNT_FontCache_Insert(cache_, &smallKey, &small.image, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_RAW);

    FntGlyphImage found{};
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &wideKey, &found), 0);
    ASSERT_EQ(found.kind, FNT_IMAGE_RUNS);
    EXPECT_EQ(found.runCount, 2);
    EXPECT_EQ(found.xOffset, 2.0f);
    EXPECT_EQ(picture(found), padded);
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &smallKey, &found), 0);
    ASSERT_EQ(found.kind, FNT_IMAGE_RAW);
    EXPECT_EQ(found.height, 2);
    // The pattern #.#.#.#. is 10101010 in binary, 0xAA, and the second row is its complement,
    // 0x55.
    EXPECT_EQ(found.bits[0], 0xAA);
    EXPECT_EQ(found.bits[1], 0x55);
    // A run form of the same key is found before the raw form.
    FntGlyphImage runs{};
    // A run image built by hand with one row and no run data. Its height of 1 tells it from the
    // raw entry of height 2 stored under the same key.
    runs.width = 8;
    runs.height = 1;
    runs.rowEntries = 0;
    runs.kind = FNT_IMAGE_RUNS;
    ASSERT_EQ(FNT_FontCache_Insert(cache_, &smallKey, &runs, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_RUNS);
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &smallKey, &found), 0);
    EXPECT_EQ(found.kind, FNT_IMAGE_RUNS);
    EXPECT_EQ(found.height, 1);
    // Another glyph of the face is a miss.
    const FntGlyphKey missing = faceKey("Serif", 'q');
    // A miss is no error: the call returns 0 and only the kind says that nothing was found. The 1
    // returned below stands for a missing argument.
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &missing, &found), 0);
    EXPECT_EQ(found.kind, FNT_IMAGE_NONE);
    EXPECT_EQ(FNT_FontCache_Lookup(nullptr, &missing, &found), 1);
    EXPECT_EQ(FNT_FontCache_Insert(cache_, &missing, nullptr, &found), 1);
}

TEST_F(FntFontCacheTest, FaceNamesMatchOnTheNewNamesLengthAndTheLengthKeepsTheirGlyphsApart)
{
    FntGlyphImage out{};
    const FntGlyphKey longer = faceKey("Courier New");
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &longer, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_NONE);
    // The lookup missed, yet it entered the face in the table, so asking for a glyph is enough to
    // take a slot.
    EXPECT_EQ(cache_->faceCount, 1);
    // "Courier" equals the first bytes of "Courier New": the same index, no new slot.
    const FntGlyphKey prefix = faceKey("Courier");
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &prefix, &out), 0);
    EXPECT_EQ(cache_->faceCount, 1);
    // The same index, not the same glyphs: the name's length is part of the key.
    RawGlyph glyph({"##......", "........", "........", "........"});
    ASSERT_EQ(FNT_FontCache_Insert(cache_, &longer, &glyph.image, &out), 0);
    ASSERT_EQ(out.kind, FNT_IMAGE_RAW);
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &longer, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_RAW);
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &prefix, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_NONE);
    const FntGlyphKey other = faceKey("Arial");
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &other, &out), 0);
    EXPECT_EQ(cache_->faceCount, 2);
    // Names lie in slots of fixed size, so the second one starts FNT_FACE_BYTES into the table.
    EXPECT_EQ(std::string(cache_->faces + FNT_FACE_BYTES), "Arial");
}

TEST_F(FntFontCacheTest, AFaceBeyondTheTableIsNotCached)
{
    FntGlyphImage out{};
    // The names all have the same length, so none is the beginning of another and each lookup
    // takes a new slot.
    for (int i = 0; i < FNT_FACE_SLOTS; ++i) {
        const FntGlyphKey key = faceKey("Face" + std::to_string(1000 + i));
        ASSERT_EQ(FNT_FontCache_Lookup(cache_, &key, &out), 0);
    }
    ASSERT_EQ(cache_->faceCount, FNT_FACE_SLOTS);
    const FntGlyphKey extra = faceKey("Face9999");
    RawGlyph glyph({"##......", "........", "........", "........"});
    // With the table full the insert still returns 0. Callers have to look at the kind, which says
    // that no cached image came back.
    ASSERT_EQ(FNT_FontCache_Insert(cache_, &extra, &glyph.image, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_NONE);
    ASSERT_EQ(FNT_FontCache_Lookup(cache_, &extra, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_NONE);
    EXPECT_EQ(cache_->faceCount, FNT_FACE_SLOTS);
    // Faces in the table are still cached.
    const FntGlyphKey known = faceKey("Face1000");
    ASSERT_EQ(FNT_FontCache_Insert(cache_, &known, &glyph.image, &out), 0);
    EXPECT_EQ(out.kind, FNT_IMAGE_RAW);
}

} // namespace
