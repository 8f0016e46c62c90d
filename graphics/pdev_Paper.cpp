/*
 * Works out the two papers of a job and describes them to GDI. pdev_SetupPaper resolves the
 * requested paper from the DEVMODE fields (form name, dimensions, paper code, then the model's
 * default), derives the effective paper from it, and only then turns the requested one to
 * landscape. pdev_FillGdiInfo reads the requested paper and so needs that setup first;
 * pdev_RefreshRegionPaper replaces the effective one when a region change affects the default.
 * Papers are kept in units of 1/18432 inch, model records in tenths of a millimetre and spooler
 * forms in microns. A non-null model field is a record the paper owns.
 */
#include "pdev_Paper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DMA_ItemTable.h"
#include "DdiEngine.h"
#include "Memory.h"
#include "Path.h"
#include "ddd_Query.h"
#include "ddd_Record.h"
#include "ddm_Context.h"
#include "ddm_Forms.h"
#include "ddm_Value.h"
#include "frm_Forms.h"
#include "pdev_Pdev.h"
#include "util_Graphics.h"
#include "util_Locale.h"

namespace {

constexpr WORD kIdOutputPaper = 262;
constexpr WORD kIdColourMode = 270;
constexpr WORD kIdEdgeToEdge = 383;
constexpr WORD kIdCustomMargins = 387;
constexpr WORD kIdFullColour = 464;
constexpr WORD kIdNoJournal = 1333;
constexpr WORD kPaperOfDocument = 267;
// The second code of a record that has none; resolveEffective then measures the paper against the
// model's default.
constexpr WORD kNoSecondCode = 0xFFFF;
constexpr int kFieldAlignment = 10;
constexpr int kFieldModelOptions = 26;
constexpr DWORD kLetterRegionOption = 0x400000;
constexpr DWORD kCapabilityDefaultPaper = 67;

// Tenths of a millimetre as a model record gives them.
struct Margins {
    // In order the left, top, right and bottom margins, as marginsForSize and resolveCustomPaper
    // use them.
    LONG a, b, c, d;
};

DddPairRef pairOf(const PdevState* pdev)
{
    return ddm_Pair(pdev->context);
}

// A record of another kind counts as not found and is freed here. A record that is returned
// belongs to the caller, who frees it or stores it in a PaperInfo.
DddRecord* paperByCode(const PdevState* pdev, WORD code)
{
    DddRecord* record = nullptr;
    if (ddd_LookupRecord(FALSE, pairOf(pdev), 10, code, 0, &record) != kDddOk || record->kind != 10) {
        ddd_FreeRecord(&record, -1);
        return nullptr;
    }
    return record;
}

// A null on either side is no match, not even against another null, so a record without a name is
// passed over.
bool sameText(LPCWSTR a, LPCWSTR b)
{
    return a != nullptr && b != nullptr && PLT_EqualNoCase(a, b);
}

// The first paper record of that name, in ordinal order.
DddRecord* paperByName(const PdevState* pdev, LPCWSTR name)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    // Ordinals start at 1 and the first one without a record ends the search. Records that do not
    // match are freed on the way; the match goes to the caller.
    for (WORD ordinal = 1;; ++ordinal) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(FALSE, pairOf(pdev), 10, ordinal, &record) != kDddOk)
            return nullptr;
        if (sameText(record->paper.name.text, name))
            return record;
        ddd_FreeRecord(&record, 10);
    }
}

bool isCustomCode(WORD code)
{
    return (code >= 262 && code <= 266) || (code >= 287 && code <= 301);
}

// The first fixed-code paper whose nominal size lies within 1 mm of the size.
DddRecord* paperBySize(const PdevState* pdev, LONG width, LONG length)
{
    for (WORD ordinal = 1;; ++ordinal) {
        DddRecord* record = nullptr;
        if (ddd_GetRecordByIndex(FALSE, pairOf(pdev), 10, ordinal, &record) != kDddOk)
            return nullptr;
        // Both sides are compared as they stand, never swapped: a request of 2095 x 2975 tenths
        // finds a nominal 2100 x 2970, but 2970 x 2100 does not.
        const DddPair& nominal = record->paper.pairs[0];
        if (!isCustomCode(record->id) && std::abs(LONG(nominal.first) - width) <= 10 &&
            std::abs(LONG(nominal.second) - length) <= 10)
            return record;
        ddd_FreeRecord(&record, 10);
    }
}

// By the form's built-in index, else by its name.
DddRecord* paperOfForm(const PdevState* pdev, LPCWSTR name)
{
    // An index of 0 or less means the name has no built-in form. The name is also tried when the
    // index is known but the model has no record under that code.
    const int index = frm_FindFormIndex(pdev->printer, name);
    DddRecord* record = index > 0 ? paperByCode(pdev, static_cast<WORD>(index)) : nullptr;
    return record != nullptr ? record : paperByName(pdev, name);
}

// Pairs 0 and 1 are the smallest and largest size of the record; when they are equal the record
// stands for one fixed size.
bool isCustomRecord(const DddRecord* record)
{
    const DddPair* p = record->paper.pairs;
    return p[0].first != p[1].first || p[0].second != p[1].second;
}

WORD secondCode(const DddRecord* record)
{
    return ddd_GetKind10Value(record);
}

bool edgeToEdge(PdevState* pdev)
{
    return pdev_GetDdmValue(pdev, kIdEdgeToEdge) == 1;
}

// Edge-to-edge printing takes the record's margins as zero, so the printable area computed from
// them is the whole sheet.
Margins marginsOf(PdevState* pdev, const DddRecord* record)
{
    if (edgeToEdge(pdev))
        return {};
    const DddPair* p = record->paper.pairs;
    return {p[2].first, p[2].second, p[3].first, p[3].second};
}

// A null name is stored as an empty one. That matters for customForm, which searches by name
// whenever the name is not empty.
void setName(PaperInfo* info, LPCWSTR name)
{
    util_WcsCopyPad(info->formName, name != nullptr ? name : u"", kPdevFormNameChars);
}

// The record's margins on a paper of the given size (units).
void marginsForSize(PdevState* pdev, const DddRecord* record, LONG width, LONG length, PaperInfo* info)
{
    // Right and bottom are stored as positions measured from the left and top edges, not as margin
    // widths. A width of 152390 units with a right margin of 42 tenths (3047 units) gives right =
    // 149343.
    const Margins m = marginsOf(pdev, record);
    info->width = static_cast<DWORD>(width);
    info->length = static_cast<DWORD>(length);
    info->left = static_cast<DWORD>(pdev_TenthsToUnits(m.a));
    info->top = static_cast<DWORD>(pdev_TenthsToUnits(m.b));
    info->right = static_cast<DWORD>(width - pdev_TenthsToUnits(m.c));
    info->bottom = static_cast<DWORD>(length - pdev_TenthsToUnits(m.d));
}

// Uses the record's smallest size as the paper size, which for a fixed record is its only size.
void paperFromRecord(PdevState* pdev, const DddRecord* record, PaperInfo* info)
{
    setName(info, record->paper.name.text);
    const DddPair& nominal = record->paper.pairs[0];
    marginsForSize(pdev, record, pdev_TenthsToUnits(nominal.first), pdev_TenthsToUnits(nominal.second), info);
}

// The name of the built-in form whose index is the code; false without one.
bool builtinFormName(PdevState* pdev, WORD code, PaperInfo* info)
{
    // On false the name in info is untouched. The form is a block of its own and is released once
    // its name has been copied.
    FORM_INFO_1W* form = nullptr;
    if (!util_IsBuiltinForm(pdev->printer, code) || frm_GetFormByIndex(pdev->printer, code, &form) != kFrmOk)
        return false;
    setName(info, form->pName);
    GlobalFree(form);
    return true;
}

void setFormSize(const FORM_INFO_1W* form, PaperInfo* info)
{
    info->width = static_cast<DWORD>(pdev_MicronsToUnits(form->Size.cx));
    info->length = static_cast<DWORD>(pdev_MicronsToUnits(form->Size.cy));
}

// A spooler form searched for the custom size: by name, by 1-based position, or by exact size.
FORM_INFO_1W* customForm(PdevState* pdev, const PaperInfo* info, int position)
{
    FORM_INFO_1W* form = nullptr;
    // A name settles the search: if no form has it, neither the position nor the size is tried
    // afterwards.
    if (info->formName[0] != 0) {
        frm_GetFormByName(pdev->printer, info->formName, &form);
        return form;
    }
    if (position > 0) {
        frm_GetFormByIndex(pdev->printer, position, &form);
        return form;
    }
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0;
    DWORD count = 0;
    if (util_EnumForms(pdev->printer, &forms, &needed, &count) != kDdmFormsOk)
        return nullptr;
    // The paper came in tenths of a millimetre: compare in them, not in the truncated way back.
    const LONG width = pdev_UnitsToTenths(static_cast<LONG>(info->width)) * 100;
    // Tenths times 100 give microns, the unit of the form sizes, and the match must be exact: 2100
    // tenths only finds a form with 210000.
    const LONG length = pdev_UnitsToTenths(static_cast<LONG>(info->length)) * 100;
    // Positions count from 1, hence i + 1. The form is fetched again by its position so that the
    // enumerated list can be freed as a whole; the loop stops once one is found.
    for (DWORD i = 0; i < count && form == nullptr; ++i)
        if (forms[i].Size.cx == width && forms[i].Size.cy == length)
            frm_GetFormByIndex(pdev->printer, static_cast<int>(i) + 1, &form);
    GlobalFree(forms);
    return form;
}

// The leading and trailing margins of one side of a custom paper (tenths).
void customSide(LONG size, LONG leading, LONG trailing, LONG maxPrintable, LONG* outLeading, LONG* outTrailing)
{
    // Keeps the printable length within the model's maximum by widening both margins evenly, the
    // odd tenth going to the leading one. With size 3001, margins of 40 and a maximum of 2800,
    // extra is 201 and the margins become 101 and 100.
    if (size > maxPrintable + leading + trailing) {
        const LONG extra = size - maxPrintable;
        *outLeading = (extra + 1) / 2;
        *outTrailing = extra - *outLeading;
        return;
    }
    *outLeading = leading;
    *outTrailing = trailing;
}

// The custom size's printable rectangle; the size (and a form name) are set already.
bool resolveCustomPaper(PdevState* pdev, PaperInfo* info, int position)
{
    // A custom paper carries no record, and pdev_FillGdiInfo takes the null as the sign to compute
    // from the rectangle instead of the record.
    info->model = nullptr;
    if (pdev->deviceOptionsEnabled != 0) {
        // With device options enabled, a matching spooler form gives the printable area directly
        // and the model's margins are not consulted.
        if (FORM_INFO_1W* form = customForm(pdev, info, position)) {
            const RECTL& area = form->ImageableArea;
            info->left = static_cast<DWORD>(pdev_MicronsToUnits(area.left));
            info->right = static_cast<DWORD>(pdev_MicronsToUnits(area.right));
            // The smaller value becomes the top whichever way round the form stores the two.
            info->top = static_cast<DWORD>(pdev_MicronsToUnits(std::min(area.top, area.bottom)));
            info->bottom = static_cast<DWORD>(pdev_MicronsToUnits(std::max(area.top, area.bottom)));
            GlobalFree(form);
            return true;
        }
    }
    DddRecord* record = paperByCode(pdev, kDdmPaperCustomRecord);
    WORD alignment = 0;
    if (record == nullptr || ddd_ReadFieldElement(pdev->model, kFieldAlignment, 2, 0, &alignment) != kDddOk) {
        ddd_FreeRecord(&record, -1);
        return false;
    }
    // Everything needed is copied out of the record before it is freed.
    const Margins m = marginsOf(pdev, record);
    const DddPair maxPrintable = record->paper.pairs[5];
    ddd_FreeRecord(&record, 10);
    const LONG width = pdev_UnitsToTenths(static_cast<LONG>(info->width));
    const LONG length = pdev_UnitsToTenths(static_cast<LONG>(info->length));
    LONG left = 0, right = 0, top = 0, bottom = 0;
    customSide(width, m.a, m.c, maxPrintable.first, &left, &right);
    customSide(length, m.b, m.d, maxPrintable.second, &top, &bottom);
    // What the size exceeds a multiple of the alignment by is taken off at the right and bottom:
    // 2105 tenths with an alignment of 10 adds 5 to the right margin. The test also keeps a zero
    // alignment out of the modulo.
    if (alignment > 1) {
        right += width % alignment;
        bottom += length % alignment;
    }
    info->left = static_cast<DWORD>(pdev_TenthsToUnits(left));
    info->top = static_cast<DWORD>(pdev_TenthsToUnits(top));
    // The margin is subtracted from the width in units, which has not been through tenths, so the
    // right edge refers to the exact paper size.
    info->right = info->width - static_cast<DWORD>(pdev_TenthsToUnits(right));
    info->bottom = info->length - static_cast<DWORD>(pdev_TenthsToUnits(bottom));
    return true;
}

// The model's default value of the paper item.
DddRecord* defaultPaper(PdevState* pdev)
{
    DdmValueSlot value{};
    WORD type = 0;
    uint16_t status = 0;
    // A default given as a string is no paper code and counts as no default.
    if (!ddm_GetModelDefault(pdev->context, kIdPaperSize, &value, &type, &status) || type == DDM_TYPE_STRING)
        return nullptr;
    return paperByCode(pdev, static_cast<WORD>(ddm_ValueAsShort(type, &value)));
}

// Next lets the following way of finding the paper try; Failed means this way applied but gave no
// usable paper, which ends the search in resolveRequested.
enum class Road { Done, Failed, Next };

Road requestedByFormName(PdevState* pdev, PaperInfo* info)
{
    FORM_INFO_1W* form = nullptr;
    if (frm_GetFormByName(pdev->printer, pdev_GetDdmString(pdev, kIdFormName), &form) != kFrmOk)
        return Road::Next;
    // The name is copied from the form found, not from the DEVMODE, before the form is freed.
    setName(info, form->pName);
    setFormSize(form, info);
    DddRecord* record = paperOfForm(pdev, form->pName);
    GlobalFree(form);
    // Without a fixed record the margins come from the custom route, which finds the spooler form
    // again by the name just set.
    if (record == nullptr || isCustomRecord(record)) {
        ddd_FreeRecord(&record, -1);
        return resolveCustomPaper(pdev, info, 0) ? Road::Done : Road::Failed;
    }
    // The size stays that of the form; only the margins come from the record, whose nominal size
    // may differ slightly.
    marginsForSize(pdev, record, static_cast<LONG>(info->width), static_cast<LONG>(info->length), info);
    info->model = record;
    return Road::Done;
}

// A fixed record's paper with the name of the built-in form of its code.
Road fixedRecord(PdevState* pdev, DddRecord* record, PaperInfo* info)
{
    // The record's own name is set first and then overwritten by the built-in form's name. Without
    // such a form the road fails rather than keeping the record's name.
    paperFromRecord(pdev, record, info);
    if (!builtinFormName(pdev, record->id, info)) {
        ddd_FreeRecord(&record, 10);
        return Road::Failed;
    }
    info->model = record;
    return Road::Done;
}

Road requestedByDimensions(PdevState* pdev, PaperInfo* info)
{
    // The values are read as signed, so 0xFFFF becomes -1 and is refused below along with zero.
    const LONG width = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPaperWidth));
    const LONG length = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPaperLength));
    // Dimensions that are no size leave the paper to the code or the default.
    if (width <= 0 || length <= 0)
        return Road::Next;
    info->width = static_cast<DWORD>(pdev_TenthsToUnits(width));
    info->length = static_cast<DWORD>(pdev_TenthsToUnits(length));
    DddRecord* record = paperBySize(pdev, width, length);
    if (record == nullptr || isCustomRecord(record)) {
        ddd_FreeRecord(&record, -1);
        // The empty name makes customForm look for a form of exactly this size.
        setName(info, nullptr);
        return resolveCustomPaper(pdev, info, 0) ? Road::Done : Road::Failed;
    }
    return fixedRecord(pdev, record, info);
}

Road requestedByCode(PdevState* pdev, PaperInfo* info)
{
    // The same number serves twice: first as the code of a model record, then, if that gives no
    // fixed paper, as the 1-based position of a spooler form.
    const WORD code = pdev_GetDdmShort(pdev, kIdPaperSize);
    DddRecord* record = paperByCode(pdev, code);
    if (record != nullptr && !isCustomRecord(record))
        return fixedRecord(pdev, record, info);
    ddd_FreeRecord(&record, -1);
    FORM_INFO_1W* form = nullptr;
    if (frm_GetFormByIndex(pdev->printer, code, &form) != kFrmOk)
        return Road::Next;
    setFormSize(form, info);
    GlobalFree(form);
    // With the name empty, the code passed as position decides which form customForm takes.
    setName(info, nullptr);
    return resolveCustomPaper(pdev, info, code) ? Road::Done : Road::Failed;
}

bool resolveRequested(PdevState* pdev, PaperInfo* info)
{
    *info = PaperInfo{};
    const DWORD fields = pdev_GetDdmValue(pdev, kIdFields);
    Road road = Road::Next;
    if ((fields & DM_FORMNAME) != 0)
        road = requestedByFormName(pdev, info);
    // Both dimension bits must be set; a width or a length alone leaves the paper to the code or
    // the default.
    if (road == Road::Next && (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH))
        road = requestedByDimensions(pdev, info);
    if (road == Road::Next && (fields & DM_PAPERSIZE) != 0)
        road = requestedByCode(pdev, info);
    // Reached only when no way above applied. A way that failed returns false without falling back
    // to the default.
    if (road == Road::Next) {
        DddRecord* record = defaultPaper(pdev);
        if (record == nullptr)
            return false;
        paperFromRecord(pdev, record, info);
        info->model = record;
        road = Road::Done;
    }
    return road == Road::Done;
}

// The requested paper as the effective one: the same paper, without its record.
void asRequested(const PaperInfo& requested, PaperInfo* info, DWORD fromDefault)
{
    *info = requested;
    // The requested paper keeps the record. Copying the pointer as well would have pdev_FreePaper
    // free it twice.
    info->model = nullptr;
    info->rotated = 0;
    info->fromDefault = fromDefault;
}

bool defaultAsEffective(PdevState* pdev, PaperInfo* info)
{
    DddRecord* record = defaultPaper(pdev);
    // On failure info is left as it was; on success it owns the default record.
    if (record == nullptr)
        return false;
    *info = PaperInfo{};
    paperFromRecord(pdev, record, info);
    info->model = record;
    info->fromDefault = 1;
    return true;
}

// The output paper of item 262: its form's size with the record's margins.
Road effectiveByOutputPaper(PdevState* pdev, PaperInfo* info)
{
    // Code 267 means the output paper is the document's own, so the effective paper is derived
    // from the requested one.
    const WORD code = pdev_GetDdmShort(pdev, kIdOutputPaper);
    if (code == kPaperOfDocument)
        return Road::Next;
    DddRecord* record = paperByCode(pdev, code);
    if (record == nullptr)
        return Road::Next;
    FORM_INFO_1W* form = nullptr;
    if (util_IsBuiltinForm(pdev->printer, code))
        frm_GetFormByIndex(pdev->printer, code, &form);
    else
        frm_GetFormByName(pdev->printer, record->paper.name.text, &form);
    *info = PaperInfo{};
    // A form gives the size and the record the margins. Without a form a fixed record can stand
    // for itself, but a custom one has no single size and is given up.
    if (form != nullptr) {
        setName(info, form->pName);
        setFormSize(form, info);
        GlobalFree(form);
        marginsForSize(pdev, record, static_cast<LONG>(info->width), static_cast<LONG>(info->length), info);
    } else if (!isCustomRecord(record)) {
        paperFromRecord(pdev, record, info);
    } else {
        ddd_FreeRecord(&record, 10);
        return Road::Next;
    }
    info->model = record;
    return Road::Done;
}

bool resolveEffective(PdevState* pdev, const PaperInfo& requested, PaperInfo* info)
{
    *info = PaperInfo{};
    if (effectiveByOutputPaper(pdev, info) == Road::Done)
        return true;
    if (DddRecord* record = paperOfForm(pdev, requested.formName)) {
        // Every value needed from the record is worked out before it is freed, since p points into
        // it.
        const bool noSecond = secondCode(record) == kNoSecondCode;
        const bool fixed = !isCustomRecord(record);
        const DddPair* p = record->paper.pairs;
        const LONG width = pdev_UnitsToTenths(static_cast<LONG>(requested.width));
        const LONG length = pdev_UnitsToTenths(static_cast<LONG>(requested.length));
        // A custom record accepts the paper when both sides lie in its range, limits included.
        const bool within = width >= p[0].first && width <= p[1].first && length >= p[0].second &&
                            length <= p[1].second;
        ddd_FreeRecord(&record, 10);
        if (noSecond) {
            PaperInfo fallback{};
            if (!defaultAsEffective(pdev, &fallback))
                return false;
            // A paper no larger than the default in both directions keeps its own size but is
            // marked as coming from the default. The default's record is then not needed and is
            // freed; otherwise fallback, record included, becomes the effective paper.
            if (requested.width <= fallback.width && requested.length <= fallback.length) {
                ddd_FreeRecord(&fallback.model, -1);
                asRequested(requested, info, 1);
            } else {
                *info = fallback;
            }
            return true;
        }
        if (fixed || within) {
            asRequested(requested, info, 0);
            return true;
        }
    }
    DddRecord* custom = paperByCode(pdev, kDdmPaperCustomRecord);
    const bool hasCustom = custom != nullptr;
    ddd_FreeRecord(&custom, -1);
    // The model's default replaces the requested paper if the model has capability 67, if there is
    // no custom record to print it with, or if the paper code is not the custom size and device
    // options are off.
    if (ddd_HasCapability(pdev->model, ddd_CapabilityBit(kCapabilityDefaultPaper)) ||
        (pdev_GetDdmShort(pdev, kIdPaperSize) != kDdmPaperCustomSize && pdev->deviceOptionsEnabled == 0) ||
        !hasCustom)
        return defaultAsEffective(pdev, info);
    asRequested(requested, info, 0);
    return true;
}

void turnToLandscape(PaperInfo* info)
{
    // The copy is needed because the fields are overwritten while others still depend on them. The
    // old left edge becomes the bottom: a 100 x 200 sheet with left 5, top 10, right 90 and bottom
    // 180 becomes 200 x 100 with left 10, top 10, right 180 and bottom 95.
    const PaperInfo old = *info;
    info->left = old.top;
    info->top = old.width - old.right;
    info->right = old.bottom;
    info->bottom = old.width - old.left;
    info->width = old.length;
    info->length = old.width;
    info->rotated = 1;
}

// If the limits cross, the upper one wins.
LONG clampLong(LONG value, LONG low, LONG high)
{
    return std::min(std::max(value, low), high);
}

void setFont(LOGFONTW* font, LONG height, BYTE charSet, BYTE pitch, LPCWSTR face)
{
    *font = LOGFONTW{};
    font->lfHeight = height;
    font->lfCharSet = charSet;
    font->lfPitchAndFamily = pitch;
    util_WcsCopyPad(font->lfFaceName, face, LF_FACESIZE);
}

// The built-in ink and primary description.
constexpr COLORINFO kColorInfo = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0}, {4750, 5100, 0},
    {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000,
};

}

// There are 18432 units to the inch, so 18432 units at 600 dpi are 600 dots. The fraction is cut
// off, not rounded.
LONG pdev_UnitsToDots(LONG units, LONG dpi)
{
    return static_cast<LONG>(static_cast<float>(units) * static_cast<float>(dpi) / 18432.0f);
}

LONG pdev_MicronsToUnits(LONG microns)
{
    // One inch is 25400 microns or 18432 units. The fraction is dropped: 210000 microns give
    // 152390 units, not 152390.55.
    return static_cast<LONG>(static_cast<float>(microns) * 18432.0f / 25400.0f);
}

LONG pdev_UnitsToMicrons(LONG units)
{
    return static_cast<LONG>(static_cast<float>(units) * 25400.0f / 18432.0f);
}

LONG pdev_UnitsToTenths(LONG units)
{
    // Rounding to the nearest tenth undoes the truncation of the way in: 152390 units come back as
    // 209999 microns, and adding 50 before the division still gives 2100.
    return (pdev_UnitsToMicrons(units) + 50) / 100;
}

LONG pdev_TenthsToUnits(LONG tenths)
{
    return pdev_MicronsToUnits(tenths * 100);
}

void pdev_FreePaper(PdevState* pdev)
{
    ddd_FreeRecord(&pdev->requested.model, -1);
    ddd_FreeRecord(&pdev->effective.model, -1);
    // Clearing both papers leaves no pointer to a freed record behind.
    pdev->requested = PaperInfo{};
    pdev->effective = PaperInfo{};
}

// Returns 1, or 0 with both papers cleared. Both are overwritten without freeing, so records from
// an earlier setup must be released with pdev_FreePaper beforehand.
int pdev_SetupPaper(PdevState* pdev)
{
    if (!resolveRequested(pdev, &pdev->requested) || !resolveEffective(pdev, pdev->requested, &pdev->effective)) {
        pdev_FreePaper(pdev);
        return 0;
    }
    // The turn comes last because the effective paper is derived from the requested one in
    // portrait; the effective paper itself is never turned here.
    if ((pdev_GetDdmValue(pdev, kIdFields) & DM_ORIENTATION) != 0 && pdev_GetDdmShort(pdev, kIdOrientation) == 2)
        turnToLandscape(&pdev->requested);
    return 1;
}

ULONG pdev_HalftonePatternSize(LONG x, LONG y, int smaller)
{
    // The coarser axis decides. At 600 x 1200 dpi n is 600 and the size 7, or 5 when the smaller
    // pattern is asked for.
    const LONG n = std::min(x, y);
    ULONG size = n >= 2400 ? 15 : n >= 1800 ? 13 : n >= 1200 ? 11 : n >= 900 ? 9 : n >= 400 ? 7 : n < 180 ? 3 : 5;
    return smaller ? size - 2 : size;
}

int pdev_FillGdiInfo(PdevState* pdev, const DdmPaperMargins* margins, ULONG size, ULONG* gdiInfo)
{
    if (pdev == nullptr || gdiInfo == nullptr)
        return 0;
    const LONG dpi = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPrintQuality));
    const PaperInfo& paper = pdev->requested;
    LONG w = 0, h = 0, x = 0, y = 0, pw = 0, pl = 0;
    if (const DddRecord* record = paper.model) {
        FrmFormMetrics form{};
        if (frm_GetFormMetrics(pdev->printer, paper.formName, 0, &form) != kFrmOk)
            return 0;
        const DddPair* p = record->paper.pairs;
        const LONG a = p[2].first, b = p[2].second, c = p[3].first, d = p[3].second;
        // From here to the end of the branch all sizes are tenths of a millimetre. The printable
        // area is held between the record's smallest and largest printable size, pairs 4 and 5.
        w = clampLong(form.width - a - c, p[4].first, p[5].first);
        h = clampLong(form.height - b - d, p[4].second, p[5].second);
        if (paper.rotated) {
            x = b, y = a, std::swap(w, h), pw = form.height, pl = form.width;
        } else {
            x = a, y = d, pw = form.width, pl = form.height;
        }
        // Edge to edge wins over custom margins. Those count only when they carry a paper code and
        // it is the code now set, so margins kept for one paper are not applied to another.
        if (edgeToEdge(pdev)) {
            x = y = 0, w = pw, h = pl;
        } else if (pdev_GetDdmValue(pdev, kIdCustomMargins) == 1 && margins != nullptr && margins->paperCode != 0 &&
                   margins->paperCode == pdev_GetDdmShort(pdev, kIdPaperSize)) {
            const LONG m0 = margins->left, m1 = margins->right, m2 = margins->top, m3 = margins->bottom;
            if (pdev_GetDdmShort(pdev, kIdOrientation) == 1)
                w = pw - m1 - m0, h = pl - m3 - m2, x = m0, y = m2;
            else
                w = pw - m2 - m3, h = pl - m1 - m0, x = m3, y = m0;
        }
    } else {
        // A paper without a record has its printable area centred on the sheet, whatever its left
        // and top margins are.
        w = pdev_UnitsToTenths(static_cast<LONG>(paper.right - paper.left));
        h = pdev_UnitsToTenths(static_cast<LONG>(paper.bottom - paper.top));
        pw = pdev_UnitsToTenths(static_cast<LONG>(paper.width));
        pl = pdev_UnitsToTenths(static_cast<LONG>(paper.length));
        x = (pw - w) / 2;
        y = (pl - h) / 2;
    }
    const DWORD fields = pdev_GetDdmValue(pdev, kIdFields);
    // Without the scale field the page is taken at 100 percent.
    const LONG scale = (fields & DM_SCALE) != 0 ? static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdScale)) : 100;
    // Refused before the scale is used as a divisor. A negative print quality, which in a DEVMODE
    // names a quality level instead of a resolution, ends here too.
    if (scale <= 0 || dpi <= 0)
        return 0;
    const bool colour = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdColor)) == 2;
    GDIINFO info{};
    info.ulVersion = 0x400;
    info.ulTechnology = DT_RASPRINTER;
    // Tenths to millimetres with the scale applied: 2000 tenths are 200 mm at 100 percent and 400
    // mm at 50. The resolution in dots below is not scaled, so the application sees a larger page
    // on the same dots.
    info.ulHorzSize = static_cast<ULONG>(w * 10 / scale);
    info.ulVertSize = static_cast<ULONG>(h * 10 / scale);
    // An inch is 254 tenths of a millimetre: 2000 tenths at 600 dpi are 4724 dots.
    info.ulHorzRes = static_cast<ULONG>(w * dpi / 254);
    info.ulVertRes = static_cast<ULONG>(h * dpi / 254);
    info.cBitsPixel = colour ? 24 : 1;
    info.cPlanes = 1;
    info.ulNumColors = colour ? (pdev_GetDdmValue(pdev, kIdFullColour) == 1 ? 0xFFFFFF : 16) : 2;
    info.ulLogPixelsX = info.ulLogPixelsY = pdev->logicalResolution;
    info.flTextCaps = 0x19F7;
    info.ulAspectX = info.ulAspectY = static_cast<ULONG>(dpi);
    // The diagonal of a square pixel, the side times about 1.414: 848 for 600 dpi.
    info.ulAspectXY = static_cast<ULONG>(dpi * 1414 / 1000);
    info.xStyleStep = info.yStyleStep = 1;
    info.denStyleStep = dpi / 25;
    info.ptlPhysOffset = {x * dpi / 254, y * dpi / 254};
    info.szlPhysSize = {pw * dpi / 254, pl * dpi / 254};
    info.ciDevice = kColorInfo;
    const ULONG pattern = pdev_HalftonePatternSize(dpi, dpi, 0);
    info.ulHTPatternSize = pattern <= 15 ? pattern : 5;
    info.ulHTOutputFormat = colour && pdev_GetDdmValue(pdev, kIdColourMode) != 1 ? 2 : 0;
    info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    // A caller with a smaller structure gets only as much of the beginning as it has room for.
    std::memcpy(gdiInfo, &info, std::min<size_t>(size, kGdiInfoMaxBytes));
    // The buffer is already filled at this point, yet the call still reports 0 if the escape state
    // cannot be set up.
    return pdev_InitSubEscapeState(pdev) == 0 ? 1 : 0;
}

int pdev_FillDevInfo(PdevState* pdev, ULONG size, DEVINFO* devInfo)
{
    if (pdev == nullptr || devInfo == nullptr)
        return 0;
    const LONG dpi = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPrintQuality));
    DEVINFO info{};
    info.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                          GCAPS_HALFTONE | GCAPS_OPAQUERECT;
    if (pdev_GetDdmValue(pdev, kIdNoJournal) == 0)
        info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    // A negative height asks for the character height without internal leading, here 10 points:
    // -83 at 600 dpi.
    const LONG height = -(dpi * 10 / 72);
    setFont(&info.lfDefaultFont, height, 1, 0, u"");
    setFont(&info.lfAnsiVarFont, height, 0, 0x22, u"Helvetica");
    setFont(&info.lfAnsiFixFont, height, 0, 0x31, u"Courier");
    info.iDitherFormat = BMF_24BPP;
    // The PDEV owns the palette and GDI gets only its handle, so a repeated call deletes the old
    // one first. The pointer is cleared so that a deleted handle never stays behind.
    if (pdev->palette != nullptr) {
        EngDeletePalette(pdev->palette);
        pdev->palette = nullptr;
    }
    pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    if (pdev->palette == nullptr)
        return 0;
    info.hpalDefault = pdev->palette;
    std::memcpy(devInfo, &info, std::min<size_t>(size, kDevInfoMaxBytes));
    return 1;
}

int pdev_RefreshRegionPaper(PdevState* pdev, int region)
{
    if (!pdev_IsValid(pdev))
        return -1;
    const int enabled = (ddd_GetFieldValue(pdev->model, kFieldModelOptions, 4, 0) & kLetterRegionOption) != 0;
    // The old region has to be read before the new one is set, or the comparison below would find
    // no change.
    const int previous = util_IsLetterRegion(enabled);
    util_SetLetterRegion(region);
    // Only a paper marked as coming from the default depends on the region; others stay as they
    // are.
    if (previous == region || pdev->effective.fromDefault == 0)
        return 0;
    // The new paper is built aside and the old record freed only once that has worked, so a
    // failure leaves the effective paper intact, though the region is already switched.
    PaperInfo fresh{};
    if (!defaultAsEffective(pdev, &fresh))
        return -1;
    ddd_FreeRecord(&pdev->effective.model, -1);
    pdev->effective = fresh;
    return 0;
}
