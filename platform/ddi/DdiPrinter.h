// A printer context's device that prints through a graphics driver library as the graphics engine
// does: the context's DEVMODE (as CREATEDCPRE left it) enables the PDEV and its surface on the
// context's printer handle, the document and page brackets become DrvStartDoc (with the spooler
// job StartDocW opened), DrvStartPage, DrvSendPage and DrvEndDoc, ExtEscape goes to DrvEscape, and
// TextOutW, Polygon and Ellipse are drawn through DrvTextOut and DrvStrokePath in device pixels
// with a trivial clip. Every other call stays with the context's recorder. Deleting the context
// disables the surface and the PDEV and unloads the library.
#pragma once
#include <string>
#include <vector>

#include "GdiDevice.h"

struct DdiPrinterSetup {
    // The driver library's host path; empty: the printer's driver file.
    std::string library;
    // The driver entries called, in order: the entry's name and what it was given that matters
    // ("DrvStartDoc 7", "DrvStrokePath geometric 9 0x0000FF", "DrvEscape 0x5043 = 1"; an overlay
    // repetition's offset with its two values: "DrvEscape 0x5004 120 -40 = 1").
    std::vector<std::string> calls;
};

// A GdiDeviceMaker (GDI_SetPrinterDeviceMaker) for devices of the setup, which outlives them.
GdiDevice* DDI_MakePrinterDevice(const std::u16string& printer, void* setup);
