// DrvEscape's body: one table of the codes of every family, searched in one place. QUERYESCSUPPORT
// needs no PDEV; every other code is refused for a surface without a valid one.
#include "pdev_Escape.h"

#include "LastError.h"
#include "pdev_Entry.h"

namespace {

PdevState* validPdev(SURFOBJ* surface)
{
    auto* pdev = static_cast<PdevState*>(surface->dhpdev);
    return pdev_IsValid(pdev) ? pdev : nullptr;
}

const EscapeRow* findRow(ULONG code)
{
    for (auto rows : {pdev_StandardEscapeRows, pdev_SubEscapeRows, pdev_PrivateEscapeRows}) {
        int count = 0;
        const EscapeRow* row = rows(&count);
        for (int i = 0; i < count; ++i)
            if (row[i].code == code)
                return &row[i];
    }
    return nullptr;
}

}

ULONG pdev_Escape(SURFOBJ* surface, ULONG escape, ULONG inSize, void* in, ULONG outSize, void* out)
{
    if (surface == nullptr)
        return static_cast<ULONG>(-1);
    if (escape == kEscQuerySupport) {
        if (in == nullptr || inSize < sizeof(WORD))
            return static_cast<ULONG>(-1);
        // Only the low 16 bits name the code asked about; the PDEV is read only when it is valid.
        const EscapeRow* row = findRow(esc_Word(static_cast<const BYTE*>(in), 0));
        return row != nullptr ? static_cast<ULONG>(row->query(validPdev(surface))) : 0;
    }
    PdevState* pdev = validPdev(surface);
    if (pdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const EscapeRow* row = findRow(escape);
    if (row == nullptr)
        return 0;
    EscapeCall call{pdev, escape, in != nullptr ? inSize : 0, static_cast<const BYTE*>(in),
                    out != nullptr ? outSize : 0, static_cast<BYTE*>(out)};
    if (call.inSize == 0)
        call.in = nullptr;
    if (call.outSize == 0)
        call.out = nullptr;
    return static_cast<ULONG>(row->run(call));
}
