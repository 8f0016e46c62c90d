// The paper model (support/PaperModel.h) behind a seeded, open printer with its context.
#pragma once
#include <gtest/gtest.h>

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
    explicit PaperPrinter(const std::u16string& name = u"Paper Printer", bool withForms = true)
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
