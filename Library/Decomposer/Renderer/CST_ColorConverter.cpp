/*
 * Keeps a converter object from creation to destruction. The object is one pool block that holds
 * the caller's settings, and CST_BuildTables turns those settings into matching, adjustment,
 * curve, profile and grid data held in or reached from its fields. CST_Create comes first, a build
 * must succeed before the tables are used, and CST_SetParameter calls for another build because it
 * overwrites the curves along with the settings. CST_FreeTables gives back just the profile
 * records, CST_Destroy the object as well.
 */
#include "CST_ColorConverter.h"

#include <cstring>
#include <initializer_list>

#include "CST_Adjust.h"
#include "CST_HostTables.h"
#include "CST_IccProfile.h"
#include "CST_InputMatch.h"
#include "CST_ToneCurves.h"
#include "Imager/HBS_HostContext.h"

namespace {

constexpr int32_t kBuildFailed = 1;

// With set true this asks whether some class has at least one of the bits; with set false, whether
// some class has none of them.
bool anyClass(const CstColorConverter* cv, uint32_t bits, bool set)
{
    for (uint32_t flags : cv->classFlags)
        if (((flags & bits) != 0) == set)
            return true;
    return false;
}

void freeProfiles(CstColorConverter* cv)
{
    // Nulling each pointer keeps CST_FreeTables followed by CST_Destroy from freeing a record
    // twice.
    for (CstIccProfile** record : {&cv->profile1, &cv->profile2}) {
        if (*record != nullptr)
            HBS_Free(cv->memoryContext, *record);
        *record = nullptr;
    }
}

// Output and gray curves from the host, then the tone build for the classes that want one.
int32_t buildCurves(CstColorConverter* cv)
{
    if (!anyClass(cv, CST_NO_CURVES, false))
        return 0;
    const uint8_t* outputCurves = SIF_GetColorTable(cv->session, 0, 0);
    if (outputCurves == nullptr)
        return kBuildFailed;
    // Two passes: the host curves of all classes are fetched and copied before the first tone
    // build, so a missing gray curve stops the work before any class is toned.
    for (int t = 0; t < CST_CLASS_COUNT; ++t) {
        const uint8_t* grayCurve = SIF_GetColorTable(cv->session, cv->tables[t].grayCurveIndex, 1);
        if (grayCurve == nullptr)
            return kBuildFailed;
        std::memcpy(cv->curves[t].outputCurves, outputCurves, CST_OUTPUT_CURVES_SIZE);
        std::memcpy(cv->curves[t].grayCurve, grayCurve, CST_GRAY_CURVE_SIZE);
    }
    for (int t = 0; t < CST_CLASS_COUNT; ++t)
        if ((cv->classFlags[t] & CST_KEEP_HOST_CURVES) == 0)
            CST_BuildClassToneCurves(&cv->curves[t], cv->toneAdjust[t], cv->ink[t].inkReduction);
    return 0;
}

}  // namespace

CstColorConverter* CST_Create(const HB_ColorBlock* block, HB_HostContext* memoryContext, HB_Session* session)
{
    if (block == nullptr || memoryContext == nullptr)
        return nullptr;
    auto* cv = static_cast<CstColorConverter*>(HBS_Alloc(memoryContext, sizeof(CstColorConverter)));
    if (cv == nullptr)
        return nullptr;
    std::memcpy(static_cast<HB_ColorBlock*>(cv), block, sizeof(HB_ColorBlock));
    // The work pointers are ours; whatever the caller left there is not a record or a table.
    cv->profile1 = cv->profile2 = nullptr;
    for (const uint8_t*& grid : cv->grid)
        grid = nullptr;
    cv->memoryContext = memoryContext;
    cv->session = session;
    cv->self = cv;
    return cv;
}

int32_t CST_SetParameter(CstColorConverter* converter, const HB_ColorBlock* block)
{
    // Callers do not look at the result; it is -1 on every path.
    if (converter == nullptr || block == nullptr)
        return -1;
    // The records would be lost under the caller's null pointers: give them back first.
    freeProfiles(converter);
    const uint8_t* grid[CST_CLASS_COUNT];
    // The block copy below overwrites the whole object, since the converter adds no fields to the
    // settings, so what must outlive it is set aside here.
    std::memcpy(grid, converter->grid, sizeof grid);
    HB_HostContext* memoryContext = converter->memoryContext;
    HB_Session* session = converter->session;
    CstColorConverter* self = converter->self;
    std::memcpy(static_cast<HB_ColorBlock*>(converter), block, sizeof(HB_ColorBlock));
    std::memcpy(converter->grid, grid, sizeof grid);
    converter->memoryContext = memoryContext;
    converter->session = session;
    converter->self = self;
    converter->profile1 = converter->profile2 = nullptr;
    return -1;
}

int32_t CST_Destroy(CstColorConverter* converter)
{
    if (converter == nullptr)
        return 0;
    // The records go first: their pointers and the pool they came from are read out of the object
    // freed next.
    freeProfiles(converter);
    HBS_Free(converter->memoryContext, converter);
    return 0;
}

int32_t CST_BuildTables(CstColorConverter* converter)
{
    CstColorConverter* cv = converter;
    if (cv == nullptr)
        return kBuildFailed;
    if ((cv->controlFlags & CST_SKIP_BUILD) == CST_SKIP_BUILD)
        return 0;
    for (int t = 0; t < CST_CLASS_COUNT; ++t)
        CST_BuildInputMatch(&cv->inputMatch[t], &cv->source[t]);
    for (int t = 0; t < CST_CLASS_COUNT; ++t)
        CST_BuildAdjust(&cv->adjust[t], &cv->adjustSettings[t]);
    if (buildCurves(cv) != 0)
        return kBuildFailed;
    if (anyClass(cv, CST_ICC_SINGLE | CST_ICC_SPAN, true))
        CST_LoadIccProfiles(cv);
    for (int t = 0; t < CST_CLASS_COUNT; ++t) {
        // A class with simple inks needs no grid, so its pointer keeps whatever value it had.
        if ((cv->classFlags[t] & CST_SIMPLE_INKS) != 0)
            continue;
        // The grid stays the host's memory and is referenced, not copied as the curves are, so
        // nothing here frees it.
        cv->grid[t] = SIF_GetChannelTable(cv->session, cv->tables[t].gridTable);
        if (cv->grid[t] == nullptr)
            return kBuildFailed;
    }
    return 0;
}

int32_t CST_PageDone(CstColorConverter*)
{
    return 0;
}

int32_t CST_FreeTables(CstColorConverter* converter)
{
    if (converter != nullptr)
        freeProfiles(converter);
    return 0;
}
