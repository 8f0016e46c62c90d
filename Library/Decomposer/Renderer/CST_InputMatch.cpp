/*
 * Turns a source's white point and gamma code into a record of curves, matrix and near-white
 * corners, then applies it to pixels. The record must be built first, as the colour and span
 * functions only read it. Both send each pixel through the curves to linear values, then to 12
 * bits, then to sRGB bytes.
 */
#include "CST_InputMatch.h"

#include <algorithm>

#include "CST_ColourMath.h"
#include "CST_FixedTables.h"

namespace {

int gammaIndex(int32_t* gammaCode)
{
    // Code 0 stays 0 in the settings, while an unlisted code is rewritten to 10; both use curve 0.
    if (*gammaCode == 0)
        return 0;
    const int index = CST_GammaCurveIndex(*gammaCode);
    if (index < 0)
        *gammaCode = 10;
    return index < 0 ? 0 : index;
}

const float (*primariesFor(int32_t* whitePoint, bool* nearWhite))[3]
{
    *nearWhite = *whitePoint == 5000 || *whitePoint == 9300;
    if (*whitePoint == 5000)
        return CST_Primaries5000;
    if (*whitePoint == 9300)
        return CST_Primaries9300;
    // 0 also selects the 6500 primaries but is left as 0; 7000, say, is rewritten to 6500.
    if (*whitePoint != 0 && *whitePoint != 6500)
        *whitePoint = 6500;
    return CST_Primaries6500;
}

// Linear red, green, blue (16 bits) to 12-bit results, through the corners near white or the matrix.
inline void matchLinear(const CstInputMatch* m, uint32_t vR, uint32_t vG, uint32_t vB, int32_t out[3])
{
    // One channel below the start is enough to send the pixel through the matrix.
    if (m->nearWhite && vR >= CST_NEAR_WHITE_START && vG >= CST_NEAR_WHITE_START && vB >= CST_NEAR_WHITE_START)
        CST_NearWhiteTo12Bits(m->corners, vR, vG, vB, out);
    else
        CST_MatrixTo12Bits(m->matrix, vR, vG, vB, out);
}

inline void matchPixel(const CstInputMatch* m, uint8_t blue, uint8_t green, uint8_t red, uint8_t out[3])
{
    int32_t result[3];
    // Curves are indexed blue first, but the linear values go on red first.
    matchLinear(m, m->curves[2][red], m->curves[1][green], m->curves[0][blue], result);
    CST_EncodeSrgb(result, out);
}

}  // namespace

void CST_BuildInputMatch(CstInputMatch* match, CstSourceSettings* source)
{
    bool nearWhite = false;
    const float(*q)[3] = primariesFor(&source->whitePoint, &nearWhite);
    const auto& curve = CST_GammaCurves[gammaIndex(&source->gammaCode)];
    for (int k = 0; k < 3; ++k)
        std::copy(curve.begin(), curve.end(), match->curves[k]);

    int32_t matrix[3][3];
    CST_SourceMatrix(q, matrix);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            match->matrix[r][c] = matrix[r][c];
        match->matrix[r][3] = 0;
    }
    match->unused = 0;
    match->nearWhite = nearWhite ? 1 : 0;
    // Without the flag matchLinear never reads the corners; zeros keep them defined.
    if (nearWhite)
        CST_NearWhiteCorners(matrix, match->corners);
    else
        std::fill(&match->corners[0][0], &match->corners[0][0] + 24, 0);
}

void CST_MatchColor(const CstInputMatch* match, uint8_t* colour)
{
    // The bytes are passed by value, so colour can also take the result.
    matchPixel(match, colour[0], colour[1], colour[2], colour);
}

void CST_MatchSpan(const CstInputMatch* match, const CstSpan* source, const CstSpan* destination)
{
    CST_ForEachRgb(source, destination, [match](uint8_t blue, uint8_t green, uint8_t red, uint8_t* out) {
        matchPixel(match, blue, green, red, out);
    });
}
