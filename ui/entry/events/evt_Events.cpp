/*
 * Routes the spooler's document events to their handlers and holds small helpers for them. A DC's
 * life starts at CREATEDCPRE, which makes the printer's node and may hand out a DEVMODE; the
 * matching POST event passes that pointer back to be freed, and DELETEDC removes the node.
 * RESETDCPRE and RESETDCPOST repeat the exchange on the existing node. Buffers are checked against
 * their stated sizes before a pointer is read from them.
 */
#include "evt_Events.h"

#include "DeviceContext.h"
#include "GdiPrinter.h"
#include "Loader.h"
#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "evt_Node.h"
#include "util_Module.h"

namespace {

// The DEVMODE handed out at PRE, whose pointer the input holds; the caller is done with it.
void freeHandedOut(ULONG inSize, void* in)
{
    // The input is a slot holding the pointer, not the DEVMODE itself, so its size is measured
    // against a pointer.
    if (in == nullptr || inSize < sizeof(void*))
        return;
    void* handed = *static_cast<void**>(in);
    if (handed != nullptr)
        GlobalFree(handed);
}

// The pointer the input holds, or null.
template <typename T>
const T* pointerIn(ULONG inSize, void* in)
{
    return in != nullptr && inSize >= sizeof(void*) ? *static_cast<const T* const*>(in) : nullptr;
}

} // namespace

int evt_DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out)
{
    if (printer == nullptr)
        return -1;
    // STARTDOCPOST is numbered apart from the run STARTDOC to ENDDOC, so it is tested separately.
    const bool needsDc = (event >= DOCUMENTEVENT_STARTDOC && event <= DOCUMENTEVENT_ENDDOC) ||
                         event == DOCUMENTEVENT_STARTDOCPOST;
    if (needsDc && dc == nullptr)
        return -1;
    BYTE** handOut = out != nullptr && outSize >= sizeof(void*) ? static_cast<BYTE**>(out) : nullptr;
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        return evt_CreateDcPre(printer, in != nullptr && inSize >= sizeof(DOCEVENT_CREATEDCPRE) ? in : nullptr,
                               handOut);
    case DOCUMENTEVENT_CREATEDCPOST:
        freeHandedOut(inSize, in);
        return 1;
    case DOCUMENTEVENT_RESETDCPRE: {
        const DEVMODEW* given = pointerIn<DEVMODEW>(inSize, in);
        // The slot is cleared before the build, so the caller reads null when the build fails or
        // makes nothing new.
        if (handOut == nullptr)
            return -1;
        *handOut = nullptr;
        return evt_BuildDcDevmode(printer, reinterpret_cast<const BYTE*>(given), handOut);
    }
    case DOCUMENTEVENT_RESETDCPOST:
        // The DEVMODE is freed before the DC is checked, so a missing DC does not leak it.
        freeHandedOut(inSize, in);
        return dc != nullptr ? evt_PushJobData(printer, dc) : -1;
    case DOCUMENTEVENT_STARTDOC:
        return evt_StartDoc(printer, dc, pointerIn<DOCINFOW>(inSize, in));
    case DOCUMENTEVENT_STARTPAGE:
        return evt_StartPage(printer, dc);
    case DOCUMENTEVENT_ENDPAGE:
        return evt_EndPageOrDoc(printer, dc, 0);
    case DOCUMENTEVENT_ENDDOC:
        return evt_EndPageOrDoc(printer, dc, 1);
    case DOCUMENTEVENT_DELETEDC:
        return evt_DeleteNode(printer);
    case DOCUMENTEVENT_STARTDOCPOST: {
        const DWORD job = in != nullptr && inSize >= sizeof(DWORD) ? *static_cast<const DWORD*>(in) : 0;
        return evt_StartDocPost(printer, dc, job);
    }
    default:
        // Zero tells the spooler that the event is not supported, as distinct from the failure
        // value -1.
        return 0;
    }
}

int evt_Escape(HDC dc, int code, const void* in, int inSize, void* out, int outSize)
{
    // ExtEscape takes each size before its pointer, the reverse of this function's order.
    return ExtEscape(dc, code, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out));
}

bool evt_Feature(DdmContext* context, int bit)
{
    return context != nullptr && ddd_HasCapability(context->primary, ddd_CapabilityBit(DWORD(bit))) != 0;
}

void evt_LoadString(UINT id, WCHAR* out, int chars)
{
    out[0] = 0;
    // A failed load leaves an empty string, so callers can use the buffer without a check.
    if (LoadStringW(util_GetResourceModule(), id, out, chars) <= 0)
        out[0] = 0;
}

void evt_CopyText(WCHAR* out, size_t chars, LPCWSTR text)
{
    // Needs room for at least one character, since the terminator is written even for a null text.
    // Longer text is cut: "paper" into 4 characters gives "pap".
    size_t i = 0;
    for (; text != nullptr && i + 1 < chars && text[i] != 0; ++i)
        out[i] = text[i];
    out[i] = 0;
}
