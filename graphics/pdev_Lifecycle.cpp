// The PDEV's life: creation from the DC DEVMODE, completion, the hand-over of a running job at a
// reset, the device surface and the teardown; and its typed readers of settings.
#include <cstring>

#include "DdiEngine.h"
#include "LastError.h"
#include "Memory.h"
#include "acc_Binding.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "log_Trace.h"
#include "pdev_Entry.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "reg_FontSub.h"
#include "reg_PrinterBlock.h"
#include "tmp_Registry.h"
#include "util_Graphics.h"
#include "util_Lock.h"
#include "util_Module.h"
#include "xlt_Services.h"

namespace {

constexpr SIZE_T kHeapInitialSize = 8192;
constexpr WORD kIdResetText = 329;
constexpr WORD kIdDuplexFollows = 1350;
constexpr DWORD kResetTextBytes = 49;
constexpr DWORD kFormNameOffset = offsetof(DEVMODEW, dmFormName);
constexpr DWORD kFormNameBytes = CCHFORMNAME * sizeof(WCHAR);
// The extra bytes up to the end of the private part: 1356 behind the 220-byte public part, 1576 in
// all, which is what initPdev copies.
constexpr WORD kAppDriverExtra = kDdmPrivateEnd - sizeof(DEVMODEW);
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
// Pins both derived values, so a change to the hook list or to the DEVMODE layout stops the build
// until it is confirmed here.
static_assert(kSurfaceHooks == 0x24EB && kAppDriverExtra == 1356);
constexpr WORD kResetKeepsIds[] = {kIdOrientation, kIdPaperSize, kIdPaperLength, kIdPaperWidth, kIdDefaultSource};
constexpr int kDeviceClassFax = 2;

WORD readWord(const BYTE* bytes, size_t offset)
{
    WORD value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

DWORD readDword(const BYTE* bytes, size_t offset)
{
    DWORD value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Only the DC form: a whole public part, the driver's extra bytes to 5552 and the trailer after
// them. A shorter public part is refused before anything past it is read.
bool isDcDevmode(const DEVMODEW* devmode)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    if (devmode->dmSize != sizeof(DEVMODEW) || devmode->dmDriverExtra != kDdmDcDriverExtra)
        return false;
    return readWord(bytes, DDM_DEVMODE_SIZE) == kDdmDcTrailerSize;
}

// Entry points pass their handles through here. The check reads the signatures from the memory
// itself, so the handle must be null or point to readable memory.
PdevState* validOrNull(DHPDEV pdev)
{
    auto* state = static_cast<PdevState*>(pdev);
    return pdev_IsValid(state) ? state : nullptr;
}

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
template <typename T>
void freeGlobal(T*& block)
{
    if (block != nullptr)
        GlobalFree(block);
    block = nullptr;
}

// The job's records the PDEV keeps apart from its heap.
void freeJobData(PdevState* pdev)
{
    freeGlobal(pdev->jobHeaderData);
    freeGlobal(pdev->jobHeaderSet);
    freeGlobal(pdev->fax.destinations);
    for (EscapeBlob& blob : pdev->blobs) {
        freeGlobal(blob.data);
        blob.length = 0;
    }
}

// Everything a PDEV made, and the PDEV with its heap; the holds it took are dropped.
void discard(PdevState* pdev, bool resourceHeld)
{
    if (pdev->palette != nullptr)
        EngDeletePalette(pdev->palette);
    freeGlobal(pdev->fontSubTable);
    freeJobData(pdev);
    pdev_FreePaper(pdev);
    if (pdev->context != nullptr)
        ddm_CloseContext(pdev->context);
    // The PDEV lies in its own heap, so the handle is copied out first and the heap is destroyed
    // last. The printer-wide block goes with it; the blocks freed above come from elsewhere and
    // would be left over.
    const HANDLE heap = pdev->heap;
    if (resourceHeld)
        util_ReleaseResourceModule();
    // Drops the hold acc_Load took, so discard may be called only after that load succeeded.
    acc_Release();
    HeapDestroy(heap);
}

// The DM_SCALE percentage, 100 without it; 0 for a scale that cannot be used.
LONG scaleOf(PdevState* pdev)
{
    if ((pdev_GetDdmValue(pdev, kIdFields) & DM_SCALE) == 0)
        return 100;
    // The reader returns an unsigned word, and the cast brings the sign back: 0xFFFF becomes -1
    // and is refused as 0.
    const LONG scale = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdScale));
    return scale > 0 ? scale : 0;
}

// Fills the PDEV in the order its parts depend on: printer-wide block, DEVMODE, then everything
// read through the two. It frees nothing on failure; the caller discards the whole PDEV.
bool initPdev(PdevState* pdev, const BYTE* local)
{
    pdev->ddiFlags = 0;
    pdev->signature = pdev->signatureEnd = kPdevSignature;
    pdev->printerData = static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, DDM_PRINTERDATA_SIZE));
    if (pdev->printerData == nullptr || !reg_GetPrinterData(pdev->printer, pdev->printerData, pdev->context))
        return false;
    // Copies only to the end of the private part; the rest of the array keeps the zeros of its
    // allocation.
    std::memcpy(pdev->devmode, local, kDdmPrivateEnd);
    // A scale of 0 would divide by zero in GDIINFO and a negative one wraps: refused like any
    // other DEVMODE the driver cannot use, as is a print quality that is no resolution.
    const LONG scale = scaleOf(pdev);
    const LONG dpi = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPrintQuality));
    if (scale == 0 || dpi <= 0)
        return false;
    if (!pdev_SetupPaper(pdev))
        return false;
    pdev->copyCount = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdCopies));
    // The printer's stored table is preferred, and one is built from the model only when none can
    // be read. Having neither is a failure.
    pdev->fontSubTable = reg_ReadFontSubTable(pdev->printer);
    if (pdev->fontSubTable == nullptr)
        pdev->fontSubTable = reg_BuildFontSubTable(pdev->context);
    if (pdev->fontSubTable == nullptr)
        return false;
    // 600 dpi at 50 percent gives 300, and at 33 percent 198. Both factors fit 16 bits with sign,
    // so the product cannot overflow a LONG.
    pdev->logicalResolution = static_cast<DWORD>(dpi * scale / 100);
    pdev->uiPresent = 0;
    pdev->fax.device = ddd_GetDeviceClass(pdev->model) == kDeviceClassFax ? 1 : 0;
    return true;
}

void setRegistryBase(PdevState* pdev)
{
    LPWSTR base = nullptr;
    if (ddd_GetModelStringB(pdev->model, 0, &base) == kDddOk)
        tmp_SetRegistryBase(base);
    if (base != nullptr)
        GlobalFree(base);
}

// One item of one DEVMODE into another through the value core.
bool copyItem(WORD id, PdevState* from, PdevState* to)
{
    WORD type = 0;
    DWORD size = 0;
    DdmValueSlot value{};
    if (acc_GetValue(id, from->devmode, from->printerData, &type, &size, &value) != DMA_OK)
        return false;
    return acc_SetValue(id, to->devmode, to->printerData, type, static_cast<LONG>(size), &value) == DMA_OK;
}

// The job's DEVMODE becomes the old one but for what a page may change at a ResetDC.
bool keepResetItems(PdevState* oldPdev, PdevState* newPdev)
{
    BYTE saved[DDM_DEVMODE_SIZE];
    // The new DEVMODE is set aside before the old one overwrites it, because the page items below
    // are read back from this copy.
    std::memcpy(saved, newPdev->devmode, sizeof saved);
    const bool duplexToo = pdev_GetDdmValue(oldPdev, kIdDuplexFollows) != 0;
    std::memcpy(newPdev->devmode, oldPdev->devmode, DDM_DEVMODE_SIZE);
    // The form name is carried over as raw bytes, apart from the listed items, so that it stays
    // with the paper the page asked for.
    std::memcpy(newPdev->devmode + kFormNameOffset, saved + kFormNameOffset, kFormNameBytes);
    // copyItem reads only the DEVMODE and the printer-wide block, so a temporary PdevState with
    // just those two is enough as a source.
    PdevState source{};
    std::memcpy(source.devmode, saved, sizeof saved);
    source.printerData = newPdev->printerData;
    bool ok = true;
    // The copy stands left of the &&, so one failed item does not keep the following ones from
    // being copied.
    for (WORD id : kResetKeepsIds)
        ok = copyItem(id, &source, newPdev) && ok;
    if (duplexToo)
        ok = copyItem(kIdDuplex, &source, newPdev) && ok;
    return ok;
}

// Plain values are copied and owned objects are moved, leaving the old PDEV empty there, so its
// later teardown cannot free what the new one uses.
void moveJob(PdevState* oldPdev, PdevState* newPdev)
{
    newPdev->jobId = oldPdev->jobId;
    newPdev->job = oldPdev->job;
    newPdev->layout = oldPdev->layout;
    // Copied and not moved, because pdev_ResetPdev still tests the old PDEV's job flags after this
    // call.
    newPdev->jobState = oldPdev->jobState;
    newPdev->dcMargins = oldPdev->dcMargins;
    newPdev->subEscapes = oldPdev->subEscapes;
    // The page store travels with the channel: its stored pages and the open page's colours.
    newPdev->pageColours = oldPdev->pageColours;
    newPdev->storeFirstPage = oldPdev->storeFirstPage;
    newPdev->storedPages = oldPdev->storedPages;
    // The blobs change hands like the objects below: one PDEV frees them.
    for (int i = 0; i < 3; ++i) {
        freeGlobal(newPdev->blobs[i].data);
        newPdev->blobs[i] = oldPdev->blobs[i];
        oldPdev->blobs[i] = EscapeBlob{};
    }
    const auto move = [](auto& to, auto& from) {
        to = from;
        from = {};
    };
    move(newPdev->channel, oldPdev->channel);
    move(newPdev->jobHeaderData, oldPdev->jobHeaderData);
    move(newPdev->fax.destinations, oldPdev->fax.destinations);
    move(newPdev->jobInfo, oldPdev->jobInfo);
    move(newPdev->drawing, oldPdev->drawing);
    move(newPdev->monitor, oldPdev->monitor);
    move(newPdev->jobHeaderSet, oldPdev->jobHeaderSet);
}

void copyResetText(PdevState* oldPdev, PdevState* newPdev)
{
    LPCWSTR from = pdev_GetDdmString(oldPdev, kIdResetText);
    LPCWSTR to = pdev_GetDdmString(newPdev, kIdResetText);
    // Writes straight through the pointer the string reader gave, without acc_SetValue. When
    // either side has no such string, nothing changes.
    if (from != nullptr && to != nullptr)
        std::memmove(const_cast<LPWSTR>(to), from, kResetTextBytes);
}

bool readSetting(PdevState* pdev, WORD id, WORD* type, DdmValueSlot* value)
{
    DWORD size = 0;
    return acc_GetValue(id, pdev->devmode, pdev->printerData, type, &size, value) == DMA_OK;
}

// The document's session, channel and job objects, then the device surface.
void dropSurface(PdevState* pdev)
{
    hbb_Stop(pdev->channel);
    // The document's end comes before the surface is deleted, and the channel is stopped before
    // both.
    pdev_FinishDoc(pdev);
    if (pdev->surface != nullptr)
        EngDeleteSurface(pdev->surface);
    // Cleared so that pdev_DisablePdev does not delete it again and pdev_EnableSurface can make a
    // new one.
    pdev->surface = nullptr;
}

bool jobDataStarted(const PdevState* pdev)
{
    return (pdev->jobState.jobFlags & (kJobStarted | kJobDataStarted)) == (kJobStarted | kJobDataStarted);
}

}

// initPdev sets both signatures and pdev_DisablePdev clears them, so a PDEV counts as valid only
// between the two. Testing both ends also catches a block that is only partly intact.
int pdev_IsValid(const PdevState* pdev)
{
    return pdev != nullptr && pdev->signature == kPdevSignature && pdev->signatureEnd == kPdevSignature ? 1 : 0;
}

// A setting that cannot be read gives 0, which the caller cannot tell from a stored 0.
DWORD pdev_GetDdmValue(PdevState* pdev, WORD id)
{
    WORD type = 0;
    DdmValueSlot value{};
    return readSetting(pdev, id, &type, &value) ? ddm_ValueAsDword(type, &value) : 0;
}

// Returns the bits unsigned; callers that need a signed value, such as scale or print quality,
// cast the result to SHORT.
WORD pdev_GetDdmShort(PdevState* pdev, WORD id)
{
    WORD type = 0;
    DdmValueSlot value{};
    return readSetting(pdev, id, &type, &value) ? static_cast<WORD>(ddm_ValueAsShort(type, &value)) : 0;
}

LPCWSTR pdev_GetDdmString(PdevState* pdev, WORD id)
{
    WORD type = 0;
    DdmValueSlot value{};
    if (!readSetting(pdev, id, &type, &value) || type != DDM_TYPE_STRING)
        return nullptr;
    LPCWSTR text = nullptr;
    // For a string item the slot holds a pointer, which is copied out bytewise instead of being
    // read through another type.
    std::memcpy(&text, &value, sizeof text);
    return text;
}

// Returns the accessor's own code, so success is DMA_OK and not simply a true value.
WORD pdev_SetDdmShort(PdevState* pdev, WORD id, SHORT value)
{
    return acc_SetValue(id, pdev->devmode, pdev->printerData, DDM_TYPE_SHORT, sizeof value, &value);
}

// In a reset this runs after moveJob, so the new PDEV's flags are already those of the running job
// and the open-page test applies to that job. A refusal leaves the flags unchanged.
int pdev_MarkRelayout(PdevState* newPdev, PdevState* oldPdev)
{
    if ((oldPdev->jobState.jobFlags & kJobAborted) != 0 || (newPdev->jobState.jobFlags & kJobAborted) != 0 ||
        (newPdev->jobState.jobFlags & kJobPageOpen) != 0)
        return -1;
    newPdev->jobState.jobFlags |= kJobRelayout;
    return 0;
}

DHPDEV pdev_EnablePdev(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG capsSize, ULONG* caps,
                       ULONG devInfoSize, DEVINFO* devInfo, HDEV device, LPWSTR, HANDLE printer)
{
    if (devmode == nullptr || caps == nullptr || devInfo == nullptr || device == nullptr || printer == nullptr)
        return nullptr;
    const HANDLE heap = HeapCreate(0, kHeapInitialSize, 0);
    auto* pdev = heap != nullptr ? static_cast<PdevState*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PdevState)))
                                 : nullptr;
    if (pdev == nullptr) {
        if (heap != nullptr)
            HeapDestroy(heap);
        return nullptr;
    }
    pdev->heap = heap;
    pdev->printer = printer;
    pdev->device = device;
    // A fresh PDEV (also the new one of a reset) knows no clip the decomposer has.
    pdev->clipCache.state = kClipUnset;
    if (!acc_Load(util_GetModuleHandle())) {
        HeapDestroy(heap);
        return nullptr;
    }
    // Failing to get the resource module does not stop the creation; the result is kept so that
    // only a hold really taken is released.
    const bool resourceHeld = util_AcquireResourceModule() == 1;
    // Until the context is opened, each failure undoes its steps by hand; after that discard does
    // it all.
    if (!isDcDevmode(devmode)) {
        if (resourceHeld)
            util_ReleaseResourceModule();
        acc_Release();
        HeapDestroy(heap);
        return nullptr;
    }
    const auto* input = reinterpret_cast<const BYTE*>(devmode);
    BYTE local[DDM_DEVMODE_SIZE];
    std::memcpy(local, input, sizeof local);
    // The local copy now states 1356 extra bytes, matching the part initPdev takes over; the input
    // still states the longer DC form.
    std::memcpy(local + offsetof(DEVMODEW, dmDriverExtra), &kAppDriverExtra, sizeof kAppDriverExtra);
    // The margins and the two switches lie in the trailer behind the DEVMODE, which the local copy
    // does not include, so they are read from the input.
    std::memcpy(&pdev->dcMargins, input + DDM_DEVMODE_SIZE + offsetof(DdmDcTrailer, margins), sizeof pdev->dcMargins);
    pdev->deviceOptionsEnabled = readDword(input, DDM_DEVMODE_SIZE + offsetof(DdmDcTrailer, deviceOptionsEnabled));
    pdev->colourModeEnforced = readDword(input, DDM_DEVMODE_SIZE + offsetof(DdmDcTrailer, colourModeEnforced));
    {
        // The inner scope holds the model-file lock just for opening the context and releases it
        // before any failure is handled.
        UtilLockGuard guard(UtilLock::ModelFile);
        pdev->context = ddm_OpenContext(printer);
    }
    if (pdev->context == nullptr) {
        discard(pdev, resourceHeld);
        return nullptr;
    }
    pdev->model = pdev->context->primary;
    pdev->chainedModel = pdev->context->chained;
    pdev_LoadDeviceFonts(pdev);
    // Kept for pdev_DisablePdev, which runs long after the local variable is gone.
    pdev->resourceHeld = resourceHeld ? 1 : 0;
    // The order matters: the two fill calls run only once initPdev has set the settings, paper and
    // resolution.
    if (!initPdev(pdev, local) || !pdev_FillGdiInfo(pdev, &pdev->dcMargins, capsSize, caps) ||
        !pdev_FillDevInfo(pdev, devInfoSize, devInfo)) {
        discard(pdev, resourceHeld);
        return nullptr;
    }
    // The pattern handles are all set to null, so the engine gets no hatch surfaces from the
    // driver.
    if (patterns != nullptr)
        std::memset(patterns, 0, static_cast<size_t>(patternCount) * sizeof(HSURF));
    setRegistryBase(pdev);
    log_DumpDdmItems(0x10000, u"<INPUT  DEVMODE>", const_cast<BYTE*>(input), nullptr);
    log_DumpDdmItems(0x10000, u"<OUTPUT DEVMODE>", pdev->devmode, pdev->printerData);
    return pdev;
}

void pdev_CompletePdev(DHPDEV handle, HDEV device)
{
    PdevState* pdev = validOrNull(handle);
    if (pdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    pdev->device = device;
}

HSURF pdev_EnableSurface(DHPDEV handle)
{
    PdevState* pdev = validOrNull(handle);
    // One surface a PDEV: a second would be made over the live one.
    if (pdev == nullptr || pdev->surface != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // initPdev already refused a resolution of 0 or less, so the size conversion has a positive
    // value to work with. The scale plays no part in the surface size.
    const LONG dpi = static_cast<SHORT>(pdev_GetDdmShort(pdev, kIdPrintQuality));
    const PaperInfo& paper = pdev->requested;
    const SIZEL size = {pdev_UnitsToDots(static_cast<LONG>(paper.right - paper.left), dpi),
                        pdev_UnitsToDots(static_cast<LONG>(paper.bottom - paper.top), dpi)};
    // The PDEV itself serves as the surface's device handle, so drawing calls can find it from the
    // surface.
    HSURF surface = EngCreateDeviceSurface(static_cast<DHSURF>(pdev), size, BMF_24BPP);
    if (surface == nullptr)
        return nullptr;
    // A surface the engine will not draw through is no surface for GDI.
    if (!EngAssociateSurface(surface, pdev->device, kSurfaceHooks)) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    // Stored only after the association succeeded, so a set field means a usable surface and a
    // failed attempt can be repeated.
    pdev->surface = surface;
    return surface;
}

void pdev_DisableSurface(DHPDEV handle)
{
    PdevState* pdev = validOrNull(handle);
    if (pdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    dropSurface(pdev);
}

void pdev_DisablePdev(DHPDEV handle)
{
    PdevState* pdev = validOrNull(handle);
    // An invalid PDEV took no holds: releasing them would pull the accessor from under live PDEVs.
    if (pdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // A PDEV ended without DisableSurface still has its surface to go.
    if ((pdev->ddiFlags & kDdiDocumentOpen) != 0 || pdev->surface != nullptr)
        dropSurface(pdev);
    // The signatures go first, so the handle is already invalid to pdev_IsValid while its parts
    // are being freed.
    pdev->signature = pdev->signatureEnd = 0;
    discard(pdev, pdev->resourceHeld != 0);
}

// Hands a running job from the old PDEV to the new one. Without an open document or a
// user-interface library present there is no job to move, and only the saved job DEVMODE and the
// reset text are carried over.
BOOL pdev_ResetPdev(DHPDEV oldHandle, DHPDEV newHandle)
{
    PdevState* oldPdev = validOrNull(oldHandle);
    PdevState* newPdev = validOrNull(newHandle);
    const bool documentOpen = oldPdev != nullptr && (oldPdev->ddiFlags & kDdiDocumentOpen) != 0;
    if (oldPdev == nullptr || newPdev == nullptr || (documentOpen && oldPdev->drawing.filter == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (documentOpen) {
        newPdev->pageClip[0] = oldPdev->pageClip[0];
        newPdev->pageClip[1] = oldPdev->pageClip[1];
    }
    if (documentOpen || oldPdev->uiPresent != 0) {
        moveJob(oldPdev, newPdev);
        bool ok = true;
        // Once job data has started, the old settings win except for the page items; before that
        // the new DEVMODE stays and takes over only the extension and, for a fax device, the fax
        // settings.
        if (jobDataStarted(oldPdev)) {
            ok = keepResetItems(oldPdev, newPdev);
            if (!newPdev->job.paperFollowsApplication) {
                // The new PDEV's model record is freed before the assignment overwrites its
                // pointer, and the old pointer is cleared afterwards, so exactly one PDEV owns the
                // record taken over.
                ddd_FreeRecord(&newPdev->effective.model, -1);
                newPdev->effective = oldPdev->effective;
                oldPdev->effective.model = nullptr;
            }
        } else {
            util_CopyDevmodeExtension(oldPdev->devmode, newPdev->devmode);
            if (newPdev->fax.device != 0)
                fax_CopySettings(newPdev, oldPdev);
        }
        // An open document or a started page stays marked in the new PDEV, so later calls go on
        // with the job instead of starting another.
        newPdev->ddiFlags |= kDdiContinuedJob | (oldPdev->ddiFlags & (kDdiDocumentOpen | kDdiPageStarted));
        newPdev->uiPresent = oldPdev->uiPresent;
        // The relayout mark is tried even when a setting failed to copy. FALSE does not undo the
        // hand-over: the job's objects are in the new PDEV by now.
        if (pdev_MarkRelayout(newPdev, oldPdev) != 0 || !ok)
            return FALSE;
    }
    // Done with or without a moved job, so the job DEVMODE lasts through a chain of resets.
    std::memcpy(newPdev->jobDevmode, oldPdev->jobDevmode, DDM_DEVMODE_SIZE);
    copyResetText(oldPdev, newPdev);
    log_DumpDdmItems(0x20000, u"<OLD DEVMODE>", oldPdev->devmode, oldPdev->printerData);
    log_DumpDdmItems(0x20000, u"<NEW DEVMODE>", newPdev->devmode, newPdev->printerData);
    return TRUE;
}
