// Per-plane mode: one stream per value component, all with the same symbols, run lengths and
// markers. No decoder of this system reads them, so a small reader here, written from the
// stream's tables apart from the codec, is the referee of the round trips.
#include "EdgeSink/ES_PlaneStream.h"
#include "EdgeSink/SIF_LevelTables.h"
#include "OvraPages.h"

using namespace ovratest;

namespace {

using Bytes = std::vector<uint8_t>;

// A per-plane stream set whose planes deliver to this object at Commit.
class PlaneCapture {
public:
    PlaneCapture(Host& host, int32_t planes, int32_t window = 1 << 16)
    {
        set = ES_CreatePlaneStream(window, planes, deliver, host.context);
        EXPECT_NE(set, nullptr);
        // The stream carries the address of sink_ as its handle and deliver turns it back into the
        // vector, so this object must stay at one address while the set is open.
        EXPECT_EQ(set->Open(set, nullptr, 0, ES_STREAM_WRITE, uint64_t(reinterpret_cast<uintptr_t>(&sink_))), 0);
    }
    ~PlaneCapture() { set->Destroy(set); }

    std::vector<Bytes> planes()
    {
        // All planes deliver into the one sink_, so it is cleared before each Commit and copied
        // after it; entry i then holds what the commit of plane i delivered.
        std::vector<Bytes> out;
        for (int32_t i = 0; i < ES_StreamPlaneCount(set); ++i) {
            sink_.clear();
            EsStream* plane = ES_StreamPlane(set, i);
            EXPECT_EQ(plane->Commit(plane), 0);
            out.push_back(sink_);
        }
        return out;
    }

    EsStream* set = nullptr;

private:
    static int32_t deliver(uint64_t handle, const void* bytes, int32_t length, int32_t* written)
    {
        auto* sink = reinterpret_cast<Bytes*>(static_cast<uintptr_t>(handle));
        // Bytes are appended, so a plane that arrives in several calls stays whole and in order.
        sink->insert(sink->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
        *written = length;
        return 1;
    }
    Bytes sink_;
};

// Encodes the page per plane; the plane streams, empty when a step fails.
std::vector<Bytes> encodePlanes(Host& host, const Page& page, const EsPixelFormat& format, int32_t type,
                                int32_t counts[4] = nullptr)
{
    // Colour spaces up to 1 have one component and so one plane, 4 has four, and the rest have
    // three.
    int32_t planes = format.colourSpace <= 1 ? 1 : format.colourSpace == 4 ? 4 : 3;
    PlaneCapture capture(host, planes);
    EsLinePool* pool = makePool(host, page.width, page.height);
    EsEncoder* e =
        ES_CreateOVRAEncoder(1, 8, type, &format, 8, type, &format, pool, capture.set, nullptr, host.context);
    if (e == nullptr) {
        // A created encoder takes over the pool reference and gives it up in Destroy; when
        // creation fails the reference is still held here and has to be released.
        ES_ReleaseLinePool(pool);
        ADD_FAILURE() << "no encoder";
        return {};
    }
    // Each later step runs only while ok holds, so the first failure skips the remaining lines and
    // EndPage but still reaches Destroy below.
    bool ok = e->SelectPlane(e, 0, nullptr) == 0 && e->StartPage(e, page.width, page.height, &format) == 0;
    for (int32_t y = 0; ok && y < page.height; ++y) {
        EsLineNode* node = e->GetLineNode(e);
        fillNode(node, page, y, pixelBytes(format), Shape::AsMarked);
        ok = e->EncodeLine(e, node) == 0;
    }
    ok = ok && e->EndPage(e) >= 0;
    // The counts live in the encoder, so they are fetched before Destroy.
    if (counts != nullptr)
        ES_GetOVRAEncoderByteCounts(e, counts);
    e->Destroy(e);
    if (!ok) {
        ADD_FAILURE() << "encoding failed";
        return {};
    }
    // The stream set belongs to capture, not to the encoder, so its planes can still be committed
    // after the encoder is gone.
    return capture.planes();
}

// ---- the referee

class PlaneReader {
public:
    explicit PlaneReader(const Bytes& bytes) : bytes_(bytes) {}

    // Bits are taken from the highest of each byte down. Past the end the reader supplies zeros
    // and keeps counting, so a truncated plane decodes to short runs or literals and then fails at
    // the end marker, which needs one bits.
    uint32_t take(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit_) {
            size_t byte = bit_ / 8;
            uint32_t b = byte < bytes_.size() ? (bytes_[byte] >> (7 - bit_ % 8)) & 1 : 0;
            v = v << 1 | b;
        }
        return v;
    }
    // 0 literal, 1..5 runs, 6 escape.
    int symbol(int map)
    {
        // The map swaps just the two shortest codes: with map 0, "0" is run symbol 1 and "10" is
        // the literal; with map 1 they trade places. 110 is symbol 2 under both maps, and 111 plus
        // two bits gives 3 to 6, so the escape is 11111.
        if (take(1) == 0)
            return map == 0 ? 1 : 0;
        if (take(1) == 0)
            return map == 0 ? 0 : 1;
        if (take(1) == 0)
            return 2;
        return 3 + int(take(2));
    }
    int runLength()
    {
        // Rows for the prefix 111: three bits choose the row, then its extra bits are added to the
        // base. 111 000 101 is 26 + 5 = 31. Each row starts where the one before it ends, and the
        // last reaches 674 + 16383 = 17057, the longest run one code can hold.
        static const int bases[] = {26, 34, 42, 50, 66, 98, 162, 674};
        static const int extras[] = {3, 3, 3, 4, 5, 6, 9, 14};
        uint32_t top = take(2);
        // 00 is complete after two bits; the other prefixes need a third, which makes top 2 to 7.
        if (top == 0)
            return 1;
        top = top << 1 | take(1);
        switch (top) {
        case 2: return 2;
        case 3: return 3;
        case 4: return 4 + int(take(1));
        case 5: return 6 + int(take(2));
        case 6: return 10 + int(take(4));
        default: {
            int row = int(take(3));
            return bases[row] + int(take(extras[row]));
        }
        }
    }
    int difference()
    {
        // Three bits settle 0, +1 and -1; larger differences add a sign bit and then the offset in
        // their range. For example 100 1 01 is range 4 to 7, negative, offset 1, so -5.
        uint32_t top = take(3);
        if (top < 3)
            return top == 0 ? 0 : top == 1 ? 1 : -1;
        int base, extra;
        if (top == 7) {
            // Prefix 111 has one more bit before the sign: 0 selects 48 to 79, 1 selects 80 to
            // 143. That covers 128, the largest step needed when values wrap at 256.
            bool far = take(1);
            base = far ? 80 : 48;
            extra = far ? 6 : 5;
        } else {
            static const int bases[] = {2, 4, 8, 16};
            static const int extras[] = {1, 2, 3, 5};
            base = bases[top - 3];
            extra = extras[top - 3];
        }
        int negative = int(take(1));
        int magnitude = base + int(take(extra));
        return negative ? -magnitude : magnitude;
    }
    int tag()
    {
        // The tag is a count of one bits closed by a zero, but a third one closes it by itself: 0,
        // 10, 110 and 111 stand for 0 to 3.
        int level = 0;
        while (level < 3 && take(1) == 1)
            ++level;
        return level;
    }
    size_t bitsRead() const { return bit_; }

private:
    // Held by reference, so the vector must outlive the reader.
    const Bytes& bytes_;
    size_t bit_ = 0;
};

// One component of a pixel together with its two-bit level; a run copies both.
struct Cell {
    uint8_t value;
    uint8_t level;
};

// ended stays false unless the whole plane, its end marker and its padding were read as expected;
// after an early return, cells holds just the lines finished so far.
struct PlaneResult {
    std::vector<Cell> cells;
    std::vector<int> tokens; // symbols and run lengths, to compare across planes
    bool ended = false;
};

struct PlaneLayout {
    int width;
    int height;
    bool grey;       // far reference 8 back in the line, else 2 right above
    bool tagged;
    bool tagFirst;
    bool levelItself; // four components carry the level, others its change
    Cell outside;
};

// Rebuilds one plane from its own stream alone. The reference order, the map, afterRun and pending
// are set up once per page and carry over from line to line.
PlaneResult readPlane(const Bytes& bytes, const PlaneLayout& l)
{
    PlaneReader in(bytes);
    PlaneResult r;
    std::vector<Cell> above(size_t(l.width), l.outside);
    std::vector<Cell> line(size_t(l.width));
    // Numbers name references and places give their rank: 0 is left, 1 above-left, 2 above, 3
    // above-right and 4 far, so the page starts with left first and straight above second.
    int refs[5] = {0, 2, 1, 3, 4}; // left, above, above-left, above-right, far
    int afterRun = 0, map = 0, pending = 0;
    auto aboveAt = [&](int x) { return x >= 0 && x < l.width ? above[size_t(x)] : l.outside; };
    auto lineAt = [&](int x) { return x >= 0 ? line[size_t(x)] : l.outside; };
    auto copy = [&](int ref, int& x, int n) {
        // Cells are copied one at a time because left and the grey far reference may read cells
        // this same run has just written.
        for (; n > 0; --n, ++x) {
            Cell c = ref == 0   ? lineAt(x - 1)
                     : ref == 1 ? aboveAt(x - 1)
                     : ref == 2 ? aboveAt(x)
                     : ref == 3 ? aboveAt(x + 1)
                     : l.grey   ? lineAt(x - 8)
                                : aboveAt(x + 2);
            line[size_t(x)] = c;
        }
    };
    for (int y = 0; y < l.height; ++y) {
        int x = 0;
        // A run may pass the end of its line and goes on with the reference now at the front. At
        // width 97, a run of 120 starting at x = 90 fills 7 pixels there, then 97 and then 16.
        if (pending > 0) {
            int n = std::min(pending, l.width);
            copy(refs[0], x, n);
            pending -= n;
        }
        while (x < l.width) {
            int s = in.symbol(map);
            // Escapes are recorded as well, so a toggle missing from one plane shows up when the
            // tokens are compared.
            r.tokens.push_back(s);
            if (s == 6) {
                if (in.take(1) != 0)
                    return r; // no marker but the toggle belongs inside a page
                map ^= 1;
                continue;
            }
            if (s == 0) {
                Cell left = lineAt(x - 1);
                // Depending on the order, the tag stands before or after the difference; without
                // tags t stays 0 and no bits are read for it.
                int t = l.tagged && l.tagFirst ? in.tag() : 0;
                int d = in.difference();
                if (l.tagged && !l.tagFirst)
                    t = in.tag();
                // A change is added modulo 4: a left level of 3 with a tag of 1 gives 0. The value
                // below wraps in the same way at 256.
                uint8_t level = uint8_t(l.levelItself ? t : (left.level + t) & 3);
                line[size_t(x++)] = Cell{uint8_t(left.value + d), level};
                afterRun = 0;
                continue;
            }
            // Directly after a run the front reference is ruled out, since it would have made that
            // run longer, so symbols count from the second place: symbol 1 then means refs[1].
            // Symbol 5 would point past the list and ends the reading.
            int position = s + afterRun;
            if (position > 5)
                return r;
            int length = in.runLength();
            r.tokens.push_back(length);
            int ref = refs[position - 1];
            // The reference used moves to the front and those before it shift back by one. From
            // {0, 2, 1, 3, 4}, position 4 gives {3, 0, 2, 1, 4}.
            for (int p = position - 1; p > 0; --p)
                refs[p] = refs[p - 1];
            refs[0] = ref;
            int n = std::min(length, l.width - x);
            copy(ref, x, n);
            pending = length - n;
            // A run of the maximum length may have been cut by the code's limit, so the same
            // reference may follow it and no place is skipped.
            afterRun = length < 17057;
        }
        r.cells.insert(r.cells.end(), line.begin(), line.end());
        above = line;
    }
    // Toggles may stand before the end marker.
    for (;;) {
        if (in.symbol(map) != 6)
            return r;
        if (in.take(1) == 0) {
            map ^= 1;
            continue;
        }
        // The end marker is the escape, a 1 and then 11, which makes eight one bits in a row.
        if (in.take(2) != 3)
            return r;
        break;
    }
    // The rest of the byte in which the marker ends must be ones too, before whole padding bytes
    // are looked at.
    size_t end = (in.bitsRead() + 7) / 8;
    while (in.bitsRead() < end * 8)
        if (in.take(1) != 1)
            return r;
    // FF bytes up to a multiple of 4, then nothing.
    r.ended = bytes.size() % 4 == 0 && bytes.size() >= end && bytes.size() - end < 4 &&
              std::all_of(bytes.begin() + ptrdiff_t(end), bytes.end(), [](uint8_t b) { return b == 0xFF; });
    return r;
}

}

TEST(OvraPlaneTest, SeparationsCarryTheLevelItselfAndPadToFourBytes)
{
    // CMYK, depth 2, two pixels: 10 00 FF 80 of class 2 (an image pixel), then the same colour
    // of class 0. Per plane the outside is 0 with class 2 (the class of level 255), so nothing
    // matches: two literals. Separations carry the level itself: class 2 is 255 & 3 = 3, coded
    // 111; class 0 is 0, coded 0. Plane differences of pixel 0 against 0: C +16 (110 0 00000),
    // M 0 (000), Y -1 (010), K +128 (1111 0 110000); of pixel 1: 0 (000).
    //   order 0, C: 10 110000000 111 | 10 000 0 | 11111111 | 1111  (4 bytes)
    //            M: 10 000 111 | 10 000 0 | 11111111 | 11, then FF to 4 bytes
    //   order 1 puts each tag code before the difference.
    struct Case {
        int32_t order;
        Bytes planes[4];
    };
    const Case cases[] = {
        {0, {{0xB0, 0x1E, 0x0F, 0xFF}, {0x87, 0x83, 0xFF, 0xFF}, {0x97, 0x83, 0xFF, 0xFF}, {0xBD, 0x87, 0x83, 0xFF}}},
        {1, {{0xBE, 0x02, 0x0F, 0xFF}, {0xB8, 0x83, 0xFF, 0xFF}, {0xBA, 0x83, 0xFF, 0xFF}, {0xBF, 0xB0, 0x83, 0xFF}}},
    };
    Host host;
    Page page(2, 1);
    page.at(0, 0) = Pixel{{0x10, 0x00, 0xFF, 0x80}, ES_RUN_IMAGE | 2};
    // The colour equals that of the left pixel but the class does not, so a run cannot cover it
    // and each plane codes a literal with difference 0.
    page.at(1, 0) = Pixel{{0x10, 0x00, 0xFF, 0x80}, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        int32_t counts[4] = {};
        std::vector<Bytes> planes = encodePlanes(host, page, cmyk(), typeWord(2, c.order), counts);
        ASSERT_EQ(planes.size(), 4u);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(planes[size_t(i)], c.planes[i]) << "plane " << i << ": " << bitString(planes[size_t(i)]);
            // The reported counts include the padding: plane M needs 22 bits and still counts as 4
            // bytes.
            EXPECT_EQ(counts[i], 4);
        }
    }
}

TEST(OvraPlaneTest, EveryPlaneComesBackThroughAnIndependentReader)
{
    struct FormatCase {
        const char* name;
        EsPixelFormat format;
    };
    const FormatCase formats[] = {
        {"grey", grey()}, {"rgb 3 bytes", rgb3()}, {"bgr extra first", rgbExtraFirst(1)}, {"cmyk", cmyk()}};
    Host host;
    const uint8_t* levels = SIF_GetLevelTable();
    for (const FormatCase& fc : formats)
        for (int32_t depth : {0, 2})
            for (int32_t order : {0, 1})
                for (Content content : {Content::Text, Content::Image, Content::Mixed}) {
                    SCOPED_TRACE(::testing::Message()
                                 << fc.name << " depth " << depth << " order " << order << " " << contentName(content));
                    // Format and content do not enter the seed, so all formats are tested on the
                    // same pixels for a given depth, order and content.
                    PageMaker maker(uint32_t(depth * 3 + order), false);
                    Page page = maker.make(97, 23, content);
                    std::vector<Bytes> planes = encodePlanes(host, page, fc.format, typeWord(depth, order));
                    std::vector<int32_t> coded = codedBytes(fc.format);
                    ASSERT_EQ(planes.size(), coded.size());
                    bool colour = fc.format.colourSpace > 1;
                    // Outside: value 0, and the level of the class the second table gives level 0
                    // (grey) or 255 (colour).
                    uint8_t outsideLevel = colour ? 3 : 0;
                    // The far reference follows the colour space, as does the meaning of the tag:
                    // a level for four components, a change of level for the others.
                    PlaneLayout layout{97, 23, !colour, depth != 0, order != 0, fc.format.colourSpace == 4,
                                       Cell{0, outsideLevel}};
                    std::vector<int> tokens;
                    for (size_t i = 0; i < planes.size(); ++i) {
                        PlaneResult r = readPlane(planes[i], layout);
                        // This has to hold before the cells are compared, since the loop below
                        // runs over the cells that were read and would not notice missing lines.
                        ASSERT_TRUE(r.ended) << "plane " << i;
                        // Plane 0 sets the symbols and run lengths that the other planes must
                        // repeat; only differences and padding may vary between them.
                        if (i == 0)
                            tokens = r.tokens;
                        EXPECT_EQ(r.tokens, tokens) << "plane " << i << " carries other symbols";
                        for (size_t k = 0; k < r.cells.size(); ++k) {
                            const Pixel& p = page.pixels[k];
                            ASSERT_EQ(r.cells[k].value, p.value[coded[i]]) << "plane " << i << " pixel " << k;
                            if (depth != 0) {
                                // Levels are compared as their low two bits, so 255 counts as 3.
                                // At depth 0 the stream has no tags and there is nothing to
                                // compare.
                                ASSERT_EQ(r.cells[k].level, levels[p.flags & 3] & 3) << "pixel " << k;
                            }
                        }
                    }
                }
}
