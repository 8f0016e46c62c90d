// A seeded spooler printer whose driver data file is a model of the test folder, and a
// driver-data context opened on it for the length of a scope.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "DddModels.h"
#include "Spooler.h"
#include "ddm_Context.h"

class Printer {
public:
    // refuseAllAccess: a user without the right to manage the printer.
    Printer(const std::u16string& name, const std::u16string& dataFile, bool refuseAllAccess = false)
    {
        PltPrinter p;
        p.name = name;
        p.driverName = u"Zeph Driver";
        p.dataFile = dataFile;
        p.refuseAllAccess = refuseAllAccess;
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &handle, nullptr);
    }
    ~Printer() { ClosePrinter(handle); }
    HANDLE handle = nullptr;
};

struct Context {
    explicit Context(HANDLE printer) : context(ddm_OpenContext(printer)) {}
    ~Context() { ddm_CloseContext(context); }
    DdmContext* context;
};

inline void writeCfg(const std::string& name, const std::string& text)
{
    std::ofstream(DddModels::get().hostPath(name), std::ios::binary) << text;
}

inline void removeCfg(const std::string& name)
{
    std::error_code ignored;
    std::filesystem::remove(DddModels::get().hostPath(name), ignored);
}

inline std::u16string text(LPCWSTR t)
{
    return t != nullptr ? std::u16string(t) : std::u16string(u"<null>");
}
