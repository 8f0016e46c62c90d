/*
 * Converts packed pixels to sRGB bytes through a ColourTransform, and adjusts grey bytes for
 * brightness and contrast. A transform is filled from an ICC file or from a temperature and tone
 * type; both ways first reset it to mode -1 and set a usable mode only on success. ct_Convert then
 * takes the grid path, the matrix path or a plain copy by that mode. The reset frees the grid it
 * finds, so a new transform must start with a null grid.
 */
#include "ct_Transform.h"

#include <algorithm>
#include <cstring>

#include "File.h"
#include "Renderer/CST_Adjust.h"
#include "Renderer/CST_ColourMath.h"
#include "Renderer/CST_IccReader.h"

namespace {

void* lockedAlloc(void*, uint32_t size)
{
    return ct_AllocLocked(size);
}

void lockedFree(void*, void* block)
{
    ct_FreeLocked(block);
}

// Seeks before each read, so the ICC reader may ask for parts in any order. A short read and a
// read error both give false, since neither count equals size.
bool readAt(void* context, uint64_t offset, void* buffer, uint32_t size)
{
    HANDLE file = context;
    LONG high = static_cast<LONG>(offset >> 32);
    // 0xFFFFFFFF is also the normal answer to a seek whose low half is 0xFFFFFFFF, so it counts as
    // a failure only for other offsets.
    if (SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        (offset & 0xFFFFFFFFu) != INVALID_SET_FILE_POINTER)
        return false;
    return ct_ReadFully(file, buffer, size) == static_cast<LONG>(size);
}

// Nulls the grid after freeing it, so a second call frees nothing twice. Curves and matrix keep
// their old values, which mode -1 stops ct_Convert from using.
void unusable(ColourTransform* transform)
{
    ct_FreeLocked(transform->grid);
    transform->grid = nullptr;
    transform->mode = -1;
    transform->keepsWhite = 0;
}

const float (*primariesOf(LONG temperature))[3]
{
    switch (temperature) {
    case 5000:
        return CST_Primaries5000;
    case 6500:
        return CST_Primaries6500;
    case 9300:
        return CST_Primaries9300;
    default:
        return nullptr;
    }
}

inline void encode(const int32_t* linear, BYTE* out)
{
    CST_EncodeSrgb(linear, out);
}

void convertGrid(const ColourTransform* t, const BYTE* source, BYTE* output, LONG count)
{
    const auto* grid = reinterpret_cast<const uint16_t(*)[3]>(t->grid);
    for (LONG i = 0; i < count; ++i, source += 3, output += 3) {
        int32_t linear[3];
        // The source pixel is read whole before encode writes, which lets source and output be the
        // same buffer. Curve 0 is red and takes byte 2.
        CST_GridTo12Bits(grid, t->curves[0][source[2]], t->curves[1][source[1]], t->curves[2][source[0]], linear);
        encode(linear, output);
    }
}

void convertMatrix(const ColourTransform* t, const BYTE* source, BYTE* output, LONG count)
{
    const bool keepsWhite = t->keepsWhite != 0;
    for (LONG i = 0; i < count; ++i, source += 3, output += 3) {
        const uint32_t r = t->curves[0][source[2]];
        const uint32_t g = t->curves[1][source[1]];
        const uint32_t b = t->curves[2][source[0]];
        int32_t linear[3];
        // All three curve values must reach the near-white start; one lower channel sends the
        // pixel through the matrix.
        if (keepsWhite && r >= CST_NEAR_WHITE_START && g >= CST_NEAR_WHITE_START && b >= CST_NEAR_WHITE_START)
            CST_NearWhiteTo12Bits(t->whiteCorners, r, g, b, linear);
        else
            CST_MatrixTo12Bits(t->matrix, r, g, b, linear);
        encode(linear, output);
    }
}

}  // namespace

int ct_LoadProfile(ColourTransform* transform, const WCHAR* path)
{
    if (transform == nullptr)
        return CST_ICC_NO_RECORD;
    unusable(transform);
    HANDLE file = path != nullptr ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr)
                                  : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE || file == nullptr)
        return CST_ICC_CANNOT_OPEN;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    int rc = CST_ICC_SHORT_READ;
    if (low != INVALID_FILE_SIZE || high != 0) {
        const CstIccFile source{file, static_cast<uint64_t>(high) << 32 | low, readAt};
        const CstIccMemory memory{nullptr, lockedAlloc, lockedFree};
        CstIccTarget target{transform->curves, transform->matrix, nullptr, CST_ICC_MODE_NONE};
        rc = CST_ReadIccTags(&source, &memory, &CST_ICC_COLOUR_TRANSFORM, &target);
        // Taken over whatever rc says, so that unusable below can free the grid when reading or
        // closing failed.
        transform->grid = reinterpret_cast<USHORT*>(target.grid);
        transform->mode = rc == 0 ? target.mode : -1;
    }
    // The handle is closed in either case, but a close failure is reported only when it would not
    // hide an earlier error.
    if (!CloseHandle(file) && rc == 0)
        rc = CST_ICC_CLOSE_FAILED;
    if (rc != 0)
        unusable(transform);
    return rc;
}

int ct_BuildBuiltIn(ColourTransform* transform, LONG temperature, LONG toneType)
{
    if (transform == nullptr)
        return -1;
    unusable(transform);
    const float(*primaries)[3] = primariesOf(temperature);
    const int tone = CST_GammaCurveIndex(toneType);
    if (primaries == nullptr || tone < 0)
        return -1;
    // Red, green and blue share one tone curve; the temperature enters through the matrix.
    for (auto& curve : transform->curves)
        std::copy(CST_GammaCurves[tone].begin(), CST_GammaCurves[tone].end(), curve);
    CST_SourceMatrix(primaries, transform->matrix);
    // The corners are computed from the matrix, so this must follow CST_SourceMatrix. At 6500 they
    // are zeroed and every pixel takes the matrix path.
    transform->keepsWhite = temperature != 6500 ? 1 : 0;
    if (transform->keepsWhite)
        CST_NearWhiteCorners(transform->matrix, transform->whiteCorners);
    else
        std::memset(transform->whiteCorners, 0, sizeof transform->whiteCorners);
    transform->mode = CST_ICC_MODE_MATRIX;
    return 0;
}

void ct_Convert(const ColourTransform* transform, const BYTE* source, BYTE* output, LONG pixelCount)
{
    if (source == nullptr || output == nullptr || pixelCount <= 0)
        return;
    const LONG mode = transform != nullptr ? transform->mode : -1;
    // Grid mode without a grid falls through to the copy, as a missing transform does. The copy
    // takes 3 bytes a pixel without row padding: 100 pixels move 300 bytes.
    if (mode == CST_ICC_MODE_GRID && transform->grid != nullptr)
        convertGrid(transform, source, output, pixelCount);
    else if (mode == CST_ICC_MODE_MATRIX)
        convertMatrix(transform, source, output, pixelCount);
    else if (source != output)
        std::memmove(output, source, 3 * static_cast<size_t>(pixelCount));
}

int ct_Release(ColourTransform* transform)
{
    if (transform == nullptr)
        return -1;
    unusable(transform);
    return 0;
}

int ct_BuildGreyAdjust(GreyAdjust* adjustment, LONG brightness, LONG contrast)
{
    if (adjustment == nullptr)
        return -1;
    float factor, offset;
    // Settings out of range are clamped, not refused: a brightness of 150 acts as 100.
    CST_ContrastAndOffset(std::clamp<LONG>(brightness, -100, 100), std::clamp<LONG>(contrast, -100, 100), &factor,
                          &offset);
    adjustment->contrast = CST_Fixed16(factor);
    adjustment->offset = CST_Fixed16(offset);
    return 0;
}

void ct_ApplyGreyAdjust(const GreyAdjust* adjustment, const BYTE* source, BYTE* output, LONG byteCount)
{
    if (source == nullptr || output == nullptr || byteCount <= 0)
        return;
    if (adjustment == nullptr) {
        if (source != output)
            std::memmove(output, source, static_cast<size_t>(byteCount));
        return;
    }
    for (LONG i = 0; i < byteCount; ++i)
        output[i] = CST_GrayStep(adjustment->contrast, adjustment->offset, source[i]);
}
