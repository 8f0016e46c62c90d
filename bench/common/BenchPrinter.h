// A benchmark's printer: its model compiled from a description into a scratch folder, and a
// spooler printer on it opened with its driver-data context.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "DDC_Compiler.h"
#include "Path.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "support/ScratchDir.h"

struct BenchPrinter {
    // file: the primary model file the description names.
    BenchPrinter(const std::u16string& name, const std::string& model, const std::string& file)
    {
        std::vector<DdcOutput> outputs;
        std::string message;
        if (!DDC_Compile(model, outputs, message))
            return;
        for (const DdcOutput& out : outputs)
            std::ofstream(dir.path(out.name), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
        PltPrinter p;
        p.name = name;
        p.dataFile = PLT_HostPathToWindows(dir.path(file));
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &printer, nullptr);
        context = ddm_OpenContext(printer);
    }
    ~BenchPrinter()
    {
        ddm_CloseContext(context);
        ClosePrinter(printer);
    }
    BenchPrinter(const BenchPrinter&) = delete;
    BenchPrinter& operator=(const BenchPrinter&) = delete;

    ScratchDir dir;
    HANDLE printer = nullptr;
    DdmContext* context = nullptr;
};
