/*
 * Reads a compiled model file back through the driver's own ddd_* reader and turns what it gives
 * into a text listing. DDC_CheckModel opens the file pair, lists the header, then walks the
 * records of kinds 3 to 23 by position; it goes on after a refused record but keeps the first
 * fault apart as one line. The two small functions at the end ask the driver's tables how it files
 * a setting, without any model file.
 */
#include "DDC_Check.h"

#include <vector>

#include "DMA_ValueCore.h"
#include "Memory.h"
#include "Path.h"
#include "ddd_File.h"
#include "ddd_Query.h"
#include "ddd_Record.h"

namespace {

// A driver text as UTF-8.
std::string utf8(LPCWSTR text)
{
    // Shifts bind tighter than the ors below, so 0xE9 becomes 0xC3 0xA9. A null text gives an
    // empty string.
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        const uint32_t c = *text;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const char* statusText(uint16_t status)
{
    switch (status) {
    case kDddError: return "damaged or cut";
    case kDddNotFound: return "not found";
    case kDddNoMemory: return "out of memory";
    case kDddBadVersion: return "a data-format version the reader does not take";
    default: return "refused";
    }
}

std::string refused(uint16_t status)
{
    return "status " + std::to_string(status) + " (" + statusText(status) + ")";
}

const char* kindName(int kind)
{
    switch (kind) {
    case 3: return "item";
    case 4: return "document item";
    case 5: return "limits";
    case 6: return "document limits";
    case 7: return "rule";
    case 8: return "document rule";
    case 9: return "picture";
    case 10: return "paper";
    case 11: return "font";
    case 12: return "bitmap";
    case 13: return "option";
    case 14: return "document option";
    case 15: return "job attribute";
    case 16: return "kind 16";
    case 17: return "size";
    case 18: return "data block";
    case 19: return "kind 19";
    case 20: return "array";
    case 21: return "preset list";
    case 22: return "kind 22";
    case 23: return "table";
    default: return "?";
    }
}

// The reader finds a record by kind and id, so a second record of the same pair is never read:
// one line for each such id, with the positions that hold it.
std::string idsGivenTwice(int kind, const std::vector<uint32_t>& ids)
{
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        size_t first = 0;
        // Needs no bound: the search stops at position i at the latest. With ids 5, 8, 5 the third
        // stops at 0 and is reported at 3, first at 1.
        while (ids[first] != ids[i])
            ++first;
        if (first != i)
            out += "  kind " + std::to_string(kind) + " id " + std::to_string(ids[i]) + " a second time, at " +
                   std::to_string(i + 1) + " (first at " + std::to_string(first + 1) + ")\n";
    }
    return out;
}

// A chained name is a plain file name beside the model; the reader takes it as a path from the
// model's folder, so another name reaches a file outside it.
std::string chainNameFault(const std::string& name)
{
    // An empty name passes, since it means that the model has no chained file.
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return "its chained file \"" + name + "\" is no plain file name beside it";
    return {};
}

// Why the pair does not open when the primary file reads alone: its chained file.
std::string chainFault(const std::u16string& path)
{
    DddFile primary = {};
    DddHeaderInfo header = {};
    std::string fault;
    // Loads the primary file by itself, so a header that reads here leaves the chained file as the
    // thing to blame. The result stays empty when the primary does not read either, and the caller
    // then reports the reader's status.
    if (ddd_LoadFile(path.c_str(), &primary, nullptr) == kDddOk && ddd_CheckVersion(&primary) == kDddOk &&
        ddd_ReadHeader(&primary, &header) == kDddOk) {
        const std::string name = utf8(header.chainedName);
        fault = chainNameFault(name);
        if (fault.empty() && !name.empty())
            fault = "its chained file \"" + name + "\" is not beside it or does not read";
        ddd_FreeHeaderInfo(&header);
    }
    ddd_CloseFile(&primary);
    return fault;
}

}

bool DDC_CheckModel(const std::string& hostPath, std::string& listing, std::string* fault)
{
    std::string ignored;
    // Points at a local string when the caller wants no fault, so that the code below can write
    // through it without testing.
    fault = fault != nullptr ? fault : &ignored;
    const std::u16string path = PLT_HostPathToWindows(hostPath);
    DddFile primary = {};
    DddFile chained = {};
    const uint16_t opened = ddd_OpenModelFiles(path.c_str(), &primary, &chained);
    if (opened != kDddOk) {
        const std::string chain = chainFault(path);
        *fault = "the reader does not open it: " + (chain.empty() ? refused(opened) : chain);
        listing += hostPath + ": " + *fault + "\n";
        return false;
    }
    bool ok = true;
    DddHeaderInfo header = {};
    if (const uint16_t status = ddd_ReadHeader(&primary, &header); status == kDddOk) {
        listing += hostPath + ": model \"" + utf8(header.modelName) + "\", identifier \"" + utf8(header.identifier) +
                   "\", version " + std::to_string(header.major) + "." + std::to_string(header.minor) + "." +
                   std::to_string(header.build) + ", data format " + std::to_string(header.dataVersion) +
                   ", chained file \"" + utf8(header.chainedName) + "\"" +
                   (chained.image != nullptr ? " (loaded)" : "") + "\n";
        // Checked although the pair has opened: a name with a folder in it may well load, but it
        // leads away from the model's folder.
        if (const std::string chain = chainNameFault(utf8(header.chainedName)); !chain.empty()) {
            *fault = chain;
            listing += chain + "\n";
            ok = false;
        }
        // Frees the header after its last use; the texts listed above have been copied into the
        // listing by then.
        ddd_FreeHeaderInfo(&header);
    } else {
        *fault = "header: " + refused(status);
        listing += *fault + "\n";
        ok = false;
    }
    const DddPairRef pair = {&primary, &chained};
    size_t records = 0;
    for (int kind = 3; kind <= 23; ++kind) {
        const WORD count = ddd_GetRecordCount(&primary, kind);
        if (count == 0)
            continue;
        listing += "kind " + std::to_string(kind) + " (" + kindName(kind) + "): " + std::to_string(count) +
                   " records\n";
        std::vector<uint32_t> ids;
        // Record positions count from 1.
        for (WORD position = 1; position <= count; ++position) {
            DddRecord* record = nullptr;
            const uint16_t status = ddd_GetRecordByIndex(TRUE, pair, kind, position, &record);
            std::string line = "  " + std::to_string(position) + ": ";
            if (status != kDddOk) {
                line += refused(status);
                // Tested before ok is cleared, so that the fault of the first refusal is not
                // overwritten by later ones.
                if (ok)
                    *fault = "kind " + std::to_string(kind) + " record " + std::to_string(position) + ": " +
                             refused(status);
                ok = false;
            } else {
                ++records;
                ids.push_back(record->id);
                line += "id " + std::to_string(record->id);
                if (record->fileNumber == kDddChainedFile)
                    line += " (chained file)";
                const DddText* text = ddd_GetRecordName(record);
                // Rules and job attributes are listed with their own text or command in place of
                // the record name.
                if (kind == 7 || kind == 8)
                    text = &record->rule.text;
                else if (kind == 15)
                    text = &record->jobAttr.command;
                // A null text pointer adds nothing to the line, while a text structure without
                // characters is shown as having no text.
                if (text != nullptr)
                    line += text->text != nullptr ? " \"" + utf8(text->text) + "\"" : " (no text)";
                // Comes after the line is built, because text may point into the record itself.
                ddd_FreeRecord(&record, -1);
            }
            listing += line + "\n";
        }
        const std::string twice = idsGivenTwice(kind, ids);
        // The lines of twice begin with two blanks and end with a line feed; the fault takes the
        // first line without either.
        if (ok && !twice.empty())
            *fault = twice.substr(2, twice.find('\n') - 2);
        ok = ok && twice.empty();
        listing += twice;
    }
    ddd_CloseModelFiles(&primary, &chained);
    listing += ok ? "read " + std::to_string(records) + " records\n" : "the reader refused part of the file\n";
    return ok;
}

int DDC_ItemKind(int64_t id)
{
    // The range is tested before the cast, as 0x10003 would otherwise be looked up as 3. Ids
    // outside 1 to 0xFFFF count as kind 4.
    return id > 0 && id <= 0xFFFF ? ddd_MapDdmId(static_cast<WORD>(id), nullptr).kind : 4;
}

bool DDC_SettingTypes(int64_t id, int& type, int& otherType)
{
    // Ids are 16-bit in the driver's table, so a larger one must not reach the cast below.
    if (id <= 0 || id > 0xFFFF)
        return false;
    // Zeroed areas, so that the table's look-up finds the item whatever area it lives in.
    static BYTE devmode[DDM_DEVMODE_SIZE];
    static BYTE printerData[DDM_PRINTERDATA_SIZE];
    WORD own = 0;
    WORD other = 0;
    if (dma_FindItem(static_cast<WORD>(id), &own, &other, nullptr, nullptr, devmode, printerData, nullptr, nullptr,
                     nullptr) != DMA_OK)
        return false;
    type = own;
    otherType = other;
    return true;
}
