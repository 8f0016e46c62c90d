// The image and pattern transfer: mapping, kernel choice, nearest-sample and box-averaging
// kernels, memory and file sources and the output file. ImageMagick referees the eight
// orientation classes; a plain per-pixel walk written here referees the scaled kernels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "IMG_ImageTransfer.h"
#include "IMG_Job.h"
#include "support/MagickReferee.h"
#include "support/RandomBytes.h"
#include "support/ScratchDir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Kernel = IMG_TransferKernel;

// A transfer of an 8-bit source into an 8-bit destination buffer under the matrix.
IMG_ImageTransfer byteTransfer(const IMG_Matrix& m, const Bytes& source, uint16_t width, uint16_t height,
                               Bytes& destination, uint16_t destinationWidth, uint16_t destinationHeight)
{
    // The record only borrows: it keeps addresses of the matrix, the source bytes and the
    // destination bytes, so the caller's objects must outlive it. Callers change single fields
    // afterwards to build the case they need.
    IMG_ImageTransfer t{};
    t.matrix = &m;
    t.colorKind = IMG_SOURCE_GRAY;
    t.sourceDepth = 8;
    t.sourceWidth = width;
    t.sourceRowBytes = width;
    t.sourceHeight = height;
    t.interleaved = 1;
    t.bitSense = 1;
    t.source = source.data();
    t.destinationKind = IMG_DEST_CHANNEL;
    t.destinationDepth = 8;
    // The class is derived from the matrix here. Tests that fill a record by hand must set the
    // orientation themselves and keep it in step with the matrix.
    t.orientation = static_cast<uint32_t>(IMG_Matrix_GetOrientation(&m));
    t.destinationWidth = destinationWidth;
    t.destinationRowBytes = destinationWidth;
    t.destinationHeight = destinationHeight;
    // The fill of 0xEE makes untouched bytes visible. The assign may move the buffer, so a record
    // made earlier on the same vector must not be executed after this.
    destination.assign(size_t(destinationWidth) * destinationHeight, 0xEE);
    t.destination = destination.data();
    return t;
}

IMG_TransferMapping mapOf(const IMG_ImageTransfer& t)
{
    IMG_TransferMapping m{};
    // A helper that returns a value cannot use ASSERT, which returns void, so a refused mapping is
    // recorded as a failure and the test goes on with whatever the mapping holds.
    EXPECT_EQ(IMG_ImageTransfer_Map(&t, &m), 0);
    return m;
}

IMG_TransferKernel kernelOf(const IMG_ImageTransfer& t)
{
    // The kernel choice takes the mapping as well as the record, so the mapping has to be made
    // first.
    const IMG_TransferMapping m = mapOf(t);
    return IMG_ImageTransfer_Kernel(&t, &m);
}

// The eight classes with their matrices and what ImageMagick calls the same change of a
// picture. x' = a x + c y, y' = b x + d y with y running down the page.
struct Orientation {
    uint32_t orientation;
    IMG_Matrix matrix;
    const char* operation;
};
// The first four rows keep the axes. The last four have a = d = 0 and exchange width and height:
// for class 9, x' = -y and y' = x, so the top source row becomes the rightmost column.
const Orientation kOrientations[] = {
    {0, {1, 0, 0, 1, 0, 0}, ""},
    {100, {1, 0, 0, -1, 0, 0}, "-flip"},
    {118, {-1, 0, 0, 1, 0, 0}, "-flop"},
    {18, {-1, 0, 0, -1, 0, 0}, "-rotate 180"},
    {9, {0, 1, -1, 0, 0, 0}, "-rotate 90"},
    {27, {0, -1, 1, 0, 0, 0}, "-rotate 270"},
    {109, {0, 1, 1, 0, 0, 0}, "-transpose"},
    {127, {0, -1, -1, 0, 0, 0}, "-transverse"},
};


}  // namespace

TEST(ImageTransferTest, AnEmptySourceOrDestinationWritesNothing)
{
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    const Bytes source = {1, 2, 3};
    Bytes out;
    // The source holds three bytes but is declared 0 x 0. That counts as success with nothing to
    // do, and the 0xEE fill must survive.
    IMG_ImageTransfer t = byteTransfer(identity, source, 0, 0, out, 3, 1);
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(out, Bytes(3, 0xEE));
    t = byteTransfer(identity, source, 3, 1, out, 0, 0);
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    // Nowhere to put rows: a buffer, or a file with a row buffer.
    t = byteTransfer(identity, source, 3, 1, out, 3, 1);
    // The record from the helper has neither an output file nor a row buffer, so clearing the
    // destination leaves no sink at all. Unlike an empty picture, this is an error.
    t.destination = nullptr;
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), -1);
}

TEST(ImageTransferTest, ByteSourcesCopyMirrorAndTurnAsTheirClassSays)
{
    const Bytes source = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    struct Case {
        IMG_Matrix matrix;
        // These are the destination's sizes. The quarter turn needs 2 x 3 for a 3 x 2 source.
        uint16_t width, height;
        Bytes want;
    };
    // In the turned case destination row i, column j reads source column i of row 1 - j. Row 0
    // therefore takes 0x04 from the bottom row and then 0x01 from the top row.
    const Case cases[] = {
        {{1, 0, 0, 1, 0, 0}, 3, 2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
        {{-1, 0, 0, 1, 0, 0}, 3, 2, {0x03, 0x02, 0x01, 0x06, 0x05, 0x04}},
        // The first row is the first column read bottom-up, the second the second column.
        {{0, 1, -1, 0, 0, 0}, 2, 3, {0x04, 0x01, 0x05, 0x02, 0x06, 0x03}},
    };
    for (const Case& c : cases) {
        Bytes out;
        IMG_ImageTransfer t = byteTransfer(c.matrix, source, 3, 2, out, c.width, c.height);
        EXPECT_EQ(IMG_ImageTransfer_Execute(&t), 0);
        EXPECT_EQ(out, c.want) << t.orientation;
    }
}

TEST(ImageTransferTest, MappingStartsAtTheCornerOfTheClassAndCountsThePadOfMirroredBitRows)
{
    const IMG_Matrix mirror{-1, 0, 0, 1, 0, 0};
    // Only addresses into this buffer are compared in this test, so the zero contents do not
    // matter. Its four bytes are two rows of two bytes.
    const Bytes bits(4);
    IMG_ImageTransfer t{};
    t.matrix = &mirror;
    t.colorKind = IMG_SOURCE_INDEXED;
    t.sourceDepth = 1;
    t.sourceWidth = 10;
    t.sourceRowBytes = 2;
    t.sourceHeight = 2;
    t.source = bits.data();
    t.orientation = 118;
    IMG_TransferMapping m = mapOf(t);
    // Pad 6: the tenth pixel is bit 6 of the second byte.
    EXPECT_EQ(m.start, reinterpret_cast<uintptr_t>(bits.data() + 1));
    // The bit number counts from the low end of the byte. Pixel 9 is the second from the left in
    // byte 1, mask 0x40, which is bit 6, and the six pad bits lie below it.
    EXPECT_EQ(m.startBit, 6);
    EXPECT_FLOAT_EQ(m.sxx, -1);
    EXPECT_EQ(m.swapped, 0u);
    // Class 127 ends at the last row; a pad of 128 pixels or more is refused.
    t.orientation = 127;
    // The matrix is still the plain mirror here, so the swapped flag and the starting row follow
    // the record's orientation field. Byte 3 is row 1 at offset 2 plus the last byte of that row.
    m = mapOf(t);
    EXPECT_EQ(m.start, reinterpret_cast<uintptr_t>(bits.data() + 3));
    EXPECT_EQ(m.swapped, 1u);
    // Eighteen bytes hold 144 one-bit pixels. With a width of 16 the pad is exactly 128, the
    // smallest one that is refused.
    t.sourceRowBytes = 18;
    t.sourceWidth = 16;
    IMG_TransferMapping refused{};
    EXPECT_EQ(IMG_ImageTransfer_Map(&t, &refused), -1);
    // 4-bit: the nibble of an odd width is the high one.
    t.sourceDepth = 4;
    // Three nibbles in two bytes leave one nibble of pad, so the last pixel sits in byte 1 and the
    // mirrored walk has to begin there, above the pad.
    t.sourceWidth = 3;
    t.sourceRowBytes = 2;
    t.orientation = 118;
    m = mapOf(t);
    EXPECT_EQ(m.start, reinterpret_cast<uintptr_t>(bits.data() + 1));
    EXPECT_EQ(m.startBit, 1);
    // A skewed matrix has no class.
    t.orientation = static_cast<uint32_t>(IMG_ORIENT_SKEWED);
    EXPECT_EQ(IMG_ImageTransfer_Map(&t, &refused), -1);
}

TEST(ImageTransferTest, WholeStepsTakeTheIncrementalKernelAndFractionalStepsRepeatSamples)
{
    const Bytes source = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    Bytes out;
    // Steps are the inverse of the scale: 0.5 gives a step of 2 source pixels. Columns 0 and 1
    // read source columns 0 and 2, hence 0x10 and 0x30, and the single destination row reads
    // source row 0.
    const IMG_Matrix half{0.5f, 0, 0, 0.5f, 0, 0};
    IMG_ImageTransfer t = byteTransfer(half, source, 4, 2, out, 2, 1);
    EXPECT_EQ(kernelOf(t), Kernel::Byte_Int);
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(out, (Bytes{0x10, 0x30}));

    // Doubling gives a step of 0.5, which is not whole, so the choice falls on the other kernel.
    // Columns 0 to 7 times 0.5 truncate to 0, 0, 1, 1, 2, 2, 3, 3, and the four rows repeat in
    // pairs the same way.
    const IMG_Matrix twice{2, 0, 0, 2, 0, 0};
    t = byteTransfer(twice, source, 4, 2, out, 8, 4);
    EXPECT_EQ(kernelOf(t), Kernel::Byte);
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    const Bytes row0 = {0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x40, 0x40};
    const Bytes row2 = {0x50, 0x50, 0x60, 0x60, 0x70, 0x70, 0x80, 0x80};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), row0);
    EXPECT_EQ(Bytes(out.begin() + 8, out.begin() + 16), row0);
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 24), row2);
    EXPECT_EQ(Bytes(out.begin() + 24, out.end()), row2);
}

// The traversal written out once more, per pixel, as the referee of the scaled kernels.
TEST(ImageTransferTest, ScaledKernelsAgreeWithThePlainWalkInEveryClass)
{
    // The sides differ and are both odd, so exchanged axes or a wrong row length cannot pass
    // unnoticed, and the fractional scales leave a part pixel at the edge.
    const uint16_t w = 13, h = 9;
    const Bytes source = RandomBytes(size_t(w) * h, 7);
    const float scales[][2] = {{1, 1}, {2, 3}, {0.5f, 0.25f}, {1.5f, 0.75f}, {3, 0.5f}};
    for (const Orientation& o : kOrientations) {
        for (const auto& s : scales) {
            // The class's turn with the scale along the destination axes.
            IMG_Matrix m = o.matrix;
            // Destination x is a x + c y and destination y is b x + d y. The first factor must
            // therefore scale a and c, and the second b and d, whichever of the two terms the
            // class uses.
            m.a *= s[0], m.c *= s[0], m.b *= s[1], m.d *= s[1];
            // The exact comparison is sound because a is 0, 1 or -1 multiplied by a scale that is
            // not zero.
            const bool swapped = m.a == 0;
            const float across = swapped ? h : w, down = swapped ? w : h;
            // Truncating the size keeps the last sample inside the source. At 1.5 a width of 13
            // gives 19 columns, and column 18 reads pixel int(18 / 1.5) = 12, the last one.
            const auto dw = static_cast<uint16_t>(across * s[0]);
            const auto dh = static_cast<uint16_t>(down * s[1]);
            Bytes out;
            IMG_ImageTransfer t = byteTransfer(m, source, w, h, out, dw, dh);
            // Positive scales must not change the class. The corner choice below is keyed on the
            // class number, so a mismatch has to stop the test here.
            ASSERT_EQ(t.orientation, o.orientation);
            ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0) << o.orientation << " " << s[0] << "x" << s[1];
            // The referee takes its steps from the mapping under test. It therefore checks the
            // walk of the kernels and their starting corner, not the steps themselves.
            const IMG_TransferMapping map = mapOf(t);
            // These classes run through source columns from right to left, so their walk begins at
            // the last column. In 27 and 127 that follows from b = -1, where destination y grows
            // as source x falls.
            const int column0 = (o.orientation == 18 || o.orientation == 127 || o.orientation == 27 ||
                                 o.orientation == 118) ? w - 1 : 0;
            // These classes read source rows from the bottom up, so their walk begins at the last
            // row. Classes 18 and 127 appear in both lists and start at the bottom right corner.
            const int row0 = (o.orientation == 9 || o.orientation == 100 || o.orientation == 18 ||
                              o.orientation == 127) ? h - 1 : 0;
            for (int i = 0; i < dh; ++i) {
                for (int j = 0; j < dw; ++j) {
                    // Each product is truncated toward zero before it is added. With a step of
                    // -2/3, column 1 gives 0 and repeats the corner pixel. Rounding down would
                    // move to the next pixel too early, so the kernels must truncate the same way.
                    const int x = column0 + int(float(i) * map.sxy) + int(float(j) * map.sxx);
                    const int y = row0 + int(float(i) * map.syy) + int(float(j) * map.syx);
                    ASSERT_EQ(out[size_t(i) * dw + j], source[size_t(y) * w + x])
                        << o.orientation << " " << s[0] << "x" << s[1] << " at " << j << "," << i;
                }
            }
        }
    }
}

TEST(ImageTransferTest, TheEightClassesAtScaleOneEqualImageMagicksFlipsAndTurns)
{
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const int w = 37, h = 23;
    for (int channels : {1, 3}) {
        const Bytes source = RandomBytes(size_t(w) * h * channels, 11 + channels);
        for (const Orientation& o : kOrientations) {
            SCOPED_TRACE(std::to_string(o.orientation) + " channels " + std::to_string(channels));
            int rw = 0, rh = 0;
            // The referee also reports the size of its result, 23 x 37 for the turned classes, and
            // the destination is laid out from that size.
            const Bytes want = MagickRefereed(dir, source, w, h, channels, o.operation, &rw, &rh);
            // Without this stop an empty answer would leave a destination with no bytes to
            // compare.
            ASSERT_FALSE(want.empty());
            IMG_ImageTransfer t{};
            t.matrix = &o.matrix;
            t.colorKind = channels == 1 ? IMG_SOURCE_GRAY : IMG_SOURCE_RGB;
            t.sourceDepth = 8;
            t.sourceWidth = w;
            t.sourceRowBytes = static_cast<uint16_t>(w * channels);
            t.sourceHeight = h;
            t.interleaved = 1;
            t.source = source.data();
            t.destinationKind = channels == 1 ? IMG_DEST_CHANNEL : IMG_DEST_RGB;
            t.destinationDepth = 8;
            t.orientation = o.orientation;
            t.destinationWidth = static_cast<uint16_t>(rw);
            t.destinationRowBytes = static_cast<uint16_t>(rw * channels);
            t.destinationHeight = static_cast<uint16_t>(rh);
            // The buffer has the referee's length, so equality below covers the length of the
            // picture as well as its bytes.
            Bytes out(want.size());
            t.destination = out.data();
            ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
            EXPECT_EQ(out, want);

            // The same picture from a file into an output file.
            if (channels != 3)
                continue;
            FILE* in = std::tmpfile();
            FILE* rows = std::tmpfile();
            ASSERT_NE(in, nullptr);
            ASSERT_NE(rows, nullptr);
            const Bytes lead(5, 0xAA);  // the rows start 5 bytes into the file
            std::fwrite(lead.data(), 1, lead.size(), in);
            std::fwrite(source.data(), 1, source.size(), in);
            Bytes rowBuffer(size_t(rw) * 3);
            // With the destination cleared, finished rows pass through the row buffer, which holds
            // one destination row, into the output file.
            t.destination = nullptr;
            // The writes above leave the input stream at its end. The offset is the only thing
            // that tells the transfer where row 0 begins, so it has to position the stream itself.
            t.sourceOffset = lead.size();
            t.sourceFile = in;
            t.outputFile = rows;
            t.rowBuffer = rowBuffer.data();
            ASSERT_EQ(IMG_ImageTransfer_FromFile(&t), 0);
            // One byte more than expected is asked for, so a file that is too long shows in the
            // count. The spare byte is dropped again before the comparison.
            Bytes written(want.size() + 1);
            // Standard C requires a repositioning between writing to a stream and reading from it,
            // besides the need to start at the first row.
            std::rewind(rows);
            EXPECT_EQ(std::fread(written.data(), 1, written.size(), rows), want.size());
            written.pop_back();
            EXPECT_EQ(written, want);
            std::fclose(in);
            std::fclose(rows);
        }
    }
}

TEST(ImageTransferTest, MirroredByteRowsWithPaddingStartAtTheLastPixelNotThePad)
{
    // Rows of 3 pixels padded to 4 bytes; the pad byte 0xEE must never show.
    const Bytes source = {0x01, 0x02, 0x03, 0xEE, 0x04, 0x05, 0x06, 0xEE};
    const IMG_Matrix mirror{-1, 0, 0, 1, 0, 0};
    Bytes out;
    IMG_ImageTransfer t = byteTransfer(mirror, source, 3, 2, out, 3, 2);
    // The helper sets the row length equal to the width, so the padding has to be declared
    // afterwards. The mirrored walk must then start at byte 2 of a row and not at byte 3.
    t.sourceRowBytes = 4;
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(out, (Bytes{0x03, 0x02, 0x01, 0x06, 0x05, 0x04}));
    // Interleaved colour the same: 2 pixels padded to 8 bytes.
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
    // The record keeps its mirror matrix and class 118. The walk starts at pixel 1, byte 3, and
    // goes back one pixel at a time, while the three samples inside a pixel keep their order: 4,
    // 5, 6, then 1, 2, 3.
    Bytes outRgb(6);
    t.colorKind = IMG_SOURCE_RGB;
    t.source = rgb.data();
    t.sourceWidth = 2;
    t.sourceRowBytes = 8;
    t.sourceHeight = 1;
    t.destinationKind = IMG_DEST_RGB;
    t.destinationWidth = 2;
    t.destinationRowBytes = 6;
    t.destinationHeight = 1;
    t.destination = outRgb.data();
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(outRgb, (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST(ImageTransferTest, ARecordThatReachesPastItsSourceOrDestinationRowsIsRefused)
{
    const Bytes source(6, 0x11);
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    Bytes out;
    struct Case {
        const char* what;
        uint16_t sourceRowBytes, destinationWidth, destinationRowBytes, destinationHeight;
    };
    // Each case breaks one bound and keeps the others. In the first, column 3 would read source
    // pixel 3 of a row that ends at pixel 2.
    const Case cases[] = {
        {"a destination wider than the source", 3, 4, 4, 2},
        {"a destination taller than the source", 3, 3, 3, 3},
        {"source rows shorter than the width", 2, 3, 3, 2},
        {"destination rows shorter than the width", 3, 3, 2, 2},
    };
    for (const Case& c : cases) {
        IMG_ImageTransfer t = byteTransfer(identity, source, 3, 2, out, c.destinationWidth, c.destinationHeight);
        // The row lengths are replaced after the helper has sized the buffer from width and
        // height, so a short row length is a false claim in the record only.
        t.sourceRowBytes = c.sourceRowBytes;
        t.destinationRowBytes = c.destinationRowBytes;
        EXPECT_EQ(IMG_ImageTransfer_Execute(&t), -1) << c.what;
    }
    // A tiny term steps far outside the source, also when averaging.
    const IMG_Matrix tiny{1e-6f, 0, 0, 1, 0, 0};
    for (uint32_t averaging : {IMG_AVERAGE_NONE, IMG_AVERAGE_BOX}) {
        IMG_ImageTransfer t = byteTransfer(tiny, source, 3, 2, out, 3, 2);
        t.averagingMode = averaging;
        EXPECT_EQ(IMG_ImageTransfer_Execute(&t), -1) << averaging;
    }
}

TEST(ImageTransferTest, BitAndNibbleSourcesBecomeBytesBitsAndIndexes)
{
    // 1010 0011 11.. over 10 pixels.
    const Bytes bits = {0xA3, 0xC0};
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    IMG_ImageTransfer t{};
    t.matrix = &identity;
    t.colorKind = IMG_SOURCE_INDEXED;
    t.sourceDepth = 1;
    t.sourceWidth = 10;
    t.sourceRowBytes = 2;
    t.sourceHeight = 1;
    t.source = bits.data();
    t.destinationKind = IMG_DEST_CHANNEL;
    t.destinationWidth = 10;
    t.destinationHeight = 1;
    t.orientation = 0;
    struct Case {
        uint32_t bitSense;
        uint8_t depth;
        Bytes want;
    };
    // With a bit sense of 1 a set bit becomes 0x00 and a clear bit 0xFF, and a sense of 0
    // exchanges them. For a 1-bit destination, sense 1 copies the bits and sense 0 inverts them:
    // 0xA3 becomes 0x5C.
    const Case cases[] = {
        {1, 8, {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {0, 8, {0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        // Bits beyond the width keep what was there (the low six of 0x15).
        {1, 1, {0xA3, 0xD5}},
        {0, 1, {0x5C, 0x15}},
    };
    for (const Case& c : cases) {
        // The 1-bit fill 0x15 has its low six bits set in a pattern. The second byte takes two
        // pixels on top of them: 11 followed by 010101 is 0xD5, and 00 followed by 010101 is 0x15
        // again.
        Bytes out(c.want.size(), c.depth == 1 ? 0x15 : 0xEE);
        t.bitSense = c.bitSense;
        t.destinationDepth = c.depth;
        t.destinationRowBytes = static_cast<uint16_t>(out.size());
        t.destination = out.data();
        ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
        EXPECT_EQ(out, c.want) << c.bitSense << " " << int(c.depth);
    }
    // Nibbles give their index, high nibble first; mirrored, an odd width skips the pad.
    const Bytes nibbles = {0x12, 0x30};
    // The record is reused with its row length of 2 and the bit sense of the last case, which is
    // 0, and the indexes still come out uninverted. The low nibble of 0x30 is pad.
    t.sourceDepth = 4;
    t.sourceWidth = 3;
    t.source = nibbles.data();
    t.destinationDepth = 8;
    t.destinationWidth = 3;
    t.destinationRowBytes = 3;
    Bytes out(3);
    t.destination = out.data();
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
    const IMG_Matrix mirror{-1, 0, 0, 1, 0, 0};
    t.matrix = &mirror;
    t.orientation = 118;
    // Starting at the pad would give 0, 3, 2, so this result shows that the walk begins at the
    // high nibble of the second byte.
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(out, (Bytes{3, 2, 1}));
}

TEST(ImageTransferTest, GraySamplesBecomeTheirComplementInThreeOrFourBytePixels)
{
    const Bytes gray = {0x00, 0x20};
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    Bytes unused;
    // The helper needs some destination vector, but its one-byte pixels do not suit RGB output.
    // Buffer, kind and row length are all replaced before the transfer runs.
    IMG_ImageTransfer t = byteTransfer(identity, gray, 2, 1, unused, 2, 1);
    t.destinationKind = IMG_DEST_RGB;
    Bytes three(6);
    t.destinationRowBytes = 6;
    t.destination = three.data();
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    // Each gray sample g gives 255 - g in all three bytes: 0x00 becomes 0xFF and 0x20 becomes
    // 0xDF.
    EXPECT_EQ(three, (Bytes{0xFF, 0xFF, 0xFF, 0xDF, 0xDF, 0xDF}));
    // The fill 0x77 shows that the fourth byte of a pixel is skipped over and not written. The row
    // length must grow to 8 along with the pixel size.
    Bytes four(8, 0x77);
    t.fourBytePixels = 1;
    t.destinationRowBytes = 8;
    t.destination = four.data();
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(four, (Bytes{0xFF, 0xFF, 0xFF, 0x77, 0xDF, 0xDF, 0xDF, 0x77}));
}

TEST(ImageTransferTest, BoxAveragingAveragesEachBoxAndRepeatsTheLastPixelWhenNothingRemains)
{
    // 4 x 1 RGB into 2 x 1: pixels 0-1 and 2-3.
    const Bytes rgb = {10, 20, 30, 20, 40, 60, 100, 0, 7, 200, 1, 8};
    const IMG_Matrix half{0.5f, 0, 0, 1, 0, 0};
    IMG_ImageTransfer t{};
    t.matrix = &half;
    t.colorKind = IMG_SOURCE_RGB;
    t.sourceDepth = 8;
    t.sourceWidth = 4;
    t.sourceRowBytes = 12;
    t.sourceHeight = 1;
    t.interleaved = 1;
    t.source = rgb.data();
    t.destinationKind = IMG_DEST_RGB;
    t.destinationDepth = 8;
    t.orientation = 0;
    t.destinationWidth = 2;
    t.destinationRowBytes = 6;
    t.destinationHeight = 1;
    t.averagingMode = IMG_AVERAGE_BOX;
    Bytes out(6);
    t.destination = out.data();
    const IMG_TransferMapping m = mapOf(t);
    EXPECT_EQ(m.boxWidth, 2);
    // Here and in the second mapping below, the remaining width is the source width less one box:
    // 4 - 2 = 2, and then 3 - 3 = 0.
    EXPECT_EQ(m.remainingWidth, 2);
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    // Each channel is averaged by itself and the division truncates: red is (10 + 20) / 2 = 15,
    // and the last blue is (7 + 8) / 2 = 7, not 8.
    EXPECT_EQ(out, (Bytes{15, 30, 45, 150, 0, 7}));

    // 3 pixels into 2 at a step of 3: the second sample would be pixel 3, so none remains and
    // the last pixel repeats the first box (0-2).
    t.sourceWidth = 3;
    t.sourceRowBytes = 9;
    const IMG_Matrix stepThree{1.0f / 3.0f, 0, 0, 1, 0, 0};
    t.matrix = &stepThree;
    const IMG_TransferMapping n = mapOf(t);
    EXPECT_EQ(n.remainingWidth, 0);
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    // The box over all three pixels gives (10 + 20 + 100) / 3 = 43, (20 + 40 + 0) / 3 = 20 and (30
    // + 60 + 7) / 3 = 32, each truncated. Both destination pixels carry it.
    EXPECT_EQ(out, (Bytes{43, 20, 32, 43, 20, 32}));
}

TEST(ImageTransferTest, AveragingKernelsFollowTheirPaletteOrLookup)
{
    // Two rows of four 8-bit samples into 2 x 1 boxes of 2 x 2.
    const Bytes samples = {0, 1, 2, 3, 4, 5, 6, 7};
    // Three bytes an entry. The red value i * 10 wraps around from entry 26 on, but the samples
    // used here go no higher than 7.
    Bytes entries(256 * 3);
    for (int i = 0; i < 256; ++i)
        entries[size_t(i) * 3] = uint8_t(i * 10), entries[size_t(i) * 3 + 1] = uint8_t(i), entries[size_t(i) * 3 + 2] = 9;
    IMG_Palette palette{1, 256, 768, entries.data(), 0};
    const IMG_Matrix half{0.5f, 0, 0, 0.5f, 0, 0};
    IMG_ImageTransfer t{};
    t.matrix = &half;
    t.sourceDepth = 8;
    t.sourceWidth = 4;
    t.sourceRowBytes = 4;
    t.sourceHeight = 2;
    t.source = samples.data();
    t.destinationDepth = 8;
    t.orientation = 0;
    t.destinationWidth = 2;
    t.destinationHeight = 1;
    t.averagingMode = IMG_AVERAGE_BOX;
    struct Case {
        const char* what;
        uint32_t colorKind, destinationKind;
        bool withPalette;
        Kernel kernel;
        Bytes want;
    };
    // The plain means are 10 / 4 = 2 and 18 / 4 = 4. Table values are fetched before averaging:
    // the lookup gives 15 * 10 / 4 = 37 and 15 * 18 / 4 = 67, whereas looking up the truncated
    // means would give 30 and 60.
    const Case cases[] = {
        // Boxes {0, 1, 4, 5} and {2, 3, 6, 7}.
        {"plain", IMG_SOURCE_GRAY, IMG_DEST_CHANNEL, false, Kernel::AverageByte, {2, 4}},
        {"lookup", IMG_SOURCE_LOOKUP, IMG_DEST_CHANNEL, true, Kernel::AverageByteLookup, {37, 67}},
        {"RGB through the palette", IMG_SOURCE_INDEXED, IMG_DEST_RGB, true, Kernel::AverageByteRgb,
         {25, 2, 9, 45, 4, 9}},
        {"lookup without a palette", IMG_SOURCE_LOOKUP, IMG_DEST_CHANNEL, false, Kernel::AverageByteLookup, {}},
        {"indexed into one channel", IMG_SOURCE_INDEXED, IMG_DEST_CHANNEL, true, Kernel::None, {}},
    };
    // The lookup reads one byte an entry: 15 times the sample.
    Bytes lookup(256);
    for (int i = 0; i < 256; ++i)
        lookup[size_t(i)] = uint8_t(i * 15);
    IMG_Palette lookupPalette{2, 256, 256, lookup.data(), 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.colorKind = c.colorKind;
        t.destinationKind = c.destinationKind;
        // The two tables have different entry sizes, one byte for the lookup and three for the
        // palette, so the colour kind decides which one the record may carry.
        t.palette = !c.withPalette ? nullptr : c.colorKind == IMG_SOURCE_LOOKUP ? &lookupPalette : &palette;
        Bytes out(c.destinationKind == IMG_DEST_RGB ? 6 : 2);
        t.destinationRowBytes = static_cast<uint16_t>(out.size());
        t.destination = out.data();
        EXPECT_EQ(kernelOf(t), c.kernel);
        // An empty expectation marks a refusal. It can come from two places: no kernel fits the
        // combination, or a kernel is chosen and the transfer then finds the palette absent.
        if (c.want.empty()) {
            EXPECT_EQ(IMG_ImageTransfer_Execute(&t), -1);
            continue;
        }
        ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
        EXPECT_EQ(out, c.want);
    }
    // Nibbles through a 16-entry palette, into RGB only.
    const Bytes nibbles = {0x01, 0x23, 0x45, 0x67};
    t.colorKind = IMG_SOURCE_INDEXED;
    t.sourceDepth = 4;
    t.sourceRowBytes = 2;
    t.source = nibbles.data();
    t.destinationKind = IMG_DEST_RGB;
    t.palette = &palette;
    Bytes out(6);
    t.destinationRowBytes = 6;
    t.destination = out.data();
    EXPECT_EQ(kernelOf(t), Kernel::AverageNibbleRgb);
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    EXPECT_EQ(out, (Bytes{25, 2, 9, 45, 4, 9}));
    // The nibble averaging has no one-channel form, so changing just the destination kind turns
    // the working record into a refused one.
    t.destinationKind = IMG_DEST_CHANNEL;
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), -1);
}

// The upright kernels and their general twins give the same pixels: a mirrored walk of the
// mirrored source is the source's own upright walk.
TEST(ImageTransferTest, UprightBitKernelsAgreeWithTheirGeneralTwins)
{
    // A width that is a multiple of 8 leaves no pad bits, so the mirrored picture occupies the
    // same two bytes a row and its walk starts at the very last bit.
    const uint16_t w = 16, h = 6;
    const Bytes bits = RandomBytes(size_t(w / 8) * h, 3);
    // The same picture mirrored left to right.
    Bytes mirrored(bits.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool set = (bits[size_t(y) * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
            // Pixel x moves to 15 - x: the top bit of byte 0 lands in the lowest bit of byte 1.
            // The target starts out zeroed, so only set bits need to be written.
            const int mx = w - 1 - x;
            if (set)
                mirrored[size_t(y) * 2 + mx / 8] |= uint8_t(0x80 >> (mx % 8));
        }
    }
    // Each array is a palette of two RGB entries, for a clear and then a set bit. Swapping black
    // and white between them is what selects a different kernel below.
    const uint8_t blackWhite[6] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
    const uint8_t whiteBlack[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    const uint8_t colours[6] = {0x10, 0x80, 0xF0, 0xC0, 0x30, 0x00};
    struct Case {
        const char* what;
        uint32_t mode;
        uint8_t paletteToRgb;
        const uint8_t* entries;
        uint8_t depth;
        // Bytes for one destination pixel. It is 0 for the 1-bit cases, whose row length is worked
        // out separately, and it also picks the check made by hand at the end.
        uint32_t pixelBytes;
        Kernel upright, general;
    };
    const Case cases[] = {
        {"reduce", IMG_AVERAGE_REDUCE_BITS, 0, nullptr, 1, 0, Kernel::ReduceBit_Upright, Kernel::ReduceBit},
        {"reduce clear", IMG_AVERAGE_REDUCE_BITS, 0, blackWhite, 1, 0, Kernel::ReduceBitClear_Upright,
         Kernel::ReduceBitClear},
        {"RGB", IMG_AVERAGE_BOX, 1, colours, 8, 3, Kernel::AverageBitRgb_Upright, Kernel::AverageBitRgb},
        {"ink count", IMG_AVERAGE_BOX, 0, whiteBlack, 8, 1, Kernel::CountBitInk_Upright, Kernel::AverageBitInk},
    };
    // Each destination pixel covers 4 x 2 samples, which takes 16 x 6 down to 4 x 3.
    const IMG_Matrix quarter{0.25f, 0, 0, 0.5f, 0, 0};
    const IMG_Matrix mirrorQuarter{-0.25f, 0, 0, 0.5f, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The palette structure wants a pointer to writable bytes while the arrays are const. The
        // cast holds only as long as the transfer does nothing but read them.
        IMG_Palette palette{1, 2, 6, const_cast<uint8_t*>(c.entries), 0};
        IMG_ImageTransfer t{};
        t.colorKind = IMG_SOURCE_INDEXED;
        t.sourceDepth = 1;
        t.sourceWidth = w;
        t.sourceRowBytes = w / 8;
        t.sourceHeight = h;
        t.bitSense = 1;
        t.destinationKind = IMG_DEST_CHANNEL;
        t.destinationDepth = c.depth;
        t.destinationWidth = 4;
        t.destinationHeight = 3;
        // Four 1-bit pixels fit in one byte. Otherwise the row is four pixels of one or three
        // bytes.
        t.destinationRowBytes = c.depth == 1 ? 1 : static_cast<uint16_t>(4 * c.pixelBytes);
        t.paletteToRgb = c.paletteToRgb;
        t.averagingMode = c.mode;
        t.palette = c.entries != nullptr ? &palette : nullptr;
        // Both buffers start as zeros. The 1-bit rows use just the upper four bits of their byte,
        // and equal starting values keep the unused bits from upsetting the comparison.
        Bytes upright(size_t(t.destinationRowBytes) * 3), general(upright.size());

        t.matrix = &quarter;
        t.orientation = 0;
        t.source = bits.data();
        t.destination = upright.data();
        EXPECT_EQ(kernelOf(t), c.upright);
        ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);

        // Mirroring the mirrored picture restores the original. Matrix, class and source must
        // change together, and the only difference left should be which kernel does the work.
        t.matrix = &mirrorQuarter;
        t.orientation = 118;
        t.source = mirrored.data();
        t.destination = general.data();
        EXPECT_EQ(kernelOf(t), c.general);
        ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
        EXPECT_EQ(general, upright);

        // And the upright pixels by hand from the boxes of 4 x 2 samples.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                // Counts the set samples, 0 to 8, in the box of this destination pixel. The checks
                // below derive the expected value from this count alone.
                int set = 0;
                for (int y = 2 * i; y < 2 * i + 2; ++y)
                    for (int x = 4 * j; x < 4 * j + 4; ++x)
                        set += (bits[size_t(y) * 2 + x / 8] >> (7 - x % 8)) & 1;
                const size_t row = size_t(i) * t.destinationRowBytes;
                if (c.depth == 1) {
                    const bool bit = (upright[row] & (0x80 >> j)) != 0;
                    // Without a palette the pixel is set when at least one sample is set. With the
                    // black and white palette it is set when at least one sample is clear, so only
                    // a box of eight set samples gives 0.
                    EXPECT_EQ(bit, c.entries == nullptr ? set > 0 : set < 8) << j << "," << i;
                } else if (c.pixelBytes == 1) {
                    // Ink in proportion to the set samples, truncated: three of eight give 255 * 3
                    // / 8 = 95.
                    EXPECT_EQ(upright[row + j], 255 * set / 8) << j << "," << i;
                } else {
                    // A mean of the two palette colours weighted by the count. With three samples
                    // set, red is (3 * 192 + 5 * 16) / 8 = 82.
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(upright[row + size_t(j) * 3 + k], (set * colours[3 + k] + (8 - set) * colours[k]) / 8);
                }
            }
        }
    }
}

TEST(ImageTransferTest, RowsGoToTheOutputFileAndAFailedWriteFails)
{
    const Bytes source = {1, 2, 3, 4, 5, 6};
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    Bytes unused;
    IMG_ImageTransfer t = byteTransfer(identity, source, 3, 2, unused, 3, 2);
    t.destination = nullptr;
    Bytes rowBuffer(4);
    // The row length is one byte more than the three pixels, and whole rows go to the file: two
    // rows of 4 make the 8 bytes expected below. The second row therefore begins at offset 4.
    t.destinationRowBytes = 4;
    t.rowBuffer = rowBuffer.data();
    FILE* rows = std::tmpfile();
    ASSERT_NE(rows, nullptr);
    t.outputFile = rows;
    ASSERT_EQ(IMG_ImageTransfer_Execute(&t), 0);
    // Room for one byte beyond the expected 8, so that surplus output would change the count.
    Bytes written(9);
    std::rewind(rows);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), rows), 8u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(Bytes(written.begin() + 4, written.begin() + 7), (Bytes{4, 5, 6}));
    std::fclose(rows);

    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    { std::ofstream(dir.path("ro")) << "x"; }
    // A stream opened for reading refuses writes, which provokes a write error with a record that
    // has just succeeded otherwise.
    FILE* readOnly = std::fopen(dir.path("ro").c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    t.outputFile = readOnly;
    EXPECT_EQ(IMG_ImageTransfer_Execute(&t), -1);
    std::fclose(readOnly);
}

TEST(ImageTransferTest, AFileSourceOfAnotherColourKindOrWithoutOutputFileIsRefused)
{
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    const Bytes rgb(12, 0x40);
    std::fwrite(rgb.data(), 1, rgb.size(), in);
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    Bytes rowBuffer(6);
    IMG_ImageTransfer t{};
    t.matrix = &identity;
    t.colorKind = IMG_SOURCE_RGB;
    t.sourceDepth = 8;
    t.sourceWidth = 2;
    t.sourceRowBytes = 6;
    t.sourceHeight = 2;
    t.interleaved = 1;
    t.sourceFile = in;
    t.destinationKind = IMG_DEST_RGB;
    t.destinationWidth = 2;
    t.destinationRowBytes = 6;
    t.destinationHeight = 2;
    t.outputFile = out;
    t.rowBuffer = rowBuffer.data();
    // The accepted record comes first as a baseline. Each refusal after it changes one field,
    // which is put back before the next, so the cause of the -1 is clear.
    EXPECT_EQ(IMG_ImageTransfer_FromFile(&t), 0);
    t.colorKind = IMG_SOURCE_GRAY;
    EXPECT_EQ(IMG_ImageTransfer_FromFile(&t), -1);
    t.colorKind = IMG_SOURCE_RGB;
    t.interleaved = 0;
    EXPECT_EQ(IMG_ImageTransfer_FromFile(&t), -1);
    t.interleaved = 1;
    t.outputFile = nullptr;
    EXPECT_EQ(IMG_ImageTransfer_FromFile(&t), -1);
    t.sourceFile = nullptr;
    // Without a source file there is nothing for this entry point to do, and it reports success
    // even though the output file is still absent.
    EXPECT_EQ(IMG_ImageTransfer_FromFile(&t), 0);
    // A source file shorter than its rows fails instead of writing what it never read.
    t.sourceFile = in;
    t.outputFile = out;
    // Three rows of 6 bytes need 18, and the file has 12. The destination height grows along with
    // the source height, so the record stays consistent and the short read is the reason for the
    // failure.
    t.sourceHeight = 3;
    t.destinationHeight = 3;
    EXPECT_EQ(IMG_ImageTransfer_FromFile(&t), -1);
    std::fclose(in);
    std::fclose(out);
}

// Whole-row reads once filled the row buffer with a whole source row, padding and all; the
// buffer holds one destination row.
TEST(ImageTransferTest, AFileSourceReadsNoMoreThanOneDestinationRowIntoTheRowBuffer)
{
    const uint16_t w = 4, h = 3, sourceRowBytes = 16;  // 12 bytes of pixels, 4 of padding
    // The 48 bytes all differ, so a padding byte or a shifted row in the output cannot be mistaken
    // for a pixel.
    Bytes source(size_t(sourceRowBytes) * h);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    std::fwrite(source.data(), 1, source.size(), in);
    const IMG_Matrix identity{1, 0, 0, 1, 0, 0};
    // One destination row and a guard behind it.
    Bytes buffer(size_t(w) * 3 + 8, 0xC5);
    IMG_ImageTransfer t{};
    t.matrix = &identity;
    t.colorKind = IMG_SOURCE_RGB;
    t.sourceDepth = 8;
    t.sourceWidth = w;
    t.sourceRowBytes = sourceRowBytes;
    t.sourceHeight = h;
    t.interleaved = 1;
    t.sourceFile = in;
    t.destinationKind = IMG_DEST_RGB;
    t.destinationWidth = w;
    t.destinationRowBytes = w * 3;
    t.destinationHeight = h;
    t.outputFile = out;
    t.rowBuffer = buffer.data();
    ASSERT_EQ(IMG_ImageTransfer_FromFile(&t), 0);
    EXPECT_EQ(Bytes(buffer.begin() + w * 3, buffer.end()), Bytes(8, 0xC5));
    // Again one byte longer than the expected 36, to catch output that includes padding.
    Bytes written(size_t(w) * 3 * h + 1);
    std::rewind(out);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), out), written.size() - 1);
    // Output rows are packed 12 bytes apart and source rows lie 16 apart, so the first byte of
    // output row 1, at offset 12, must equal source byte 16.
    for (int i = 0; i < h; ++i)
        for (int k = 0; k < w * 3; ++k)
            EXPECT_EQ(written[size_t(i) * w * 3 + k], source[size_t(i) * sourceRowBytes + k]);
    std::fclose(in);
    std::fclose(out);
}

TEST(ImageTransferTest, PixelExtentsRoundHalvesAwayFromZero)
{
    struct Case {
        IMG_Point first, second;
        uint16_t width, height;
    };
    // The corners are rounded one by one and then subtracted. In the second case the height spans
    // 0.5 to 2.49, which becomes 1 to 2 and gives 1, whereas rounding the difference of 1.99 would
    // give 2.
    const Case cases[] = {
        {{0, 0}, {8, 8}, 8, 8},
        {{-3.5f, 0.5f}, {4.5f, 2.49f}, 9, 1},  // -4 to 5, 1 to 2
        {{-11, -0.4f}, {-3, 7.6f}, 8, 8},
    };
    for (const Case& c : cases) {
        uint16_t w = 0, h = 0;
        EXPECT_EQ(IMG_Point_PixelExtent(&c.first, &c.second, &w, &h), 0);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}
