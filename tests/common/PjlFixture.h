// The job-header test models (PjlModels.h, compiled by the model compiler), a
// seeded printer of each with its driver-data context, the job's settings buffers, the stand-in
// job-attribute library beside the models, a fixed clock and user, and fax destination blocks
// made by code.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DMA_Context.h"
#include "DddModels.h"
#include "JobAttrLibrary.h"
#include "Memory.h"
#include "Spooler.h"
#include "System.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "PjlModels.h"
#include "pjl_Header.h"

// A printer of a compiled model with its context, and the job's settings.
class PjlPrinter {
public:
    PjlPrinter(const std::string& description, const std::string& modelName)
    {
        std::string error;
        EXPECT_TRUE(DddModels::get().ok());
        EXPECT_TRUE(DddModels::get().compile(description, &error)) << error;
        std::error_code ignored;
        std::filesystem::copy_file(ZQJCL_PATH, DddModels::get().hostPath("libzqjcl.so"),
                                   std::filesystem::copy_options::skip_existing, ignored);
        std::filesystem::copy_file(ZEPH_RESOURCE_FILE, DddModels::get().hostPath("zephres.zrs"),
                                   std::filesystem::copy_options::skip_existing, ignored);
        PltPrinter p;
        p.name = std::u16string(modelName.begin(), modelName.end()) + u" printer";
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path(modelName + ".ddd");
        // The custom form of slot 0 (paper code 262): 210.4 x 297.6 mm.
        p.forms.push_back(PltForm{FORM_USER, u"Custom1", {210400, 297600}, {0, 0, 210400, 297600}});
        PLT_AddPrinter(p);
        std::u16string copy = p.name;
        OpenPrinterW(copy.data(), &handle, nullptr);
        context = ddm_OpenContext(handle);
        EXPECT_NE(context, nullptr);
        PLT_ResetJobAttrLibrary();
        info.devmode = devmode.data();
        info.printerData = printerData.data();
        info.printer = handle;
    }
    ~PjlPrinter()
    {
        ddm_CloseContext(context);
        ClosePrinter(handle);
    }

    void set(WORD id, LONG value) { EXPECT_EQ(ddm_SetItemNumber(id, devmode.data(), printerData.data(), value), DMA_OK) << id; }
    // A text longer than its item's field is cut to fit.
    void setText(WORD id, std::u16string text)
    {
        DWORD capacity = 0;
        if (dma_FindItem(id, nullptr, nullptr, nullptr, &capacity, devmode.data(), printerData.data(), nullptr, nullptr, nullptr) ==
                DMA_OK &&
            capacity >= 2 && text.size() > capacity / 2 - 1)
            text.resize(capacity / 2 - 1);
        const char16_t* p = text.c_str();
        EXPECT_EQ(ddm_SetValue(id, devmode.data(), printerData.data(), DDM_TYPE_STRING,
                               static_cast<LONG>((text.size() + 1) * 2), &p),
                  DMA_OK)
            << id;
    }
    // Item 329 keeps 8-bit text (49 bytes at DEVMODE byte 693), as the accessor stores it.
    void setByteText(const std::string& text)
    {
        std::memset(devmode.data() + 693, 0, 49);
        std::memcpy(devmode.data() + 693, text.data(), std::min<size_t>(text.size(), 49));
    }

    // The header into a buffer of the estimate's size; the bytes, or the status in *status.
    std::string write(int* status = nullptr)
    {
        const int estimate = pjl_EstimateHeaderSize(context, info.documentName);
        EXPECT_GT(estimate, 0);
        std::vector<BYTE> buffer(estimate > 0 ? static_cast<size_t>(estimate) : 1);
        const int n = pjl_WriteJobHeader(context, &info, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (status != nullptr)
            *status = n;
        EXPECT_LE(n, estimate);
        return n > 0 ? std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n)) : std::string();
    }

    HANDLE handle = nullptr;
    DdmContext* context = nullptr;
    std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    JobHeaderInfo info{};
};

// The plain model's settings of the golden header.
inline void pjlPlainSettings(PjlPrinter& p)
{
    p.set(16, 2);      // two-sided: the duplex record's condition (16 != 1) holds
    p.set(18, 3);
    p.set(410, 9);     // A4
    p.set(404, 1);     // with 407 = 4 item 412 decides the feed edge
    p.set(407, 4);
    p.set(412, 2);     // SEF
    p.setByteText("AB12");
    p.set(451, 8);     // 08:30, earlier than the clock's 09:05:07: tomorrow
    p.set(452, 30);
    p.set(1834, 5);    // 5, 0, 3, 10000, 3: 3:5
    p.set(1835, 0);
    p.set(1836, 3);
    p.set(1837, 10000);
    p.set(1838, 3);
    p.setText(435, u"0012");
    p.set(4099, 1);
    p.setText(338, u"Desk 4");
    p.set(321, 2);     // booklet: 321 = 2, 446 = 1, 1328 on
    p.set(446, 1);
    p.set(1328, 1);
    p.info.documentName = u"Quarterly report.txt";
    p.info.item8201Flag = 1;
    std::strcpy(p.info.item8201Text, "42.7");
    p.info.librarySwitch = 1;
    p.info.secondSideStart = 7;
}

// A fixed clock and user for a scope.
struct PjlClock {
    explicit PjlClock(WORD year = 2026, WORD month = 12, WORD day = 31, WORD hour = 9, WORD minute = 5, WORD second = 7)
    {
        SYSTEMTIME now{};
        now.wYear = year;
        now.wMonth = month;
        now.wDay = day;
        now.wHour = hour;
        now.wMinute = minute;
        now.wSecond = second;
        PLT_SetLocalTime(&now);
        PLT_SetUserName(u"alice");
    }
    ~PjlClock()
    {
        PLT_SetLocalTime(nullptr);
        PLT_SetUserName(nullptr);
    }
};

struct FaxDestinationSpec {
    WORD kind;
    std::u16string number;
    WORD prefix;
    WORD item3;
    WORD box;
    WORD item4Number;
    std::u16string item4Text;
    WORD item1Number;
    WORD item1Flag;
    std::u16string item1List;
    std::u16string text5;
    std::u16string text6;
};

// A text that fills its whole field is stored without a terminator.
template <size_t N>
inline void putWide(WCHAR (&field)[N], const std::u16string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), N) * sizeof(WCHAR));
}

inline DmaRecord5 faxRecord(const FaxDestinationSpec& d)
{
    DmaRecord5 r{};
    r.item1794 = d.kind;
    putWide(r.item1795, d.number);
    r.item1796 = d.prefix;
    r.item1810 = d.item3;
    r.item1811 = d.box;
    r.item1812 = d.item4Number;
    putWide(r.item1813, d.item4Text);
    r.item1814 = d.item1Number;
    r.item1815 = d.item1Flag;
    putWide(r.item1816, d.item1List);
    putWide(r.item1817, d.text5);
    putWide(r.item1818, d.text6);
    return r;
}

// A DFAX001 block of the destinations (the header's count may be given otherwise).
inline std::vector<BYTE> faxBlock(const std::vector<FaxDestinationSpec>& destinations, int count = -1)
{
    std::vector<BYTE> block(sizeof(DmaFaxHeader) + destinations.size() * sizeof(DmaRecord5));
    DmaFaxHeader header{};
    putWide(header.tag, u"DFAX001");
    header.count = static_cast<WORD>(count < 0 ? destinations.size() : static_cast<size_t>(count));
    std::memcpy(block.data(), &header, sizeof header);
    for (size_t i = 0; i < destinations.size(); ++i) {
        const DmaRecord5 r = faxRecord(destinations[i]);
        std::memcpy(block.data() + sizeof header + i * sizeof r, &r, sizeof r);
    }
    return block;
}
