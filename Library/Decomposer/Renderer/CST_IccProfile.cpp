#include "CST_IccProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CST_ColorConverter.h"
#include "CST_FixedTables.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr size_t kHeaderSize = 132;  // header and tag count
constexpr size_t kTagEntrySize = 12;

// Connection-space white (its Z as the tables were made) and the D65 target of the adaptation.
constexpr float kPcsWhiteX = 0.9642f;
constexpr float kPcsWhiteZ = 0.8294f;
constexpr float kD65[3] = {0.9504f, 1.0f, 1.0889f};
// Adaptation primaries: columns are the chromaticities of three primaries.
constexpr float kPrimaryX[3] = {0.7465f, -5.9428f, 0.1748f};
constexpr float kPrimaryY[3] = {0.2535f, 6.914f, 0.0044f};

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
    return static_cast<float>(static_cast<int32_t>(be32(p))) / 65536.0f;
}

// Header checks shared by both operations: 0, or the code of the first failed check.
int32_t checkHeader(const uint8_t* header)
{
    if (be32(header + 36) != sig("acsp"))
        return CST_ICC_NOT_A_PROFILE;
    uint32_t deviceClass = be32(header + 12);
    if (be32(header + 16) != sig("RGB ") || (deviceClass != sig("mntr") && deviceClass != sig("scnr")))
        return CST_ICC_UNUSABLE;
    uint32_t pcs = be32(header + 20);
    if (pcs != sig("XYZ ") && pcs != sig("Lab "))
        return CST_ICC_WRONG_PCS;
    return 0;
}

// Table entries, 8-bit ones counting as value x 256.
struct Entries {
    const uint8_t* data;
    int bytes;
    uint32_t at(uint64_t i) const { return bytes == 1 ? data[i] * 256u : be16(data + 2 * i); }
};

void resample(const Entries& e, uint64_t n, uint16_t* out, uint32_t outCount)
{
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
    if (12 + 2 * n > size)
        return false;
    if (n == 0) {
        for (int i = 0; i < 256; ++i)
            out[i] = static_cast<uint16_t>(i * 257);
    } else if (n == 1) {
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

using Mat3 = float[3][3];

void multiply(const Mat3& a, const Mat3& b, Mat3& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float v = a[r][0] * b[0][c];
            v += a[r][1] * b[1][c];
            v += a[r][2] * b[2][c];
            out[r][c] = v;
        }
}

// Von Kries adaptation of a white to D65 in the space of the adaptation primaries, followed
// by conversion to linear sRGB.
void whiteAdaptation(const float white[3], Mat3& a)
{
    Mat3 p;
    for (int c = 0; c < 3; ++c) {
        p[0][c] = kPrimaryX[c];
        p[1][c] = kPrimaryY[c];
        p[2][c] = 1.0f - kPrimaryX[c] - kPrimaryY[c];
    }
    float det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    Mat3 q = {
        {(p[1][1] * p[2][2] - p[1][2] * p[2][1]) / det, (p[0][2] * p[2][1] - p[0][1] * p[2][2]) / det,
         (p[0][1] * p[1][2] - p[0][2] * p[1][1]) / det},
        {(p[1][2] * p[2][0] - p[1][0] * p[2][2]) / det, (p[0][0] * p[2][2] - p[0][2] * p[2][0]) / det,
         (p[0][2] * p[1][0] - p[0][0] * p[1][2]) / det},
        {(p[1][0] * p[2][1] - p[1][1] * p[2][0]) / det, (p[0][1] * p[2][0] - p[0][0] * p[2][1]) / det,
         (p[0][0] * p[1][1] - p[0][1] * p[1][0]) / det},
    };
    const float sumW = white[0] + white[1] + white[2];
    const float xw = white[0] / sumW;
    const float yw = white[1] / sumW;
    const float sum65 = kD65[0] + kD65[1] + kD65[2];
    const float x65 = kD65[0] / sum65;
    const float y65 = kD65[1] / sum65;
    float g[3];
    for (int r = 0; r < 3; ++r) {
        auto response = [&](float x, float y) { return (q[r][0] - q[r][2]) * x + (q[r][1] - q[r][2]) * y + q[r][2]; };
        g[r] = response(x65, y65) / response(xw, yw) * yw / y65;
    }
    Mat3 pg;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pg[r][c] = p[r][c] * g[c];
    Mat3 pgq;
    multiply(pg, q, pgq);
    multiply(CST_XyzToSrgb, pgq, a);
}

// The parts of an "A2B0" table the grid build reads, checked against the tag's size.
struct LutView {
    int bytes;             // 2: "mft2", 1: "mft1"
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
    if (v->points < 2 || v->inEntries < 2 || v->outEntries < 2)
        return false;
    const uint64_t inBytes = 3ull * v->inEntries * v->bytes;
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
        cell[k] = std::min(static_cast<uint32_t>(x), last);
        f[k] = x - static_cast<float>(cell[k]);
    }
    stride[2] = 3;
    stride[1] = stride[2] * lut.points;
    stride[0] = stride[1] * lut.points;
    int a, b, c;
    CST_OrderAxes(f, &a, &b, &c);
    auto step = [&](int axis) { return cell[axis] < last ? stride[axis] : 0; };
    const uint64_t p0 = cell[0] * stride[0] + cell[1] * stride[1] + cell[2] * stride[2];
    const uint64_t p1 = p0 + step(a);
    const uint64_t p2 = p1 + step(b);
    const uint64_t p3 = p2 + step(c);
    for (int o = 0; o < 3; ++o) {
        float v = (1.0f - f[a]) * static_cast<float>(clut.at(p0 + o)) + (f[a] - f[b]) * static_cast<float>(clut.at(p1 + o)) +
                  (f[b] - f[c]) * static_cast<float>(clut.at(p2 + o)) + f[c] * static_cast<float>(clut.at(p3 + o));
        result[o] = static_cast<int32_t>(v + 0.5f);
    }
}

float labInverse(float t)
{
    return t > 0.206893f ? t * t * t : (t - 16.0f / 116.0f) / 7.787f;
}

int32_t buildGrid(HB_HostContext* memoryContext, CstIccProfile* profile, const uint8_t* tag, uint32_t size,
                  bool labPcs, const float white[3])
{
    LutView lut;
    if (!viewLut(tag, size, &lut))
        return CST_ICC_UNUSABLE;
    auto* work = static_cast<uint16_t*>(HBS_Alloc(memoryContext, 3 * 4096 * sizeof(uint16_t)));
    if (work == nullptr)
        return CST_ICC_NO_MEMORY;
    for (uint32_t j = 0; j < 3; ++j) {
        resample(Entries{lut.inTables + j * lut.inEntries * lut.bytes, lut.bytes}, lut.inEntries, profile->curves[j], 256);
        resample(Entries{lut.outTables + j * lut.outEntries * lut.bytes, lut.bytes}, lut.outEntries, work + j * 4096, 4096);
    }
    Mat3 adapt;
    whiteAdaptation(white, adapt);

    for (int j = 0; j < CST_ICC_GRID_POINTS; ++j)
        for (int k = 0; k < CST_ICC_GRID_POINTS; ++k)
            for (int l = 0; l < CST_ICC_GRID_POINTS; ++l) {
                const float coordinate[3] = {static_cast<float>(j) / 16.0f, static_cast<float>(k) / 16.0f,
                                             static_cast<float>(l) / 16.0f};
                int32_t sample[3];
                sampleLut(lut, coordinate, sample);
                float out[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<float>(work[c * 4096 + (std::clamp(sample[c], 0, 65535) >> 4)]);
                float xyz[3];
                if (labPcs) {
                    const float lightness = out[0] / 652.8f;
                    const float a = out[1] / 256.0f - 128.0f;
                    const float b = out[2] / 256.0f - 128.0f;
                    const bool upper = lightness >= 8.0f;
                    const float ky = upper ? (lightness + 16.0f) / 116.0f : 7.787f * (lightness / 903.29f) + 16.0f / 116.0f;
                    xyz[0] = kPcsWhiteX * labInverse(ky + a / 500.0f);
                    xyz[1] = upper ? ky * ky * ky : lightness / 903.29f;
                    xyz[2] = kPcsWhiteZ * labInverse(ky - b / 200.0f);
                } else {
                    for (int c = 0; c < 3; ++c)
                        xyz[c] = out[c] / 32768.0f;
                }
                xyz[0] = xyz[0] * white[0] / kPcsWhiteX;
                xyz[1] = xyz[1] * white[1];
                xyz[2] = xyz[2] * white[2] / kPcsWhiteZ;
                uint16_t* entry = profile->grid[j * 289 + k * 17 + l];
                for (int r = 0; r < 3; ++r) {
                    float v = adapt[r][0] * xyz[0];
                    v += adapt[r][1] * xyz[1];
                    v += adapt[r][2] * xyz[2];
                    const float scaled = v * 65535.0f;
                    entry[r] = !(scaled > 0.0f) ? 0 : scaled >= 65535.0f ? 65535 : static_cast<uint16_t>(scaled);
                }
            }
    HBS_Free(memoryContext, work);
    return 0;
}

// 16.16 of a float, refusing what a profile with nonsense numbers would produce.
bool toFixed(float v, int32_t* out)
{
    float scaled = 65536.0f * v;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return false;
    *out = static_cast<int32_t>(scaled);
    return true;
}

bool validWhite(const float white[3])
{
    return white[0] >= 0.0f && white[1] > 0.0f && white[2] >= 0.0f;
}

bool buildMatrix(CstIccProfile* profile, const float colorant[3][3], const float white[3])
{
    // Columns are the colorants red, green, blue; each row is scaled so that RGB white lands
    // on the media white.
    Mat3 c;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            c[row][col] = colorant[col][row];
        const float scale = white[row] / (c[row][0] + c[row][1] + c[row][2]);
        for (int col = 0; col < 3; ++col)
            c[row][col] *= scale;
    }
    Mat3 adapt, m;
    whiteAdaptation(white, adapt);
    multiply(adapt, c, m);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            if (!toFixed(m[r][col], &profile->matrix[r][col]))
                return false;
    profile->mode = CST_ICC_MODE_MATRIX;
    return true;
}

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

// Pool blocks of one reading, all given back on every path.
struct ReadBlocks {
    HB_HostContext* context;
    uint8_t* table = nullptr;
    uint8_t* lut = nullptr;
    uint32_t lutSize = 0;
    ~ReadBlocks()
    {
        if (table != nullptr)
            HBS_Free(context, table);
        if (lut != nullptr)
            HBS_Free(context, lut);
    }
};

int32_t readTags(HB_HostContext* memoryContext, CstIccProfile* profile, FILE* file)
{
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, file) != kHeaderSize)
        return CST_ICC_SHORT_READ;
    if (int32_t rc = checkHeader(header); rc != 0)
        return rc;
    const bool scanner = be32(header + 12) == sig("scnr");
    const bool labPcs = be32(header + 20) == sig("Lab ");
    if (!scanner && labPcs)
        return CST_ICC_WRONG_PCS;

    // Counts and offsets come from the file: everything is checked against its size first.
    if (std::fseek(file, 0, SEEK_END) != 0)
        return CST_ICC_SHORT_READ;
    const long end = std::ftell(file);
    if (end < 0)
        return CST_ICC_SHORT_READ;
    const uint64_t fileSize = static_cast<uint64_t>(end);
    const uint64_t tagCount = be32(header + 128);
    if (kHeaderSize + kTagEntrySize * tagCount > fileSize || kTagEntrySize * tagCount > UINT32_MAX)
        return CST_ICC_SHORT_READ;
    if (tagCount == 0)
        return CST_ICC_UNUSABLE;

    ReadBlocks blocks{memoryContext};
    blocks.table = static_cast<uint8_t*>(HBS_Alloc(memoryContext, static_cast<uint32_t>(kTagEntrySize * tagCount)));
    if (blocks.table == nullptr)
        return CST_ICC_NO_MEMORY;
    if (std::fseek(file, kHeaderSize, SEEK_SET) != 0 ||
        std::fread(blocks.table, kTagEntrySize, tagCount, file) != tagCount)
        return CST_ICC_SHORT_READ;

    bool have[kTagKinds] = {};
    float xyz[3][3] = {};  // red, green, blue colorants
    float white[3] = {};
    for (uint64_t t = 0; t < tagCount; ++t) {
        const uint8_t* entry = blocks.table + t * kTagEntrySize;
        const int kind = tagKind(be32(entry));
        if (kind < 0)
            continue;
        const uint32_t offset = be32(entry + 4);
        const uint32_t size = be32(entry + 8);
        if (static_cast<uint64_t>(offset) + size > fileSize)
            return CST_ICC_SHORT_READ;
        if (size < (kind <= kBlueTrc ? 12u : kind == kA2B0 ? 4u : 20u))
            return CST_ICC_UNUSABLE;
        auto* data = static_cast<uint8_t*>(HBS_Alloc(memoryContext, size));
        if (data == nullptr)
            return CST_ICC_NO_MEMORY;
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(data, 1, size, file) != size) {
            HBS_Free(memoryContext, data);
            return CST_ICC_SHORT_READ;
        }
        bool usable = true;
        bool keep = false;
        if (kind <= kBlueTrc) {
            usable = convertCurve(data, size, profile->curves[kind - kRedTrc]);
        } else if (kind <= kBlueXyz || kind == kWhite) {
            float* target = kind == kWhite ? white : xyz[kind - kRedXyz];
            for (int c = 0; c < 3; ++c)
                target[c] = s15Fixed16(data + 8 + 4 * c);
        } else {
            const uint32_t type = be32(data);
            keep = type == sig("mft2") || type == sig("mft1");
        }
        if (keep) {
            if (blocks.lut != nullptr)
                HBS_Free(memoryContext, blocks.lut);
            blocks.lut = data;
            blocks.lutSize = size;
        } else {
            HBS_Free(memoryContext, data);
        }
        if (!usable)
            return CST_ICC_UNUSABLE;
        have[kind] = have[kind] || kind != kA2B0 || keep;
    }

    if (have[kWhite] && !validWhite(white))
        return CST_ICC_UNUSABLE;
    if (have[kA2B0] && have[kWhite] && scanner) {
        int32_t rc = buildGrid(memoryContext, profile, blocks.lut, blocks.lutSize, labPcs, white);
        if (rc == 0)
            profile->mode = CST_ICC_MODE_GRID;
        return rc;
    }
    for (int k = kRedTrc; k <= kWhite; ++k)
        if (!have[k])
            return CST_ICC_UNUSABLE;
    return buildMatrix(profile, xyz, white) ? 0 : CST_ICC_UNUSABLE;
}

// Linear red, green, blue from the curves to 12-bit linear sRGB.
inline void convertLinear(const CstIccProfile* p, uint32_t vR, uint32_t vG, uint32_t vB, int32_t out[3])
{
    if (p->mode == CST_ICC_MODE_MATRIX) {
        CST_MatrixTo12Bits(p->matrix, vR, vG, vB, out);
        return;
    }
    const int32_t f[3] = {static_cast<int32_t>(vR & 0xFFF), static_cast<int32_t>(vG & 0xFFF),
                          static_cast<int32_t>(vB & 0xFFF)};
    constexpr int32_t kStep[3] = {289, 17, 1};
    int a, b, c;
    CST_OrderAxes(f, &a, &b, &c);
    const int32_t i0 = static_cast<int32_t>(vR >> 12) * 289 + static_cast<int32_t>(vG >> 12) * 17 + static_cast<int32_t>(vB >> 12);
    const uint16_t* k0 = p->grid[i0];
    const uint16_t* k1 = p->grid[i0 + kStep[a]];
    const uint16_t* k2 = p->grid[i0 + kStep[a] + kStep[b]];
    const uint16_t* k3 = p->grid[i0 + 289 + 17 + 1];
    for (int r = 0; r < 3; ++r) {
        int32_t sum = (4096 - f[a]) * k0[r] + (f[a] - f[b]) * k1[r] + (f[b] - f[c]) * k2[r] + f[c] * k3[r];
        out[r] = std::min(sum >> 16, 4095);
    }
}

inline void convertPixel(const CstIccProfile* p, uint8_t blue, uint8_t green, uint8_t red, uint8_t out[3])
{
    int32_t result[3];
    convertLinear(p, p->curves[0][red], p->curves[1][green], p->curves[2][blue], result);
    CST_EncodeSrgb(result, out);
}

inline bool converts(const CstIccProfile* p)
{
    return p != nullptr && (p->mode == CST_ICC_MODE_MATRIX || p->mode == CST_ICC_MODE_GRID);
}

void loadOne(CstColorConverter* cv, char* path, CstIccProfile** record, uint32_t bit)
{
    // An unterminated path is not a path.
    const bool named = path[0] != '\0' && std::memchr(path, '\0', sizeof cv->profilePath1) != nullptr;
    if (!named)
        return;
    if (*record == nullptr) {
        *record = static_cast<CstIccProfile*>(HBS_Alloc(cv->memoryContext, sizeof(CstIccProfile)));
        if (*record != nullptr) {
            (*record)->path = path;
            (*record)->mode = CST_ICC_MODE_NONE;
        }
    }
    if (*record == nullptr || CST_CheckIccHeader(*record) != 0 || CST_ReadIccProfile(cv->memoryContext, *record) != 0)
        for (uint32_t& flags : cv->classFlags)
            flags &= ~bit;
}

}  // namespace

int32_t CST_LoadIccProfiles(CstColorConverter* converter)
{
    loadOne(converter, converter->profilePath1, &converter->profile1, CST_ICC_SINGLE);
    loadOne(converter, converter->profilePath2, &converter->profile2, CST_ICC_SPAN);
    return 0;
}

int32_t CST_CheckIccHeader(const CstIccProfile* profile)
{
    if (profile == nullptr)
        return CST_ICC_NO_RECORD;
    FILE* file = std::fopen(profile->path, "rb");
    if (file == nullptr)
        return CST_ICC_CANNOT_OPEN;
    uint8_t header[kHeaderSize];
    int32_t rc = std::fread(header, 1, kHeaderSize, file) == kHeaderSize ? checkHeader(header) : CST_ICC_SHORT_READ;
    if (std::fclose(file) != 0 && rc == 0)
        rc = CST_ICC_CLOSE_FAILED;
    return rc;
}

int32_t CST_ReadIccProfile(HB_HostContext* memoryContext, CstIccProfile* profile)
{
    if (profile == nullptr)
        return CST_ICC_NO_RECORD;
    profile->mode = CST_ICC_MODE_NONE;
    FILE* file = std::fopen(profile->path, "rb");
    if (file == nullptr)
        return CST_ICC_CANNOT_OPEN;
    int32_t rc = readTags(memoryContext, profile, file);
    if (rc != 0)
        profile->mode = CST_ICC_MODE_NONE;
    if (std::fclose(file) != 0 && rc == 0) {
        profile->mode = CST_ICC_MODE_NONE;
        rc = CST_ICC_CLOSE_FAILED;
    }
    return rc;
}

void CST_IccConvertColor(const CstIccProfile* profile, uint8_t* colour)
{
    if (converts(profile))
        convertPixel(profile, colour[0], colour[1], colour[2], colour);
}

void CST_IccConvertSpan(const CstIccProfile* profile, const CstSpan* source, const CstSpan* destination)
{
    if (!converts(profile)) {
        CST_CopyRgb(source, destination);
        return;
    }
    CST_ForEachRgb(source, destination, [profile](uint8_t blue, uint8_t green, uint8_t red, uint8_t* out) {
        convertPixel(profile, blue, green, red, out);
    });
}
