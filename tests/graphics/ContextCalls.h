// A printer context's document driven call by call by name, for the tables of what each call
// reaches: "CreateDCW" makes the context of the DEVMODE on the host's printer, "StartDocW" keeps
// the job's id, "StartPage", "EndPage", "EndDoc" and "DeleteDC" are themselves, any other name is
// the page's drawing.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "DdiJob.h"
#include "Gdi.h"
#include "GdiPrinter.h"

struct ContextCalls {
    std::vector<BYTE> devmode;
    std::function<BOOL(HDC)> draw;
    HDC dc = nullptr;
    int job = 0;
    std::u16string name = u"table";

    // The call's answer as a count: above 0 when it succeeded.
    int run(const std::string& call)
    {
        if (call == "CreateDCW") {
            dc = CreateDCW(u"Zeph", DJ_PrinterName(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()));
            return dc != nullptr ? 1 : 0;
        }
        if (call == "StartDocW") {
            const DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
            return job = StartDocW(dc, &info);
        }
        if (call == "StartPage")
            return StartPage(dc);
        if (call == "EndPage")
            return EndPage(dc);
        if (call == "EndDoc")
            return EndDoc(dc);
        if (call == "DeleteDC")
            return DeleteDC(dc) == TRUE ? 1 : 0;
        return draw(dc) == TRUE ? 1 : 0;
    }
};
