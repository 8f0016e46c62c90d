/*
 * Loads the two optional source profiles from disk and converts colours and spans with them. For a
 * named path, loading makes or reuses a record, checks the header in one opening of the file and
 * reads the tags in a second; the record's mode then decides how pixels are converted, if at all.
 * A failed load shows in the cleared class flags and not in the return value of
 * CST_LoadIccProfiles.
 */
#include "CST_IccProfile.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "CST_ColorConverter.h"
#include "CST_FixedTables.h"
#include "Imager/HBS_HostContext.h"

namespace {

void* hostAlloc(void* context, uint32_t size)
{
    return HBS_Alloc(static_cast<HB_HostContext*>(context), size);
}

void hostFree(void* context, void* block)
{
    HBS_Free(static_cast<HB_HostContext*>(context), block);
}

bool readAt(void* context, uint64_t offset, void* buffer, uint32_t size)
{
    auto* file = static_cast<FILE*>(context);
    // The offset is compared with LONG_MAX before the cast because long may have 32 bits; a short
    // read counts as failure.
    return offset <= static_cast<uint64_t>(LONG_MAX) && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size, file) == size;
}

// The open file with its size; false when the size cannot be had.
bool sourceFile(FILE* file, CstIccFile* source)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    if (end < 0)
        return false;
    *source = CstIccFile{file, static_cast<uint64_t>(end), readAt};
    return true;
}

inline void convertPixel(const CstIccProfile* p, uint8_t blue, uint8_t green, uint8_t red, uint8_t out[3])
{
    int32_t result[3];
    // Colours arrive as blue, green, red but the curves are stored red first. The components are
    // passed by value, so out may be the pixel they came from.
    CST_IccTo12Bits(p->mode, p->matrix, p->grid, p->curves[0][red], p->curves[1][green], p->curves[2][blue], result);
    CST_EncodeSrgb(result, out);
}

inline bool converts(const CstIccProfile* p)
{
    return p != nullptr && (p->mode == CST_ICC_MODE_MATRIX || p->mode == CST_ICC_MODE_GRID);
}

void loadOne(CstColorConverter* cv, char* path, CstIccProfile** record, uint32_t bit)
{
    // An unterminated path is not a path.
    const bool named = path[0] != '\0' && std::memchr(path, '\0', sizeof cv->profilePath1) != nullptr;
    if (!named)
        return;
    if (*record == nullptr) {
        *record = static_cast<CstIccProfile*>(HBS_Alloc(cv->memoryContext, sizeof(CstIccProfile)));
        // The record borrows the path held inside the converter, so it must not outlive the
        // converter.
        if (*record != nullptr) {
            (*record)->path = path;
            (*record)->mode = CST_ICC_MODE_NONE;
        }
    }
    const CstIccMemory memory = CST_HostMemory(cv->memoryContext);
    // The tests run left to right, so a null record is caught before use. A record that fails
    // stays allocated until the converter gives its records back.
    if (*record == nullptr || CST_CheckIccHeader(*record) != 0 || CST_ReadIccProfile(&memory, *record) != 0)
        for (uint32_t& flags : cv->classFlags)
            flags &= ~bit;
}

}  // namespace

CstIccMemory CST_HostMemory(HB_HostContext* context)
{
    return CstIccMemory{context, hostAlloc, hostFree};
}

int32_t CST_LoadIccProfiles(CstColorConverter* converter)
{
    loadOne(converter, converter->profilePath1, &converter->profile1, CST_ICC_SINGLE);
    loadOne(converter, converter->profilePath2, &converter->profile2, CST_ICC_SPAN);
    return 0;
}

int32_t CST_CheckIccHeader(const CstIccProfile* profile)
{
    if (profile == nullptr)
        return CST_ICC_NO_RECORD;
    FILE* file = std::fopen(profile->path, "rb");
    if (file == nullptr)
        return CST_ICC_CANNOT_OPEN;
    uint8_t header[CST_ICC_HEADER_SIZE];
    int32_t rc = std::fread(header, 1, CST_ICC_HEADER_SIZE, file) == CST_ICC_HEADER_SIZE
                     ? CST_CheckIccHeaderBytes(header, &CST_ICC_SOURCE_PROFILE)
                     : CST_ICC_SHORT_READ;
    // A close error is reported just when nothing failed before it, so the first cause is kept.
    if (std::fclose(file) != 0 && rc == 0)
        rc = CST_ICC_CLOSE_FAILED;
    return rc;
}

int32_t CST_ReadIccProfile(const CstIccMemory* memory, CstIccProfile* profile)
{
    if (profile == nullptr)
        return CST_ICC_NO_RECORD;
    // Cleared first, so a reload that cannot open the file leaves no mode from an earlier reading.
    profile->mode = CST_ICC_MODE_NONE;
    FILE* file = std::fopen(profile->path, "rb");
    if (file == nullptr)
        return CST_ICC_CANNOT_OPEN;
    CstIccFile source;
    // The record's own grid is handed over, so the reader has no need to allocate one.
    CstIccTarget target{profile->curves, profile->matrix, profile->grid, CST_ICC_MODE_NONE};
    int32_t rc = sourceFile(file, &source) ? CST_ReadIccTags(&source, memory, &CST_ICC_SOURCE_PROFILE, &target)
                                           : CST_ICC_SHORT_READ;
    profile->mode = rc == 0 ? target.mode : CST_ICC_MODE_NONE;
    if (std::fclose(file) != 0 && rc == 0) {
        profile->mode = CST_ICC_MODE_NONE;
        rc = CST_ICC_CLOSE_FAILED;
    }
    return rc;
}

void CST_IccConvertColor(const CstIccProfile* profile, uint8_t* colour)
{
    if (converts(profile))
        convertPixel(profile, colour[0], colour[1], colour[2], colour);
}

void CST_IccConvertSpan(const CstIccProfile* profile, const CstSpan* source, const CstSpan* destination)
{
    if (!converts(profile)) {
        // Without a usable profile the colours still have to reach the destination.
        CST_CopyRgb(source, destination);
        return;
    }
    CST_ForEachRgb(source, destination, [profile](uint8_t blue, uint8_t green, uint8_t red, uint8_t* out) {
        convertPixel(profile, blue, green, red, out);
    });
}
