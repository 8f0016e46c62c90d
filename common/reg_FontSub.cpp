/*
 * Builds, reads, edits and stores a table that maps one font name to another as a single run of
 * NUL-terminated text pairs. The stored blob is preferred: a table is built from the model's
 * records only when no valid one can be read. reg_EnsureFontSubTable then writes the result back,
 * while reg_GetFontSubTable just hands it out. Building and editing both go through Builder, which
 * fills a fresh block, so a table passed in is left unchanged. The walks over a table rely on its
 * shape, so bytes read from printer data must pass reg_IsFontSubTable first.
 */
#include "reg_FontSub.h"

#include <cstring>

#include "Memory.h"
#include "Path.h"
#include "ddm_Context.h"
#include "reg_PrinterData.h"

namespace {


// A table under construction: the block, its size, the bytes used before the final NUL.
struct Builder {
    BYTE* block = nullptr;
    DWORD capacity = 0;
    DWORD used = 0;

    // The zeroed first block is already a valid empty table, so finish may follow without a single
    // append.
    bool start()
    {
        block = static_cast<BYTE*>(GlobalAlloc(GPTR, kRegFontSubFirstBlock));
        capacity = kRegFontSubFirstBlock;
        return block != nullptr;
    }
    // Adds one pair; the byte counts include each text's NUL. Two more bytes are asked for so that
    // the closing empty text still fits: a first pair "A", "B" takes 4 + 4 bytes, so need is 10
    // and used becomes 8. On failure the block still belongs to the Builder and the caller must
    // abandon it.
    bool append(const WCHAR* first, DWORD firstBytes, const WCHAR* second, DWORD secondBytes)
    {
        const DWORD need = used + firstBytes + secondBytes + sizeof(WCHAR);
        if (need > kRegFontSubMaxBytes)
            return false;
        if (need > capacity) {
            DWORD grown = capacity;
            // Grows in fixed steps until the pair fits: a need of 1300 takes 1279 to 2559.
            while (grown < need)
                grown += kRegFontSubGrowth;
            auto* larger = static_cast<BYTE*>(GlobalAlloc(GPTR, grown));
            if (larger == nullptr)
                return false;
            // Only the used bytes are copied; the rest of the new block stays zero, which finish
            // relies on.
            std::memcpy(larger, block, used);
            GlobalFree(block);
            block = larger;
            capacity = grown;
        }
        std::memcpy(block + used, first, firstBytes);
        std::memcpy(block + used + firstBytes, second, secondBytes);
        used += firstBytes + secondBytes;
        return true;
    }
    // The final NUL is already there: the block is zeroed and kept 2 bytes ahead.
    WCHAR* finish() { return reinterpret_cast<WCHAR*>(block); }
    void abandon()
    {
        if (block != nullptr)
            GlobalFree(block);
        block = nullptr;
    }
};

DWORD textBytes(const WCHAR* text)
{
    return static_cast<DWORD>((PLT_WideView(text).size() + 1) * sizeof(WCHAR));
}

bool sameText(const WCHAR* a, const WCHAR* b)
{
    // Stops at the first difference or at the end of a. If b ends first, that is a difference too,
    // so neither text is read past its NUL. Case matters.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

DWORD reg_FontSubTableSize(const WCHAR* table)
{
    if (table == nullptr)
        return 0;
    const WCHAR* at = table;
    // Each pass steps over a key and its value, so an empty value does not end the walk but an
    // empty key does. The single pair "A", "B" leaves at on character 4 and gives (4 + 1) * 2 = 10
    // bytes.
    while (*at != 0) {
        at += PLT_WideView(at).size() + 1;
        at += PLT_WideView(at).size() + 1;
    }
    return static_cast<DWORD>((at - table + 1) * sizeof(WCHAR));
}

int reg_IsFontSubTable(const BYTE* bytes, DWORD size)
{
    if (bytes == nullptr || size == 0 || size % 2 != 0 || size > kRegFontSubMaxBytes)
        return 0;
    const DWORD chars = size / 2;
    DWORD at = 0;
    const auto charAt = [bytes](DWORD i) {
        WCHAR c;
        std::memcpy(&c, bytes + i * 2, sizeof c);
        return c;
    };
    // Each text must end inside the block; the empty key must be the last character.
    const auto skipText = [&](DWORD* i) {
        while (*i < chars && charAt(*i) != 0)
            ++*i;
        if (*i == chars)
            return false;
        ++*i;
        return true;
    };
    for (;;) {
        if (at >= chars)
            return 0;
        // For the pair "A", "B" the block has 5 characters and at arrives at 4, the last one, so
        // it is accepted. Anything behind the empty key makes the block invalid.
        if (charAt(at) == 0)
            return at == chars - 1 ? 1 : 0;
        if (!skipText(&at) || !skipText(&at))
            return 0;
    }
}

// Each text of a record becomes a key and the record's name its value, so several fonts can share
// one substitute. A record that cannot be read or has no name gives up the whole table instead of
// returning part of it. No records at all give an empty table, not null.
WCHAR* reg_BuildFontSubTable(DdmContext* context)
{
    if (context == nullptr)
        return nullptr;
    Builder table;
    if (!table.start())
        return nullptr;
    for (WORD ordinal = 1;; ++ordinal) {
        DddRecord* record = nullptr;
        const uint16_t status = ddd_GetRecordByIndex(TRUE, ddm_Pair(context), 11, ordinal, &record);
        if (status == kDddNotFound)
            break;
        const DddText* name = status == kDddOk ? ddd_GetRecordName(record) : nullptr;
        bool ok = name != nullptr && name->text != nullptr && name->text[0] != 0;
        for (WORD position = 1; ok; ++position) {
            const DddText* entry = ddd_GetKind11Text(record, position);
            if (entry == nullptr)
                break;
            if (entry->text == nullptr)
                continue;
            ok = table.append(entry->text, textBytes(entry->text), name->text, textBytes(name->text));
        }
        // Freed only after its texts have been copied into the table, and also when the record was
        // refused.
        if (record != nullptr)
            (void)ddd_FreeRecord(&record, 11);
        if (!ok) {
            table.abandon();
            return nullptr;
        }
        // The ordinal has 16 bits: without this stop it would wrap to 0 and the walk would start
        // over.
        if (ordinal == 0xFFFF)
            break;
    }
    return table.finish();
}

// Should a key occur twice, the first pair wins.
const WCHAR* reg_FindFontSubEntry(const WCHAR* table, const WCHAR* key)
{
    if (table == nullptr || key == nullptr)
        return nullptr;
    for (const WCHAR* at = table; *at != 0;) {
        const WCHAR* value = at + PLT_WideView(at).size() + 1;
        if (sameText(at, key))
            return value;
        at = value + PLT_WideView(value).size() + 1;
    }
    return nullptr;
}

// Copies the pairs in order into a new table, so a replaced value keeps its place and a new key
// goes last. Removing a key that is not there yields a plain copy.
WCHAR* reg_SetFontSubEntry(const WCHAR* table, const WCHAR* key, const WCHAR* value)
{
    if (table == nullptr || key == nullptr)
        return nullptr;
    Builder out;
    if (!out.start())
        return nullptr;
    bool found = false;
    for (const WCHAR* at = table; *at != 0;) {
        const WCHAR* stored = at + PLT_WideView(at).size() + 1;
        const WCHAR* next = stored + PLT_WideView(stored).size() + 1;
        bool ok = true;
        if (!sameText(at, key))
            ok = out.append(at, textBytes(at), stored, textBytes(stored));
        else {
            found = true;
            if (value != nullptr)
                ok = out.append(at, textBytes(at), value, textBytes(value));
        }
        if (!ok) {
            out.abandon();
            return nullptr;
        }
        at = next;
    }
    if (!found && value != nullptr && !out.append(key, textBytes(key), value, textBytes(value))) {
        out.abandon();
        return nullptr;
    }
    return out.finish();
}

WCHAR* reg_ReadFontSubTable(HANDLE printer)
{
    DWORD size = 0;
    if (reg_ReadPrinterDataBlob(printer, kRegBlobFontSubTable, nullptr, &size) != 1)
        return nullptr;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (block == nullptr)
        return nullptr;
    // The second call sets size again, and the check uses that value. A blob of the wrong shape is
    // treated like a missing one.
    if (reg_ReadPrinterDataBlob(printer, kRegBlobFontSubTable, block, &size) != 1 || !reg_IsFontSubTable(block, size)) {
        GlobalFree(block);
        return nullptr;
    }
    return reinterpret_cast<WCHAR*>(block);
}

WCHAR* reg_GetFontSubTable(HANDLE printer)
{
    if (printer == nullptr)
        return nullptr;
    WCHAR* stored = reg_ReadFontSubTable(printer);
    if (stored != nullptr)
        return stored;
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr)
        return nullptr;
    WCHAR* built = reg_BuildFontSubTable(context);
    ddm_CloseContext(context);
    return built;
}

int reg_WriteFontSubTable(HANDLE printer, const WCHAR* table)
{
    if (table == nullptr)
        return 0;
    return reg_WritePrinterDataBlob(printer, reinterpret_cast<const BYTE*>(table), reg_FontSubTableSize(table),
                                    kRegBlobFontSubTable);
}

// The stored table is read only to learn whether it is valid; an invalid one is replaced by the
// built table.
int reg_EnsureFontSubTable(HANDLE printer, DdmContext* context)
{
    if (printer == nullptr || context == nullptr)
        return 0;
    WCHAR* stored = reg_ReadFontSubTable(printer);
    if (stored != nullptr) {
        GlobalFree(stored);
        return 1;
    }
    WCHAR* built = reg_BuildFontSubTable(context);
    if (built == nullptr)
        return 0;
    const int written = reg_WriteFontSubTable(printer, built);
    GlobalFree(built);
    return written;
}
