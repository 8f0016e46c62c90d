// libFuzzer target of the printer-data block readers: any image through the NDEV001, TMBINFO
// and DFAX001 parsers (at its start and after an NDEV001 header), through reg_ReadDocPropFile as a
// document-property file, and as a stored font substitution table.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Memory.h"
#include "Path.h"
#include "reg_FontSub.h"
#include "reg_PrinterData.h"

namespace {

void parseAll(const BYTE* image, DWORD size)
{
    std::vector<BYTE> extension(3976);
    const BYTE* cursor = image;
    DWORD remaining = size;
    if (reg_ParseNDevBlock(&cursor, &remaining, extension.data(), nullptr) == 1 && remaining > size)
        std::abort();
    BYTE* block = nullptr;
    DWORD length = 0;
    if (reg_ParseTmbInfoBlock(&cursor, &remaining, &block, &length) == 1 && block != nullptr)
        GlobalFree(block);
    if (reg_ParseDFaxBlock(&cursor, &remaining, &block) == 1) {
        if (remaining != 0 || GlobalSize(block) < 1442)
            std::abort();
        GlobalFree(block);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> image(data, data + size);  // exactly as long as the input
    parseAll(image.data(), DWORD(size));

    // A sound table is walked to its own size; anything else is refused.
    if (reg_IsFontSubTable(image.data(), DWORD(size)) == 1) {
        std::vector<WCHAR> table(size / 2);
        std::memcpy(table.data(), image.data(), size);
        if (reg_FontSubTableSize(table.data()) != size)
            std::abort();
        (void)reg_FindFontSubEntry(table.data(), u"Arial");
        WCHAR* edited = reg_SetFontSubEntry(table.data(), u"Arial", nullptr);
        if (edited != nullptr)
            GlobalFree(edited);
    }

    static const std::string path = "/tmp/zeph-fuzz-docprop-" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(image.data(), 1, size, file);
    std::fclose(file);
    std::vector<BYTE> extension(3976);
    BYTE* fax = nullptr;
    BYTE* tmb = nullptr;
    DWORD tmbLength = 0;
    if (reg_ReadDocPropFile(PLT_HostPathToWindows(path).c_str(), &fax, extension.data(), &tmb, &tmbLength) == 1) {
        if (fax != nullptr)
            GlobalFree(fax);
        if (tmb != nullptr)
            GlobalFree(tmb);
    } else if (fax != nullptr || tmb != nullptr || tmbLength != 0) {
        std::abort();
    }
    return 0;
}
