// Every table and number is one row below; a later table is one more row. What each row
// holds, and why, is listed in docs/architecture.md.
#include "RES_Resource.h"

#include "RES_ColorTables.h"
#include "RES_FilterTables.h"
#include "RES_Screens.h"
#include "RES_Square21.h"

#include <cstddef>

namespace {

struct BufferRow {
    int32_t code;
    int32_t table;
    const uint8_t* bytes;
    size_t size;
};

struct NumberRow {
    int32_t code;
    int32_t id;
    int32_t number;
};

// Colour tables (codes 103 and 101), made from the formulas in RES_ColorTables.h.
constexpr auto kOutputCurves = res::outputCurves();
constexpr auto kGrayCurve0 = res::grayCurve(0);
constexpr auto kGrayCurve1 = res::grayCurve(20);
constexpr auto kGridTable0 = res::gridTable();
// Halftone screens (code 102, tables 3000 + screen number), from the formulas in RES_Screens.h.
constexpr auto kScreen0 = res::clusteredScreen();
constexpr auto kScreen1 = res::dispersedScreen();
// Row-filter tables (codes 104 to 106), from RES_FilterTables.h.
constexpr auto kTrap1 = res::trapTable();
constexpr auto kEdge1 = res::edgeTable(true);
constexpr auto kEdgeIdentity = res::edgeTable(false);
constexpr auto kDigitalIdentity = res::digitalTable(4096, 0);
constexpr auto kDigital1 = res::digitalTable(5120, -512);
// Square21 mode records (code 100): table 1000 for the colour plane, 1001 for the grey one.
constexpr auto kSquare21Colour = res::ourSquare21Table(1);
constexpr auto kSquare21Grey = res::ourSquare21Table(8);

constexpr BufferRow kBuffers[] = {
    {103, 4000, kOutputCurves.data(), kOutputCurves.size()},
    {103, 4500, kGrayCurve0.data(), kGrayCurve0.size()},
    {103, 4501, kGrayCurve1.data(), kGrayCurve1.size()},
    {101, 0, kGridTable0.data(), kGridTable0.size()},
    {102, 3000, kScreen0.data(), kScreen0.size()},
    {102, 3001, kScreen1.data(), kScreen1.size()},
    {104, 1, kTrap1.data(), kTrap1.size()},
    {105, 1, kEdge1.data(), kEdge1.size()},
    {105, 2, kEdgeIdentity.data(), kEdgeIdentity.size()},
    {106, 0, kDigitalIdentity.data(), kDigitalIdentity.size()},
    {106, 1, kDigital1.data(), kDigital1.size()},
    {100, 1000, kSquare21Colour.data(), kSquare21Colour.size()},
    {100, 1001, kSquare21Grey.data(), kSquare21Grey.size()},
};

// Page size limits in mebibytes (code 100), by the limit number a format block names: a page
// coded at or over its limit is coded again, lossier, to fit.
constexpr NumberRow kNumbers[] = {
    {100, 1, 8},
    {100, 2, 16},
    {100, 3, 32},
    {100, 4, 64},
};

}  // namespace

const void* RES_GetBuffer(int32_t code, int32_t table, int32_t, void*)
{
    for (const BufferRow& row : kBuffers)
        if (row.code == code && row.table == table)
            return row.bytes;
    return nullptr;
}

int32_t RES_GetNumber(int32_t code, int32_t id)
{
    for (const NumberRow& row : kNumbers)
        if (row.code == code && row.id == id)
            return row.number;
    return 0;
}
