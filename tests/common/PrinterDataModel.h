// A small model for the printer-data tests: defaults for one item of each user-setting section
// (0x1409 text and 0x141A number in A, 0x142D byte in B, 0x143F byte in C), model string 2, and
// two kind-11 records for the font substitution table.
#pragma once
#include <string>
#include <vector>

#include "DddModels.h"
#include "PrinterFixture.h"
#include "Spooler.h"

inline constexpr const char* kPrinterDataModel = R"(
file "pdat.ddd" {
  identifier "pdat"
  version "V:1.0.0"
  format 5632
  model "Data Printer 7"
  chain "pdat2.ddd"
  field 19 "zephui.dll"
  field 23 1
  record 4 5129 { name "Owner" default 1 options [3001] }
  record 14 3001 { name "owner" value value 6 "Model Owner" }
  record 4 5146 { name "Number" default 1 options [3002] }
  record 14 3002 { name "n" value value 3 321 }
  record 4 5165 { name "Byte B" default 1 options [3003] }
  record 14 3003 { name "b" value value 8 9 }
  record 4 5183 { name "Byte C" default 1 options [3004] }
  record 14 3004 { name "c" value value 8 4 }
  record 11 1100 { name "Sub One" list1 ["Times" "Courier"] }
  record 11 1101 { name "Sub Two" list1 ["Mono"] }
}
file "pdat2.ddd" {
  identifier "pdat2"
  version "V:1.0.0"
  format 1024
  model "second"
}
)";

inline bool printerDataModel()
{
    static std::string error;
    static const bool compiled = DddModels::get().ok() && DddModels::get().compile(kPrinterDataModel, &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

// A printer on the model, its driver file named by driverPath.
class DataPrinter {
public:
    explicit DataPrinter(const std::u16string& name, bool refuseAllAccess = false,
                         const std::u16string& driverPath = u"C:\\Drivers\\zephui.dll")
        : name_(name)
    {
        PltPrinter p;
        p.name = name;
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path("pdat.ddd");
        p.driverPath = driverPath;
        p.refuseAllAccess = refuseAllAccess;
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &handle, nullptr);
    }
    ~DataPrinter() { ClosePrinter(handle); }
    std::map<std::u16string, PltPrinterValue> data() const { return PLT_PrinterData(name_); }
    HANDLE handle = nullptr;

private:
    std::u16string name_;
};

// Bytes that differ from their neighbours and from another seed's.
inline std::vector<BYTE> pattern(size_t size, unsigned seed)
{
    std::vector<BYTE> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<BYTE>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return out;
}
