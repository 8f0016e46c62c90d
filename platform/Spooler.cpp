/*
 * Plays the print spooler from a list of PltPrinter records in memory. OpenPrinterW finds a record
 * by name and gives out a handle that refers to it weakly; the other calls turn the handle back
 * into the record through printerOf. The query calls run a fill routine twice, first to count the
 * bytes and then to write records and texts into the caller's buffer. storeMutex guards the
 * printers, the handle table and the printer-data counters, and is not recursive, so nothing that
 * runs under it may call back into a function that locks it.
 */
#include "Spooler.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "LastError.h"
#include "Path.h"
#include "SpoolerJobs.h"

namespace {
// While set, it receives the WritePrinter calls in place of PLT_JobWrite; null returns to the job
// path.
WritePrinterHook writeHook = nullptr;

std::mutex storeMutex;
// Built on first use, so it can be called during static initialisation of other units. The list
// holds the owning references; handles hold weak ones.
std::vector<std::shared_ptr<PltPrinter>>& printers()
{
    static std::vector<std::shared_ptr<PltPrinter>> store;
    return store;
}

// What an open handle points to. The weak reference expires when its printer is replaced or
// cleared, after which calls on the handle answer ERROR_INVALID_HANDLE, though it can still be
// closed.
struct PrinterHandle {
    DWORD magic;
    std::weak_ptr<PltPrinter> printer;
};
constexpr DWORD kHandleMagic = 0x5A50484Eu;

// Handles are looked up by address and the caller's pointer is not followed, so a closed or
// foreign handle is a plain miss.
std::map<const void*, PrinterHandle*>& handles()
{
    static std::map<const void*, PrinterHandle*> table;
    return table;
}


// The caller must hold storeMutex. Null means an unknown handle or one whose printer is gone;
// otherwise the returned reference keeps the record alive while it is used.
std::shared_ptr<PltPrinter> printerOf(HANDLE printer)
{
    auto found = handles().find(printer);
    if (found == handles().end())
        return nullptr;
    return found->second->printer.lock();
}

// Lays a record out: the record, then the DEVMODE, then the texts, each 8-aligned.
class Layout {
public:
    explicit Layout(size_t recordSize) : size_(align(recordSize)) {}
    // Rounds up to a multiple of 8: 13 gives 20 with the low three bits cleared, which is 16, and
    // 16 stays 16.
    static size_t align(size_t n) { return (n + 7) & ~size_t(7); }
    // Returns the offset of the new block and moves the end past it. After a record of 20 bytes
    // the end is 24; adding 10 bytes returns 24 and leaves the end at 40.
    size_t add(size_t bytes)
    {
        const size_t at = size_;
        size_ += align(bytes);
        return at;
    }
    size_t size() const { return size_; }

private:
    size_t size_;
};

// Fills texts and the DEVMODE behind the record; with no buffer only counts.
class Filler {
public:
    // With a null buffer the same calls add up the same sizes but write nothing. Both passes must
    // therefore make the same calls with the same values, or the offsets would run past the
    // counted size.
    Filler(BYTE* buffer, size_t recordSize) : buffer_(buffer), layout_(recordSize) {}
    // An empty text takes no space and gives a null pointer, unless nullWhenEmpty is false, when a
    // lone terminator is stored.
    LPWSTR text(const std::u16string& value, bool nullWhenEmpty = true)
    {
        if (value.empty() && nullWhenEmpty)
            return nullptr;
        // Space is reserved before the buffer is tested, so the counting pass includes it.
        const size_t at = layout_.add((value.size() + 1) * sizeof(WCHAR));
        if (buffer_ == nullptr)
            return nullptr;
        auto* out = reinterpret_cast<LPWSTR>(buffer_ + at);
        value.copy(out, value.size());
        out[value.size()] = 0;
        return out;
    }
    // The bytes are copied as they are stored, and a printer without any gets a null pointer.
    DEVMODEW* devmode(const std::vector<BYTE>& bytes)
    {
        if (bytes.empty())
            return nullptr;
        const size_t at = layout_.add(bytes.size());
        if (buffer_ == nullptr)
            return nullptr;
        std::memcpy(buffer_ + at, bytes.data(), bytes.size());
        return reinterpret_cast<DEVMODEW*>(buffer_ + at);
    }
    size_t size() const { return layout_.size(); }

private:
    BYTE* buffer_;
    Layout layout_;
};

// Fills one printer record and returns its full size, texts included. The record is built in a
// local variable and copied to the front of the buffer last, once its pointers into that buffer
// are known. Levels other than 1 and 5 are treated as 2, so answer must refuse the rest
// beforehand.
size_t fillPrinter(const PltPrinter& p, DWORD level, BYTE* buffer)
{
    if (level == 1) {
        Filler f(buffer, sizeof(PRINTER_INFO_1W));
        PRINTER_INFO_1W info{};
        info.Flags = 0x00800000; // PRINTER_ENUM_ICON8, a local printer
        // A printer P with driver D is described as "P,D,", the last part left empty.
        info.pDescription = f.text(p.name + u"," + p.driverName + u",");
        info.pName = f.text(p.name);
        if (buffer != nullptr)
            std::memcpy(buffer, &info, sizeof info);
        return f.size();
    }
    if (level == 5) {
        Filler f(buffer, sizeof(PRINTER_INFO_5W));
        PRINTER_INFO_5W info{};
        info.pPrinterName = f.text(p.name);
        info.pPortName = f.text(p.portName);
        info.Attributes = p.attributes;
        info.DeviceNotSelectedTimeout = 15000;
        info.TransmissionRetryTimeout = 45000;
        if (buffer != nullptr)
            std::memcpy(buffer, &info, sizeof info);
        return f.size();
    }
    Filler f(buffer, sizeof(PRINTER_INFO_2W));
    PRINTER_INFO_2W info{};
    info.pPrinterName = f.text(p.name);
    info.pPortName = f.text(p.portName);
    info.pDriverName = f.text(p.driverName);
    info.pDevMode = f.devmode(p.devmode);
    info.pPrintProcessor = f.text(u"WinPrint");
    info.pDatatype = f.text(u"RAW");
    info.Attributes = p.attributes;
    info.Priority = 1;
    info.DefaultPriority = 1;
    if (buffer != nullptr)
        std::memcpy(buffer, &info, sizeof info);
    return f.size();
}

// Works as fillPrinter does, for the driver behind the printer; answer admits levels 1 to 3.
size_t fillDriver(const PltPrinter& p, DWORD level, BYTE* buffer)
{
    if (level == 1) {
        Filler f(buffer, sizeof(DRIVER_INFO_1W));
        DRIVER_INFO_1W info{};
        info.pName = f.text(p.driverName);
        if (buffer != nullptr)
            std::memcpy(buffer, &info, sizeof info);
        return f.size();
    }
    // Level 2 is the head of level 3.
    const size_t record = level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W);
    Filler f(buffer, record);
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = f.text(p.driverName);
    info.pEnvironment = f.text(kPltEnvironment);
    info.pDriverPath = f.text(p.driverPath);
    info.pDataFile = f.text(p.dataFile);
    info.pConfigFile = f.text(p.configFile);
    if (level == 3) {
        info.pHelpFile = f.text(p.helpFile);
        std::u16string list;
        // Files a and b give a, 0, b, 0, and text adds one more 0 to end the list. Without files
        // the list is empty and the pointer stays null.
        for (const std::u16string& file : p.dependentFiles)
            list.append(file).push_back(0);
        info.pDependentFiles = f.text(list); // the text's own end closes the list
        info.pDefaultDataType = f.text(u"RAW");
    }
    // Copies record bytes rather than the whole structure. At level 2 no room was set aside for
    // the rest, and copying it would overwrite the first texts.
    if (buffer != nullptr)
        std::memcpy(buffer, &info, record);
    return f.size();
}

// Atomic because it is raised before storeMutex is taken. It counts opens, printer and driver
// queries and form enumerations, but not closes or printer-data calls.
std::atomic<long> queryCount{0};

// Printer data: the value names are folded to lower case for the key.
std::u16string foldName(LPCWSTR name)
{
    // A null name gives an empty key. A to Z are folded; other characters must match exactly.
    std::u16string out;
    for (; name != nullptr && *name != 0; ++name)
        out.push_back(*name >= u'A' && *name <= u'Z' ? char16_t(*name - u'A' + u'a') : *name);
    return out;
}

// Successful SetPrinterDataW calls; refused ones do not count.
long dataWrites = 0;
// Writes left until the planned failure; 0 means none is planned.
long failWriteCountdown = 0;
// Held folded, to compare with the folded key of a read. Empty means no read is made to fail.
std::u16string failReadName;

// The common path of the printer and driver queries: check the handle and level, count, then
// write. fill is compared with fillPrinter to choose the extra level, so it must be a function of
// that same signature.
template <typename Fill>
BOOL answer(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, Fill fill)
{
    ++queryCount;
    std::lock_guard<std::mutex> guard(storeMutex);
    const std::shared_ptr<PltPrinter> p = printerOf(printer);
    if (p == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Printers also answer level 5 (names and port), drivers level 3.
    const DWORD extra = fill == fillPrinter ? 5 : 3;
    if (level != 1 && level != 2 && level != extra) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The counting pass. Its result goes to *needed before the size test, so a caller can ask with
    // a null buffer, allocate, and call again.
    const size_t want = fill(*p, level, nullptr);
    if (needed != nullptr)
        *needed = static_cast<DWORD>(want);
    if (buffer == nullptr || size < want) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The caller's buffer need not be aligned for the record.
    std::memset(buffer, 0, want);
    // The second pass writes real pointers, which refer to this buffer at this address. The gaps
    // left by the 8-byte alignment keep the zeros just set.
    fill(*p, level, buffer);
    return TRUE;
}

}

void SPL_SetWritePrinterHook(WritePrinterHook hook)
{
    writeHook = hook;
}

extern "C" BOOL WritePrinter(HANDLE printer, LPVOID bytes, DWORD length, DWORD* written)
{
    if (writeHook != nullptr)
        return writeHook(printer, bytes, length, written);
    return PLT_JobWrite(printer, bytes, length, written);
}

extern "C" BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults)
{
    ++queryCount;
    if (printer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    std::lock_guard<std::mutex> guard(storeMutex);
    for (const auto& p : printers())
        if (PLT_EqualNoCase(p->name, PLT_WideView(name))) {
            // Refused when all the bits of PRINTER_ALL_ACCESS are asked for. A request with some
            // of them, or without defaults, still opens the printer.
            if (p->refuseAllAccess && defaults != nullptr &&
                (defaults->DesiredAccess & PRINTER_ALL_ACCESS) == PRINTER_ALL_ACCESS) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            // The table and the caller share this one object; ClosePrinter deletes it. The printer
            // itself is not kept alive by it.
            auto* handle = new (std::nothrow) PrinterHandle{kHandleMagic, p};
            if (handle == nullptr) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return FALSE;
            }
            handles()[handle] = handle;
            *printer = handle;
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
}

extern "C" BOOL ClosePrinter(HANDLE printer)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    auto found = handles().find(printer);
    if (found == handles().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Closing looks at the table and not at the printer, so a handle whose printer was cleared is
    // still released.
    delete found->second;
    handles().erase(found);
    // The address serves as a key here, its object being deleted already. storeMutex is held
    // during the call.
    PLT_ForgetJobHandle(printer);
    return TRUE;
}

extern "C" BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    return answer(printer, level, buffer, size, needed, fillPrinter);
}

extern "C" BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, BYTE* buffer, DWORD size,
                                  DWORD* needed)
{
    // A null environment is accepted as the one supported. Another name is refused before answer
    // runs, so it is not counted as a spooler call.
    if (environment != nullptr && !PLT_EqualNoCase(PLT_WideView(environment), kPltEnvironment)) {
        SetLastError(1805); // ERROR_UNKNOWN_PRINTER_DRIVER
        return FALSE;
    }
    return answer(printer, level, buffer, size, needed, fillDriver);
}

extern "C" BOOL EnumFormsW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)
{
    ++queryCount;
    if (needed == nullptr || returned == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returned = 0;
    std::lock_guard<std::mutex> guard(storeMutex);
    const std::shared_ptr<PltPrinter> p = printerOf(printer);
    if (p == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The records stand side by side; each name follows them, 8-aligned.
    const auto fill = [&p](BYTE* out) {
        // Room for all the records is reserved at the front, which puts the first name at n *
        // sizeof(FORM_INFO_1W), rounded up to 8.
        Filler f(out, p->forms.size() * sizeof(FORM_INFO_1W));
        for (size_t i = 0; i < p->forms.size(); ++i) {
            const PltForm& form = p->forms[i];
            // Passing false gives a form without a name a pointer to an empty text instead of
            // null.
            FORM_INFO_1W info{form.flags, f.text(form.name, false), form.size, form.imageableArea};
            if (out != nullptr)
                std::memcpy(out + i * sizeof info, &info, sizeof info);
        }
        return f.size();
    };
    // A printer without forms succeeds with both counts 0, even with a null buffer.
    const size_t want = p->forms.empty() ? 0 : fill(nullptr);
    *needed = static_cast<DWORD>(want);
    if (want == 0)
        return TRUE;
    if (buffer == nullptr || size < want) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(buffer, 0, want);
    fill(buffer);
    *returned = static_cast<DWORD>(p->forms.size());
    return TRUE;
}

void PLT_AddPrinter(const PltPrinter& printer)
{
    // Copied before the lock is taken; the store keeps its own record, apart from the caller's.
    auto copy = std::make_shared<PltPrinter>(printer);
    std::lock_guard<std::mutex> guard(storeMutex);
    for (auto& p : printers())
        if (PLT_EqualNoCase(p->name, printer.name)) {
            // Replaces the stored object and does not edit it, so handles opened on the former one
            // no longer find a printer and must be opened again.
            p = copy;
            return;
        }
    printers().push_back(copy);
}

std::vector<PltPrinter> PLT_Printers()
{
    std::lock_guard<std::mutex> guard(storeMutex);
    // Returns copies, so the caller can read them without the lock and changes to them do not
    // reach the store.
    std::vector<PltPrinter> out;
    for (const auto& p : printers())
        out.push_back(*p);
    return out;
}

DWORD PLT_EditPrinter(HANDLE printer, const std::function<DWORD(PltPrinter&)>& edit)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    const std::shared_ptr<PltPrinter> p = printerOf(printer);
    // edit runs with storeMutex held and must not call functions here that take it. Its return
    // value becomes the result, and its changes show in the next query.
    return p != nullptr ? edit(*p) : ERROR_INVALID_HANDLE;
}

void PLT_ClearPrinters()
{
    std::lock_guard<std::mutex> guard(storeMutex);
    // Handles remain in the table, and in PLT_OpenPrinterHandles, until they are closed.
    printers().clear();
}

const PltPrinter* PLT_PrinterOfHandle(HANDLE printer)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    // The pointer is borrowed from the store and stays good while the printer is neither replaced
    // nor cleared. Null means the handle finds no printer.
    return printerOf(printer).get();
}

long PLT_SpoolerCalls()
{
    return queryCount.load();
}

long PLT_OpenPrinterHandles()
{
    std::lock_guard<std::mutex> guard(storeMutex);
    return static_cast<long>(handles().size());
}

extern "C" DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, DWORD* type, BYTE* data, DWORD size, DWORD* needed)
{
    if (name == nullptr || needed == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(storeMutex);
    const std::shared_ptr<PltPrinter> p = printerOf(printer);
    if (p == nullptr)
        return ERROR_INVALID_HANDLE;
    const std::u16string key = foldName(name);
    // Tested before the lookup, so the planned failure also hits a name that has no value.
    if (!failReadName.empty() && key == failReadName)
        return ERROR_NOT_ENOUGH_MEMORY;
    const auto found = p->data.find(key);
    if (found == p->data.end())
        return ERROR_FILE_NOT_FOUND;
    const PltPrinterValue& value = found->second;
    *needed = static_cast<DWORD>(value.bytes.size());
    if (type != nullptr)
        *type = value.type;
    // Size and type have been reported by now, so a call with size 0 and null data learns both
    // along with ERROR_MORE_DATA.
    if (size < value.bytes.size())
        return ERROR_MORE_DATA;
    // An empty value succeeds even with null data, having nothing to copy.
    if (!value.bytes.empty()) {
        if (data == nullptr)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(data, value.bytes.data(), value.bytes.size());
    }
    return ERROR_SUCCESS;
}

extern "C" DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, BYTE* data, DWORD size)
{
    if (name == nullptr || (data == nullptr && size != 0))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(storeMutex);
    const std::shared_ptr<PltPrinter> p = printerOf(printer);
    if (p == nullptr)
        return ERROR_INVALID_HANDLE;
    // With a countdown of 2, one write passes and the next brings it to 0 and fails without
    // storing; at 0 the test is off again. Writes refused earlier for their arguments or handle do
    // not count.
    if (failWriteCountdown > 0 && --failWriteCountdown == 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    PltPrinterValue value{type, std::vector<BYTE>(data, data + size)};
    // Adds the value or replaces type and bytes together; the name is kept in folded form alone.
    p->data[foldName(name)] = std::move(value);
    ++dataWrites;
    return ERROR_SUCCESS;
}

extern "C" DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name)
{
    if (name == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(storeMutex);
    const std::shared_ptr<PltPrinter> p = printerOf(printer);
    if (p == nullptr)
        return ERROR_INVALID_HANDLE;
    // The map erases one entry or none, which tells a deleted value from a missing one.
    return p->data.erase(foldName(name)) == 1 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

namespace {

// Joins key K and name N to K\N. Keyed values thus share one map with the plain ones, and a plain
// call with the name K\N reaches the same value. An empty key is refused; an empty name is not.
bool keyedName(LPCWSTR key, LPCWSTR name, std::u16string* out)
{
    if (key == nullptr || *key == 0 || name == nullptr)
        return false;
    *out = std::u16string(key) + u"\\" + name;
    return true;
}

} // namespace

extern "C" DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR name, DWORD* type, BYTE* data, DWORD size,
                                   DWORD* needed)
{
    std::u16string full;
    if (!keyedName(key, name, &full))
        return ERROR_INVALID_PARAMETER;
    // The plain call takes the lock and checks the remaining arguments. A read failure must be
    // planned under the joined name to apply here.
    return GetPrinterDataW(printer, full.data(), type, data, size, needed);
}

extern "C" DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key, LPCWSTR name, DWORD type, BYTE* data, DWORD size)
{
    std::u16string full;
    if (!keyedName(key, name, &full))
        return ERROR_INVALID_PARAMETER;
    return SetPrinterDataW(printer, full.data(), type, data, size);
}

// A copy of the printer's values under their folded names; empty as well when no such printer
// exists.
std::map<std::u16string, PltPrinterValue> PLT_PrinterData(const std::u16string& printer)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    for (const auto& p : printers())
        if (PLT_EqualNoCase(p->name, printer))
            return p->data;
    return {};
}

long PLT_PrinterDataWrites()
{
    std::lock_guard<std::mutex> guard(storeMutex);
    return dataWrites;
}

void PLT_FailPrinterDataWrite(long nth)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    // 1 makes the next write fail; 0 cancels a failure still waiting.
    failWriteCountdown = nth;
}

void PLT_FailPrinterDataRead(const std::u16string& name)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    // Stays in force for repeated reads until another name is set; an empty name turns it off.
    failReadName = foldName(name.c_str());
}

// Gives the spelling under which the printer was added, found without regard to case, or an empty
// string when there is none.
std::u16string PLT_StoredPrinterName(const std::u16string& name)
{
    std::lock_guard<std::mutex> guard(storeMutex);
    for (const auto& p : printers())
        if (PLT_EqualNoCase(p->name, name))
            return p->name;
    return {};
}
