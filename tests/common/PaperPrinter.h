// The paper model (support/PaperModel.h) behind a seeded, open printer with its context.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DddModels.h"
#include "Spooler.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "support/PaperModel.h"

// The seeded printer, open, with its context.
class PaperPrinter {
public:
    explicit PaperPrinter(const std::u16string& name = u"Paper Printer", bool withForms = true,
                          const std::vector<PltForm>& extraForms = {})
    {
        static std::string error;
        static const bool compiled = DddModels::get().ok() && DddModels::get().compile(kPaperModel, &error);
        EXPECT_TRUE(compiled) << error;
        PltPrinter p;
        p.name = name;
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path("paper.ddd");
        if (withForms)
            p.forms = paperForms();
        p.forms.insert(p.forms.end(), extraForms.begin(), extraForms.end());
        PLT_AddPrinter(p);
        std::u16string copy = name;
        OpenPrinterW(copy.data(), &handle, nullptr);
        context = ddm_OpenContext(handle);
        EXPECT_NE(context, nullptr);
    }
    ~PaperPrinter()
    {
        ddm_CloseContext(context);
        ClosePrinter(handle);
    }
    PaperPrinter(const PaperPrinter&) = delete;
    PaperPrinter& operator=(const PaperPrinter&) = delete;

    HANDLE handle = nullptr;
    DdmContext* context = nullptr;
};

// The model's cfg file (named after its chained file), for the printers opened while it stands.
inline void writeCfgFile(const std::string& text)
{
    std::ofstream(DddModels::get().hostPath("paper2.cfg"), std::ios::binary) << text;
}

inline void removeCfgFile()
{
    std::error_code ignored;
    std::filesystem::remove(DddModels::get().hostPath("paper2.cfg"), ignored);
}
