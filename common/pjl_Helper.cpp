// The job header's attributes from the outside job-attribute library.
#include <cstring>

#include "JobAttrLibrary.h"
#include "Loader.h"
#include "Memory.h"
#include "ddd_Query.h"
#include "ddm_Context.h"
#include "pjl_Header.h"
#include "util_CodePage.h"
#include "util_Module.h"
#include "util_String.h"

namespace {

constexpr DWORD kCapNoBookletForItem334 = 42;
constexpr int kModelStringHelperLibrary = 3;

// Buffer sizes the library is given for each attribute.
constexpr int kNupSize = 18;
constexpr int kHostAddressSize = 48;
constexpr int kOwnerSize = 47;
constexpr int kHostNameSize = 47;
// askLibrary uses one answer array, sized by the host address, for each attribute, so no other
// size may exceed it.
static_assert(kHostAddressSize >= kNupSize && kHostAddressSize >= kOwnerSize && kHostAddressSize >= kHostNameSize);

struct Mapping {
    LONG from;
    int to;
};

// The first matching row wins; a value without a row gives otherwise, which callers use either as
// a real default code or as -1 for "no mode".
int lookUp(const Mapping* rows, size_t count, LONG value, int otherwise)
{
    for (size_t i = 0; i < count; ++i)
        if (rows[i].from == value)
            return rows[i].to;
    return otherwise;
}

template <size_t N>
int lookUp(const Mapping (&rows)[N], LONG value, int otherwise)
{
    return lookUp(rows, N, value, otherwise);
}

constexpr Mapping kNupBy296[] = {{258, 7}, {259, 13}, {260, 8}, {514, 8}, {771, 10}, {1028, 11}};
constexpr Mapping kNupBy295[] = {{1, 0}, {2, 1}, {4, 2}, {8, 4}, {16, 6}, {32, 12}};
constexpr Mapping kTrayBy388[] = {{3, 9}, {1, 10}, {2, 10}, {7, 10}, {8, 10}};
constexpr Mapping kTrayBySource[] = {{7, 0}, {1, 1}, {3, 2}, {265, 3}, {266, 4}, {267, 5}, {2, 6}, {257, 7}};

// When this holds, layout 2 (item 321) loses its special treatment: nupMode falls through to the
// item 295 table, and writeJobOwner passes item 295 as it stands instead of 2.
bool noBookletFor334(const PjlWriter* writer)
{
    return pjl_HasCapability(writer, kCapNoBookletForItem334) && pjl_ItemNumber(writer, 334) == 3;
}

// One attribute: the library's ANSI answer (at most size - 1 bytes) as a line, in JOBATTR form
// inside @PJL SET JOBATTR="...".
int putAttribute(PjlWriter* writer, PjlBuffer* out, char* answer, int size, int length, LPCWSTR lineEnd)
{
    // The reported length is clamped to 0..size - 1 so that the terminator stays inside the
    // buffer: with size 18, a reported 18 gives 17 and a negative one gives 0.
    const int n = length < 0 ? 0 : length < size ? length : size - 1;
    answer[n] = 0;
    LPWSTR wide = util_CodePageToWideAlloc(0, answer, nullptr);
    if (wide == nullptr)
        return kPjlConversionFailed;
    const bool jobAttr = (writer->options & kPjlOptJobAttr) != 0;
    pjl_FilterText(wide, jobAttr ? TRUE : FALSE);
    int result = 0;
    // Tested after the filter has run, so an answer that is empty by then writes no line, not even
    // the JOBATTR frame, and counts as 0 bytes rather than an error.
    if (wide[0] != 0) {
        const DWORD start = out->length;
        int r = jobAttr ? pjl_PutText(u"@PJL SET JOBATTR=\"", out) : 0;
        if (r >= 0)
            r = pjl_PutText(wide, out);
        if (r >= 0 && jobAttr)
            r = pjl_PutText(u"\"", out);
        if (r >= 0)
            r = pjl_PutText(lineEnd, out);
        // A line that fails part way is taken back whole, so the output never keeps an opened
        // JOBATTR quote without its end.
        if (r < 0)
            out->length = start;
        result = r < 0 ? r : static_cast<int>(out->length - start);
    }
    GlobalFree(wide);
    return result;
}

// The mode number for the N-up call, or -1 when the settings map to none. Layout 1 goes by item
// 296 (259 gives 13); layout 2 is mode 1 unless noBookletFor334 holds; the rest go by item 295 (16
// gives 6).
int nupMode(PjlWriter* writer)
{
    const LONG layout = pjl_ItemNumber(writer, 321);
    if (layout == 2 && !noBookletFor334(writer))
        return 1;
    if (layout == 1)
        return lookUp(kNupBy296, pjl_ItemNumber(writer, 296), -1);
    return lookUp(kNupBy295, pjl_ItemNumber(writer, 295), -1);
}

// Asks one entry point for its attribute (a buffer of size bytes) and writes the answer.
template <typename Proc, typename Call>
int askLibrary(PjlWriter* writer, PjlBuffer* out, const char* entry, int size, LPCWSTR lineEnd, Call call)
{
    FARPROC proc = nullptr;
    if (!pjl_GetHelperProc(writer, entry, &proc))
        return kPjlHelperFailed;
    char answer[kHostAddressSize + 1] = {};
    // Goes in as the buffer size and is read back as the answer's length. If the call leaves it
    // alone, putAttribute clamps it to size - 1, and the zeroed array still ends the text at its
    // real end.
    int length = size;
    DWORD value = 0;
    if (call(reinterpret_cast<Proc>(proc), answer, &length, &value) == 0)
        return kPjlHelperFailed;
    return putAttribute(writer, out, answer, size, length, lineEnd);
}

int writeNup(PjlWriter* writer, PjlBuffer* out, LPCWSTR lineEnd)
{
    const int mode = nupMode(writer);
    // Leaves before the library is touched, so a job without a mapped mode does not fail when the
    // library is missing.
    if (mode < 0)
        return 0;
    return askLibrary<DHGetQJCLStringOfNupProc>(
        writer, out, "DHGetQJCLStringOfNup", kNupSize, lineEnd,
        [mode](auto proc, char* answer, int* length, DWORD* value) { return proc(mode, answer, length, value); });
}

// Both conditions are needed: a nonzero item 5203 keeps the host lines whatever item 1333 says.
bool hostSkipped(PjlWriter* writer)
{
    return pjl_ItemNumber(writer, 5203) == 0 && pjl_ItemNumber(writer, 1333) != 0;
}

int writeHostAddress(PjlWriter* writer, PjlBuffer* out, LPCWSTR lineEnd)
{
    if (hostSkipped(writer))
        return 0;
    return askLibrary<DHGetQJCLStringOfHostAddressProc>(
        writer, out, "DHGetQJCLStringOfHostAddress", kHostAddressSize, lineEnd,
        [](auto proc, char* answer, int* length, DWORD* value) { return proc(answer, length, value); });
}

int writeHostName(PjlWriter* writer, PjlBuffer* out, LPCWSTR lineEnd)
{
    if (hostSkipped(writer))
        return 0;
    return askLibrary<DHGetQJCLStringOfHostNameExProc>(
        writer, out, "DHGetQJCLStringOfHostNameEx", kHostNameSize, lineEnd,
        [](auto proc, char* answer, int* length, DWORD* value) { return proc(32, answer, length, 0, value); });
}

// Item 5203 switches the whole attribute. The owner text comes from the settings, from an item
// chosen by b, or from the library itself, which has a separate entry point for that; c, f and d
// are worked out first because both entry points take them.
int writeJobOwner(PjlWriter* writer, PjlBuffer* out, LPCWSTR lineEnd)
{
    if (pjl_ItemNumber(writer, 5203) == 0)
        return 0;
    const bool a = pjl_ItemNumber(writer, 5163) != 0;
    WCHAR owner[128] = {};
    bool ownerSet = false;
    // An owner set here takes precedence over the source b would choose, even if the text turns
    // out empty.
    if ((writer->options & kPjlOptOwnerFromSettings) != 0 && pjl_ItemNumber(writer, a ? 5165 : 5164) == 1) {
        ownerSet = true;
        if (pjl_ItemNumber(writer, 5183) == 1)
            util_WcsnCat(owner, 128, u"UnknownUser");
        else
            pjl_ItemText(writer, 5174, owner, 128);
    }
    const LONG b = pjl_ItemNumber(writer, a ? 5178 : 5127);
    int c = 0;
    int d = 0;
    int f = static_cast<int>(pjl_ItemNumber(writer, 295));
    // With either of these option bits, f stays the plain item 295 and d stays 0; the layout and
    // tray are not consulted.
    if ((writer->options & (kPjlOptHelperNup | kPjlOptHelperHostAddress)) != 0) {
        c = (writer->options & kPjlOptHelperHostName) != 0 ? 5 : 1;
    } else {
        const LONG layout = pjl_ItemNumber(writer, 321);
        // Item 295 equal to 1 under layout 1 is passed as 100, while layout 2 passes 2 whatever
        // item 295 holds.
        if (f == 1 && layout == 1)
            f = 100;
        else if (layout == 2 && !noBookletFor334(writer))
            f = 2;
        d = pjl_GetTrayCode(writer);
        // In this branch b must be 0, 1 or 3 to 7. Another value, such as 2, writes no owner line,
        // even when the owner was already set above.
        if (b == 0 || b == 1 || b == 5 || b == 7)
            c = 3;
        else if (b == 3 || b == 4 || b == 6)
            c = 4;
        else
            return 0;
    }
    if (!ownerSet) {
        if (b == 0 || b == 3)
            return askLibrary<DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>(
                writer, out, "DHGetQJCLStringOfJobOwnerStringFromUserHostName", kOwnerSize, lineEnd,
                [&](auto proc, char* answer, int* length, DWORD* value) { return proc(c, f, d, answer, length, value); });
        // The item holding the owner text: b equal to 4 reads 5121, 6 reads 5150, and 7 lets a
        // decide between them.
        WORD source = 0;
        if (b == 1 || b == 4)
            source = 5121;
        else if (b == 5 || b == 6)
            source = 5150;
        else if (b == 7)
            source = a ? 5150 : 5121;
        else
            return 0;
        pjl_ItemText(writer, source, owner, 128);
    }
    LPSTR ansi = util_WideToCodePageAlloc(0, owner);
    if (ansi == nullptr)
        return kPjlConversionFailed;
    const int result = askLibrary<DHGetQJCLStringOfJobOwnerFromInputAProc>(
        writer, out, "DHGetQJCLStringOfJobOwnerFromInputA", kOwnerSize, lineEnd,
        [&](auto proc, char* answer, int* length, DWORD* value) { return proc(c, ansi, f, d, answer, length, value); });
    // Freed only now because the lambda passes ansi to the library while askLibrary runs;
    // askLibrary has finished with it on return, whatever the result.
    GlobalFree(ansi);
    return result;
}

} // namespace

int pjl_GetHelperProc(PjlWriter* writer, const char* name, FARPROC* proc)
{
    *proc = nullptr;
    // The handle is kept in the writer, so later attributes reuse it. A failed load leaves it
    // null, and the next request tries again.
    if (writer->helper == nullptr) {
        WCHAR path[520];
        LPWSTR file = nullptr;
        if (!util_GetModuleDirectory(path, sizeof path) ||
            ddd_GetModelString(writer->context->primary, kModelStringHelperLibrary, &file) != kDddOk || file == nullptr)
            return 0;
        // The name is appended without a separator, so the directory has to end with one already.
        util_WcsnCat(path, 520, file);
        GlobalFree(file);
        writer->helper = LoadLibraryW(path);
        if (writer->helper == nullptr)
            return 0;
    }
    *proc = GetProcAddress(writer->helper, name);
    return *proc != nullptr ? 1 : 0;
}

// The option bit decides which item is asked first: item 13, with 15 deferring to item 265, or
// item 265, with 258 deferring to item 13. Without the bit, 265 = 258 and 13 = 266 give code 4.
int pjl_GetTrayCode(PjlWriter* writer)
{
    LONG source;
    if ((writer->options & kPjlOptTrayVariant) != 0) {
        source = pjl_ItemNumber(writer, 13);
        if (source == 15)
            source = pjl_ItemNumber(writer, 265);
    } else {
        source = pjl_ItemNumber(writer, 265);
        if (source == 258)
            source = pjl_ItemNumber(writer, 13);
    }
    // These two sources are resolved further by item 388: 3 gives 9, and a value without a row
    // gives 8, not the 11 used for unknown sources.
    if (source == 4 || source == 260)
        return lookUp(kTrayBy388, pjl_ItemNumber(writer, 388), 8);
    return lookUp(kTrayBySource, source, 11);
}

// The attributes are written in a fixed order, and the first negative result stops the rest. Lines
// finished before the failure remain in out, since putAttribute takes back only its own.
int pjl_WriteHelperAttrs(PjlWriter* writer, PjlBuffer* out, LPCWSTR lineEnd)
{
    const DWORD start = out->length;
    int r = 0;
    if ((writer->options & kPjlOptHelperNup) != 0)
        r = writeNup(writer, out, lineEnd);
    if (r >= 0 && (writer->options & kPjlOptHelperHostAddress) != 0)
        r = writeHostAddress(writer, out, lineEnd);
    // No option bit guards the job owner; writeJobOwner decides by item 5203, so the library can
    // be needed even when none of the helper bits is set.
    if (r >= 0)
        r = writeJobOwner(writer, out, lineEnd);
    if (r >= 0 && (writer->options & kPjlOptHelperHostName) != 0)
        r = writeHostName(writer, out, lineEnd);
    return r < 0 ? r : static_cast<int>(out->length - start);
}
