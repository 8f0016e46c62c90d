// The standard escapes a printer driver answers: SETCOPYCOUNT and GETTECHNOLOGY.
#include <algorithm>

#include "LastError.h"
#include "ddd_Query.h"
#include "ddm_Value.h"
#include "pdev_Escape.h"
#include "pdev_Pdev.h"

namespace {

// A nonzero value of this item turns SETCOPYCOUNT off, both in the query and in the handler.
constexpr WORD kIdNoCopyCount = 1333;
constexpr int kModelFieldMaxCopies = 4;
constexpr LONG kDmCopiesMax = 32767; // dmCopies is a signed 16-bit field

// The null test comes first, so a surface without a PDEV gets 999 and the item is not read.
LONG queryCopyCount(PdevState* pdev)
{
    return pdev != nullptr && pdev_GetDdmValue(pdev, kIdNoCopyCount) != 0 ? 0 : 999;
}

LONG queryTechnology(PdevState*)
{
    return 4209;
}

LONG setCopyCount(EscapeCall& c)
{
    PdevState* pdev = c.pdev;
    if (pdev_GetDdmValue(pdev, kIdNoCopyCount) != 0 || c.inSize < sizeof(DWORD))
        return -1;
    const DWORD requested = esc_Dword(c.in, 0);
    // Only the low 16 bits count as the limit, and 0, also used when there is no model, means no
    // limit.
    const DWORD limit = pdev->model != nullptr ? ddd_GetFieldValue(pdev->model, kModelFieldMaxCopies, 2, 0) & 0xFFFF : 0;
    DWORD copies = requested;
    if (limit != 0) {
        // Clamps to between 1 and the limit: with a limit of 99, a request of 250 becomes 99 and 0
        // becomes 1. The PDEV's copyCount is updated only on this path.
        copies = std::max<DWORD>(std::min(requested, limit), 1);
        pdev->copyCount = copies;
    } else {
        copies = std::max<DWORD>(copies, 1);
    }
    if (c.outSize >= sizeof(DWORD))
        esc_PutDword(c.out, 0, copies);
    // Without a model limit the count still has to fit dmCopies.
    const LONG written = static_cast<LONG>(std::min<DWORD>(copies, kDmCopiesMax));
    return ddm_SetItemNumber(kIdCopies, pdev->devmode, pdev->printerData, written) == 0 ? 1 : -1;
}

// The four bytes include the terminating zero, so a smaller buffer is refused with 0 and a
// last-error code before anything is written.
LONG getTechnology(EscapeCall& c)
{
    if (c.outSize < 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static constexpr BYTE kTechnology[4] = {'V', 'R', 'N', 0};
    std::copy(std::begin(kTechnology), std::end(kTechnology), c.out);
    return 1;
}

constexpr EscapeRow kRows[] = {
    {kEscSetCopyCount, queryCopyCount, setCopyCount},
    {kEscGetTechnology, queryTechnology, getTechnology},
};

}

const EscapeRow* pdev_StandardEscapeRows(int* count)
{
    *count = static_cast<int>(std::size(kRows));
    return kRows;
}
