// The document events' fixture: a printer on the paper model (or a variant of it), a printer
// context whose device is the scripted PNG responder answering the private escapes, and the node
// CREATEDCPRE made; what the responder logged, and what the context drew.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GdiDevice.h"
#include "GdiPrinter.h"
#include "SheetFixture.h"
#include "Spooler.h"
#include "SpoolerJobs.h"
#include "System.h"
#include "ddm_DcDevmode.h"
#include "esc_Records.h"
#include "evt_Events.h"
#include "evt_Node.h"

constexpr WORD kItemStampUser = 1296;
// Model strings 6-13 and 16-24; string 23 names the auxiliary program.
constexpr char kModelStrings[] =
    "  field 36 [\"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" "
    "\"zephaux.exe\" \"\"]\n";
constexpr WORD kItemStampPosition = 351;

template <typename T>
std::vector<BYTE> bytesOf(const T& value)
{
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(p, p + sizeof value);
}

inline std::u16string textOf(const WCHAR* text)
{
    return std::u16string(text);
}

// The printer's model: the paper model under a name of its own, with lines ahead of its record
// of item 7.
struct EventModel {
    std::string stem;
    std::string lines;
};

// A printer on the paper model, a context on the responder and the node CREATEDCPRE made.
class DocEventsTest : public ::testing::Test {
protected:
    explicit DocEventsTest(EventModel model = {"docevt", kModelStrings}) : model_(std::move(model)) {}

    void SetUp() override
    {
        placeSheetResources();
        PLT_SetComputerName(u"ZEPHHOST");
        ASSERT_TRUE(DddModels::get().ok());
        std::string error;
        ASSERT_TRUE(DddModels::get().compile(paperModelNamed(model_.stem, model_.lines), &error)) << error;
        printer_ = std::make_unique<SheetPrinter>(kPrinter, model_.stem + ".ddd");
        ASSERT_TRUE(printer_->ok());
        GDI_UsePngResponder(&responder_);
        dc_ = CreateDCW(u"Zeph", kPrinter, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
        ASSERT_TRUE(GDI_StartRecording(dc_));
        devmode_.assign(printer_->devmode, printer_->devmode + DDM_DEVMODE_SIZE);
        printerData_.assign(printer_->printerData, printer_->printerData + DDM_PRINTERDATA_SIZE);
        answerDevmode();
        DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()), FALSE};
        BYTE* handed = nullptr;
        ASSERT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof handed, &handed), 1);
        ASSERT_NE(handed, nullptr);
        dcDevmode_.assign(handed, handed + kDdmDcDevmodeSize);
        EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPOST, sizeof handed, &handed), 1);
    }
    void TearDown() override
    {
        if (printer_ != nullptr && printer_->ok()) {
            EXPECT_EQ(event(DOCUMENTEVENT_DELETEDC), 1);
        }
        if (dc_ != nullptr)
            DeleteDC(dc_);
        GDI_UsePngResponder(nullptr);
    }

    int event(int which, ULONG inSize = 0, void* in = nullptr, ULONG outSize = 0, void* out = nullptr)
    {
        return evt_DocumentEvent(printer_->printer, dc_, which, inSize, in, outSize, out);
    }

    // What 0x5002 and 0x500C answer: the test's DEVMODE and printer-wide block.
    void answerDevmode()
    {
        setAnswer(kEscGetDevmode, 1, devmode_);
        setAnswer(kEscGetPrinterData, 1, printerData_);
    }
    void setAnswer(int code, int result, const std::vector<BYTE>& bytes = {})
    {
        auto& rows = responder_.answers;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [code](const auto& a) { return a.code == code; }),
                   rows.end());
        rows.push_back({code, result, bytes});
    }
    void set(WORD id, LONG value)
    {
        EXPECT_EQ(ddm_SetItemNumber(id, devmode_.data(), printerData_.data(), value), 0) << id;
        answerDevmode();
    }
    void setText(WORD id, LPCWSTR text)
    {
        const LONG bytes = LONG((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
        EXPECT_EQ(ddm_SetValueArg(devmode_.data(), printerData_.data(), id, DDM_TYPE_STRING, bytes, text), 0) << id;
        answerDevmode();
    }

    // The codes sent since the last call, 0x5004 (the overlay's own repetitions) left out.
    std::vector<int> sent()
    {
        std::vector<int> codes;
        for (int code : responder_.escapes)
            if (code != kEscOverlayOffset)
                codes.push_back(code);
        responder_.escapes.clear();
        responder_.inputs.clear();
        return codes;
    }
    // The input of the first escape with the code since the last sent().
    std::vector<BYTE> inputOf(int code) const
    {
        for (size_t i = 0; i < responder_.escapes.size(); ++i)
            if (responder_.escapes[i] == code)
                return responder_.inputs[i];
        return {};
    }

    // The texts drawn with TextOutW since the last call, in order.
    std::vector<std::string> drawnTexts()
    {
        std::vector<std::string> found;
        size_t seen = 0;
        std::istringstream lines(GDI_Recorded(dc_));
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("TextOutW ", 0) == 0 && line.find('"') != std::string::npos && seen++ >= drawn_)
                found.push_back(line.substr(line.find('"')));
        drawn_ += found.size();
        return found;
    }

    // STARTDOC, the job, STARTDOCPOST: the job's id.
    DWORD startJob(LPCWSTR document = u"Report.txt")
    {
        DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
        const int job = StartDocW(dc_, &info);
        EXPECT_GT(job, 0);
        DWORD id = DWORD(job);
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id), 1);
        return id;
    }

    PageEndAnswer pageEnd(DWORD sheet, DWORD page, DWORD stamp)
    {
        PageEndAnswer a{};
        a.sheetOverlayDue = sheet;
        a.pageOverlayDue = page;
        a.stampDue = stamp;
        const float area[4] = {0, 0, 400, 560}, second[4] = {10, 10, 390, 550};
        std::copy(std::begin(area), std::end(area), a.area);
        std::copy(std::begin(second), std::end(second), a.page);
        return a;
    }

    static constexpr char16_t kPrinter[] = u"Event printer";
    EventModel model_;
    std::unique_ptr<SheetPrinter> printer_;
    GdiPngResponder responder_;
    HDC dc_ = nullptr;
    std::vector<BYTE> devmode_, printerData_, dcDevmode_;
    size_t drawn_ = 0;
};

inline JobStampRecord stampWith(std::initializer_list<SHORT> positions)
{
    JobStampRecord r{};
    r.present = 1;
    std::copy(positions.begin(), positions.end(), r.positions);
    std::memcpy(r.user, u"alice", sizeof u"alice");
    std::memcpy(r.owner, u"OWNER", sizeof u"OWNER");
    std::memcpy(r.document, u"Report.txt", sizeof u"Report.txt");
    r.counter = 3;
    std::memcpy(r.date, u"2026/12/16", sizeof u"2026/12/16");
    std::memcpy(r.time, u"13:45", sizeof u"13:45");
    return r;
}
