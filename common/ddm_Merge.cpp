/*
 * Merges an incoming DEVMODE into the driver's own one, item by item, and keeps the items that
 * depend on each other in step. The incoming data is first copied into a zero-filled work buffer,
 * then the private part is taken if the sender is this driver, then the simple fields, and last
 * paper, resolution, colour and source, which need several items at once. A merge that returns 0
 * puts the destination's leading bytes back. The helpers after the merge also work on a single
 * DEVMODE, where they derive one item or dmFields bit from another.
 */
#include "ddm_Merge.h"

#include <cstring>
#include <initializer_list>

#include "DevMode.h"
#include "Memory.h"
#include "cfg_DmePolicy.h"
#include "cfg_Model.h"
#include "ddm_Context.h"
#include "ddm_Convert.h"
#include "ddm_Defaults.h"
#include "ddm_DeviceOptions.h"
#include "ddm_Value.h"
#include "log_Trace.h"
#include "util_Message.h"
#include "util_String.h"

namespace {

enum : WORD {
    kIdSpecVersion = 2,
    kIdSize = 4,
    kIdDriverExtra = 5,
    kIdFields = 6,
    kIdPaperSize = 8,
    kIdPaperLength = 9,
    kIdPaperWidth = 10,
    kIdDefaultSource = 13,
    kIdQualityAndResolution = 14,
    kIdColor = 15,
    kIdTTOption = 17,
    kIdFormName = 19,
    kIdPrintQuality = 20,
    kIdYResolution = 21,
    kIdIcmMethod = 22,
    kIdPrivateVersion = 257,
    kIdPrivateStamp = 258,
    kIdModelName = 259,
    kIdDriverSource = 265,
    kIdColorMode = 270,
    kIdTrayBits = 273,
    kIdTrueType = 292,
    kIdColorMatching = 293,
    kIdColorItem = 345,
    kIdMirrorMode = 457,
    kIdTrayBitFlag = 1314,
    kIdScaleFlag = 1324,
    kIdPaperDimFlag = 1331,
    kIdPaperDimFlagOwn = 1353,
    kIdForceGray = 5202,
};

// The first two are DMBIN_AUTO and DMBIN_FORMSOURCE, values of item 13. The third is a value of
// item 265, which uses its own numbering for this case.
constexpr WORD kDmbinAuto = 7;
constexpr WORD kDmbinFormSource = 15;
constexpr WORD kSourceDriverAuto = 0x102;

bool readNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG* value)
{
    return ddm_ReadItemNumber(id, devmode, printerData, value) != 0;
}

bool writeNumber(WORD id, BYTE* devmode, BYTE* printerData, LONG value)
{
    return ddm_SetItemNumber(id, devmode, printerData, value) == DMA_OK;
}

// The item read from one buffer and written into the other with its own type and size.
bool copyItem(WORD id, BYTE* from, BYTE* to, BYTE* printerData)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot slot{};
    // The write is reached only after a good read, so a failed read leaves the target as it was.
    return ddm_GetValue(id, from, printerData, &type, &size, &slot) == DMA_OK &&
           ddm_SetValue(id, to, printerData, type, static_cast<LONG>(size), &slot) == DMA_OK;
}

bool readFields(BYTE* devmode, DWORD* fields)
{
    LONG v = 0;
    if (!readNumber(kIdFields, devmode, nullptr, &v))
        return false;
    *fields = static_cast<DWORD>(v);
    return true;
}

bool writeFields(BYTE* devmode, DWORD fields)
{
    return writeNumber(kIdFields, devmode, nullptr, static_cast<LONG>(fields));
}

// Bits are cleared before they are set, so a bit given in both ends up set. Bits in neither keep
// their value.
bool changeFields(BYTE* devmode, DWORD set, DWORD clear)
{
    DWORD fields = 0;
    return readFields(devmode, &fields) && writeFields(devmode, (fields & ~clear) | set);
}

// The size passed on is in bytes and counts the terminator: "A4" gives (2 + 1) * 2 = 6.
bool writeText(WORD id, BYTE* devmode, BYTE* printerData, LPCWSTR text)
{
    const size_t chars = util_WcsnLen(text, 0x7FFF);
    return ddm_SetValue(id, devmode, printerData, DDM_TYPE_STRING, static_cast<LONG>((chars + 1) * sizeof(WCHAR)),
                        &text) == DMA_OK;
}

// Keeps the destination's first 1576 bytes (all a merge writes) to put back when the merge fails.
class Snapshot {
public:
    // The copy is taken here, so the object must exist before the first write, and a non-null
    // buffer must hold at least DDM_EXTENSION_BASE bytes.
    explicit Snapshot(BYTE* devmode) : devmode_(devmode)
    {
        if (devmode_ != nullptr)
            std::memcpy(saved_, devmode_, sizeof saved_);
    }
    void restore() const
    {
        if (devmode_ != nullptr)
            std::memcpy(devmode_, saved_, sizeof saved_);
    }

private:
    BYTE* devmode_;
    BYTE saved_[DDM_EXTENSION_BASE];
};

struct MergeRow {
    DWORD bit;
    WORD id;
};
// These items can be copied one by one. Paper, resolution, colour and ICM method are absent
// because ddm_MergeDependentItems handles them together with the items they rest on.
constexpr MergeRow kMergeRows[] = {
    {DM_ORIENTATION, 7}, {DM_SCALE, 11},    {DM_COPIES, 12},      {DM_DEFAULTSOURCE, 13}, {DM_DUPLEX, 16},
    {DM_TTOPTION, 17},   {DM_COLLATE, 18},  {DM_ICMINTENT, 23},   {DM_MEDIATYPE, 24},     {DM_DITHERTYPE, 25},
};

// The merge proper; incoming is the work copy (may be null).
int mergeCore(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData, HANDLE printer,
              int operation, int policy)
{
    if (destination == nullptr || printerData == nullptr)
        return 0;
    // With nothing to merge the destination stays as it is, and that counts as success.
    if (incoming == nullptr)
        return 1;
    int result = 1;
    LONG size = 0;
    // An incoming DEVMODE below the minimum size is passed over without failing, so the enforced
    // values further down still apply.
    if (readNumber(kIdSize, incoming, printerData, &size) && size >= kDdmMinIncomingSize) {
        const bool own = ddm_IsOwnDevmode(context, incoming, printerData) != 0;
        // The private part of an own DEVMODE is taken as a block. The destination's stamp must be
        // read before the copy overwrites it, and is written back when the two differ.
        if (own) {
            LONG stamp = 0, incomingStamp = 0;
            if (!readNumber(kIdPrivateStamp, destination, printerData, &stamp) ||
                !readNumber(kIdPrivateStamp, incoming, printerData, &incomingStamp) ||
                !ddm_CopyPrivatePart(destination, incoming) ||
                (stamp != incomingStamp && !writeNumber(kIdPrivateStamp, destination, printerData, stamp)))
                return 0;
        }
        DWORD incomingFields = 0, fields = 0, allowed = 0, mask = 0;
        if (!readFields(incoming, &incomingFields) || !readFields(destination, &fields))
            return 0;
        // Starts as the sender's dmFields. Under a policy, cfg_ComputeDmeFields replaces it with
        // the bits the policy yields.
        allowed = incomingFields;
        if (policy) {
            LONG collate = 0;
            if (!readNumber(18, incoming, printerData, &collate) ||
                cfg_ComputeDmeFields(context->policy, incomingFields, static_cast<DWORD>(collate), &allowed) != 1)
                return 0;
        }
        if (!ddm_BuildDmFields(context, &mask, 2))
            return 0;
        // Starting at 1 keeps DM_SCALE in the mask when the sender is not this driver or the flag
        // cannot be read; a flag of 0 in an own DEVMODE removes it.
        LONG scaleFlag = 1;
        if (own && readNumber(kIdScaleFlag, incoming, printerData, &scaleFlag) && scaleFlag == 0)
            mask &= ~DM_SCALE;
        // An item is merged when its bit is in both mask and allowed and its value passes the
        // check. A value that fails the check is skipped and the destination keeps its own, while
        // a failed copy ends the whole merge.
        for (const MergeRow& row : kMergeRows) {
            if ((mask & allowed & row.bit) == 0 ||
                ddm_CheckMergeField(context, incoming, printerData, row.id, operation) != 1)
                continue;
            if (!copyItem(row.id, incoming, destination, printerData))
                return 0;
            fields |= row.bit;
        }
        // dmFields must be written before the dependent items, because they change single bits of
        // the stored value. Writing it afterwards would wipe out their changes.
        if (!writeFields(destination, fields))
            return 0;
        result = ddm_MergeDependentItems(context, destination, incoming, printerData, printer, operation, policy,
                                         mask, allowed);
    }
    // Enforced values win over whatever came in.
    if (context != nullptr && context->special1 != nullptr)
        cfg_ApplySpecial1(context->special1, destination, nullptr, 1);
    return result;
}

// Runs the merge so that a result of 0 leaves the destination's first DDM_EXTENSION_BASE bytes as
// they were, including values enforced after a late failure.
int mergeGuarded(DdmContext* context, BYTE* destination, BYTE* work, BYTE* printerData, HANDLE printer,
                 int operation, int policy)
{
    const Snapshot snapshot(destination);
    const int result = mergeCore(context, destination, work, printerData, printer, operation, policy);
    if (result == 0)
        snapshot.restore();
    return result;
}

void dumpDevmode(LPCWSTR publicTitle, LPCWSTR fieldsTitle, LPCWSTR privateTitle, BYTE* devmode)
{
    log_DumpPublicDevmode(publicTitle, devmode);
    log_DumpFields(fieldsTitle, devmode);
    log_DumpPrivateDevmode(privateTitle, devmode, kIdColorMode);
    // Adding 2 skips the title's leading carriage return and line feed, so the title passed in
    // must begin with that pair.
    log_DumpPrivateDevmode(privateTitle + 2, devmode, 388);
    log_DumpPrivateDevmode(privateTitle + 2, devmode, 453);
}

// The paper-dimension flag of the driver's own DEVMODE: item 1353, else item 1331.
bool dimensionFlagOf(BYTE* devmode, BYTE* printerData)
{
    LONG v = 0;
    if (readNumber(kIdPaperDimFlagOwn, devmode, printerData, &v) && v != 0)
        return true;
    return readNumber(kIdPaperDimFlag, devmode, printerData, &v) && v != 0;
}

// Gives the DEVMODE the paper of the printer's own DEVMODE. ddm_MergePaper falls back on this when
// it works in place and the paper cannot be resolved.
bool restorePrinterPaper(DdmContext* context, HANDLE printer, BYTE* devmode, BYTE* printerData)
{
    BYTE* printerDevmode = util_AllocDevmode(2);
    if (printerDevmode == nullptr)
        return false;
    DWORD size = DDM_DEVMODE_SIZE;
    int converted = 0;
    void* info = ddm_GetPrinterDevmode(printer, context, printerDevmode, &size, &converted);
    bool ok = info != nullptr;
    // After the first failure the remaining items are skipped, but those already copied stay in
    // the DEVMODE.
    for (WORD id : {kIdPaperSize, kIdPaperLength, kIdPaperWidth, kIdFormName})
        ok = ok && copyItem(id, printerDevmode, devmode, printerData);
    GlobalFree(info);
    GlobalFree(printerDevmode);
    return ok;
}

}

// The block has the full DDM_DEVMODE_SIZE whatever the incoming size, so items past the end of a
// short DEVMODE read as zeros instead of foreign memory. The caller frees it with GlobalFree. Null
// is returned both for null input and for lack of memory, so callers test incoming to tell the two
// apart.
BYTE* ddm_CopyIncomingDevmode(const BYTE* incoming)
{
    if (incoming == nullptr)
        return nullptr;
    auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, DDM_DEVMODE_SIZE));
    if (work == nullptr)
        return nullptr;
    WORD size = 0, extra = 0;
    std::memcpy(&size, incoming + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, incoming + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // The sum of two WORDs fits a DWORD. Sizes above the block are cut to it, so a sender that
    // states too much cannot overrun the work buffer.
    DWORD bytes = DWORD(size) + extra;
    if (bytes > DDM_DEVMODE_SIZE)
        bytes = DDM_DEVMODE_SIZE;
    // The fields read above lie inside any DEVMODE; nothing shorter than them is taken.
    if (bytes < offsetof(DEVMODEW, dmFields))
        bytes = offsetof(DEVMODEW, dmFields);
    std::memcpy(work, incoming, bytes);
    return work;
}

// Merges from a work copy, so the caller's incoming DEVMODE is not changed. Null incoming is
// passed on and succeeds as long as destination and printerData are given.
int ddm_MergeDevmodeCore(DdmContext* context, BYTE* destination, const BYTE* incoming, BYTE* printerData,
                         HANDLE printer, int operation, int policy)
{
    BYTE* work = ddm_CopyIncomingDevmode(incoming);
    if (incoming != nullptr && work == nullptr)
        return 0;
    const int result = mergeGuarded(context, destination, work, printerData, printer, operation, policy);
    GlobalFree(work);
    return result;
}

int ddm_MergeDevmode(DdmContext* context, BYTE* destination, const BYTE* incoming, BYTE* printerData,
                     HANDLE printer, int operation)
{
    return ddm_MergeDevmodeCore(context, destination, incoming, printerData, printer, operation, 0);
}

// The same merge with the input and result written to the log, and the one entry here that can
// turn the policy on.
int ddm_MergeDevmodeLogged(DdmContext* context, BYTE* destination, const BYTE* incoming, BYTE* printerData,
                           HANDLE printer, int operation)
{
    BYTE* work = ddm_CopyIncomingDevmode(incoming);
    if (incoming != nullptr && work == nullptr)
        return 0;
    dumpDevmode(u"\r\nInput DEVMODE(Public)", u"\r\nInput DEVMODE(dmFields)", u"\r\nInput DEVMODE(Private)", work);
    LONG use = 0;
    // The policy applies when the context has such a section and item 5201 reads as non-zero. A
    // failed read leaves it off.
    const int policy = context != nullptr && cfg_DmeSectionPresent(context->policy) &&
                               readNumber(5201, nullptr, printerData, &use) && use != 0
                           ? 1
                           : 0;
    int result = 0;
    // Policy values are mapped in the work copy before the merge reads it. If the mapping fails,
    // the merge is not started, the destination is untouched and 0 is returned.
    if (!policy || work == nullptr || cfg_MapDmeValues(context->policy, work) == 1) {
        result = mergeGuarded(context, destination, work, printerData, printer, operation, policy);
        dumpDevmode(u"\r\nOutput DEVMODE(Public)", u"\r\nOutput DEVMODE(dmFields)", u"\r\nOutput DEVMODE(Private)",
                    destination);
    }
    GlobalFree(work);
    return result;
}

// Stops at the first of five items that fails the strict check. A yes allows the private part to
// be copied as a block and the paper-dimension flags to be read, so a looser test here would let
// foreign private bytes be taken as settings.
int ddm_IsOwnDevmode(DdmContext* context, BYTE* devmode, BYTE* printerData)
{
    for (WORD id : {kIdSpecVersion, kIdSize, kIdDriverExtra, kIdPrivateVersion, kIdModelName})
        if (!ddm_CheckItemValue(context, id, devmode, printerData, kDdmMergeStrict))
            return 0;
    return 1;
}

int ddm_CheckMergeField(DdmContext* context, BYTE* incoming, BYTE* printerData, WORD id, int operation)
{
    // Items 22 to 25 sit near the end of the public part, so dmSize must be at least 212 for them
    // to count. In a shorter DEVMODE those bytes are the sender's private data or the zeros of the
    // work copy.
    if (id >= 22 && id <= 25) {
        LONG size = 0;
        if (!readNumber(kIdSize, incoming, printerData, &size) || size <= 211)
            return 0;
    }
    // The listed items need a valid value. Others, such as 24 and 25, pass once the size test
    // above is met.
    switch (id) {
    case 7:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
    case 23: return ddm_CheckItemValue(context, id, incoming, printerData, operation) ? 1 : 0;
    default: return 1;
    }
}

int ddm_CopyPrivatePart(BYTE* destination, const BYTE* source)
{
    if (destination == nullptr || source == nullptr)
        return 0;
    // Copies the bytes from the end of the DEVMODEW up to DDM_EXTENSION_BASE, 1576 - 220 = 1356 of
    // them, so both buffers must reach that far. What lies beyond is left alone.
    std::memmove(destination + sizeof(DEVMODEW), source + sizeof(DEVMODEW), DDM_EXTENSION_BASE - sizeof(DEVMODEW));
    return 1;
}

// Makes the strict test without a context or printer data, so the model name is not compared as it
// is in ddm_IsOwnDevmode. It reads a work copy, which lets a short DEVMODE be checked; null input
// or no memory gives 0.
int ddm_ValidateDevmodeItems(BYTE* devmode)
{
    BYTE* work = ddm_CopyIncomingDevmode(devmode);
    if (work == nullptr)
        return 0;
    int valid = 1;
    for (WORD id : {kIdSpecVersion, kIdSize, kIdDriverExtra, kIdPrivateVersion})
        if (!ddm_CheckItemValue(nullptr, id, work, nullptr, kDdmMergeStrict)) {
            valid = 0;
            break;
        }
    GlobalFree(work);
    return valid;
}

// Settles the items that cannot be merged alone, after the simple ones are in the destination. The
// order matters: source and colour mode are brought up to date before the steps that derive other
// items from them. A return of 0 makes the caller roll back the whole merge.
int ddm_MergeDependentItems(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData,
                            HANDLE printer, int operation, int policy, DWORD mask, DWORD allowed)
{
    const DWORD m = mask & allowed;
    LONG source = 0;
    if (!readNumber(kIdDefaultSource, destination, printerData, &source))
        return 0;
    // Paper sources start at 1, so a lower value is replaced: by DMBIN_AUTO when item 265 holds
    // its automatic value, otherwise by DMBIN_FORMSOURCE.
    if (source < 1) {
        LONG driverSource = 0;
        const bool automatic = readNumber(kIdDriverSource, destination, printerData, &driverSource) &&
                               driverSource == kSourceDriverAuto;
        if (!writeNumber(kIdDefaultSource, destination, printerData, automatic ? kDmbinAuto : kDmbinFormSource))
            return 0;
    }
    // One paper bit in both masks is enough to start the paper merge, which then gets the whole
    // allowed set to choose how to search.
    if ((m & kDdmPaperFields) != 0 &&
        !ddm_MergePaper(context, destination, incoming, printerData, printer, allowed))
        return 0;
    if ((m & (DM_PRINTQUALITY | DM_YRESOLUTION)) != 0) {
        int resolutionOperation = operation;
        WORD merge = 0, mode = 0;
        // When the policy's merge and mode for resolution are both 1, the public route is forced,
        // so dmPrintQuality is used even if the caller asked for a strict merge.
        if (policy && cfg_GetDmeMerge(context->policy, kDmeResolution, &merge) == 1 &&
            cfg_GetDmeMode(context->policy, kDmeResolution, &mode) == 1 && merge == 1 && mode == 1)
            resolutionOperation = kDdmMergePublic;
        if (!ddm_MergeResolution(context, destination, incoming, printerData, resolutionOperation))
            return 0;
    }
    if (!ddm_SyncTTOption(destination, printerData, kIdTTOption))
        return 0;
    // This comes before ddm_UpdateColorField, which works out dmColor from the colour mode as it
    // stands then.
    if (policy && !ddm_MapDmeColorMode(context, destination, incoming, printerData))
        return 0;
    if (!ddm_UpdateColorField(destination, printerData) || !ddm_UpdateScaleField(destination))
        return 0;
    // Carries item 13 over to item 265, except when it is DMBIN_FORMSOURCE. It has to follow the
    // repair of item 13 above, or a value below 1 could be carried over.
    if (!ddm_MirrorItemValue(destination, printerData, kDmbinFormSource, kIdDefaultSource, kIdDriverSource))
        return 0;
    if (!ddm_UpdateIcmMethod(destination, printerData))
        return 0;
    if (policy && (m & DM_MEDIATYPE) != 0)
        return ddm_MapDmeMedia(context, destination, printerData);
    return 1;
}

// A strict merge takes quality and resolution together as item 14, and only if the model offers
// that value. Otherwise dmPrintQuality sets both directions: an incoming 600 gives 600 by 600, and
// the incoming dmYResolution is not read. A value not offered, or a quality of 0, keeps the
// destination's resolution and still succeeds.
int ddm_MergeResolution(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData, int operation)
{
    if (operation == kDdmMergeStrict) {
        LONG both = 0;
        if (!readNumber(kIdQualityAndResolution, incoming, printerData, &both))
            return 0;
        if (!ddm_HasOptionValue(context, kIdQualityAndResolution, static_cast<DWORD>(both)))
            return 1;
        if (!writeNumber(kIdQualityAndResolution, destination, printerData, both))
            return 0;
    } else {
        LONG quality = 0;
        if (!readNumber(kIdPrintQuality, incoming, printerData, &quality))
            return 0;
        if (quality == 0)
            return 1;
        if (!writeNumber(kIdPrintQuality, destination, printerData, quality) ||
            !writeNumber(kIdYResolution, destination, printerData, quality))
            return 0;
    }
    return changeFields(destination, DM_PRINTQUALITY | DM_YRESOLUTION, 0) ? 1 : 0;
}

// With a destination, the incoming paper is resolved and written there. With a null destination,
// the incoming DEVMODE is resolved in place. The fields argument says which of code, name and
// dimensions the search may trust.
int ddm_MergePaper(DdmContext* context, BYTE* destination, BYTE* incoming, BYTE* printerData, HANDLE printer,
                   DWORD fields)
{
    if (incoming == nullptr)
        return 0;
    LONG length = 0, width = 0, code = 0;
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot name{};
    if (!readNumber(kIdPaperLength, incoming, printerData, &length) ||
        !readNumber(kIdPaperWidth, incoming, printerData, &width) ||
        !readNumber(kIdPaperSize, incoming, printerData, &code) ||
        ddm_GetValue(kIdFormName, incoming, printerData, &type, &size, &name) != DMA_OK)
        return 0;
    WCHAR formName[CCHFORMNAME + 1];
    ddm_CopyText(name.pointer, size, formName, CCHFORMNAME + 1);
    // This record borrows the local buffer as its name, so it must not go to ddm_FreePaperRecord.
    // The resolved record owns its name and does.
    const DdmPaperRecord record{static_cast<SHORT>(code), static_cast<SHORT>(width), static_cast<SHORT>(length),
                                formName};
    // The flag is read from the incoming DEVMODE if it is this driver's, else from an own
    // destination. If neither is, it stays false.
    bool flag = false;
    if (ddm_IsOwnDevmode(context, incoming, printerData))
        flag = dimensionFlagOf(incoming, printerData);
    else if (destination != nullptr && ddm_IsOwnDevmode(context, destination, printerData))
        flag = dimensionFlagOf(destination, printerData);
    BYTE* target = destination != nullptr ? destination : incoming;
    DdmPaperRecord resolved{};
    if (!ddm_ResolveIncomingPaper(context, target, printerData, printer, &record, &resolved, fields, flag ? 1 : 0)) {
        // An unknown paper is no reason to fail a merge: the destination keeps the paper it has.
        // In place there is no such paper to keep, so the printer's is taken.
        if (destination == nullptr)
            return restorePrinterPaper(context, printer, incoming, printerData) ? 1 : 0;
        return 1;
    }
    bool ok = writeNumber(kIdPaperLength, target, printerData, resolved.length) &&
              writeNumber(kIdPaperWidth, target, printerData, resolved.width) &&
              writeNumber(kIdPaperSize, target, printerData, resolved.code) &&
              (resolved.name == nullptr || writeText(kIdFormName, target, printerData, resolved.name));
    DWORD set = fields & (DM_PAPERSIZE | DM_FORMNAME), clear = 0;
    if (flag)
        set |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    // A custom size is described by its dimensions and not by a form name. With fields 0x10002,
    // set becomes 0x2 | 0xC = 0xE and the name bit 0x10000 is cleared.
    if (resolved.code == kDdmPaperCustomSize) {
        set = (set & ~DM_FORMNAME) | DM_PAPERLENGTH | DM_PAPERWIDTH;
        clear = DM_FORMNAME;
    }
    ok = ok && changeFields(target, set, clear);
    ddm_FreePaperRecord(&resolved);
    return ok ? 1 : 0;
}

// Starts from the paper code alone and picks what the search may use: the stored dmFields for a
// custom size, the code for a built-in form, and the name for the rest. In the last case the name
// is looked up and written to the DEVMODE first, because ddm_MergePaper reads it from there.
int ddm_ResolvePaperAndForm(DdmContext* context, HANDLE printer, BYTE* devmode, BYTE* printerData)
{
    LONG code = 0;
    if (context == nullptr || !readNumber(kIdPaperSize, devmode, printerData, &code))
        return 0;
    DWORD fields = 0;
    if (code == kDdmPaperCustomSize) {
        if (!readFields(devmode, &fields))
            return 0;
    } else if (util_IsBuiltinForm(printer, code)) {
        fields = DM_PAPERSIZE;
    } else {
        fields = DM_FORMNAME;
        WCHAR slotName[kUtilCustomNameSize];
        // Owned only in the branch that copies a name out of the model record, and null in the
        // others. The pointer called name merely refers to whichever text was found.
        LPWSTR modelName = nullptr;
        LPCWSTR name = nullptr;
        if (ddm_FindCustomPaperSlot(static_cast<DWORD>(code), DDM_TYPE_SHORT, nullptr, nullptr, nullptr, slotName)) {
            name = slotName;
        } else if (ddm_HasDeviceOptions(context)) {
            const WORD paperId = static_cast<WORD>(code);
            if (ddm_FindDeviceOption(context, 1, &paperId, 3, &name) != kDdmDoOk)
                return 0;
        } else {
            int kind = 0;
            uint16_t status = 0;
            DddRecord* paper = ddm_GetOptionTarget(context, kDdmPaperItem, static_cast<DWORD>(code), &kind, &status);
            const DddText* text = paper != nullptr ? ddd_GetRecordName(paper) : nullptr;
            // The text belongs to the record, so it is duplicated before the record is freed.
            modelName = text != nullptr ? util_GlobalWcsnDup(text->text, static_cast<size_t>(-1)) : nullptr;
            ddd_FreeRecord(&paper, -1);
            if (modelName == nullptr)
                return 0;
            name = modelName;
        }
        WCHAR cut[CCHFORMNAME];
        // Cuts the name to 31 characters, which with the terminator fill the 32 of dmFormName.
        const size_t n = util_WcsnLen(name, CCHFORMNAME - 1);
        std::memcpy(cut, name, n * sizeof(WCHAR));
        cut[n] = 0;
        GlobalFree(modelName);
        if (!writeText(kIdFormName, devmode, printerData, cut))
            return 0;
    }
    return ddm_MergePaper(context, nullptr, devmode, printerData, printer, fields);
}

// The slot number is added to three base ids, so slot 2 has its width at kDdmCustomWidth0 + 2, and
// likewise its length and name. Each output may be null; displayName needs kUtilCustomNameSize
// characters. If formatting that name fails, 0 is returned although the ids have already been
// stored.
int ddm_FindCustomPaperSlot(DWORD code, WORD type, WORD* widthId, WORD* lengthId, WORD* nameId, LPWSTR displayName)
{
    const LONG value = ddm_ValueAsInt(type, &code);
    for (int slot = 0; slot < kDdmCustomSlots; ++slot) {
        if (ddm_CustomPaperCodeOfSlot(slot) != value)
            continue;
        if (widthId != nullptr)
            *widthId = static_cast<WORD>(kDdmCustomWidth0 + slot);
        if (lengthId != nullptr)
            *lengthId = static_cast<WORD>(kDdmCustomLength0 + slot);
        if (nameId != nullptr)
            *nameId = static_cast<WORD>(kDdmCustomName0 + slot);
        if (displayName != nullptr && !util_FormatCustomName(static_cast<uint16_t>(slot), displayName,
                                                             kUtilCustomNameSize))
            return 0;
        return 1;
    }
    return 0;
}

// The record passed in must be zeroed or valid, since its old name is freed before it is
// overwritten. On success it owns the new name.
int ddm_GetCustomPaperSize(BYTE* devmode, BYTE* printerData, DWORD code, WORD type, DdmPaperRecord* out,
                           LPWSTR displayName)
{
    WORD widthId = 0, lengthId = 0, nameId = 0;
    if (out == nullptr || !ddm_FindCustomPaperSlot(code, type, &widthId, &lengthId, &nameId, displayName))
        return 0;
    LONG width = 0, length = 0;
    WORD nameType = 0;
    DWORD size = 0;
    DdmValueSlot name{};
    if (!readNumber(widthId, devmode, printerData, &width) || !readNumber(lengthId, devmode, printerData, &length) ||
        ddm_GetValue(nameId, devmode, printerData, &nameType, &size, &name) != DMA_OK)
        return 0;
    WCHAR text[kDdmFormNameChars + 1];
    ddm_CopyText(name.pointer, size, text, kDdmFormNameChars + 1);
    // The copy is made before the old record is freed, so running out of memory leaves the
    // caller's record intact.
    LPWSTR copy = util_GlobalWcsnDup(text, kDdmFormNameChars);
    if (copy == nullptr)
        return 0;
    ddm_FreePaperRecord(out);
    *out = DdmPaperRecord{static_cast<SHORT>(ddm_ValueAsInt(type, &code)), static_cast<SHORT>(width),
                          static_cast<SHORT>(length), copy};
    return 1;
}

int ddm_SyncItem273Bits(BYTE* devmode, BYTE* printerData)
{
    LONG flag = 0, bits = 0;
    if (!readNumber(kIdTrayBitFlag, devmode, printerData, &flag))
        return 0;
    // The return value says whether the reads worked, and the answer goes to set. It keeps reading
    // after a hit, so one unreadable item fails the call wherever it stands.
    const auto anySet = [&](std::initializer_list<WORD> ids, bool* set) {
        *set = false;
        for (WORD id : ids) {
            LONG v = 0;
            if (!readNumber(id, devmode, printerData, &v))
                return false;
            *set = *set || v != 0;
        }
        return true;
    };
    bool a = false, b = false, c = false;
    // With item 1314 at 1, each of three item sets controls one bit: items 279 and 285 set give 1
    // | 4 = 5. Otherwise one set controls all three bits together, giving 7 or 0.
    if (flag == 1) {
        if (!anySet({275, 279, 283}, &a) || !anySet({276, 280, 284}, &b) || !anySet({277, 281, 285}, &c))
            return 0;
        bits = (a ? 1 : 0) | (b ? 2 : 0) | (c ? 4 : 0);
    } else {
        if (!anySet({274, 278, 282}, &a))
            return 0;
        bits = a ? 7 : 0;
    }
    const DWORD value = static_cast<DWORD>(bits);
    return ddm_SetValue(kIdTrayBits, devmode, printerData, DDM_TYPE_DWORD, 4, &value) == DMA_OK ? 1 : 0;
}

// Items 17 and 292 describe the same choice, and changed names the one that leads. When item 17
// leads, 1 is carried over as 1; another value turns a non-zero item 292 into 2 and leaves 0
// alone, so option 3 with item 292 at 1 gives 2. When item 292 leads, item 17 becomes 1
// (DMTT_BITMAP) or 3 (DMTT_SUBDEV).
int ddm_SyncTTOption(BYTE* devmode, BYTE* printerData, WORD changed)
{
    LONG option = 0, trueType = 0;
    if (!readNumber(kIdTTOption, devmode, printerData, &option) || !readNumber(kIdTrueType, devmode, printerData, &trueType))
        return 0;
    if (changed == kIdTTOption)
        return writeNumber(kIdTrueType, devmode, printerData, option == 1 ? 1 : (trueType != 0 ? 2 : 0)) ? 1 : 0;
    return writeNumber(kIdTTOption, devmode, printerData, trueType == 1 ? 1 : 3) ? 1 : 0;
}

// The ICM method is always derived: item 293 at 3 gives DMICMMETHOD_SYSTEM (2), another value
// DMICMMETHOD_NONE (1). An incoming method therefore does not survive a merge by itself.
int ddm_UpdateIcmMethod(BYTE* devmode, BYTE* printerData)
{
    LONG matching = 0;
    if (!readNumber(kIdColorMatching, devmode, printerData, &matching) ||
        !writeNumber(kIdIcmMethod, devmode, printerData, matching == 3 ? 2 : 1))
        return 0;
    return changeFields(devmode, DM_ICMMETHOD, 0) ? 1 : 0;
}

int ddm_UpdateColorField(BYTE* devmode, BYTE* printerData)
{
    LONG gray = 0, mode = 0, colorItem = 0;
    if (!readNumber(kIdForceGray, devmode, printerData, &gray) || !readNumber(kIdColorMode, devmode, printerData, &mode))
        return 0;
    // Forced gray must be applied to the colour mode first, because dmColor below is worked out
    // from it.
    if (gray == 1 && mode != 1) {
        if (!writeNumber(kIdColorMode, devmode, printerData, 1))
            return 0;
        mode = 1;
    }
    // dmColor becomes 1 (monochrome) when items 345 and 270 are both 1, and 2 (colour) otherwise.
    if (!readNumber(kIdColorItem, devmode, printerData, &colorItem) ||
        !writeNumber(kIdColor, devmode, printerData, colorItem == 1 && mode == 1 ? 1 : 2))
        return 0;
    return changeFields(devmode, DM_COLOR, 0) ? 1 : 0;
}

// Makes DM_SCALE follow item 1324. In a merge this runs after the simple items, so it has the last
// word on that bit.
int ddm_UpdateScaleField(BYTE* devmode)
{
    LONG flag = 0;
    if (!readNumber(kIdScaleFlag, devmode, nullptr, &flag))
        return 0;
    return changeFields(devmode, flag == 1 ? DM_SCALE : 0, flag == 1 ? 0 : DM_SCALE) ? 1 : 0;
}

// Does the same for both dimension bits with item 1331. They are set or cleared as a pair, so a
// width is not announced without a length.
int ddm_UpdatePaperDimFields(BYTE* devmode)
{
    LONG flag = 0;
    constexpr DWORD kDims = DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (!readNumber(kIdPaperDimFlag, devmode, nullptr, &flag))
        return 0;
    return changeFields(devmode, flag == 1 ? kDims : 0, flag == 1 ? 0 : kDims) ? 1 : 0;
}

// The opposite direction to the merge: item 265 leads and item 13 follows, except for the
// automatic value, which has no direct counterpart in item 13.
int ddm_RevalidateDefaultSource(BYTE* devmode, BYTE* printerData)
{
    return ddm_MirrorItemValue(devmode, printerData, kSourceDriverAuto, kIdDriverSource, kIdDefaultSource);
}

// Copies item a to item b unless item 457 is 0 or 2, or a holds the exempt value. In those cases b
// is left alone and the call still succeeds. With 15 exempt, a at 4 writes 4 to b, while a at 15
// writes nothing.
int ddm_MirrorItemValue(BYTE* devmode, BYTE* printerData, LONG value, WORD a, WORD b)
{
    LONG mirror = 0, v = 0;
    if (!readNumber(kIdMirrorMode, devmode, printerData, &mirror))
        return 0;
    if (mirror == 0 || mirror == 2)
        return 1;
    if (!readNumber(a, devmode, printerData, &v))
        return 0;
    if (v == value)
        return 1;
    return writeNumber(b, devmode, printerData, v) ? 1 : 0;
}
