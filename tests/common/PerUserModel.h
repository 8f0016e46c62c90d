// A small model for the per-user stores (paper margins, stamps, temp-file records): the
// machine registry base (field 30), the per-user prefix (field 33) and three papers (kind 10,
// ids 1 to 3), with a printer on it.
#pragma once
#include <string>

#include "DddModels.h"
#include "PrinterFixture.h"
#include "Registry.h"
#include "Spooler.h"
#include "ddm_Context.h"

inline constexpr const char* kPerUserModel = R"(
file "puser.ddd" {
  identifier "puser"
  version "V:1.0.0"
  format 5632
  model "Store Printer 4"
  chain "puser2.ddd"
  field 30 "Software\\Zeph\\Store Printer 4\\"
  field 33 "Software\\Zeph\\Users\\Store Printer 4\\"
  record 17 1700 { a (2100 2970) b (10 20) }
  record 10 1 { name "A4" a 1700 c 1700 b 1700 }
  record 10 2 { name "Letter" a 1700 c 1700 b 1700 }
  record 10 3 { name "Legal" a 1700 c 1700 b 1700 }
}
file "puser2.ddd" {
  identifier "puser2"
  version "V:1.0.0"
  format 1024
  model "second"
}
)";

inline constexpr char16_t kPerUserMachineBase[] = u"Software\\Zeph\\Store Printer 4\\";
inline constexpr char16_t kPerUserPrefix[] = u"Software\\Zeph\\Users\\Store Printer 4\\";

// Whether the key can be opened for reading.
inline bool keyExists(HKEY root, const std::u16string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != 0)
        return false;
    RegCloseKey(key);
    return true;
}

inline bool perUserModel()
{
    static std::string error;
    static const bool compiled = DddModels::get().ok() && DddModels::get().compile(kPerUserModel, &error);
    if (!compiled)
        ADD_FAILURE() << error;
    return compiled;
}

// A printer on the model with its context open.
class PerUserPrinter {
public:
    explicit PerUserPrinter(const std::u16string& name) : name_(name)
    {
        PltPrinter p;
        p.name = name;
        p.driverName = u"Zeph Driver";
        p.portName = u"LPT1:";
        p.dataFile = DddModels::get().path("puser.ddd");
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &handle, nullptr);
        context = ddm_OpenContext(handle);
    }
    ~PerUserPrinter()
    {
        ddm_CloseContext(context);
        ClosePrinter(handle);
    }
    PerUserPrinter(const PerUserPrinter&) = delete;
    PerUserPrinter& operator=(const PerUserPrinter&) = delete;
    std::map<std::u16string, PltPrinterValue> data() const { return PLT_PrinterData(name_); }
    HANDLE handle = nullptr;
    DdmContext* context = nullptr;

private:
    std::u16string name_;
};
