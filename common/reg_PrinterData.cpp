/*
 * Stores and loads binary blocks that are too large or too structured for one plain value. Printer
 * data holds a blob as a size value plus numbered chunks, while the per-user store holds a size
 * value plus one binary value; readers start from the size and reject data that does not match it.
 * On top of this sit the tagged NDEV, TMB and fax blocks, kept either as two stored values or as
 * one file. The parsers share a cursor and a remaining count that move past a block only on
 * success, so blocks must be parsed in the order they were written. Blocks handed out are
 * GlobalAlloc memory owned by the caller.
 */
#include "reg_PrinterData.h"

#include <cstring>
#include <string>

#include "DMA_Context.h"
#include "File.h"
#include "LastError.h"
#include "Memory.h"
#include "Registry.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Defaults.h"
#include "ddm_Value.h"
#include "reg_UserRegistry.h"

namespace {

struct BlobName {
    const char16_t* base;
    const char16_t* size;
};
// Indexed directly by blob kind, so the order of the rows is part of the interface; kind 4 is the
// margin array, the last one the range checks accept.
constexpr BlobName kBlobNames[] = {
    {u"FontSubTable", u"FontSubTableSize"},
    {u"SysTTFontList", u"SysTTFontListSize"},
    {u"PrinterData", u"PrinterDataSize"},
    {u"UserSettingInfo", u"UserSettingInfoSize"},
    {u"PaperMarginArray", u"PaperMarginArraySize"},
};

constexpr char16_t kNDevName[] = u"N_Dev";
constexpr char16_t kNDevSizeName[] = u"N_DevSize";
constexpr char16_t kTmbName[] = u"TMBInfo";
constexpr char16_t kTmbSizeName[] = u"TMBInfoSize";
// Each tag is seven UTF-16 characters and a terminator, which makes the 16 bytes of kTagBytes; the
// terminator is compared as well.
constexpr char16_t kNDevTag[8] = u"NDEV001";
constexpr char16_t kTmbTag[8] = u"TMBINFO";
constexpr char16_t kFaxTag[8] = u"DFAX001";
constexpr DWORD kTagBytes = 16;

// Writers use sizeof the header structs while parsers step by the kReg sizes, so the two must
// agree or every block after the first header would be misread.
static_assert(sizeof(DmaNdevHeader) == kRegNDevHeaderSize && sizeof(DmaTmbHeader) == kRegTmbHeaderSize &&
              sizeof(DmaFaxHeader) == kRegFaxHeaderSize && sizeof(DmaRecord5) == kRegFaxRecordSize);
static_assert(kRegNDevVersion == DMA_NDEV_MAGIC);

// The spooler functions declare value names as non-const pointers; this only adapts the type.
LPWSTR writable(LPCWSTR text)
{
    return const_cast<LPWSTR>(text);
}

// Counted without a sum that could wrap: a damaged size near 4 GiB stays far above the limit.
DWORD chunkCount(DWORD size)
{
    // An exact multiple adds no extra chunk: one full chunk gives 1, one byte more gives 2, and
    // size 0 gives 0.
    return size / kRegChunkSize + (size % kRegChunkSize != 0 ? 1 : 0);
}

// "<base><i>": the base name with up to two digits.
struct ChunkName {
    // Number 7 gives "PrinterData7" and 12 gives "PrinterData12" (12 / 10 = 1, 12 % 10 = 2). It
    // holds up to 99; beyond that the tens character is no longer a digit.
    ChunkName(LPCWSTR base, DWORD i)
    {
        text = base;
        if (i >= 10)
            text.push_back(static_cast<char16_t>(u'0' + i / 10));
        text.push_back(static_cast<char16_t>(u'0' + i % 10));
    }
    std::u16string text;
};

// None is kept apart from Error because some callers accept a missing value as success, as the TMB
// load and the blob delete do.
enum class Stored { Yes, None, Error };

// The size value: missing is "none"; any other failure, or a value that is not 4 bytes, an error.
Stored readSizeValue(HANDLE printer, LPCWSTR sizeName, DWORD* size)
{
    DWORD value = 0;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataW(printer, writable(sizeName), nullptr, reinterpret_cast<BYTE*>(&value),
                                         sizeof value, &needed);
    if (status == ERROR_FILE_NOT_FOUND)
        return Stored::None;
    if (status != ERROR_SUCCESS || needed != sizeof value)
        return Stored::Error;
    *size = value;
    return Stored::Yes;
}

// Chunks 1..N into buffer (size bytes). A chunk of another length than its piece fails the read.
bool readChunks(HANDLE printer, LPCWSTR base, BYTE* buffer, DWORD size)
{
    const DWORD count = chunkCount(size);
    DWORD at = 0;
    for (DWORD i = 1; i <= count; ++i) {
        // Each chunk is full except possibly the last, which takes what is left. The writer cuts
        // the data the same way, so the expected length of every chunk follows from the size
        // alone.
        const DWORD piece = size - at < kRegChunkSize ? size - at : kRegChunkSize;
        ChunkName name(base, i);
        DWORD needed = 0;
        if (GetPrinterDataW(printer, name.text.data(), nullptr, buffer + at, piece, &needed) != ERROR_SUCCESS ||
            needed != piece)
            return false;
        at += piece;
    }
    return true;
}

Stored readChunked(HANDLE printer, BYTE** block, DWORD* size, LPCWSTR base, LPCWSTR sizeName)
{
    *block = nullptr;
    *size = 0;
    DWORD stored = 0;
    const Stored state = readSizeValue(printer, sizeName, &stored);
    if (state != Stored::Yes)
        return state;
    // Checked before allocating, so a damaged size value cannot ask for a huge buffer.
    if (chunkCount(stored) > kRegMaxChunks)
        return Stored::Error;
    // A stored size of 0 is a successful read with a null block, so callers must test the block
    // before using it.
    if (stored == 0)
        return Stored::Yes;
    auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
    if (buffer == nullptr)
        return Stored::Error;
    if (!readChunks(printer, base, buffer, stored)) {
        GlobalFree(buffer);
        return Stored::Error;
    }
    *block = buffer;
    *size = stored;
    return Stored::Yes;
}

Stored readUserBlob(HANDLE printer, DdmContext* context, BYTE** block, DWORD* size, LPCWSTR name, LPCWSTR sizeName)
{
    *block = nullptr;
    *size = 0;
    DWORD stored = 0;
    // Here 0 means read and 1 means not present, unlike the setter, where 1 is success.
    const int sizeRead = reg_GetUserValue(printer, context, &stored, sizeof stored, REG_DWORD, nullptr, sizeName);
    if (sizeRead == 1)
        return Stored::None;
    if (sizeRead != 0)
        return Stored::Error;
    BYTE* data = nullptr;
    DWORD bytes = 0;
    // Once the size value exists the data must exist too, so its absence is an error and not None.
    if (reg_QueryUserValue(printer, context, &data, &bytes, REG_BINARY, nullptr, name) != 0)
        return Stored::Error;
    // The two values are written one after the other; a length that differs shows that they do not
    // belong together.
    if (bytes != stored) {
        GlobalFree(data);
        return Stored::Error;
    }
    *block = data;
    *size = bytes;
    return Stored::Yes;
}

// Outputs are cleared before the target is looked at, so an unknown target also leaves a null
// block and size 0.
Stored readValue(HANDLE printer, DdmContext* context, int target, BYTE** block, DWORD* size, LPCWSTR name,
                 LPCWSTR sizeName)
{
    *block = nullptr;
    *size = 0;
    if (target == kRegTargetPrinterData)
        return readChunked(printer, block, size, name, sizeName);
    if (target == kRegTargetUser)
        return readUserBlob(printer, context, block, size, name, sizeName);
    return Stored::Error;
}

int storeValue(HANDLE printer, DdmContext* context, int target, const BYTE* data, DWORD size, LPCWSTR name,
               LPCWSTR sizeName)
{
    if (target == kRegTargetPrinterData)
        return reg_WriteChunkedValue(printer, data, size, name, sizeName);
    if (target == kRegTargetUser)
        return reg_WriteUserBlob(printer, context, data, size, name, sizeName);
    return 0;
}

bool hasTag(const BYTE* at, const char16_t (&tag)[8])
{
    return std::memcmp(at, tag, kTagBytes) == 0;
}

DWORD readDword(const BYTE* at)
{
    DWORD value;
    // Copied bytewise because a header inside a file or blob may start at any offset: the TMB
    // header follows an extension of variable length.
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A fax block fit to store: its tag, and exactly as many bytes as its count asks.
bool isWholeFaxBlock(const BYTE* fax, DWORD size)
{
    // The size test comes first so that the tag and count are read only from a block long enough
    // to hold them.
    if (size < kRegFaxHeaderSize || size > kRegMax16BitSize || !hasTag(fax, kFaxTag))
        return false;
    WORD count;
    std::memcpy(&count, fax + offsetof(DmaFaxHeader, count), sizeof count);
    // A count of 3 asks for exactly the header plus three records; one byte more or less is
    // refused.
    return size == kRegFaxHeaderSize + kRegFaxRecordSize * count;
}

void freeAndClear(BYTE** block)
{
    if (block != nullptr && *block != nullptr) {
        GlobalFree(*block);
        *block = nullptr;
    }
}

}  // namespace

namespace {

// dropSizeOnFailure: a chunk that cannot be written takes the size value away again, so that
// new and old chunks are never read as one blob. A rewrite of unchanged bytes keeps it: the
// chunks left are the same bytes.
int writeChunked(HANDLE printer, const BYTE* data, DWORD size, LPCWSTR base, LPCWSTR sizeName, bool dropSizeOnFailure)
{
    if (printer == nullptr || data == nullptr || size == 0 || base == nullptr || sizeName == nullptr ||
        chunkCount(size) > kRegMaxChunks)
        return 0;
    DWORD value = size;
    // The size goes first, and readers take their chunk count from it, so higher-numbered chunks
    // left by a longer earlier blob are not read.
    if (SetPrinterDataW(printer, writable(sizeName), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value) !=
        ERROR_SUCCESS)
        return 0;
    const DWORD count = chunkCount(size);
    DWORD at = 0;
    for (DWORD i = 1; i <= count; ++i) {
        const DWORD piece = size - at < kRegChunkSize ? size - at : kRegChunkSize;
        ChunkName name(base, i);
        if (SetPrinterDataW(printer, name.text.data(), REG_BINARY, const_cast<BYTE*>(data + at), piece) !=
            ERROR_SUCCESS) {
            // Without its size value the blob reads as absent, which hides the mixture of new and
            // old chunks.
            if (dropSizeOnFailure)
                (void)DeletePrinterDataW(printer, writable(sizeName));
            return 0;
        }
        at += piece;
    }
    return 1;
}

}  // namespace

int reg_WriteChunkedValue(HANDLE printer, const BYTE* data, DWORD size, LPCWSTR base, LPCWSTR sizeName)
{
    return writeChunked(printer, data, size, base, sizeName, true);
}

int reg_ReadChunkedValue(HANDLE printer, BYTE** block, DWORD* size, LPCWSTR base, LPCWSTR sizeName)
{
    if (printer == nullptr || block == nullptr || size == nullptr || base == nullptr || sizeName == nullptr)
        return 0;
    return readChunked(printer, block, size, base, sizeName) == Stored::Yes ? 1 : 0;
}

int reg_WritePrinterDataBlob(HANDLE printer, const BYTE* data, DWORD size, int kind)
{
    // The kind indexes the name table, so it is checked before the lookup; the remaining arguments
    // are checked by the writer.
    if (kind < 0 || kind > kRegBlobPaperMarginArray)
        return 0;
    return reg_WriteChunkedValue(printer, data, size, kBlobNames[kind].base, kBlobNames[kind].size);
}

int reg_RewritePrinterDataBlob(HANDLE printer, const BYTE* data, DWORD size, int kind)
{
    if (kind < 0 || kind > kRegBlobPaperMarginArray)
        return 0;
    // Only for bytes equal to those already stored, since a failure part way leaves the size value
    // standing.
    return writeChunked(printer, data, size, kBlobNames[kind].base, kBlobNames[kind].size, false);
}

int reg_ReadPrinterDataBlob(HANDLE printer, int kind, BYTE* buffer, DWORD* size)
{
    if (size == nullptr)
        return 0;
    // The size parameter is the buffer's capacity on entry and the stored length on success; it is
    // 0 after any failure, so a caller must set it again before retrying.
    const DWORD capacity = *size;
    *size = 0;
    if (printer == nullptr || kind < 0 || kind > kRegBlobPaperMarginArray)
        return 0;
    DWORD stored = 0;
    if (readSizeValue(printer, kBlobNames[kind].size, &stored) != Stored::Yes || stored == 0 ||
        chunkCount(stored) > kRegMaxChunks)
        return 0;
    // Asking with no buffer returns just the length. A capacity of 100 for a 5432-byte blob fails
    // without reporting the length needed, so callers query first.
    if (buffer == nullptr) {
        *size = stored;
        return 1;
    }
    if (capacity < stored || !readChunks(printer, kBlobNames[kind].base, buffer, stored))
        return 0;
    *size = stored;
    return 1;
}

int reg_DeletePrinterDataBlob(HANDLE printer, int kind)
{
    if (printer == nullptr || kind < 0 || kind > kRegBlobPaperMarginArray)
        return 0;
    DWORD stored = 0;
    const Stored state = readSizeValue(printer, kBlobNames[kind].size, &stored);
    // Nothing stored counts as deleted.
    if (state == Stored::None)
        return 1;
    if (state == Stored::Error || stored == 0 || chunkCount(stored) > kRegMaxChunks)
        return 0;
    // The size value is removed last because it is what tells how many chunks there are.
    for (DWORD i = 1; i <= chunkCount(stored); ++i) {
        ChunkName name(kBlobNames[kind].base, i);
        if (DeletePrinterDataW(printer, name.text.data()) != ERROR_SUCCESS)
            return 0;
    }
    return DeletePrinterDataW(printer, writable(kBlobNames[kind].size)) == ERROR_SUCCESS ? 1 : 0;
}

int reg_ReadFaxSendList(HANDLE printer, BYTE** block, DWORD* size)
{
    return reg_ReadChunkedValue(printer, block, size, u"FaxSendList", u"FaxSendListSize");
}

int reg_WriteUserBlob(HANDLE printer, DdmContext* context, const BYTE* data, DWORD size, LPCWSTR name,
                      LPCWSTR sizeName)
{
    if (data == nullptr || name == nullptr || sizeName == nullptr)
        return 0;
    DWORD value = size;
    // Size first, then data. If the second write fails, a reader notices it when the old data has
    // another length.
    if (reg_SetUserValue(printer, context, &value, sizeof value, REG_DWORD, nullptr, sizeName) != 1)
        return 0;
    return reg_SetUserValue(printer, context, data, size, REG_BINARY, nullptr, name) == 1 ? 1 : 0;
}

int reg_ReadUserBlob(HANDLE printer, DdmContext* context, BYTE** block, DWORD* size, LPCWSTR name, LPCWSTR sizeName)
{
    if (block == nullptr || size == nullptr || name == nullptr || sizeName == nullptr)
        return 0;
    return readUserBlob(printer, context, block, size, name, sizeName) == Stored::Yes ? 1 : 0;
}

namespace {

// header, then length data bytes, then tailSize tail bytes, stored as one value.
int storeBlock(HANDLE printer, DdmContext* context, int target, const void* header, DWORD headerSize,
               const BYTE* data, DWORD length, const BYTE* tail, DWORD tailSize, LPCWSTR name, LPCWSTR sizeName)
{
    // Both callers limit length, and the fax block used as tail, to kRegMax16BitSize before this
    // sum is made.
    const DWORD total = headerSize + length + tailSize;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, total));
    if (block == nullptr)
        return 0;
    std::memcpy(block, header, headerSize);
    if (length != 0)
        std::memcpy(block + headerSize, data, length);
    if (tailSize != 0)
        std::memcpy(block + headerSize + length, tail, tailSize);
    const int stored = storeValue(printer, context, target, block, total, name, sizeName);
    GlobalFree(block);
    return stored;
}

}  // namespace

int reg_StoreNDevValue(HANDLE printer, DdmContext* context, int target, const BYTE* fax, DWORD faxSize,
                       const BYTE* extension, DWORD length)
{
    // The fax block is optional, but one that is given must be whole, because the reader takes
    // everything after the extension as fax data.
    if (extension == nullptr || length > kRegMax16BitSize || (fax != nullptr && !isWholeFaxBlock(fax, faxSize)))
        return 0;
    DmaNdevHeader header{};
    std::memcpy(header.tag, kNDevTag, kTagBytes);
    header.magic = kRegNDevVersion;
    header.length = length;
    // The stored value is header, extension, then fax. The fax has to stay last: its parser
    // requires that the remaining bytes match its size exactly.
    return storeBlock(printer, context, target, &header, sizeof header, extension, length, fax,
                      fax != nullptr ? faxSize : 0, kNDevName, kNDevSizeName);
}

int reg_StoreTmbInfoValue(HANDLE printer, DdmContext* context, int target, const BYTE* data, DWORD length)
{
    // Null data with length 0 is allowed and stores the bare header, which reads back as a null
    // block of length 0.
    if ((data == nullptr && length != 0) || length > kRegMax16BitSize)
        return 0;
    DmaTmbHeader header{};
    std::memcpy(header.tag, kTmbTag, kTagBytes);
    header.length = length;
    return storeBlock(printer, context, target, &header, sizeof header, data, length, nullptr, 0, kTmbName,
                      kTmbSizeName);
}

int reg_WriteNDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int target, const BYTE* fax,
                        DWORD faxSize, const BYTE* extension, const BYTE* tmbInfo, DWORD tmbLength)
{
    if (extension == nullptr)
        return 0;
    // Without TMB data any length passed is ignored; with data, a length of 0 or above the limit
    // is refused.
    if (tmbInfo == nullptr)
        tmbLength = 0;
    else if (tmbLength == 0 || tmbLength > kRegMax16BitSize)
        return 0;
    if (fax != nullptr && !isWholeFaxBlock(fax, faxSize))
        return 0;
    if (fax == nullptr)
        faxSize = 0;
    // A non-empty file name takes precedence, and printer and target are then not used.
    if (fileName != nullptr && fileName[0] != 0)
        return reg_WriteDocPropFile(fileName, fax, faxSize, extension, kDdmExtensionSize, tmbInfo, tmbLength);
    if (printer == nullptr || (target != kRegTargetPrinterData && target != kRegTargetUser))
        return 0;
    if (reg_StoreNDevValue(printer, context, target, fax, faxSize, extension, kDdmExtensionSize) != 1)
        return 0;
    // Stored even without TMB data, so that a header with length 0 replaces an earlier value
    // instead of leaving it in force.
    return reg_StoreTmbInfoValue(printer, context, target, tmbInfo, tmbLength);
}

int reg_ReadNDevBlocks(HANDLE printer, DdmContext* context, LPCWSTR fileName, int target, BYTE** fax,
                       BYTE* extension, BYTE** tmbInfo, DWORD* tmbLength)
{
    // Every output is cleared before the arguments are checked, so a failed call leaves the caller
    // no block to free. The extension is the exception and may already have been overwritten.
    if (fax != nullptr)
        *fax = nullptr;
    if (tmbInfo != nullptr)
        *tmbInfo = nullptr;
    if (tmbLength != nullptr)
        *tmbLength = 0;
    if (extension == nullptr || (tmbInfo != nullptr && tmbLength == nullptr))
        return 0;
    if (fileName != nullptr && fileName[0] != 0)
        return reg_ReadDocPropFile(fileName, fax, extension, tmbInfo, tmbLength);
    if (printer == nullptr)
        return 0;
    if (reg_LoadNDevValue(printer, context, target, fax, extension) != 1)
        return 0;
    if (reg_LoadTmbInfoValue(printer, context, target, tmbInfo, tmbLength) != 1) {
        // The fax block was already handed out by the first load, so it is taken back when the
        // second one fails.
        freeAndClear(fax);
        return 0;
    }
    return 1;
}

int reg_LoadNDevValue(HANDLE printer, DdmContext* context, int target, BYTE** fax, BYTE* extension)
{
    if (fax != nullptr)
        *fax = nullptr;
    if (extension == nullptr)
        return 0;
    BYTE* block = nullptr;
    DWORD size = 0;
    if (readValue(printer, context, target, &block, &size, kNDevName, kNDevSizeName) != Stored::Yes)
        return 0;
    const BYTE* cursor = block;
    DWORD remaining = size;
    // A stored size of 0 gives a null block, which counts as a failure here.
    int ok = block != nullptr && reg_ParseNDevBlock(&cursor, &remaining, extension, printer) == 1;
    // Whatever follows the extension must be a fax block; when the caller passes no fax pointer
    // those bytes are left unexamined.
    if (ok && fax != nullptr && remaining != 0)
        ok = reg_ParseDFaxBlock(&cursor, &remaining, fax);
    GlobalFree(block);
    return ok ? 1 : 0;
}

int reg_LoadTmbInfoValue(HANDLE printer, DdmContext* context, int target, BYTE** data, DWORD* length)
{
    // With neither output wanted there is nothing to load, and the value is not even checked.
    if (data == nullptr && length == nullptr)
        return 1;
    if (data != nullptr && length == nullptr)
        return 0;
    if (data != nullptr)
        *data = nullptr;
    *length = 0;
    BYTE* block = nullptr;
    DWORD size = 0;
    const Stored state = readValue(printer, context, target, &block, &size, kTmbName, kTmbSizeName);
    // A missing value means no TMB data, not a failure; the outputs stay null and 0.
    if (state == Stored::None)
        return 1;
    if (state != Stored::Yes || block == nullptr)
        return 0;
    const BYTE* cursor = block;
    DWORD remaining = size;
    BYTE* tmb = nullptr;
    DWORD tmbLength = 0;
    const int ok = reg_ParseTmbInfoBlock(&cursor, &remaining, &tmb, &tmbLength);
    // The parser made its own copy, so the stored block can go before the result is examined.
    GlobalFree(block);
    if (ok != 1)
        return 0;
    if (data != nullptr)
        *data = tmb;
    else if (tmb != nullptr)
        GlobalFree(tmb);
    *length = tmbLength;
    return 1;
}

int reg_WriteDocPropFile(LPCWSTR fileName, const BYTE* fax, DWORD faxSize, const BYTE* extension,
                         DWORD extensionLength, const BYTE* tmbInfo, DWORD tmbLength)
{
    if (fileName == nullptr || extension == nullptr)
        return 0;
    // TRUNCATE_EXISTING opens only a file that already exists and empties it; a missing file is a
    // failure. Share mode 0 keeps others from opening it during the write.
    HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DmaNdevHeader ndev{};
    std::memcpy(ndev.tag, kNDevTag, kTagBytes);
    ndev.magic = kRegNDevVersion;
    ndev.length = extensionLength;
    DmaTmbHeader tmb{};
    std::memcpy(tmb.tag, kTmbTag, kTagBytes);
    tmb.length = tmbInfo != nullptr ? tmbLength : 0;
    struct Piece {
        const void* bytes;
        DWORD size;
    };
    // The file order is NDEV header, extension, TMB header, TMB data, fax, and reg_ReadDocPropFile
    // parses in this order. It differs from the stored values, where the fax follows the extension
    // directly.
    const Piece pieces[] = {
        {&ndev, sizeof ndev}, {extension, extensionLength}, {&tmb, sizeof tmb}, {tmbInfo, tmb.length},
        {fax, fax != nullptr ? faxSize : 0},
    };
    int ok = 1;
    for (const Piece& piece : pieces) {
        // Absent parts are left out, while the two headers are written always, with length 0
        // telling the reader that no TMB data follows.
        if (piece.bytes == nullptr || piece.size == 0)
            continue;
        DWORD written = 0;
        if (!WriteFile(file, piece.bytes, piece.size, &written, nullptr) || written != piece.size) {
            ok = 0;
            break;
        }
    }
    // A failed close also counts as a failed write.
    if (!CloseHandle(file))
        ok = 0;
    return ok;
}

int reg_ReadDocPropFile(LPCWSTR fileName, BYTE** fax, BYTE* extension, BYTE** tmbInfo, DWORD* tmbLength)
{
    if (fax != nullptr)
        *fax = nullptr;
    if (tmbInfo != nullptr)
        *tmbInfo = nullptr;
    if (tmbLength != nullptr)
        *tmbLength = 0;
    if (fileName == nullptr || extension == nullptr || (tmbInfo != nullptr && tmbLength == nullptr))
        return 0;
    HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD size = GetFileSize(file, nullptr);
    // An empty file and a failed size query both give a null image and end in the common failure
    // path below.
    BYTE* image = size == INVALID_FILE_SIZE || size == 0 ? nullptr : static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    DWORD read = 0;
    const bool whole = image != nullptr && ReadFile(file, image, size, &read, nullptr) && read == size;
    CloseHandle(file);
    if (!whole) {
        if (image != nullptr)
            GlobalFree(image);
        return 0;
    }
    const BYTE* cursor = image;
    DWORD remaining = size;
    BYTE* tmb = nullptr;
    DWORD length = 0;
    BYTE* faxBlock = nullptr;
    // No printer is passed, so a block of an older version is refused here: there is nothing to
    // take its defaults from.
    int ok = reg_ParseNDevBlock(&cursor, &remaining, extension, nullptr) == 1 &&
             reg_ParseTmbInfoBlock(&cursor, &remaining, &tmb, &length) == 1;
    if (ok && fax != nullptr && remaining != 0)
        ok = reg_ParseDFaxBlock(&cursor, &remaining, &faxBlock);
    GlobalFree(image);
    // Only the TMB copy can be held at this point. The fax parser runs last and leaves its output
    // null when it fails.
    if (!ok) {
        freeAndClear(&tmb);
        return 0;
    }
    if (tmbInfo != nullptr) {
        *tmbInfo = tmb;
        *tmbLength = length;
    } else {
        // The copy is dropped when the caller gave no place for it, but its length is still
        // reported if asked for.
        freeAndClear(&tmb);
        if (tmbLength != nullptr)
            *tmbLength = length;
    }
    if (fax != nullptr)
        *fax = faxBlock;
    return 1;
}

int reg_ParseNDevBlock(const BYTE** cursor, DWORD* remaining, BYTE* extension, HANDLE printer)
{
    if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || extension == nullptr ||
        *remaining < kRegNDevHeaderSize)
        return 0;
    const BYTE* at = *cursor;
    const DWORD version = readDword(at + offsetof(DmaNdevHeader, magic));
    const DWORD length = readDword(at + offsetof(DmaNdevHeader, length));
    // The remaining count is known to cover the header, so the subtraction cannot wrap. Newer
    // versions and lengths beyond the extension's size are refused before anything is written.
    if (!hasTag(at, kNDevTag) || version > kRegNDevVersion || length > kDdmExtensionSize ||
        *remaining - kRegNDevHeaderSize < length)
        return 0;
    // For an older version the defaults are loaded first and the stored bytes copied over them, so
    // a block carrying 100 bytes sets the first 100 and the rest keep their defaults.
    if (version < kRegNDevVersion && (printer == nullptr || reg_GetDefaultNDev(printer, extension) != 1))
        return 0;
    std::memcpy(extension, at + kRegNDevHeaderSize, length);
    // The first two bytes are restamped after the copy, which may have brought an older number
    // with it.
    const WORD current = static_cast<WORD>(kRegNDevVersion);
    std::memcpy(extension, &current, sizeof current);
    *cursor += kRegNDevHeaderSize + length;
    *remaining -= kRegNDevHeaderSize + length;
    return 1;
}

int reg_ParseTmbInfoBlock(const BYTE** cursor, DWORD* remaining, BYTE** data, DWORD* length)
{
    if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || data == nullptr || length == nullptr)
        return 0;
    *data = nullptr;
    *length = 0;
    if (*remaining < kRegTmbHeaderSize)
        return 0;
    const BYTE* at = *cursor;
    const DWORD stored = readDword(at + offsetof(DmaTmbHeader, length));
    // Compared by subtraction so that a damaged length near 4 GiB cannot wrap a sum and pass.
    if (!hasTag(at, kTmbTag) || *remaining - kRegTmbHeaderSize < stored)
        return 0;
    // A length of 0 is valid: the output stays null and the cursor still moves past the header.
    if (stored != 0) {
        auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, stored));
        if (copy == nullptr)
            return 0;
        std::memcpy(copy, at + kRegTmbHeaderSize, stored);
        *data = copy;
        *length = stored;
    }
    *cursor += kRegTmbHeaderSize + stored;
    *remaining -= kRegTmbHeaderSize + stored;
    return 1;
}

int reg_ParseDFaxBlock(const BYTE** cursor, DWORD* remaining, BYTE** block)
{
    if (cursor == nullptr || *cursor == nullptr || remaining == nullptr || block == nullptr)
        return 0;
    *block = nullptr;
    if (*remaining < kRegFaxHeaderSize || !hasTag(*cursor, kFaxTag))
        return 0;
    WORD count;
    std::memcpy(&count, *cursor + offsetof(DmaFaxHeader, count), sizeof count);
    const DWORD size = kRegFaxHeaderSize + kRegFaxRecordSize * count;
    // The fax block must be the last thing in the data, so trailing bytes are refused just like
    // missing ones.
    if (*remaining != size)
        return 0;
    auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (copy == nullptr)
        return 0;
    std::memcpy(copy, *cursor, size);
    *block = copy;
    *cursor += size;
    *remaining = 0;
    return 1;
}

// Builds a complete default devmode for the printer and copies only the extension, which starts at
// kDdmPrivateEnd. The null passed to the builder means that no printer block is requested. The
// extension is untouched on failure.
int reg_GetDefaultNDev(HANDLE printer, BYTE* extension)
{
    if (printer == nullptr || extension == nullptr)
        return 0;
    DdmContext* context = ddm_OpenContext(printer);
    if (context == nullptr)
        return 0;
    BYTE* devmode = util_AllocDevmode(2);
    int ok = devmode != nullptr && ddm_BuildDefaults(context, devmode, nullptr, u"DummyName") == 1;
    if (ok)
        std::memcpy(extension, devmode + kDdmPrivateEnd, kDdmExtensionSize);
    // Reached on success and failure alike, so the devmode and the context are released on both
    // paths.
    if (devmode != nullptr)
        GlobalFree(devmode);
    ddm_CloseContext(context);
    return ok ? 1 : 0;
}
