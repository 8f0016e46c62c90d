/*
 * Reads an RGB profile through caller-supplied file and memory callbacks and reduces it to three
 * 256-entry curves plus either a fixed-point matrix or a 17-point grid. CST_ReadIccTags checks the
 * header, walks the tag table gathering curves, colorants, white and lookup table, and then picks
 * the form: scanner profiles with a white and a usable table get the grid, the rest need the full
 * set of curves and colorants. The dialect chooses return codes and strictness. The target's mode
 * is set last and is the sign that its data is complete.
 */
#include "CST_IccReader.h"

#include <algorithm>
#include <cmath>

#include "CST_ColourMath.h"

// Both dialects go through the same reader. The two switches, off in the first and on in the
// second, make it read tags it does not know and judge the connection space before the device
// class.
const CstIccDialect CST_ICC_SOURCE_PROFILE = {CST_ICC_UNUSABLE, CST_ICC_WRONG_PCS, false, false};
const CstIccDialect CST_ICC_COLOUR_TRANSFORM = {CST_ICC_WRONG_PCS, CST_ICC_UNUSABLE, true, true};

namespace {

constexpr uint32_t kTagEntrySize = 12;
// The connection white (its Z as the tables were made).
constexpr float kPcsWhite[3] = {0.9642f, 1.0f, 0.8294f};

constexpr uint32_t sig(const char (&s)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

inline uint32_t be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline float s15Fixed16(const uint8_t* p)
{
    // The cast to signed keeps negative values: 0x0000F6D6 gives about 0.9642 and 0xFFFF0000 gives
    // -1.
    return static_cast<float>(static_cast<int32_t>(be32(p))) / 65536.0f;
}

// Table entries, 8-bit ones counting as value x 256 (grid values as well as curves).
struct Entries {
    const uint8_t* data;
    int bytes;
    uint32_t at(uint64_t i) const { return bytes == 1 ? data[i] * 256u : be16(data + 2 * i); }
};

// Stretches or shrinks n entries to outCount by linear interpolation. n must be at least 2, which
// convertCurve and viewLut see to. With n = 3 and 256 outputs, entry 200 has p = 400, so it lies
// between entries 1 and 2 with f = 145/255.
void resample(const Entries& e, uint64_t n, uint16_t* out, uint32_t outCount)
{
    // The ends are copied exactly, and leaving the last one out of the loop keeps k + 1 within the
    // n entries.
    out[0] = static_cast<uint16_t>(e.at(0));
    out[outCount - 1] = static_cast<uint16_t>(e.at(n - 1));
    for (uint32_t i = 1; i + 1 < outCount; ++i) {
        uint64_t p = i * (n - 1);
        uint64_t k = p / (outCount - 1);
        float f = static_cast<float>(p) / static_cast<float>(outCount - 1) - static_cast<float>(k);
        float v = (static_cast<float>(e.at(k)) / 256.0f) * (1.0f - f) + (static_cast<float>(e.at(k + 1)) / 256.0f) * f;
        out[i] = static_cast<uint16_t>(std::clamp(static_cast<int32_t>(v * 256.0f), 0, 65535));
    }
}

// A tone curve tag into 256 entries; false when its count does not fit the tag.
bool convertCurve(const uint8_t* tag, uint32_t size, uint16_t* out)
{
    if (size < 12)
        return false;
    uint64_t n = be32(tag + 8);
    // In 64 bits the doubled count cannot wrap: 0x80000000 entries would otherwise come out as 0
    // bytes and pass.
    if (12 + 2 * n > size)
        return false;
    if (n == 0) {
        for (int i = 0; i < 256; ++i)
            out[i] = static_cast<uint16_t>(i * 257);
    } else if (n == 1) {
        // A single entry is a gamma with 8 fraction bits: 0x0233 is 563/256, about 2.2.
        float gamma = static_cast<float>(be16(tag + 12)) / 256.0f;
        for (int i = 0; i < 256; ++i) {
            float v = static_cast<float>(std::pow(static_cast<double>(static_cast<float>(i) / 255.0f),
                                                  static_cast<double>(gamma)));
            out[i] = static_cast<uint16_t>(65535.0f * std::clamp(v, 0.0f, 1.0f));
        }
    } else if (n == 256) {
        for (int i = 0; i < 256; ++i)
            out[i] = be16(tag + 12 + 2 * i);
    } else {
        resample(Entries{tag + 12, 2}, n, out, 256);
    }
    return true;
}

// The parts of an "A2B0" table the grid build reads, checked against the tag's size.
struct LutView {
    int bytes;  // 2: "mft2", 1: "mft1"
    uint32_t points;
    uint32_t inEntries;
    uint32_t outEntries;
    const uint8_t* inTables;
    const uint8_t* clut;
    const uint8_t* outTables;
};

bool viewLut(const uint8_t* tag, uint32_t size, LutView* v)
{
    if (size < 52)
        return false;
    v->bytes = be32(tag) == sig("mft2") ? 2 : 1;
    if (tag[8] != 3 || tag[9] != 3)
        return false;
    v->points = tag[10];
    uint64_t offset;
    if (v->bytes == 2) {
        v->inEntries = be16(tag + 48);
        v->outEntries = be16(tag + 50);
        offset = 52;
    } else {
        v->inEntries = v->outEntries = 256;
        offset = 48;
    }
    // Interpolation needs two entries at least, since resample reads a neighbour of each inner
    // entry.
    if (v->points < 2 || v->inEntries < 2 || v->outEntries < 2)
        return false;
    const uint64_t inBytes = 3ull * v->inEntries * v->bytes;
    // points is one byte, so even 255 per axis keeps the sum far inside 64 bits. 17 points of 2
    // bytes take 29478 bytes.
    const uint64_t clutBytes = 3ull * v->points * v->points * v->points * v->bytes;
    const uint64_t outBytes = 3ull * v->outEntries * v->bytes;
    if (offset + inBytes + clutBytes + outBytes > size)
        return false;
    v->inTables = tag + offset;
    v->clut = v->inTables + inBytes;
    v->outTables = v->clut + clutBytes;
    return true;
}

// Samples the lookup table at one point of our 17-point grid, tetrahedrally in single precision.
void sampleLut(const LutView& lut, const float coordinate[3], int32_t result[3])
{
    const Entries clut{lut.clut, lut.bytes};
    const uint32_t last = lut.points - 1;
    uint32_t cell[3];
    float f[3];
    uint64_t stride[3];
    for (int k = 0; k < 3; ++k) {
        float x = static_cast<float>(last) * coordinate[k];
        // At coordinate 1 the cell is the last point and its fraction 0. With 9 points, 5/16 gives
        // x = 2.5, cell 2 and fraction 0.5.
        cell[k] = std::min(static_cast<uint32_t>(x), last);
        f[k] = x - static_cast<float>(cell[k]);
    }
    stride[2] = 3;
    stride[1] = stride[2] * lut.points;
    stride[0] = stride[1] * lut.points;
    int a, b, c;
    CST_OrderAxes(f, &a, &b, &c);
    // In the last cell the step is 0, so no corner beyond the table is read; the fraction there is
    // 0 as well.
    auto step = [&](int axis) { return cell[axis] < last ? stride[axis] : 0; };
    const uint64_t p0 = cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2];
    const uint64_t p1 = p0 + step(a);
    const uint64_t p2 = p1 + step(b);
    const uint64_t p3 = p2 + step(c);
    for (int o = 0; o < 3; ++o) {
        // The four weights add up to 1, and none is negative as long as the axes come ordered by
        // falling fraction.
        float v = (1.0f - f[a]) * static_cast<float>(clut.at(p0 + o)) + (f[a] - f[b]) * static_cast<float>(clut.at(p1 + o)) +
                  (f[b] - f[c]) * static_cast<float>(clut.at(p2 + o)) + f[c] * static_cast<float>(clut.at(p3 + o));
        result[o] = static_cast<int32_t>(v + 0.5f);
    }
}

// One reading's blocks, all given back on every path.
struct ReadBlocks {
    const CstIccMemory* memory;
    uint8_t* table = nullptr;
    uint8_t* lut = nullptr;
    uint32_t lutSize = 0;
    void* take(uint32_t size) const { return memory->alloc(memory->context, size); }
    void give(void* block) const
    {
        if (block != nullptr)
            memory->free(memory->context, block);
    }
    // Covers the early returns of readTags; blocks not stored in table or lut must be given back
    // by hand.
    ~ReadBlocks()
    {
        give(table);
        give(lut);
    }
};

// For each grid point the lookup table is sampled, its output curves applied, and the result
// turned into XYZ, moved to the media white and then to linear sRGB. The input curves are not
// folded in: they go to target->curves, to be applied before the grid.
int32_t fillGrid(const ReadBlocks& blocks, const CstIccDialect& dialect, CstIccTarget* target, bool labPcs,
                 const float white[3])
{
    LutView lut;
    if (!viewLut(blocks.lut, blocks.lutSize, &lut))
        return dialect.unusable;
    auto* work = static_cast<uint16_t*>(blocks.take(3 * 4096 * sizeof(uint16_t)));
    if (work == nullptr)
        return CST_ICC_NO_MEMORY;
    for (uint32_t j = 0; j < 3; ++j) {
        resample(Entries{lut.inTables + j * lut.inEntries * lut.bytes, lut.bytes}, lut.inEntries, target->curves[j], 256);
        // With 4096 entries a 16-bit sample finds its place by dropping 4 bits: 65535 >> 4 is
        // 4095.
        resample(Entries{lut.outTables + j * lut.outEntries * lut.bytes, lut.bytes}, lut.outEntries, work + j * 4096, 4096);
    }
    CstMat3 adapt;
    CST_AdaptationMatrix(white, adapt);

    for (int j = 0; j < CST_ICC_GRID_POINTS; ++j)
        for (int k = 0; k < CST_ICC_GRID_POINTS; ++k)
            for (int l = 0; l < CST_ICC_GRID_POINTS; ++l) {
                const float coordinate[3] = {static_cast<float>(j) / 16.0f, static_cast<float>(k) / 16.0f,
                                             static_cast<float>(l) / 16.0f};
                int32_t sample[3];
                sampleLut(lut, coordinate, sample);
                // 8-bit grid values count x 256 like the tables, so both forms reach all 4096
                // entries of the output curves.
                float out[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<float>(work[c * 4096 + (std::clamp(sample[c], 0, 65535) >> 4)]);
                float xyz[3];
                if (labPcs) {
                    // Lab words reach lightness 100 at 0xFF00, as 65280 / 652.8 is 100, and 32768
                    // / 256 - 128 is a neutral 0.
                    CST_LabToXyz(out[0] / 652.8f, out[1] / 256.0f - 128.0f, out[2] / 256.0f - 128.0f, kPcsWhite, xyz);
                } else {
                    for (int c = 0; c < 3; ++c)
                        xyz[c] = out[c] / 32768.0f;
                }
                // Rescales from the connection white to the media white, which is the white adapt
                // was made for; the connection white's Y is 1 and needs no division.
                xyz[0] = xyz[0] * white[0] / kPcsWhite[0];
                xyz[1] = xyz[1] * white[1];
                xyz[2] = xyz[2] * white[2] / kPcsWhite[2];
                uint16_t* entry = target->grid[j * 289 + k * 17 + l];
                for (int r = 0; r < 3; ++r) {
                    float v = adapt[r][0] * xyz[0];
                    v += adapt[r][1] * xyz[1];
                    v += adapt[r][2] * xyz[2];
                    const float scaled = v * 65535.0f;
                    // Written as a negated test so that NaN becomes 0 too; the cast is reached
                    // just for values that fit 16 bits.
                    entry[r] = !(scaled > 0.0f) ? 0 : scaled >= 65535.0f ? 65535 : static_cast<uint16_t>(scaled);
                }
            }
    blocks.give(work);
    return 0;
}

int32_t buildGrid(const ReadBlocks& blocks, const CstIccDialect& dialect, CstIccTarget* target, bool labPcs,
                  const float white[3])
{
    // A null grid asks for one from the reading's memory. On success it passes to the caller
    // through the target; on failure it is given back and the pointer nulled, while a grid the
    // caller brought is left in place.
    const bool ownGrid = target->grid == nullptr;
    if (ownGrid) {
        target->grid = static_cast<uint16_t(*)[3]>(blocks.take(CST_ICC_GRID_SIZE * 3 * sizeof(uint16_t)));
        if (target->grid == nullptr)
            return CST_ICC_NO_MEMORY;
    }
    const int32_t rc = fillGrid(blocks, dialect, target, labPcs, white);
    if (rc != 0 && ownGrid) {
        blocks.give(target->grid);
        target->grid = nullptr;
    }
    return rc;
}

// 16.16 of a float, refusing what a profile with nonsense numbers would produce.
bool toFixed(float v, int32_t* out)
{
    float scaled = 65536.0f * v;
    // The negated range test also refuses NaN and infinities, whose conversion to an integer would
    // be undefined. Values of 32768 and beyond do not fit.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return false;
    *out = static_cast<int32_t>(scaled);
    return true;
}

bool validWhite(const float white[3])
{
    // Y above 0 with no negative X or Z keeps the sum positive, and CST_AdaptationMatrix divides
    // by it.
    return white[0] >= 0.0f && white[1] > 0.0f && white[2] >= 0.0f;
}

bool buildMatrix(CstIccTarget* target, const float colorant[3][3], const float white[3])
{
    // Columns are the colorants red, green, blue; each row is scaled so that RGB white lands
    // on the media white.
    CstMat3 c;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            c[row][col] = colorant[col][row];
        // If a row sums to 1.0 and the white holds 0.9, its colorants shrink by 0.9. A zero sum
        // yields infinity or NaN, which toFixed refuses below.
        const float scale = white[row] / (c[row][0] + c[row][1] + c[row][2]);
        for (int col = 0; col < 3; ++col)
            c[row][col] *= scale;
    }
    CstMat3 adapt, m;
    CST_AdaptationMatrix(white, adapt);
    CST_Multiply3(adapt, c, m);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            if (!toFixed(m[r][col], &target->matrix[r][col]))
                return false;
    return true;
}

// The order matters: readTags tells the kinds apart by range, indexes curves and colorants by
// difference, and checks kRedTrc to kWhite as the set a matrix needs. The signatures in tagKind
// follow the same order.
enum Tag { kRedTrc, kGreenTrc, kBlueTrc, kRedXyz, kGreenXyz, kBlueXyz, kWhite, kA2B0, kTagKinds };

int tagKind(uint32_t signature)
{
    constexpr uint32_t kinds[kTagKinds] = {sig("rTRC"), sig("gTRC"), sig("bTRC"), sig("rXYZ"),
                                           sig("gXYZ"), sig("bXYZ"), sig("wtpt"), sig("A2B0")};
    for (int k = 0; k < kTagKinds; ++k)
        if (kinds[k] == signature)
            return k;
    return -1;
}

// The least a tag of its kind holds: a curve's count, three numbers, a table's type.
uint32_t smallestTag(int kind)
{
    return kind <= kBlueTrc ? 12u : kind == kA2B0 ? 4u : 20u;
}

int32_t readTags(const CstIccFile& file, const CstIccMemory& memory, const CstIccDialect& dialect,
                 CstIccTarget* target)
{
    uint8_t header[CST_ICC_HEADER_SIZE];
    if (file.size < CST_ICC_HEADER_SIZE || !file.readAt(file.context, 0, header, CST_ICC_HEADER_SIZE))
        return CST_ICC_SHORT_READ;
    if (int32_t rc = CST_CheckIccHeaderBytes(header, &dialect); rc != 0)
        return rc;
    const bool scanner = be32(header + 12) == sig("scnr");
    const bool labPcs = be32(header + 20) == sig("Lab ");
    if (!scanner && labPcs)
        return dialect.monitorLab;

    // Counts, offsets and sizes come from the file: each is checked against it first.
    const uint64_t tagCount = be32(header + 128);
    if (CST_ICC_HEADER_SIZE + kTagEntrySize * tagCount > file.size)
        return CST_ICC_SHORT_READ;
    if (tagCount == 0)
        return dialect.unusable;

    ReadBlocks blocks{&memory};
    blocks.table = static_cast<uint8_t*>(blocks.take(static_cast<uint32_t>(kTagEntrySize * tagCount)));
    if (blocks.table == nullptr)
        return CST_ICC_NO_MEMORY;
    if (!file.readAt(file.context, CST_ICC_HEADER_SIZE, blocks.table, static_cast<uint32_t>(kTagEntrySize * tagCount)))
        return CST_ICC_SHORT_READ;

    bool have[kTagKinds] = {};
    float xyz[3][3] = {};  // red, green, blue colorants
    float white[3] = {};
    for (uint64_t t = 0; t < tagCount; ++t) {
        const uint8_t* entry = blocks.table + t * kTagEntrySize;
        const int kind = tagKind(be32(entry));
        // Skipping comes before the bounds check, so a bad entry of an unknown tag fails the
        // reading just in the dialect that reads every tag.
        if (kind < 0 && !dialect.everyTag)
            continue;
        const uint32_t offset = be32(entry + 4);
        const uint32_t size = be32(entry + 8);
        if (static_cast<uint64_t>(offset) + size > file.size)
            return CST_ICC_SHORT_READ;
        if (kind >= 0 && size < smallestTag(kind))
            return dialect.unusable;
        if (size == 0)
            continue;
        auto* data = static_cast<uint8_t*>(blocks.take(size));
        if (data == nullptr)
            return CST_ICC_NO_MEMORY;
        if (!file.readAt(file.context, offset, data, size)) {
            blocks.give(data);
            return CST_ICC_SHORT_READ;
        }
        bool usable = true;
        bool keep = false;
        if (kind < 0) {
            // Read whole, as every tag is, and not used.
        } else if (kind <= kBlueTrc) {
            // Curves go straight into the target; if a grid is built afterwards, fillGrid replaces
            // them with the table's input curves.
            usable = convertCurve(data, size, target->curves[kind - kRedTrc]);
        } else if (kind <= kBlueXyz || kind == kWhite) {
            float* values = kind == kWhite ? white : xyz[kind - kRedXyz];
            for (int c = 0; c < 3; ++c)
                values[c] = s15Fixed16(data + 8 + 4 * c);
        } else {
            const uint32_t type = be32(data);
            keep = type == sig("mft2") || type == sig("mft1");
        }
        if (keep) {
            // A later table replaces an earlier one, and blocks takes over the ownership of data.
            blocks.give(blocks.lut);
            blocks.lut = data;
            blocks.lutSize = size;
        } else {
            blocks.give(data);
        }
        // Tested after data has been given back, so that this return loses no block.
        if (!usable)
            return dialect.unusable;
        // An A2B0 tag of another type is treated as absent, which leaves the matrix form open.
        if (kind >= 0)
            have[kind] = have[kind] || kind != kA2B0 || keep;
    }

    if (have[kWhite] && !validWhite(white))
        return dialect.unusable;
    // A failed grid ends the reading; the matrix is not tried in its place. Monitor profiles go by
    // the matrix even when they carry a table.
    if (have[kA2B0] && have[kWhite] && scanner) {
        const int32_t rc = buildGrid(blocks, dialect, target, labPcs, white);
        if (rc == 0)
            target->mode = CST_ICC_MODE_GRID;
        return rc;
    }
    for (int k = kRedTrc; k <= kWhite; ++k)
        if (!have[k])
            return dialect.unusable;
    if (!buildMatrix(target, xyz, white))
        return dialect.unusable;
    target->mode = CST_ICC_MODE_MATRIX;
    return 0;
}

}  // namespace

int32_t CST_CheckIccHeaderBytes(const uint8_t* header, const CstIccDialect* dialect)
{
    if (be32(header + 36) != sig("acsp"))
        return CST_ICC_NOT_A_PROFILE;
    if (be32(header + 16) != sig("RGB "))
        return CST_ICC_UNUSABLE;
    const uint32_t deviceClass = be32(header + 12);
    const uint32_t pcs = be32(header + 20);
    const bool knownClass = deviceClass == sig("mntr") || deviceClass == sig("scnr");
    const bool knownPcs = pcs == sig("XYZ ") || pcs == sig("Lab ");
    // When class and connection space are both unknown, this order decides which of the two codes
    // comes back.
    if (dialect->pcsBeforeClass && !knownPcs)
        return CST_ICC_WRONG_PCS;
    if (!knownClass)
        return CST_ICC_UNUSABLE;
    return knownPcs ? 0 : CST_ICC_WRONG_PCS;
}

int32_t CST_ReadIccTags(const CstIccFile* file, const CstIccMemory* memory, const CstIccDialect* dialect,
                        CstIccTarget* target)
{
    target->mode = CST_ICC_MODE_NONE;
    const int32_t rc = readTags(*file, *memory, *dialect, target);
    // Curves, matrix or grid may be partly written after a failure, so a caller must look at the
    // mode before using them.
    if (rc != 0)
        target->mode = CST_ICC_MODE_NONE;
    return rc;
}
