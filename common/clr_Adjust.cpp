/*
 * Turns brightness, saturation and contrast into a 16.16 fixed-point matrix and runs rows of blue,
 * green, red bytes through it. One matrix from clr_BuildAdjustMatrix can serve many calls of
 * clr_AdjustRgbRow, as nothing is kept between calls. The profile check is independent of both and
 * reads only the start of a file.
 */
#include "clr_Adjust.h"

#include <cstring>

#include "CodePage.h"
#include "File.h"

namespace {

constexpr DWORD kIccHeaderBytes = 132;

SHORT clamp100(SHORT v)
{
    return v < -100 ? SHORT(-100) : v > 100 ? SHORT(100) : v;
}

LONG fixed(double v)
{
    // The cast drops the fraction toward zero: 0.3 gives 19660, from 19660.8.
    return LONG(v * 65536.0);
}

int clampByte(int v)
{
    return v <= 0 ? 0 : v >= 255 ? 255 : v;
}

bool signatureAt(const BYTE* header, DWORD offset, const char* four)
{
    return std::memcmp(header + offset, four, 4) == 0;
}

}  // namespace

int clr_BuildAdjustMatrix(ClrAdjustMatrix* matrix, SHORT brightness, SHORT saturation, SHORT contrast)
{
    if (matrix == nullptr)
        return -1;
    const double b = clamp100(brightness);
    const double t = clamp100(saturation);
    const double c = clamp100(contrast);
    // Saturation -100 gives s = 0.5 and 100 gives 2.0; contrast takes k from 0.7 to 1.3.
    const double s = t < 0 ? 1 + t * 0.005 : 1 + t * 0.01;
    const double k = 1 + c * 0.003;
    // Contrast pivots on white.
    const double offset = b * 0.5 + (1 - k) * 255;
    // With s equal to k the off-diagonal terms are zero and the channels do not mix.
    const double rows[9] = {
        0.3 * k + 0.7 * s, 0.59 * (k - s),         0.11 * (k - s),
        0.3 * (k - s),     0.59 * k + 0.401 * s,   0.11 * (k - s),
        0.3 * (k - s),     0.59 * (k - s),         0.11 * k + 0.89 * s,
    };
    for (int i = 0; i < 9; ++i)
        matrix->m[i] = fixed(rows[i]);
    for (int i = 9; i < 12; ++i)
        matrix->m[i] = fixed(offset);
    return 0;
}

void clr_AdjustRgbRow(const ClrAdjustMatrix* matrix, const BYTE* source, BYTE* destination, DWORD pixels)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (matrix == nullptr) {
        if (source != destination)
            std::memmove(destination, source, SIZE_T(pixels) * 3);
        return;
    }
    // Coefficients pre-shifted by 2 and inputs widened by 257: every product fits 32 bits.
    const int rr = matrix->m[0] >> 2, rg = matrix->m[1] >> 2, rb = matrix->m[2] >> 2;
    const int gr = matrix->m[3] >> 2, gg = matrix->m[4] >> 2, gb = matrix->m[5] >> 2;
    const int br = matrix->m[6] >> 2, bg = matrix->m[7] >> 2, bb = matrix->m[8] >> 2;
    const int offR = matrix->m[9] >> 16, offG = matrix->m[10] >> 16, offB = matrix->m[11] >> 16;
    for (DWORD i = 0; i < pixels; ++i) {
        const int b = source[3 * i] * 257;
        const int g = source[3 * i + 1] * 257;
        const int r = source[3 * i + 2] * 257;
        // A coefficient of 1.0 is 16384 after the pre-shift and 255 widens to 65535; their product
        // 1073725440 >> 22 is 255. The largest coefficient, 0.11 * 1.3 + 0.89 * 2 = 1.923, still
        // keeps its product below 2^31, so wider setting ranges would need other shifts.
        const int outR = ((rr * r + rg * g + rb * b) >> 22) + offR;
        const int outG = ((gr * r + gg * g + gb * b) >> 22) + offG;
        const int outB = ((br * r + bg * g + bb * b) >> 22) + offB;
        // The pixel's three inputs are read before this first write, which is what allows
        // conversion in place.
        destination[3 * i] = BYTE(clampByte(outB));
        destination[3 * i + 1] = BYTE(clampByte(outG));
        destination[3 * i + 2] = BYTE(clampByte(outR));
    }
}

int clr_CheckIccProfileHeader(const char* path)
{
    if (path == nullptr)
        return -1;
    WCHAR widePath[MAX_PATH + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH + 1) <= 0)
        return -2;
    HANDLE file = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -2;
    BYTE header[kIccHeaderBytes];
    DWORD read = 0;
    int result = 0;
    // The byte count comes first because a short read leaves the rest of header unset. The first
    // test that fails decides the code.
    if (!ReadFile(file, header, kIccHeaderBytes, &read, nullptr) || read < kIccHeaderBytes)
        result = -3;
    else if (!signatureAt(header, 36, "acsp"))
        result = -5;
    else if (!signatureAt(header, 16, "RGB "))
        result = -6;
    else if (!signatureAt(header, 20, "XYZ ") && !signatureAt(header, 20, "Lab "))
        result = -7;
    else if (!signatureAt(header, 12, "mntr") && !signatureAt(header, 12, "scnr"))
        result = -6;
    // A failed close is reported only for a header that passed, so it does not hide an earlier
    // code.
    if (!CloseHandle(file) && result == 0)
        result = -4;
    return result;
}
