// The pattern painters tile a span with whole copies and combine and classify it word by word;
// here every painter is held to a model that takes each pixel on its own: the tile pixel at
// page (x, y), the operation's truth table bit by bit, the class rule pixel by pixel. Spans
// start before, at and after the pattern's phase, cross class-map words at odd places, and are
// shorter and longer than the tile; destinations hold the pattern's own colours (so the AND
// rule meets its source) and words with bits above the colour mask.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PageManager/PM_DisplayList.h"
#include "Renderer/RND_ClassMap.h"
#include "Renderer/RND_DLRasterSupport.h"
#include "Renderer/RND_DLRenderer.h"
#include "Renderer/RND_Painters.h"

namespace {

constexpr int32_t kRowPixels = 112;  // seven class-map words
constexpr uint32_t kColourMask = 0x00FFFFFF;

// Result bit = code bit (4 p + 2 s + d), one minterm at a time.
uint32_t ModelRop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (uint32_t index = 0; index < 8; ++index) {
        if (((code >> index) & 1) == 0)
            continue;
        out |= ((index & 4) != 0 ? p : ~p) & ((index & 2) != 0 ? s : ~s) & ((index & 1) != 0 ? d : ~d);
    }
    return out;
}

uint32_t ModelRop2(uint32_t code, uint32_t s, uint32_t d)
{
    return code >= 16 ? d : ModelRop3(code | (code << 4), 0, s, d);
}

struct Geometry {
    uint16_t width, height;
    int16_t x, y;  // the pattern's phase
};

// Tiles of one pixel, of a few, of 8 x 8, wider than some spans, wider than the row.
const Geometry kGeometries[] = {{1, 1, 0, 0}, {3, 2, 2, 1}, {8, 8, 0, 0},  {8, 8, 5, 3},
                                {13, 3, 7, 2}, {40, 2, 39, 0}, {120, 1, 61, 0}};

struct Span {
    int32_t x0, x1;
};

const Span kSpans[] = {{0, kRowPixels - 1}, {1, 16}, {15, 16}, {17, 100}, {33, 33}, {50, 54}, {3, 95}, {64, 111}};

// A pattern record and its tile, kind 0 (transparent mask), 1 (two-colour mask) or 2 (pixels of
// pixelBytes each).
struct Pattern {
    PmPatternRaster record{};
    std::vector<uint8_t> tile;
    uint32_t set = 0, unset = 0;

    Pattern(uint8_t kind, const Geometry& g, uint8_t code, size_t pixelBytes, std::mt19937& random)
    {
        tile.resize(size_t(g.width) * g.height * (kind == 2 ? pixelBytes : 1));
        for (uint8_t& b : tile)
            b = kind == 2 ? uint8_t(random()) : (random() % 3 == 0 ? uint8_t(random()) : 0xFF);
        set = random() & kColourMask;
        unset = random() & kColourMask;
        record.head = PmRaster{PM_RASTER_PATTERN, kind, 0, code, g.x, g.y, g.width, g.height};
        std::memcpy(record.foreground, &set, 4);
        std::memcpy(record.background, &unset, 4);
        record.pixels = tile.data();
    }
    uint64_t source() const { return reinterpret_cast<uintptr_t>(&record); }

    // The tile's pixel at page (x, y) in pixelBytes, and whether a mask kind sets it.
    uint32_t at(int32_t x, int32_t y, size_t pixelBytes, bool* isSet) const
    {
        const int32_t w = record.head.width, h = record.head.height;
        const int32_t column = ((x - record.head.x) % w + w) % w;
        const int32_t line = ((y - record.head.y) % h + h) % h;
        const size_t index = size_t(line) * size_t(w) + size_t(column);
        if (record.head.pixelKind == 2) {
            uint32_t value = 0;
            std::memcpy(&value, &tile[index * pixelBytes], pixelBytes);
            *isSet = true;
            return value;
        }
        *isSet = tile[index] == 0xFF;
        return *isSet ? set : unset;
    }
};

// A renderer record with what the painters touch, and a row of pixels and classes.
struct Painting {
    RndDLRenderer r{};
    std::vector<uint32_t> rows[3];
    std::vector<uint32_t> classMap = std::vector<uint32_t>(kRowPixels / 16 + 4);
    std::vector<uint8_t> mask = std::vector<uint8_t>(kRowPixels);
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kRowPixels);
    std::vector<uint32_t> classes = std::vector<uint32_t>(kRowPixels);

    Painting()
    {
        for (int i = 0; i < 3; ++i) {
            rows[i].assign(kRowPixels, 0xDEADBEEF);
            r.workRows[i] = rows[i].data();
        }
        r.patternMask = mask.data();
        r.classMap = reinterpret_cast<uint8_t*>(classMap.data());
        r.dlColourMask = kColourMask;
        r.fillMask = kColourMask;
        r.width = kRowPixels;
    }
    // Pixels drawn from the pattern's own colours, other colours and words with high bits set;
    // classes at random.
    void fill(std::mt19937& random, const Pattern& p, int32_t y, size_t pixelBytes)
    {
        RND_ClassMap_Clear(classMap.data(), kRowPixels);
        for (int32_t x = 0; x < kRowPixels; ++x) {
            bool isSet = false;
            const uint32_t choice = random() % 5;
            uint32_t value = choice == 0   ? p.at(x, y, pixelBytes, &isSet)
                             : choice == 1 ? p.set
                             : choice == 2 ? random()
                                           : random() & kColourMask;
            if (pixelBytes == 1)
                value &= 0xFF;
            pixels[size_t(x)] = value;
            classes[size_t(x)] = random() % 4;
            RND_ClassMap_Fill(classMap.data(), x, x, classes[size_t(x)]);
        }
    }
    uint8_t* row() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    // A one-byte row packed from the low bytes of pixels, and back.
    void packBytes()
    {
        std::vector<uint8_t> bytes(kRowPixels * 4);
        for (int32_t x = 0; x < kRowPixels; ++x)
            bytes[size_t(x)] = uint8_t(pixels[size_t(x)]);
        std::memcpy(pixels.data(), bytes.data(), bytes.size());
    }
    void unpackBytes()
    {
        std::vector<uint8_t> bytes(kRowPixels * 4);
        std::memcpy(bytes.data(), pixels.data(), bytes.size());
        for (int32_t x = 0; x < kRowPixels; ++x)
            pixels[size_t(x)] = bytes[size_t(x)];
    }
};

// What a painter left against what the model wants, pixel by pixel and class by class; an empty
// string when they agree.
std::string Differences(const Painting& painted, const std::vector<uint32_t>& pixels,
                        const std::vector<uint32_t>& classes)
{
    std::ostringstream out;
    for (int32_t x = 0; x < kRowPixels; ++x) {
        const uint32_t got = painted.pixels[size_t(x)];
        const uint32_t gotClass = RND_ClassMap_At(painted.classMap.data(), x);
        if (got != pixels[size_t(x)] || gotClass != classes[size_t(x)]) {
            out << "x " << x << ": pixel " << std::hex << got << " class " << gotClass << ", want "
                << pixels[size_t(x)] << " class " << classes[size_t(x)];
            return out.str();
        }
    }
    return {};
}

// The class of a pixel the rule of code hits.
uint32_t ChangedClass(uint32_t code, int32_t fallbackTaken, uint32_t before, uint32_t objectClass, bool andRule)
{
    if (fallbackTaken == 0 && code == 6)
        return before ^ objectClass;
    return andRule ? 0 : objectClass;
}

struct Variant {
    int32_t fallbackTaken;
    int32_t objectClass;  // -1 leaves classes alone
};

const Variant kVariants[] = {{0, 1}, {0, 2}, {1, 3}, {0, -1}};

}  // namespace

// Every two-operand code (and codes of 16 or more, which leave the destination), every kind.
TEST(RndPatternRowTest, PatternsUnderEveryTwoOperandCodePaintWhatPixelByPixelGives)
{
    std::mt19937 random(138);
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code <= 17; ++code)
        codes.push_back(code);
    codes.push_back(255);
    for (const uint32_t code : codes)
        for (uint8_t kind = 0; kind <= 2; ++kind)
            for (const Geometry& g : kGeometries)
                for (const Span& span : kSpans)
                    for (const Variant& v : kVariants)
                        for (int32_t y : {0, 5}) {
                            const Pattern pattern(kind, g, uint8_t(code), 4, random);
                            Painting painting;
                            painting.r.fallbackTaken = v.fallbackTaken;
                            painting.fill(random, pattern, y, 4);
                            std::vector<uint32_t> want = painting.pixels;
                            std::vector<uint32_t> wantClasses = painting.classes;
                            for (int32_t x = span.x0; x <= span.x1; ++x) {
                                bool isSet = false;
                                const uint32_t s = pattern.at(x, y, 4, &isSet);
                                const uint32_t d = want[size_t(x)];
                                uint32_t& c = wantClasses[size_t(x)];
                                if (code == 12) {
                                    if (kind != 0 || isSet)
                                        want[size_t(x)] = s;
                                    if (v.objectClass >= 0)
                                        c = uint32_t(v.objectClass);
                                    continue;
                                }
                                // A transparent pattern meets only its set pixels and has no
                                // source row for the AND rule to compare with.
                                const uint32_t t = (kind == 0 && !isSet ? d : ModelRop2(code, s, d)) & kColourMask;
                                const bool andRule = kind != 0 && v.fallbackTaken == 0 && code == 8;
                                const bool hit = andRule ? t == (s & kColourMask) : t != d;
                                if (hit && v.objectClass >= 0)
                                    c = ChangedClass(code, v.fallbackTaken, c, uint32_t(v.objectClass), andRule);
                                want[size_t(x)] = t;
                            }
                            ASSERT_EQ(RND_PaintRopPattern(&painting.r, pattern.source(), y, span.x0, span.x1,
                                                          painting.row(), v.objectClass),
                                      0);
                            ASSERT_EQ(Differences(painting, want, wantClasses), "")
                                << "code " << code << " kind " << int(kind) << " tile " << g.width << "x"
                                << g.height << " phase " << g.x << "," << g.y << " row " << y << " span "
                                << span.x0 << "-" << span.x1 << " fallback " << v.fallbackTaken << " class "
                                << v.objectClass;
                        }
}

// An operation that leaves the destination (a code of 16 or more) over a row of colour bits
// alone changes no pixel and no class; a word with bits above the colour, at the span's start,
// in its middle or in its last pixels, loses them and takes the object's class, and only it.
TEST(RndPatternRowTest, AnOperationThatLeavesTheDestinationChangesOnlyWordsWithBitsAboveTheColour)
{
    std::mt19937 random(140);
    const Span span{3, 100};
    for (const uint32_t code : {16u, 200u, 255u})
        for (int painter = 0; painter < 4; ++painter)  // solid, then pattern kinds 0, 1, 2
            for (const int32_t high : {-1, 3, 4, 50, 98, 100}) {
                const Pattern pattern(uint8_t(painter == 0 ? 0 : painter - 1), kGeometries[3], uint8_t(code), 4,
                                      random);
                Painting painting;
                painting.fill(random, pattern, 0, 4);
                for (uint32_t& pixel : painting.pixels)
                    pixel &= kColourMask;
                if (high >= 0)
                    painting.pixels[size_t(high)] |= 0x5A000000;
                std::vector<uint32_t> want = painting.pixels;
                std::vector<uint32_t> wantClasses = painting.classes;
                if (high >= 0) {
                    want[size_t(high)] &= kColourMask;
                    wantClasses[size_t(high)] = 2;
                }
                const int32_t result =
                    painter == 0 ? RND_PaintRopSolid(&painting.r, uint64_t{code} << 24 | 0x123456, 0, span.x0,
                                                     span.x1, painting.row(), 2)
                                 : RND_PaintRopPattern(&painting.r, pattern.source(), 0, span.x0, span.x1,
                                                       painting.row(), 2);
                ASSERT_EQ(result, 0);
                ASSERT_EQ(Differences(painting, want, wantClasses), "")
                    << "code " << code << " painter " << painter << " high bits at " << high;
            }
}

// Copied patterns into four-byte and one-byte rows (a four-byte tile converted to one byte).
TEST(RndPatternRowTest, CopiedPatternsPaintWhatPixelByPixelGivesInBothPixelSizes)
{
    std::mt19937 random(139);
    for (const size_t pixelBytes : {size_t{4}, size_t{1}})
        for (uint8_t kind = 0; kind <= 2; ++kind)
            for (const Geometry& g : kGeometries)
                for (const Span& span : kSpans)
                    for (const int32_t objectClass : {-1, 2})
                        for (int32_t y : {0, 1, 7}) {
                            Pattern pattern(kind, g, 12, pixelBytes, random);
                            if (pixelBytes == 1) {
                                pattern.set &= 0xFF;
                                pattern.unset &= 0xFF;
                            }
                            Painting painting;
                            painting.fill(random, pattern, y, pixelBytes);
                            std::vector<uint32_t> want = painting.pixels;
                            std::vector<uint32_t> wantClasses = painting.classes;
                            for (int32_t x = span.x0; x <= span.x1; ++x) {
                                bool isSet = false;
                                const uint32_t s = pattern.at(x, y, pixelBytes, &isSet);
                                if (kind != 0 || isSet)
                                    want[size_t(x)] = s;
                                if (objectClass >= 0)
                                    wantClasses[size_t(x)] = uint32_t(objectClass);
                            }
                            int32_t result = 0;
                            if (pixelBytes == 4) {
                                result = RND_PaintPattern32(&painting.r, pattern.source(), y, span.x0, span.x1,
                                                            painting.row(), objectClass);
                            } else {
                                painting.packBytes();
                                result = RND_PaintPattern8(&painting.r, pattern.source(), y, span.x0, span.x1,
                                                           painting.row(), objectClass);
                                painting.unpackBytes();
                            }
                            ASSERT_EQ(result, 0);
                            ASSERT_EQ(Differences(painting, want, wantClasses), "")
                                << pixelBytes << "-byte kind " << int(kind) << " tile " << g.width << "x" << g.height
                                << " phase " << g.x << "," << g.y << " row " << y << " span " << span.x0 << "-"
                                << span.x1 << " class " << objectClass;
                        }
}

// An image row through a pattern under every three-operand code: a transparent pattern's unset
// pixels are all ones.
TEST(RndPatternRowTest, ImagesThroughAPatternUnderEveryThreeOperandCodePaintWhatPixelByPixelGives)
{
    std::mt19937 random(140);
    std::vector<uint32_t> imageRow(kRowPixels);
    for (uint32_t code = 0; code < 256; ++code)
        for (uint8_t kind = 0; kind <= 2; ++kind)
            for (const Geometry& g : {kGeometries[1], kGeometries[3], kGeometries[5]})
                for (const Span& span : {kSpans[0], kSpans[2], kSpans[3], kSpans[6]}) {
                    constexpr int32_t y = 3;
                    Pattern pattern(kind, g, uint8_t(code), 4, random);
                    for (uint32_t& w : imageRow)
                        w = random() % 4 == 0 ? pattern.set : random();
                    PmImageRaster image{};
                    image.head = PmRaster{PM_RASTER_IMAGE, 16, 0, uint8_t(code), 0, y, kRowPixels, 1};
                    image.sourceWidth = kRowPixels;
                    image.sourceHeight = 1;
                    image.pattern = &pattern.record;
                    RndImageCache cache{};
                    cache.image = &image;
                    cache.rows = reinterpret_cast<uint8_t*>(imageRow.data());
                    cache.pixelSize = 4;
                    cache.xScale = 1.0;
                    cache.yScale = 1.0;
                    image.reserved = &cache;
                    Painting painting;
                    painting.fill(random, pattern, y, 4);
                    std::vector<uint32_t> want = painting.pixels;
                    std::vector<uint32_t> wantClasses = painting.classes;
                    for (int32_t x = span.x0; x <= span.x1; ++x) {
                        bool isSet = false;
                        uint32_t p = pattern.at(x, y, 4, &isSet);
                        if (kind == 0 && !isSet)
                            p = 0xFFFFFFFF;
                        const uint32_t d = want[size_t(x)];
                        const uint32_t t = ModelRop3(code, p, imageRow[size_t(x)], d) & kColourMask;
                        if (t != d)
                            wantClasses[size_t(x)] = 1;
                        want[size_t(x)] = t;
                    }
                    ASSERT_EQ(RND_PaintRopImage(&painting.r, reinterpret_cast<uintptr_t>(&image), y, span.x0,
                                                span.x1, painting.row(), 1),
                              0);
                    ASSERT_EQ(Differences(painting, want, wantClasses), "")
                        << "code " << code << " kind " << int(kind) << " tile " << g.width << "x" << g.height
                        << " span " << span.x0 << "-" << span.x1;
                }
}

// On a pixel row the raster-operation painters keep the columns found to hold only colour bits:
// an operation that leaves the destination reads none of them again (a word planted there with
// high bits is not looked at), reads what lies beyond and widens what it keeps, and an
// operation that writes forgets them, so the planted word is then seen.
TEST(RndPatternRowTest, ColumnsKnownToHoldOnlyColourAreNotReadAgainUntilTheRowIsWritten)
{
    std::mt19937 random(141);
    for (int painter = 0; painter < 2; ++painter) {  // solid, then an opaque pattern
        SCOPED_TRACE(painter == 0 ? "solid" : "pattern");
        const Pattern leaves(1, kGeometries[3], 16, 4, random);
        const Pattern writes(1, kGeometries[3], 6, 4, random);
        Painting painting;
        painting.fill(random, leaves, 0, 4);
        for (uint32_t& pixel : painting.pixels)
            pixel &= kColourMask;
        auto paint = [&](const Pattern& p, int32_t x0, int32_t x1) {
            const uint64_t code = p.record.head.code;
            return painter == 0 ? RND_PaintRopSolid(&painting.r, code << 24 | 0x123456, 0, x0, x1, painting.row(), 2)
                                : RND_PaintRopPattern(&painting.r, p.source(), 0, x0, x1, painting.row(), 2);
        };
        painting.r.withinRow = painting.row();
        painting.r.withinX0 = 1;
        painting.r.withinX1 = 0;
        ASSERT_EQ(paint(leaves, 10, 60), 0);
        painting.pixels[30] |= 0x5A000000;
        std::vector<uint32_t> want = painting.pixels;
        const std::vector<uint32_t> wantClasses = painting.classes;
        ASSERT_EQ(paint(leaves, 20, 50), 0);
        ASSERT_EQ(paint(leaves, 55, 90), 0);
        painting.pixels[70] |= 0x5A000000;
        want[70] |= 0x5A000000;
        ASSERT_EQ(paint(leaves, 40, 80), 0);
        EXPECT_EQ(Differences(painting, want, wantClasses), "") << "read again";
        EXPECT_EQ(painting.r.withinX0, 10);
        EXPECT_EQ(painting.r.withinX1, 90);

        ASSERT_EQ(paint(writes, 0, 5), 0);
        EXPECT_GT(painting.r.withinX0, painting.r.withinX1);
        want = painting.pixels;
        std::vector<uint32_t> wantAfter(static_cast<size_t>(kRowPixels), 0u);
        for (int32_t x = 0; x < kRowPixels; ++x)
            wantAfter[size_t(x)] = RND_ClassMap_At(painting.classMap.data(), x);
        want[30] &= kColourMask;
        wantAfter[30] = 2;
        ASSERT_EQ(paint(leaves, 20, 50), 0);
        EXPECT_EQ(Differences(painting, want, wantAfter), "") << "not seen after a write";
    }
}
