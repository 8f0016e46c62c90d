// A fax job's settings and destinations, the stored job sent once per destination as a print job
// of its own, and the one-time settings file.
#include <cstring>

#include "File.h"
#include "Memory.h"
#include "acc_Binding.h"
#include "chn_Channel.h"
#include "ddm_Value.h"
#include "fax_Fax.h"
#include "hbb_Session.h"
#include "pdev_Job.h"
#include "pdev_Pdev.h"
#include "pjl_Fax.h"
#include "xlt_Services.h"

namespace {

constexpr WORD kIdOneTimeFile = 375;
constexpr WORD kIdCoverOn = 376;
constexpr WORD kIdCoverKind = 377;
constexpr WORD kIdSendOneByOne = 379;
constexpr WORD kIdCount = 380;
constexpr WORD kIdCoverOnly = 381;
constexpr WORD kIdDelayedSend = 1800;
constexpr WORD kCopiedIds[] = {374, kIdOneTimeFile, kIdCoverOn, kIdCoverKind, kIdSendOneByOne, kIdCount, kIdCoverOnly};
constexpr char16_t kFaxTag[8] = u"DFAX001";

LONG effective(PdevState* pdev, WORD id)
{
    return static_cast<LONG>(ddm_GetEffectiveValue(pdev->devmode, pdev->printerData, id));
}

// The job and its stored pages go once more, on the destination's own print job: its header
// names the destination, its cover sheet comes first. A destination that fails fails alone.
int sendToDestination(PdevState* pdev, WORD index)
{
    int result = 0;
    if (index > 0) {
        // The decomposer writes where its session was opened: each further print job gets a
        // session of its own on the new job.
        result = pdev_OpenPrinterJob(pdev, pdev->printer, pdev->job.documentName);
        result = result == 0 && hbb_Start(pdev) == 0 ? 0 : -1;
        if (result != 0) {
            hbb_Stop(pdev->channel);
            if (chn_IsOpen(pdev->channel))
                pdev_ClosePrinterJob(pdev, 0);
            return -1;
        }
    }
    result |= pdev_ResetGraphicsState(pdev, 1);
    result |= pdev_StartJobOutput(pdev, index);
    if (result == 0 && pdev->fax.coverOn)
        result |= fax_PrintDestinationCover(pdev, index);
    if (result == 0)
        result |= pdev_ReplayJob(pdev);
    result |= pdev_EndJobOutput(pdev);
    // The session ends with its job: what the decomposer holds reaches this job and no other.
    result |= hbb_Stop(pdev->channel) == -1 ? -1 : 0;
    result |= pdev_ClosePrinterJob(pdev, result == 0 ? 1 : 0);
    if (result == 0)
        pdev_RunJobMonitor(pdev);
    return result != 0 ? -1 : 0;
}

}

int fax_ReadSettings(PdevState* pdev)
{
    FaxFields& f = pdev->fax;
    f.coverOnly = effective(pdev, kIdCoverOnly) == 1 ? 1 : 0;
    f.coverOn = effective(pdev, kIdCoverOn) == 1 ? 1 : 0;
    f.coverKind = f.coverOn ? (effective(pdev, kIdCoverKind) != 0 ? 2 : 1) : 0;
    f.count = static_cast<WORD>(effective(pdev, kIdCount));
    f.hostLoop = effective(pdev, kIdSendOneByOne) == 0 && f.count >= 2 && f.coverOn && !f.coverOnly ? 1 : 0;
    f.delayedSend = effective(pdev, kIdDelayedSend) == 1 ? 1 : 0;
    return 0;
}

int fax_PrepareDestinations(PdevState* pdev, DWORD length, const BYTE* block)
{
    if (pdev == nullptr)
        return -1;
    // Other devices have no destinations to keep.
    if (pdev->fax.device == 0)
        return 0;
    fax_ReadSettings(pdev);
    fax_FreeDestinations(pdev);
    WORD count = 0;
    BYTE* list = pjl_LoadFaxSendList(pdev->printer, length, block, &count);
    if (list == nullptr)
        return -1;
    pdev->fax.destinations = list;
    return 0;
}

int fax_LoadDestination(const BYTE* list, WORD index, FaxCoverRecord* record)
{
    std::memset(record, 0, sizeof *record);
    DmaFaxHeader header{};
    if (list == nullptr || pjl_GetFaxHeader(list, &header) != 1 ||
        pjl_GetFaxDestination(list, index, &record->destination) != 1)
        return -1;
    std::memcpy(record->shortText, header.text1, sizeof record->shortText);
    std::memcpy(record->longText, header.text2, sizeof record->longText);
    record->shortText[40] = record->longText[670] = 0;
    return 0;
}

void fax_FreeDestinations(PdevState* pdev)
{
    pjl_FreeFaxSendList(static_cast<BYTE*>(pdev->fax.destinations));
    pdev->fax.destinations = nullptr;
}

int fax_CopySettings(PdevState* target, PdevState* source)
{
    bool ok = true;
    for (WORD id : kCopiedIds) {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot value{};
        ok = acc_GetValue(id, source->devmode, source->printerData, &type, &size, &value) == DMA_OK &&
             acc_SetValue(id, target->devmode, target->printerData, type, static_cast<LONG>(size), &value) == DMA_OK &&
             ok;
    }
    return ok ? 0 : -1;
}

int fax_ReplayPerDestination(PdevState* pdev)
{
    const WORD count = pdev->fax.count;
    if (count == 0)
        return -1;
    int result = 0;
    for (WORD i = 0; i < count; ++i)
        result |= sendToDestination(pdev, i);
    return result;
}

bool fax_IsOneTimeImage(const BYTE* bytes, DWORD size)
{
    if (size == 0)
        return true;
    if (size < sizeof(DmaFaxHeader) || std::memcmp(bytes, kFaxTag, sizeof kFaxTag) != 0)
        return false;
    WORD count = 0;
    std::memcpy(&count, bytes + offsetof(DmaFaxHeader, count), sizeof count);
    return size == sizeof(DmaFaxHeader) + DWORD{count} * sizeof(DmaRecord5);
}

int fax_DeleteOneTimeFile(PdevState* pdev)
{
    LPCWSTR path = pdev_GetDdmString(pdev, kIdOneTimeFile);
    if (path == nullptr || path[0] == 0)
        return 0;
    // The name comes with any application's DEVMODE: only a file that is what this driver writes
    // there goes.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD size = GetFileSize(file, nullptr);
    constexpr DWORD kLargest = sizeof(DmaFaxHeader) + 0xFFFF * sizeof(DmaRecord5);
    bool oneTime = false;
    if (size != INVALID_FILE_SIZE && size <= kLargest) {
        BYTE* image = size != 0 ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size)) : nullptr;
        DWORD read = 0;
        oneTime = size == 0 || (image != nullptr && ReadFile(file, image, size, &read, nullptr) && read == size &&
                                fax_IsOneTimeImage(image, size));
        if (image != nullptr)
            GlobalFree(image);
    }
    CloseHandle(file);
    if (!oneTime)
        return 0;
    return DeleteFileW(path) ? 0 : -1;
}
