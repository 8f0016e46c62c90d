// DrvEscape as applications and the user-interface library call it: the answers of every code to
// QUERYESCSUPPORT, exact and minimum sizes with their results, the sub-function escapes and their
// state, the pass-through images as the recording decomposer receives them, and the private
// escapes of the document events replayed in the order the sender uses, before and after a
// page's first drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xlt_Services.h"
#include "DdiHarness.h"
#include "DevMode.h"
#include "LastError.h"
#include "Memory.h"
#include "PdevModel.h"
#include "RecordingDecomposer.h"
#include "ddm_Value.h"
#include "imp_Geometry.h"
#include "pdev_Entry.h"
#include "pdev_Escape.h"
#include "pdev_Job.h"
#include "pdev_JobSettings.h"
#include "pdev_JobText.h"
#include "pdev_Paper.h"
#include "pdev_Pdev.h"
#include "util_Locale.h"
#include "util_Module.h"

namespace {

// Sends escapes through pdev_Escape to PDEVs made for the test and checks the signed answer, the
// output buffer and the PDEV fields they change. EscDoc owns the printer, DEVMODE, PDEV and
// surface; a test calls startDoc() and then draw() to move it from no job to a started job to a
// page with drawing, since several escapes answer differently in those states. Bytes lays out the
// input records, and ImageCall does so for the pass-through images. The sub-function escapes need
// offerAll() or the enabling call first.
constexpr LONG kNotSupported = 0;
// The same raster operation in both bytes, so foreground and background of a mask are treated
// alike. It uses the brush and no source, which lets draw() pass null for the source surface.
constexpr ROP4 kPatCopy = 0xF0F0;

// Little-endian input records built field by field.
struct Bytes {
    std::vector<BYTE> b;
    // Returns the record itself, so that a layout can be written as one chain in field order. The
    // wider writers are built on this one.
    Bytes& u8(BYTE v)
    {
        b.push_back(v);
        return *this;
    }
    // Low byte first: 0x1071 is stored as 71 10. u32 splits its value into two words in the same
    // order.
    Bytes& u16(WORD v) { return u8(BYTE(v)).u8(BYTE(v >> 8)); }
    Bytes& u32(DWORD v) { return u16(WORD(v)).u16(WORD(v >> 16)); }
    Bytes& zeros(size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Bytes& raw(const void* p, size_t n)
    {
        const auto* c = static_cast<const BYTE*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
};

// A model with a copy limit (field 4) and the sub-function model flag (field 5 = 2), and one
// whose field 5 is 255, which no PDEV can be made on.
bool escapeModels()
{
    // A static initialised by a lambda: the models are compiled at the first call and the outcome
    // is kept for the process. A failure is kept as well, so every later fixture stops in SetUp()
    // instead of working with missing models.
    static const bool ready = [] {
        if (!pdevModels())
            return false;
        PdevModelOptions limited;
        limited.moreFields = " field 4 999\n field 5 2\n";
        PdevModelOptions refused;
        refused.moreFields = " field 5 255\n";
        PdevModelOptions owner;
        owner.capabilityBits = 1u << 25;
        std::string message;
        // The chain stops at the first model that fails to compile, so the message reported
        // belongs to that model.
        const bool ok = DddModels::get().compile(pdevModelText("pdevesc", limited), &message) &&
                        DddModels::get().compile(pdevModelText("pdevescno", refused), &message) &&
                        DddModels::get().compile(pdevModelText("pdevescown", owner), &message);
        if (!ok)
            ADD_FAILURE() << message;
        return ok;
    }();
    return ready;
}

// The address of a static integer serves as a device handle that is not null and stays valid for
// the process.
HDEV someDevice()
{
    static int device;
    return &device;
}

// A PDEV of one of the models with its surface; started and drawn on as a test asks.
class EscDoc {
public:
    // Builds printer, DEVMODE, PDEV and surface in that order and stops at the first that cannot
    // be made. A constructor has no result to give, so a test must check ok() before it uses the
    // object.
    explicit EscDoc(const std::u16string& name, const std::string& model = "pdevesc",
                    const std::function<void(DcDevmode&)>& settings = {})
        : printer(name, model), dc(printer.handle)
    {
        if (!dc.ok)
            return;
        // Gives these settings known values before the PDEV reads the DEVMODE. The caller's
        // settings function runs after them and can therefore replace any of the three.
        ddm_SetItemNumber(270, dc.bytes.data(), nullptr, 1);
        ddm_SetItemNumber(295, dc.bytes.data(), nullptr, 1);
        ddm_SetItemNumber(kIdDuplex, dc.bytes.data(), nullptr, 1);
        if (settings)
            settings(dc);
        pdev = static_cast<PdevState*>(pdev_EnablePdev(dc.devmode(), nullptr, 0, nullptr, sizeof caps, caps,
                                                       sizeof info, &info, someDevice(), nullptr, printer.handle));
        // The surface object is filled in only when the PDEV has a surface; otherwise its dhpdev
        // stays null, which ok() reports.
        if (pdev != nullptr && pdev_EnableSurface(pdev) != nullptr)
            surface = DDI_MakeSurface(pdev, 4000, 6000);
    }
    // Undoes the setup in reverse: an open document is ended while its surface still exists, then
    // the surface and last the PDEV are released. A test may therefore return early with a
    // document open.
    ~EscDoc()
    {
        if (pdev == nullptr)
            return;
        if ((pdev->ddiFlags & kDdiDocumentOpen) != 0)
            pdev_EndDoc(&surface, 0);
        pdev_DisableSurface(pdev);
        pdev_DisablePdev(pdev);
    }
    // The destructor releases the PDEV, so a copy would release the same one a second time.
    EscDoc(const EscDoc&) = delete;
    EscDoc& operator=(const EscDoc&) = delete;

    // Starts the page only if the document started. The 41 is the job id that the job-id query is
    // later expected to hand back. Nothing is drawn yet, and several tests depend on that state.
    bool startDoc()
    {
        std::u16string doc = u"Escapes";
        return pdev_StartDoc(&surface, doc.data(), 41) && pdev_StartPage(&surface);
    }
    // Fills a 200 x 200 rectangle with the brush. What matters to the tests is that it is a
    // drawing: the first one starts the job's data, applies the overrides and the margins, and
    // changes how the transfer bracket behaves.
    bool draw()
    {
        RECTL rect = {100, 200, 300, 400};
        BRUSHOBJ brush{0, nullptr, 0};
        POINTL origin{0, 0};
        return xlt_BitBlt(&surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, &brush, &origin,
                          kPatCopy) == TRUE;
    }
    // Sends one escape. Empty input and output size 0 are passed as null pointers, and the
    // unsigned result is turned into a signed one so that refusals read as negative numbers. The
    // output replaces that of the previous call.
    LONG esc(ULONG code, const std::vector<BYTE>& in, ULONG outSize = 0)
    {
        // The fill value makes untouched bytes visible: a test can see where the escape stopped
        // writing. It is also what an escape finds if it reads the output buffer, as a capability
        // query does with its size field.
        out.assign(outSize, 0xEE);
        return static_cast<LONG>(pdev_Escape(&surface, code, ULONG(in.size()),
                                             in.empty() ? nullptr : const_cast<BYTE*>(in.data()), outSize,
                                             outSize != 0 ? out.data() : nullptr));
    }
    // Copies the bytes out, because the offset need not be aligned. The output must hold at least
    // 4 bytes from that offset on.
    DWORD outDword(size_t at = 0) const
    {
        DWORD v;
        std::memcpy(&v, out.data() + at, 4);
        return v;
    }
    WORD outWord(size_t at = 0) const
    {
        WORD v;
        std::memcpy(&v, out.data() + at, 2);
        return v;
    }
    // Reads through the live PDEV, so it shows what escapes and overrides have written since the
    // PDEV was made.
    LONG item(WORD id) const
    {
        LONG v = 0;
        ddm_ReadItemNumber(id, pdev->devmode, pdev->printerData, &v);
        return v;
    }
    // A failed assertion returns from this helper alone; the test goes on with the failure noted
    // under the item's number.
    void setItem(WORD id, LONG v) { ASSERT_EQ(ddm_SetItemNumber(id, pdev->devmode, pdev->printerData, v), 0) << id; }
    bool ok() const { return pdev != nullptr && surface.dhpdev != nullptr; }

    // Declared before dc, because members are initialised in declaration order and dc is built
    // from this printer's handle.
    PdevPrinter printer;
    DcDevmode dc;
    PdevState* pdev = nullptr;
    SURFOBJ surface{};
    // Counted in ULONG units with a few to spare, since the division rounds down.
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
    std::vector<BYTE> out;
};

// Asks whether a code is supported. The code travels as two bytes, low byte first, and the answer
// is the return value itself, with no output buffer. A smaller inSize announces fewer bytes than
// the code needs.
LONG query(SURFOBJ* surface, WORD code, ULONG inSize = 2)
{
    BYTE in[2] = {BYTE(code), BYTE(code >> 8)};
    return static_cast<LONG>(pdev_Escape(surface, kEscQuerySupport, inSize, in, 0, nullptr));
}

std::vector<BYTE> word16(WORD v)
{
    return Bytes().u16(v).b;
}

std::vector<BYTE> word32(DWORD v)
{
    return Bytes().u32(v).b;
}

// The sub-function state of a PDEV on a decomposer of the newest version with the model flag:
// every sub-function is offered.
void offerAll(PdevState* pdev)
{
    // These five fields are what the capability checks look at. The tests start from this full set
    // and take one condition away at a time.
    pdev->subEscapes.decomposerVersion = kDecomposerVersionHigh;
    pdev->subEscapes.modelFlag = 1;
    pdev->subEscapes.item4103Flag = 1;
    pdev->subEscapes.enabled = 1;
    pdev->colourModeEnforced = 0;
}

// Checks the models and the recorder before the test body. A failed assertion here keeps the body
// from running.
class EscapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(escapeModels());
        ASSERT_TRUE(Recorder::get().ok());
    }
};

// Asks for listed codes and for some that lie in the gaps between them, such as 0x5011, 0x5022 and
// 0x5032, so that a plain range check would not pass. Then it changes the state that some answers
// depend on.
TEST_F(EscapeTest, QuerySupportAnswersEveryCodeAndNeedsNoValidPdev)
{
    EscDoc doc(u"Esc Query");
    ASSERT_TRUE(doc.ok());
    struct Row {
        WORD code;
        LONG answer;
    };
    // The answer for code 17 is the model's copy limit, 999. The sub-function escapes read 0 here
    // because a new PDEV has them switched off; 0x1071 is offered regardless, since it is the one
    // that switches them on.
    const Row rows[] = {
        {17, 999},        {20, 4209},       {0x1071, 1},      {0x1072, 0},      {0x1073, 0},      {0x1074, 0},
        {0x1078, 0},      {0x1075, 0},      {0x5001, 1},      {0x5002, 1},      {0x5003, 1},      {0x5004, 1},
        {0x5005, 1},      {0x5006, 1},      {0x5007, 1},      {0x5008, 1},      {0x5009, 1},      {0x500A, 1},
        {0x500B, 1},      {0x500C, 1},      {0x500D, 1},      {0x5010, 1},      {0x5020, 1},      {0x5021, 1},
        {0x5023, 1},      {0x5024, 1},      {0x5025, 1},      {0x5028, 1},      {0x5029, 1},      {0x502A, 1},
        {0x502B, 1},      {0x502C, 1},      {0x502D, 1},      {0x502E, 1},      {0x502F, 1},      {0x5030, 1},
        {0x5031, 1},      {0x5043, 1},      {0x5044, 1},      {0x5100, 1},      {0x5011, kNotSupported},
        {0x5022, kNotSupported}, {0x5032, kNotSupported}, {0x5045, kNotSupported}, {0x5101, kNotSupported},
        {kEscQuerySupport, kNotSupported},
    };
    for (const Row& row : rows)
        EXPECT_EQ(query(&doc.surface, row.code), row.answer) << std::hex << row.code;
    EXPECT_EQ(query(&doc.surface, 0x1071, 0), -1) << "no input";
    EXPECT_EQ(query(&doc.surface, 0x1071, 1), -1) << "one byte is no code";
    EXPECT_EQ(static_cast<LONG>(pdev_Escape(&doc.surface, kEscQuerySupport, 2, nullptr, 0, nullptr)), -1);

    // Sub-function 1 of 0x1071 offers the others; 2 withdraws them.
    ASSERT_EQ(doc.esc(kEscSubControl, Bytes().u32(8).u16(1).u16(0).b), 1);
    for (WORD code : {0x1072, 0x1073, 0x1074, 0x1078})
        EXPECT_EQ(query(&doc.surface, code), 1) << std::hex << code;
    // Only 0x1072 is asked again after the withdrawal. The state is back to that of a new PDEV, in
    // which the table above found the other three unsupported too.
    ASSERT_EQ(doc.esc(kEscSubControl, Bytes().u32(8).u16(2).u16(0).b), 1);
    EXPECT_EQ(query(&doc.surface, 0x1072), 0);

    // SETCOPYCOUNT is not offered when item 1333 is set.
    doc.setItem(1333, 1);
    EXPECT_EQ(query(&doc.surface, 17), 0);

    // A surface whose PDEV is not valid still gets answers; what needs the PDEV reads as off.
    PdevState bogus{};
    SURFOBJ stale = DDI_MakeSurface(&bogus, 10, 10);
    EXPECT_EQ(query(&stale, 0x5002), 1);
    EXPECT_EQ(query(&stale, 0x1072), 0);
    // There is no model to read a limit from, yet the answer is 999 and not 0: support for code 17
    // does not hang on a valid PDEV.
    EXPECT_EQ(query(&stale, 17), 999);
}

// Outside the support query, an invalid PDEV gives 0 with an error code and a missing surface
// gives -1. The list includes the unknown code 0x7777, so the PDEV is checked before the code is.
TEST_F(EscapeTest, EveryOtherCodeRefusesAnInvalidPdevAndNoSurface)
{
    PdevState bogus{};
    SURFOBJ stale = DDI_MakeSurface(&bogus, 10, 10);
    // A well-formed enabling record for 0x1071: size 8, sub-function 1, argument 0. The refusal is
    // thus due to the PDEV and not to the input.
    BYTE in[8] = {8, 0, 0, 0, 1, 0, 0, 0};
    BYTE out[64] = {};
    for (ULONG code : {17u, 20u, 0x1071u, 0x1072u, 0x5001u, 0x5002u, 0x5021u, 0x5100u, 0x7777u}) {
        // Clears the thread's last error so that a value left by an earlier round cannot satisfy
        // the check.
        SetLastError(0);
        EXPECT_EQ(pdev_Escape(&stale, code, sizeof in, in, sizeof out, out), 0u) << std::hex << code;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << std::hex << code;
    }
    EXPECT_EQ(static_cast<LONG>(pdev_Escape(nullptr, 0x5002, 0, nullptr, sizeof out, out)), -1);
    EXPECT_EQ(static_cast<LONG>(pdev_Escape(nullptr, kEscQuerySupport, sizeof in, in, 0, nullptr)), -1);
}

// Exact and minimum sizes of every code that takes a buffer, with the result each gives. The
// sub-function escapes are offered throughout; the document is started, nothing drawn yet.
TEST_F(EscapeTest, SizesAndResultsOfEveryCode)
{
    // One document serves the whole table, so the rows form a sequence and their order matters.
    // Header data and blobs must be set before they can be read back.
    EscDoc doc(u"Esc Sizes");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(doc.startDoc());
    offerAll(doc.pdev);
    struct Row {
        const char* what;
        ULONG code;
        std::vector<BYTE> in;
        ULONG outSize;
        // In this table 1 means done and 0 not supported. For the sub-function escapes -4 is a
        // wrong size, -2 an unknown sub-function, -3 an unknown id or a mode out of range, -5 a
        // setting value not accepted and -6 a request the current state forbids. The private
        // escapes answer their refusals with -1.
        LONG result;
    };
    const std::vector<BYTE> none;
    const std::vector<BYTE> devmode(DDM_DEVMODE_SIZE, 0);
    // Limits are tested on both sides where a size is exact: 44 bytes of page position pass, 40
    // and 45 do not. Blob C is stored with 5 bytes, so its data query fails with a 4-byte buffer
    // and succeeds with 5. A blob of 0xFFFC bytes is taken, one of 0xFFFD refused although its
    // data is complete.
    const Row rows[] = {
        {"copies, 3 bytes", 17, {5, 0, 0}, 4, -1},
        {"copies", 17, word32(5), 4, 1},
        {"copies, no output", 17, word32(5), 0, 1},
        {"technology, 3 bytes", 20, none, 3, 0},
        {"technology", 20, none, 4, 1},
        {"unknown code", 0x7777, none, 0, 0},
        {"unknown private code", 0x5011, word32(1), 4, 0},
        {"control, 7 bytes", kEscSubControl, Bytes().u32(8).u16(1).u8(0).b, 0, -4},
        {"control, size field 12", kEscSubControl, Bytes().u32(12).u16(1).u16(0).b, 0, -4},
        {"control, sub-function 9", kEscSubControl, Bytes().u32(8).u16(9).u16(0).b, 0, -2},
        {"control, enable", kEscSubControl, Bytes().u32(8).u16(1).u16(0).b, 0, 1},
        {"capability, no output", kEscSubControl, Bytes().u32(8).u16(3).u16(0x1101).b, 0, -1},
        {"capability, 17 bytes", kEscSubControl, Bytes().u32(8).u16(3).u16(0x1101).b, 17, -4},
        {"capability, 20 bytes of size field 0xEEEEEEEE", kEscSubControl, Bytes().u32(8).u16(3).u16(0x1101).b, 20, -4},
        {"capability", kEscSubControl, Bytes().u32(8).u16(3).u16(0x1101).b, 18, 1},
        {"capability of an unknown id", kEscSubControl, Bytes().u32(8).u16(3).u16(0x1199).b, 18, -3},
        {"signature, 3 bytes", kEscSubControl, Bytes().u32(8).u16(25989).u16(0).b, 3, -4},
        {"signature, no output", kEscSubControl, Bytes().u32(8).u16(25989).u16(0).b, 0, -1},
        {"signature", kEscSubControl, Bytes().u32(8).u16(25989).u16(0).b, 4, 1},
        {"mode, 1 byte", kEscSubMode, {1}, 0, -4},
        {"mode below the range", kEscSubMode, word16(0x1200), 0, -3},
        {"mode above the range", kEscSubMode, word16(0x1206), 0, -3},
        {"mode on with a document open", kEscSubMode, word16(0x1201), 0, -6},
        {"mode 1 while the mode is off", kEscSubMode, word16(0x1203), 0, -6},
        {"settings, 7 bytes", kEscSubSettings, Bytes().u32(8).u16(0x1301).u8(0).b, 2, -4},
        {"settings, size field 9", kEscSubSettings, Bytes().u32(9).u16(0x1301).u16(0).b, 2, -4},
        {"settings get, 1 byte out", kEscSubSettings, Bytes().u32(8).u16(0x1301).u16(0).b, 1, -4},
        {"settings get duplex", kEscSubSettings, Bytes().u32(8).u16(0x1301).u16(0).b, 2, 1},
        {"settings, unknown", kEscSubSettings, Bytes().u32(8).u16(0x1305).u16(0).b, 2, -3},
        {"settings, set pages per sheet 3", kEscSubSettings, Bytes().u32(8).u16(0x1304).u16(3).b, 0, -5},
        {"blob, 3 bytes", kEscSubBlob, {0, 0, 0}, 0, -4},
        {"blob, size field above its data", kEscSubBlob, Bytes().u32(5).u32(0).b, 0, -4},
        {"blob, size 0xFFFD", kEscSubBlob, Bytes().u32(0xFFFD).zeros(0xFFFD).b, 0, -4},
        {"blob, size 0xFFFFFFFF", kEscSubBlob, Bytes().u32(0xFFFFFFFF).b, 0, -4},
        {"blob, size 2", kEscSubBlob, Bytes().u32(2).u16(7).b, 0, -1},
        {"blob, size 0", kEscSubBlob, Bytes().u32(0).b, 0, 1},
        {"blob, size 0xFFFC", kEscSubBlob, Bytes().u32(0xFFFC).zeros(0xFFFC).b, 0, 1},
        {"page position, 40 bytes", 0x5001, word32(0), 40, -1},
        {"page position, 45 bytes", 0x5001, word32(0), 45, -1},
        {"page position", 0x5001, word32(0), 44, 1},
        {"page position, no input", 0x5001, none, 44, 1},
        {"get devmode, 5551", 0x5002, none, 5551, -1},
        {"get devmode", 0x5002, none, 5552, 1},
        {"set devmode, none", 0x5005, none, 0, -1},
        {"set devmode, 5551", 0x5005, std::vector<BYTE>(5551, 0), 0, -1},
        {"get job header data, 767", 0x5006, none, 767, -1},
        {"get job header data before any", 0x5006, none, 768, -1},
        {"set job header data, 767", 0x5007, std::vector<BYTE>(767, 0), 0, -1},
        {"set job header data", 0x5007, std::vector<BYTE>(768, 0), 0, 1},
        {"get job header data", 0x5006, none, 768, 1},
        {"fax query, 3", 0x5009, none, 3, 0},
        {"fax query", 0x5009, none, 4, 1},
        {"sides ended, 3", 0x500A, none, 3, -1},
        {"sides ended", 0x500A, none, 4, 1},
        {"set block, 5431", 0x500B, std::vector<BYTE>(5431, 0), 0, -1},
        {"get block, 5433", 0x500C, none, 5433, -1},
        {"get block", 0x500C, none, 5432, 1},
        {"sides with content, 3", 0x500D, none, 3, -1},
        {"sides with content", 0x500D, none, 4, 1},
        {"margins, 9", 0x5010, std::vector<BYTE>(9, 0), 0, -1},
        {"margins, 11", 0x5010, std::vector<BYTE>(11, 0), 0, -1},
        {"margins", 0x5010, std::vector<BYTE>(10, 0), 0, 1},
        {"ui present", 0x5020, word32(1), 0, 1},
        {"transfer, no input", 0x5021, none, 0, -1},
        {"transfer, 1 byte", 0x5021, {0}, 0, -1},
        {"transfer 2", 0x5021, word16(2), 0, -1},
        {"transfer end", 0x5021, word16(1), 0, 1},
        {"document name, none", 0x5023, none, 0, -1},
        {"document name, 1 byte", 0x5023, {'A'}, 0, -1},
        {"document name, one character", 0x5023, word16('A'), 0, 1},
        {"fax destinations, none", 0x5024, none, 0, 0},
        {"fax destinations", 0x5024, word32(0), 0, 1},
        {"header set, 19", 0x5025, std::vector<BYTE>(19, 0), 0, -1},
        {"header set, items beyond the input", 0x5025, Bytes().u32(1).u32(4).zeros(12).u32(0).b, 0, -1},
        {"header set, count x size wrapping 32 bits", 0x5025, Bytes().u32(0x10000).u32(0xFFF8).zeros(40).b, 0, -1},
        {"header set, empty", 0x5025, std::vector<BYTE>(20, 0), 0, 1},
        {"page mode state, 11", 0x5028, none, 11, -1},
        {"page mode state, 13", 0x5028, none, 13, -1},
        {"page mode state", 0x5028, none, 12, 1},
        {"set page mode state, 11", 0x5029, std::vector<BYTE>(11, 0), 0, -1},
        {"shared printer, 5", 0x502A, none, 5, -1},
        {"shared printer", 0x502A, none, 4, 1},
        {"warning shown, 3", 0x502B, {1, 0, 0}, 0, -1},
        {"warning shown", 0x502B, word32(1), 0, 1},
        {"host block, 2111", 0x502C, std::vector<BYTE>(2111, 0), 0, -1},
        {"host block", 0x502C, std::vector<BYTE>(2112, 0), 0, 1},
        {"blob A, none", 0x502D, none, 0, -1},
        {"blob A", 0x502D, {1, 2, 3}, 0, 1},
        {"blob C query, 1 byte", 0x502E, {0}, 4, -1},
        {"blob C query, no output", 0x502E, word16(0), 0, -1},
        {"blob C size, 3", 0x502E, word16(0), 3, -1},
        {"blob C size", 0x502E, word16(0), 4, 1},
        {"blob C, unknown sub-code", 0x502E, word16(2), 4, -1},
        {"blob B, none", 0x502F, none, 0, -1},
        {"blob B", 0x502F, {1}, 0, 1},
        {"extension state, 7", 0x5030, std::vector<BYTE>(7, 0), 0, -1},
        {"extension state", 0x5030, std::vector<BYTE>(8, 0), 0, 1},
        {"blob C, none", 0x5031, none, 0, -1},
        {"blob C", 0x5031, {9, 8, 7, 6, 5}, 0, 1},
        {"blob C data, wrong size", 0x502E, word16(1), 4, -1},
        {"blob C data", 0x502E, word16(1), 5, 1},
        {"job id, 3", 0x5043, none, 3, -1},
        {"job id", 0x5043, none, 4, 1},
        {"no-count word", 0x5044, word32(1), 4, 1},
        {"no-count word, odd input", 0x5044, {1}, 0, 1},
        {"region, none", 0x5100, none, 0, -1},
    };
    for (const Row& row : rows) {
        // The error code is checked after one kind of failure below and must come from that call.
        SetLastError(0);
        EXPECT_EQ(doc.esc(row.code, row.in, row.outSize), row.result) << row.what;
        if (row.result == 0 && row.code == 20) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << row.what;
        }
    }
}

// What the codes that succeed leave behind and hand out.
TEST_F(EscapeTest, QueriesHandOutWhatThePdevHolds)
{
    EscDoc doc(u"Esc Handout");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(doc.startDoc());
    // The buffer is larger than the answer: four bytes with the terminator are written, and the
    // fifth still holds the fill value.
    ASSERT_EQ(doc.esc(kEscGetTechnology, {}, 8), 1);
    EXPECT_EQ(std::vector<BYTE>(doc.out.begin(), doc.out.begin() + 5), (std::vector<BYTE>{'V', 'R', 'N', 0, 0xEE}));
    ASSERT_EQ(doc.esc(0x5043, {}, 4), 1);
    EXPECT_EQ(doc.outDword(), 41u) << "the job id StartDoc gave";
    // The counter the job stamp prints is written as 32 bits; the sender reads the low half.
    doc.pdev->jobState.counters.escapePageNumber = 0x1234;
    ASSERT_EQ(doc.esc(0x500D, {}, 6), 1);
    EXPECT_EQ(doc.outDword(), 0x1234u);
    EXPECT_EQ(doc.outWord(4), 0xEEEE) << "nothing past 4 bytes";
    doc.pdev->jobState.counters.sidesEnded = 3;
    ASSERT_EQ(doc.esc(0x500A, {}, 4), 1);
    EXPECT_EQ(doc.outDword(), 3u);
    ASSERT_EQ(doc.esc(kEscSubControl, Bytes().u32(8).u16(25989).u16(0).b, 6), 1);
    EXPECT_EQ(std::string(doc.out.begin(), doc.out.begin() + 4), "EPYQ");
    EXPECT_EQ(doc.outWord(4), 0xEEEE);

    // 0x5028 and 0x5029 carry the three fields of the sub-function state.
    ASSERT_EQ(doc.esc(0x5029, Bytes().u32(1).u32(1).u16(2).u16(0).b), 1);
    // Reads back 12 bytes: two 32-bit fields, a 16-bit one and a zero word after it. The whole
    // output is compared, so that last word has to be written and not left as fill.
    ASSERT_EQ(doc.esc(0x5028, {}, 12), 1);
    EXPECT_EQ(doc.out, Bytes().u32(1).u32(1).u16(2).u16(0).b);

    // The no-count word: the previous value out, the new one in.
    ASSERT_EQ(doc.esc(0x5044, word32(1), 4), 1);
    // The first exchange returns the initial 0 and stores 1; the second returns that 1 and stores
    // 0, which leaves the PDEV as it was.
    EXPECT_EQ(doc.outDword(), 0u);
    ASSERT_EQ(doc.esc(0x5044, word32(0), 4), 1);
    EXPECT_EQ(doc.outDword(), 1u);

    // The letter region takes the first byte of the sender's 16-bit value.
    const int region = util_IsLetterRegion(1);
    // Picks a region that differs from the current one, so that the change can be seen. The 3 put
    // into the high byte below must be ignored: with region 1, for instance, the escape gets
    // 0x0302 and sets 2.
    const WORD other = region == 1 ? 2 : 1;
    ASSERT_EQ(doc.esc(0x5100, Bytes().u16(WORD(other | 0x0300)).b), 1);
    EXPECT_EQ(util_IsLetterRegion(1), other);
    // The region is set without any PDEV, so it outlives this document and has to be put back for
    // later tests.
    util_SetLetterRegion(region);

    // Shared-printer query: with the user-interface library's mark 1 only before a job starts.
    ASSERT_EQ(doc.esc(0x502A, {}, 4), 1);
    EXPECT_EQ(doc.outDword(), 1u) << "without the mark: the job is started";
    // Code 0x5020 sets the mark, and it changes the meaning of the same query: the job is already
    // started, so the answer turns from 1 to 0.
    ASSERT_EQ(doc.esc(0x5020, word32(1)), 1);
    ASSERT_EQ(doc.esc(0x502A, {}, 4), 1);
    EXPECT_EQ(doc.outDword(), 0u);
}

// The blob query hands back blob C byte for byte, whichever escape wrote it last, and not blob A
// or B although they are of the same size.
TEST_F(EscapeTest, BlobQueryCopiesBlobCIntoTheCallersBuffer)
{
    // No document is started: blobs can be stored and read on a PDEV that has no job.
    EscDoc doc(u"Esc Blob Copy");
    ASSERT_TRUE(doc.ok());
    offerAll(doc.pdev);
    // Equal sizes leave the contents as the only way to tell the three apart. Blob C holds a zero
    // byte and an FF in its middle, so a copy that stopped at a terminator would be noticed.
    const std::vector<BYTE> a = {1, 2, 3, 4, 5}, b = {6, 7, 8, 9, 10}, c = {0x51, 0x00, 0xC3, 0xFF, 0x7E};
    ASSERT_EQ(doc.esc(0x502D, a), 1);
    ASSERT_EQ(doc.esc(0x502F, b), 1);
    ASSERT_EQ(doc.esc(0x5031, c), 1);
    // Sub-code 0 gives the size and sub-code 1 the data. The caller has to ask in that order,
    // because the data query accepts a buffer of exactly the stored size.
    ASSERT_EQ(doc.esc(0x502E, word16(0), 4), 1);
    EXPECT_EQ(doc.outDword(), c.size());
    ASSERT_EQ(doc.esc(0x502E, word16(1), ULONG(c.size())), 1);
    EXPECT_EQ(doc.out, c);
    // The data-blob sub-function replaces blob C: with another size, then of the same size (the
    // buffer written over in place).
    for (const std::vector<BYTE>& data : {std::vector<BYTE>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6},
                                          std::vector<BYTE>{0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69}}) {
        // The record is the 32-bit size followed by the data. The first set goes from 5 to 7
        // bytes, the second stays at 7 with other contents.
        ASSERT_EQ(doc.esc(0x1078, Bytes().u32(DWORD(data.size())).raw(data.data(), data.size()).b), 1);
        ASSERT_EQ(doc.esc(0x502E, word16(0), 4), 1);
        EXPECT_EQ(doc.outDword(), data.size());
        ASSERT_EQ(doc.esc(0x502E, word16(1), ULONG(data.size())), 1);
        EXPECT_EQ(doc.out, data);
    }
}

TEST_F(EscapeTest, SharedPrinterQueryWithoutAJob)
{
    EscDoc doc(u"Esc Shared");
    ASSERT_TRUE(doc.ok());
    // Without the mark and without a job the query fails, but it still writes a 0 to the output.
    // With the mark set below, the same state answers 1.
    EXPECT_EQ(doc.esc(0x502A, {}, 4), -1);
    EXPECT_EQ(doc.outDword(), 0u);
    ASSERT_EQ(doc.esc(0x5020, word32(1)), 1);
    EXPECT_EQ(doc.esc(0x502A, {}, 4), 1);
    EXPECT_EQ(doc.outDword(), 1u);
}

// Sends copy counts to a model with a limit and to one without. Three places are compared: the
// count handed back, the copies item of the DEVMODE and the PDEV's own count.
TEST_F(EscapeTest, SetCopyCountIsLimitedByTheModel)
{
    struct Row {
        const char* model;
        DWORD requested;
        DWORD answered;
        LONG dmCopies;
        bool pdevCount; // the PDEV's copy count follows
    };
    // With the limit of 999 a request of 5000 is cut to 999 in all three places; a request of 0
    // becomes 1 with either model.
    const Row rows[] = {
        {"pdevesc", 5000, 999, 999, true},
        {"pdevesc", 0, 1, 1, true},
        {"pdevesc", 3, 3, 3, true},
        // Without a limit the PDEV's count stays; dmCopies takes what fits its 16 bits.
        {"pdev", 40000, 40000, 32767, false},
        {"pdev", 0, 1, 1, false},
        {"pdev", 12, 12, 12, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        // The running letter gives each row a printer name of its own. The PDEV is new as well, so
        // no count is carried over from the row before.
        EscDoc doc(u"Esc Copies " + std::u16string(1, char16_t('a' + n++)), row.model);
        ASSERT_TRUE(doc.ok());
        // For the model without a limit the check is that the PDEV's count keeps this value,
        // whatever was requested.
        const DWORD before = doc.pdev->copyCount;
        ASSERT_EQ(doc.esc(kEscSetCopyCount, word32(row.requested), 4), 1) << row.model << " " << row.requested;
        EXPECT_EQ(doc.outDword(), row.answered) << row.model << " " << row.requested;
        EXPECT_EQ(doc.item(kIdCopies), row.dmCopies) << row.model << " " << row.requested;
        EXPECT_EQ(doc.pdev->copyCount, row.pdevCount ? row.answered : before) << row.model << " " << row.requested;
    }
    EscDoc refused(u"Esc Copies Refused");
    ASSERT_TRUE(refused.ok());
    // With item 1333 set the escape itself answers -1, in step with the support query, which then
    // reports 0 for code 17.
    refused.setItem(1333, 1);
    EXPECT_EQ(refused.esc(kEscSetCopyCount, word32(2), 4), -1);
}

TEST_F(EscapeTest, ModelFieldFiveOf255RefusesThePdev)
{
    ASSERT_TRUE(escapeModels());
    PdevPrinter printer(u"Esc Field Five", "pdevescno");
    DcDevmode dc(printer.handle);
    // The DEVMODE has to be good before the PDEV is tried; otherwise a null result could come from
    // an earlier step than the model's field 5.
    ASSERT_TRUE(dc.ok);
    ULONG caps[kGdiInfoMaxBytes / sizeof(ULONG) + 4];
    DEVINFO info{};
    EXPECT_EQ(pdev_EnablePdev(dc.devmode(), nullptr, 0, nullptr, sizeof caps, caps, sizeof info, &info, someDevice(),
                              nullptr, printer.handle),
              nullptr);
}

TEST_F(EscapeTest, StateStartsFromTheModelAndKeepsItsTransfers)
{
    EscDoc doc(u"Esc State");
    ASSERT_TRUE(doc.ok());
    // A reference to the live state and not a copy, so the checks after pdev_InitSubEscapeState()
    // see its effect.
    const SubEscapeState& s = doc.pdev->subEscapes;
    EXPECT_EQ(s.enabled, 0u);
    EXPECT_EQ(s.decomposerVersion, kDecomposerVersionLow) << "item 1332 is not set";
    EXPECT_EQ(s.modelFlag, 1u) << "field 5 is 2";
    for (SHORT o : s.overrides)
        EXPECT_EQ(o, -1);
    // The value before any mode was chosen; switching the mode on later sets it to 0.
    EXPECT_EQ(s.mode, 0xFFFF);
    // Marks one field that must survive a second initialisation and, on the next line, one that
    // must be reset by it. Were the counter reset, a transfer id already in use could be given out
    // again.
    doc.pdev->subEscapes.transferCounter = 77;
    doc.pdev->subEscapes.enabled = 1;
    ASSERT_EQ(pdev_InitSubEscapeState(doc.pdev), 0);
    EXPECT_EQ(s.transferCounter, 77) << "the transfer fields keep their values";
    EXPECT_EQ(s.enabled, 0u);
}

// The capability entries of sub-function 3, 18 bytes each: {size, escape, flags, value, value}.
TEST_F(EscapeTest, CapabilityEntriesOfTheSubFunctions)
{
    EscDoc doc(u"Esc Capability");
    ASSERT_TRUE(doc.ok());
    offerAll(doc.pdev);
    // The expected entry without its size field. The size is 18 for all of them: 4 + 2 + 4 + 4 + 4
    // bytes.
    struct Row {
        WORD id;
        WORD escape;
        DWORD flags;
        DWORD values[2];
    };
    const Row rows[] = {
        {0x1101, 0x1071, 0x0F, {0xFF00, 0xFF00}}, {0x1102, 0x1072, 0, {0, 0}}, {0x1103, 0x1073, 0x1F, {0, 0}},
        {0x1104, 0x1074, 0x31F, {0x8B, 0}},       {0x1105, 0x1075, 0, {0, 0}}, {0x1106, 0x1077, 0, {0, 0}},
        {0x1107, 0x1077, 0, {0, 0}},
    };
    // Asks for one entry with an output buffer of the exact size, since a larger or smaller one is
    // refused.
    auto entry = [&](WORD id) { return doc.esc(kEscSubControl, Bytes().u32(8).u16(3).u16(id).b, 18); };
    for (const Row& row : rows) {
        ASSERT_EQ(entry(row.id), 1) << std::hex << row.id;
        EXPECT_EQ(doc.out, Bytes().u32(18).u16(row.escape).u32(row.flags).u32(row.values[0]).u32(row.values[1]).b)
            << std::hex << row.id;
    }
    // 0x1104 without the item-4103 flag loses the bits 0x0C.
    doc.pdev->subEscapes.item4103Flag = 0;
    // The flags go from 0x31F to 0x313, which is 0x31F without 0x0C. The entry itself stays
    // available, unlike 0x1103 below, which is refused as a whole.
    ASSERT_EQ(entry(0x1104), 1);
    EXPECT_EQ(doc.out, Bytes().u32(18).u16(0x1074).u32(0x313).u32(0x8B).u32(0).b);
    // 0x1103 needs the trailer's last word 0, the model flag and item 5202 other than 1.
    doc.pdev->colourModeEnforced = 1;
    // From here one condition is broken, checked and restored before the next, so each -3 has a
    // single cause.
    EXPECT_EQ(entry(0x1103), -3);
    doc.pdev->colourModeEnforced = 0;
    doc.pdev->subEscapes.modelFlag = 0;
    EXPECT_EQ(entry(0x1103), -3);
    doc.pdev->subEscapes.modelFlag = 1;
    doc.setItem(5202, 1);
    EXPECT_EQ(entry(0x1103), -3);
    doc.setItem(5202, 0);
    // With every condition back in place the entry is offered again, which shows that the refusals
    // above left nothing behind.
    EXPECT_EQ(entry(0x1103), 1);
    // 0x1103 asks for the newer decomposer; a version out of range offers nothing.
    doc.pdev->subEscapes.decomposerVersion = kDecomposerVersionLow;
    EXPECT_EQ(entry(0x1103), -3);
    // The lower version takes away 0x1103 but leaves 0x1101; one past the higher version takes
    // away 0x1101 as well.
    EXPECT_EQ(entry(0x1101), 1);
    doc.pdev->subEscapes.decomposerVersion = kDecomposerVersionHigh + 1;
    EXPECT_EQ(entry(0x1101), -3);
    // Item 1333 refuses the pass-through data.
    doc.pdev->subEscapes.decomposerVersion = kDecomposerVersionHigh;
    doc.setItem(1333, 1);
    EXPECT_EQ(entry(0x1102), -3);
    // Item 1333 concerns 0x1102 alone of the two entries asked for; the settings entry remains.
    EXPECT_EQ(entry(0x1104), 1);
}

// No document is started in this test, since switching the mode on with one open gives -6.
TEST_F(EscapeTest, ModeNeedsNoOpenDocumentAndModeOn)
{
    EscDoc doc(u"Esc Mode");
    ASSERT_TRUE(doc.ok());
    offerAll(doc.pdev);
    SubEscapeState& s = doc.pdev->subEscapes;
    EXPECT_EQ(doc.esc(kEscSubMode, word16(0x1203)), -6) << "mode off";
    ASSERT_EQ(doc.esc(kEscSubMode, word16(0x1201)), 1);
    EXPECT_EQ(s.modeOn, 1u);
    EXPECT_EQ(s.mode, 0);
    // The request codes do not follow the order of the modes: 0x1203 selects 1, 0x1204 selects 2
    // and 0x1205 goes back to 0.
    for (auto [v, mode] : {std::pair{0x1203, 1}, std::pair{0x1204, 2}, std::pair{0x1205, 0}}) {
        ASSERT_EQ(doc.esc(kEscSubMode, word16(WORD(v))), 1);
        EXPECT_EQ(s.mode, mode);
    }
    ASSERT_EQ(doc.esc(kEscSubMode, word16(0x1202)), 1);
    EXPECT_EQ(s.modeOn, 0u);
    // Refused when the decomposer does not offer it.
    s.modelFlag = 0;
    // An escape that is not offered answers 0, whatever its argument, and not one of the negative
    // codes. Both the model flag and the enabling call are needed, so each is taken away in turn.
    EXPECT_EQ(doc.esc(kEscSubMode, word16(0x1201)), 0);
    s.modelFlag = 1;
    s.enabled = 0;
    EXPECT_EQ(doc.esc(kEscSubMode, word16(0x1201)), 0);
}

TEST_F(EscapeTest, DuplexAndPagesPerSheetGetAndSet)
{
    // Runs the same calls with the DEVMODE's duplex field bit set and then cleared. The second
    // pass shows which requests depend on it.
    for (bool duplexField : {true, false}) {
        EscDoc doc(duplexField ? u"Esc Duplex A" : u"Esc Duplex B");
        ASSERT_TRUE(doc.ok());
        offerAll(doc.pdev);
        const LONG fields = doc.item(kIdFields);
        doc.setItem(kIdFields, duplexField ? (fields | LONG(DM_DUPLEX)) : (fields & ~LONG(DM_DUPLEX)));
        auto call = [&](WORD function, WORD argument) {
            return doc.esc(kEscSubSettings, Bytes().u32(8).u16(function).u16(argument).b, 2);
        };
        // Points into the PDEV's state, so it follows each call. Element 5 holds the duplex
        // override, and -1 stands for no override.
        const SHORT* o = doc.pdev->subEscapes.overrides;
        EXPECT_EQ(call(0x1302, 0x1311), 1);
        EXPECT_EQ(o[5], 1);
        // Two-sided printing needs the duplex field. When it is refused with -6 the override keeps
        // the 1 from the call before; one-sided 0x1311 and the release 0x1314 work either way.
        EXPECT_EQ(call(0x1302, 0x1312), duplexField ? 1 : -6);
        EXPECT_EQ(o[5], duplexField ? 2 : 1);
        EXPECT_EQ(call(0x1302, 0x1313), duplexField ? 1 : -6);
        EXPECT_EQ(o[5], duplexField ? 3 : 1);
        EXPECT_EQ(call(0x1302, 0x1314), 1);
        EXPECT_EQ(o[5], -1);
        EXPECT_EQ(call(0x1302, 0x1315), -5);
        // Get duplex reads the DEVMODE.
        for (auto [duplex, answer] : {std::pair{1, 0x1311}, std::pair{2, 0x1312}, std::pair{3, 0x1313}}) {
            // Writes the DEVMODE directly while the override is -1. The answers 0x1311 to 0x1313
            // are 0x1310 plus the item's value; 0 fits none of them and gives -1.
            doc.setItem(kIdDuplex, duplex);
            ASSERT_EQ(call(0x1301, 0), 1);
            EXPECT_EQ(doc.outWord(), answer);
        }
        doc.setItem(kIdDuplex, 0);
        EXPECT_EQ(call(0x1301, 0), -1);
    }
    EscDoc doc(u"Esc Pages");
    ASSERT_TRUE(doc.ok());
    offerAll(doc.pdev);
    auto call = [&](WORD function, WORD argument) {
        return doc.esc(kEscSubSettings, Bytes().u32(8).u16(function).u16(argument).b, 2);
    };
    const SHORT* o = doc.pdev->subEscapes.overrides;
    struct Row {
        WORD n;
        SHORT item264;
    };
    // One call sets five overrides together. For 4 pages they become 4, 3, 1, -1, 0; the second is
    // 0 for one page, 1 for two and 3 from four pages on.
    for (const Row& row : {Row{1, 0}, Row{2, 1}, Row{4, 3}, Row{8, 3}, Row{16, 3}, Row{32, 3}}) {
        ASSERT_EQ(call(0x1304, row.n), 1) << row.n;
        EXPECT_EQ(std::vector<SHORT>(o, o + 5), (std::vector<SHORT>{SHORT(row.n), row.item264, 1, -1, 0})) << row.n;
    }
    EXPECT_EQ(call(0x1304, 64), -5);
    // An argument of 0 withdraws the page override and the four that were set with it.
    ASSERT_EQ(call(0x1304, 0), 1);
    EXPECT_EQ(std::vector<SHORT>(o, o + 5), (std::vector<SHORT>{-1, -1, -1, -1, -1}));
    doc.setItem(295, 4);
    ASSERT_EQ(call(0x1303, 0), 1);
    EXPECT_EQ(doc.outWord(), 4);
    // A count of 3 has no answer in the query. The poster item set next is looked at first: the
    // same 3 then gives 0 with success instead of -1.
    doc.setItem(295, 3);
    EXPECT_EQ(call(0x1303, 0), -1);
    doc.setItem(321, 1);
    ASSERT_EQ(call(0x1303, 0), 1);
    EXPECT_EQ(doc.outWord(), 0) << "poster";
}

// Applies overrides, changes one, applies again and restores. The second apply must not save the
// already overridden values as the originals, or the restore would bring back 4 pages per sheet
// instead of 1.
TEST_F(EscapeTest, OverridesAppliedTwiceThenWrittenBackLeaveTheDevmodeAsItWas)
{
    EscDoc doc(u"Esc Overrides");
    ASSERT_TRUE(doc.ok());
    SubEscapeState& s = doc.pdev->subEscapes;
    // In the order of the override array: elements 0, 1 and 2 go to items 295, 264 and 294, and
    // element 5 to duplex, as the checks below show.
    const SHORT overrides[kSubEscapeOverrides] = {4, 3, 1, 0, 0, 2};
    std::copy(std::begin(overrides), std::end(overrides), s.overrides);
    s.modeOn = 1;
    // Copies the whole DEVMODE before anything is applied, so that a change to a field no check
    // names is noticed too.
    std::vector<BYTE> before(doc.pdev->devmode, doc.pdev->devmode + DDM_DEVMODE_SIZE);
    ASSERT_EQ(pdev_ApplySubEscapeOverrides(doc.pdev->devmode, doc.pdev->printerData, &s), 0);
    EXPECT_EQ(doc.item(295), 4);
    EXPECT_EQ(doc.item(264), 3);
    EXPECT_EQ(doc.item(294), 1);
    EXPECT_EQ(doc.item(kIdDuplex), 2);
    EXPECT_EQ(doc.item(270), 0) << "mode on clears the colour mode";
    EXPECT_EQ(s.applied, 1u);
    s.overrides[0] = 8;
    ASSERT_EQ(pdev_ApplySubEscapeOverrides(doc.pdev->devmode, doc.pdev->printerData, &s), 0);
    EXPECT_EQ(doc.item(295), 8);
    pdev_RestoreSubEscapeOverrides(doc.pdev->devmode, doc.pdev->printerData, &s);
    EXPECT_EQ(s.applied, 0u);
    EXPECT_EQ(std::vector<BYTE>(doc.pdev->devmode, doc.pdev->devmode + DDM_DEVMODE_SIZE), before);
    // With the applied flag already cleared, a second restore must change nothing.
    pdev_RestoreSubEscapeOverrides(doc.pdev->devmode, doc.pdev->printerData, &s);
    EXPECT_EQ(std::vector<BYTE>(doc.pdev->devmode, doc.pdev->devmode + DDM_DEVMODE_SIZE), before);
}

// The overrides hold from the first drawing to the document's end: the job reads them, and the
// DEVMODE has its own values back afterwards.
TEST_F(EscapeTest, OverridesHoldForTheJobData)
{
    EscDoc doc(u"Esc Override Job");
    ASSERT_TRUE(doc.ok());
    offerAll(doc.pdev);
    ASSERT_TRUE(doc.startDoc());
    ASSERT_EQ(doc.esc(kEscSubSettings, Bytes().u32(8).u16(0x1304).u16(2).b), 1);
    // The overrides are applied by the first drawing, just before the job's settings are read, so
    // they have to be sent ahead of it.
    ASSERT_TRUE(doc.draw());
    EXPECT_EQ(doc.pdev->job.pagesPerSheet, 2);
    EXPECT_EQ(doc.item(295), 2);
    ASSERT_TRUE(pdev_SendPage(&doc.surface));
    ASSERT_TRUE(pdev_EndDoc(&doc.surface, 0));
    // Back to the 1 that EscDoc set: ending the document is what restores the DEVMODE.
    EXPECT_EQ(doc.item(295), 1);
    EXPECT_EQ(doc.pdev->subEscapes.applied, 0u);
}

// A command block of escape 0x1072 and its chunk, laid out as an application writes them.
struct ImageCall {
    EscapeCommandBlock block{};
    std::vector<BYTE> data;
    // Where the command block starts: right behind the 32-bit total size and the chunk header. A
    // larger offset would leave a gap, which bytes() fills with zeros.
    DWORD commandOffset = 4 + kEscapeChunkHeader;
    // 0 means that the data at hand is the entire transfer. A test that splits an image sets the
    // full length in each of its chunks.
    DWORD totalLength = 0;
    DWORD chunkOffset = 0;
    WORD transferId = 0;

    // A valid picture to start from: 4 x 2 pixels of 24 bits, drawn at twice their size at (10,
    // 20). Its data would be 4 x 2 x 3 = 24 bytes, which the tests supply in full or in parts.
    ImageCall()
    {
        block.header.size = sizeof(EscapeImageHeader);
        block.header.x = 10;
        block.header.y = 20;
        block.header.destinationWidth = 8;
        block.header.destinationHeight = 4;
        block.header.sourceWidth = 4;
        block.header.sourceHeight = 2;
        block.header.rop = kRopSourceCopy;
        block.bitmap.width = 4;
        block.bitmap.height = 2;
        block.bitmap.format = 5;
        block.bitmap.bitsPerPixel = 24;
    }
    // Writes total size, chunk header, command block and data. From the front the dwords are total
    // at 0, header size at 4, block offset at 8, whole length at 12, chunk offset at 16 and chunk
    // length at 20; the transfer id is the word at 24. Tests that corrupt a record rely on these
    // positions.
    std::vector<BYTE> bytes() const
    {
        Bytes b;
        const DWORD total = commandOffset + sizeof block + DWORD(data.size());
        b.u32(total).u32(kEscapeChunkHeader).u32(commandOffset).u32(totalLength != 0 ? totalLength : DWORD(data.size()));
        b.u32(chunkOffset).u32(DWORD(data.size())).u16(transferId);
        // The block offset must not be less than the 26 bytes written so far, because the
        // difference is unsigned.
        b.zeros(commandOffset - b.b.size());
        b.raw(&block, sizeof block);
        b.raw(data.data(), data.size());
        return b.b;
    }
};

// An open page, drawn on, ready for pass-through images.
class ImageEscapeTest : public EscapeTest {
protected:
    // Starts the document and draws once, so that images arrive on an open page. The recorder is
    // emptied last, which keeps the setup's own raster-operation and drawing calls out of
    // imageLines().
    void SetUp() override
    {
        EscapeTest::SetUp();
        doc = std::make_unique<EscDoc>(u"Esc Images");
        ASSERT_TRUE(doc->ok());
        offerAll(doc->pdev);
        ASSERT_TRUE(doc->startDoc());
        ASSERT_TRUE(doc->draw());
        Recorder::get().clear();
    }
    void TearDown() override { doc.reset(); }
    // Keeps the lines that start with one of the two calls an image makes; rfind() with position 0
    // tests the start of the line only. Other calls the page may need do not disturb the counts.
    std::vector<std::string> imageLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : Recorder::get().lines())
            if (line.rfind("HB_DrawImage", 0) == 0 || line.rfind("HB_SetRopMode", 0) == 0)
                out.push_back(line);
        return out;
    }
    std::unique_ptr<EscDoc> doc;
};

// Sends 24 bytes as 16 and 8. The first chunk opens the transfer and returns its id, the last one
// returns the same id and closes it, and the image is drawn once, at the end.
TEST_F(ImageEscapeTest, ChunksOfATransferReturnItsIdAndCloseIt)
{
    ImageCall first;
    first.data.assign(16, 0x11);
    first.totalLength = 24;
    const LONG id = doc->esc(kEscSubData, first.bytes());
    ASSERT_GT(id, 0);
    EXPECT_EQ(doc->pdev->subEscapes.openTransfer, id);
    EXPECT_TRUE(imageLines().size() == 1 && imageLines()[0] == "HB_SetRopMode 2 204") << "no image until its data is in";
    // A chunk at the wrong offset: -4, the transfer stays open.
    ImageCall wrong;
    // A continuation chunk: it brings data for the image already begun and no new picture.
    wrong.block.dataOnly = 1;
    wrong.data.assign(8, 0x22);
    wrong.totalLength = 24;
    // The first chunk ended at 16, so 12 would overlap it. Since the transfer stays open after the
    // refusal, the same chunk is accepted once its offset is put right.
    wrong.chunkOffset = 12;
    wrong.transferId = WORD(id);
    EXPECT_EQ(doc->esc(kEscSubData, wrong.bytes()), -4);
    EXPECT_EQ(doc->pdev->subEscapes.openTransfer, id);
    wrong.chunkOffset = 16;
    EXPECT_EQ(doc->esc(kEscSubData, wrong.bytes()), id);
    EXPECT_EQ(doc->pdev->subEscapes.openTransfer, 0);
    const std::vector<std::string> lines = imageLines();
    ASSERT_EQ(lines.size(), 2u);
    // 4 x 2 RGB pixels at (10, 20), twice their size: no mask, the image (1), RGB (4) of 8-bit
    // colours, no palette, 24 bits a pixel, 24 bytes: both chunks' data in order.
    EXPECT_EQ(lines[1], "HB_DrawImage 10 20 2 0 0 2 0 0 4 2 0 0 0 1 4 8 0 0 null 0 24 0 24 - "
                        "111111111111111111111111111111112222222222222222 0 nofile");
    // The page's colour is found, its set can no longer count colours.
    EXPECT_EQ(doc->pdev->jobState.pageColourState, 2u);
    EXPECT_EQ(doc->pdev->pageColours.active, 0);
}

// Covers how ids are given out and what a wrong id does. A wrong offset leaves the transfer open,
// as the test before shows, but a wrong id drops it.
TEST_F(ImageEscapeTest, TransferIdsAndTheirFaults)
{
    SubEscapeState& s = doc->pdev->subEscapes;
    ImageCall call;
    call.data.assign(24, 1);
    // Placed one step before the highest id, 0x3FFF, so that the next two transfers cross the
    // wrap. The counter skips 0, which stands for no open transfer.
    s.transferCounter = 0x3FFE;
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), 0x3FFF);
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), 1) << "after 0x3FFF the counter starts again at 1";
    // A first chunk must start at 0 with id 0.
    call.chunkOffset = 4;
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), -4);
    call.chunkOffset = 0;
    call.transferId = 5;
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), -4);
    // A chunk of another transfer drops the open one.
    call.transferId = 0;
    call.totalLength = 48;
    const LONG id = doc->esc(kEscSubData, call.bytes());
    // Half of the 48 bytes are still missing, so the transfer is open. Its id follows the 1 given
    // above: the two refused chunks used up no id.
    ASSERT_EQ(id, 2);
    call.block.dataOnly = 1;
    call.chunkOffset = 24;
    call.transferId = 9;
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), -4);
    EXPECT_EQ(s.openTransfer, 0);
    // More data than the transfer expects.
    EXPECT_EQ(pdev_TransferChunk(doc->pdev, EscapeChunk{22, 26, 10, 0, 11, 0}), 0);
    // Takes the id as it now stands, so that the next chunk is refused for its length and not for
    // its id.
    const WORD open = s.openTransfer;
    EXPECT_EQ(pdev_TransferChunk(doc->pdev, EscapeChunk{22, 26, 10, 0, 0xFFFFFFFF, open}), 0) << "no wrap";
}

// Every count, offset and length of the record is checked against the input: -4, nothing sent.
TEST_F(ImageEscapeTest, RecordsReachingPastTheirInputAreRefused)
{
    ImageCall call;
    call.data.assign(24, 1);
    const std::vector<BYTE> good = call.bytes();
    // Overwrites one 32-bit field of a valid record, so each row differs from it in one place. The
    // offsets used are 0 for the total, 8 for the command block and 20 for the chunk length.
    auto withDword = [&](size_t at, DWORD v) {
        std::vector<BYTE> b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Row {
        const char* what;
        std::vector<BYTE> in;
    };
    // Several rows miss by one byte: 25 is one less than the 26 bytes of total and chunk header,
    // and a chunk length of 25 is one more than the data. The values near 2^32 would wrap in a
    // 32-bit sum and then look small enough.
    const Row rows[] = {
        {"shorter than the chunk header", std::vector<BYTE>(good.begin(), good.begin() + 25)},
        {"total size above the input", withDword(0, DWORD(good.size() + 1))},
        {"total size below the chunk header", withDword(0, 25)},
        {"command block past the total", withDword(8, DWORD(good.size()) - 1103)},
        {"command block offset near 2^32", withDword(8, 0xFFFFFFF0)},
        {"chunk length past the total", withDword(20, 25)},
        {"chunk length near 2^32", withDword(20, 0xFFFFFFFF)},
        {"cut before its data ends", std::vector<BYTE>(good.begin(), good.end() - 1)},
    };
    for (const Row& row : rows) {
        std::vector<BYTE> in = row.in;
        if (in.size() >= 4 && std::string(row.what) == "cut before its data ends") {
            // Makes the total agree with the shortened input. Otherwise the record would be turned
            // down for its total, as in the second row, and the check on the data's end would not
            // be reached.
            const DWORD total = DWORD(in.size());
            std::memcpy(in.data(), &total, 4);
        }
        EXPECT_EQ(doc->esc(kEscSubData, in), -4) << row.what;
    }
    EXPECT_TRUE(imageLines().empty());
    EXPECT_EQ(doc->pdev->subEscapes.openTransfer, 0);
    // A ROP other than SRCCOPY, or the escape not offered: 0.
    call.block.header.rop = 0x660046;
    // The operation set above is SRCINVERT. The record itself is well formed, so the answer is 0
    // for an unsupported request and not -4 for a bad one.
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), 0);
    call.block.header.rop = kRopSourceCopy;
    doc->setItem(1333, 1);
    EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), 0);
}

// Starts from the valid picture and spoils one property per row. An answer of 251 could also be a
// transfer id, so the missing image lines are what proves the refusal.
TEST_F(ImageEscapeTest, BadImagesAnswer251AndSendNothing)
{
    struct Row {
        const char* what;
        std::function<void(ImageCall&)> change;
        LONG result;
    };
    // The sizes sit just past their limits: a palette of 257 entries, a bitmap one pixel wider or
    // taller than the source, 65281 bytes of data. A wrong format is the one case that answers -1.
    const Row rows[] = {
        {"rotation 45", [](ImageCall& c) { c.block.header.rotation = 45; }, 251},
        {"first reserved word", [](ImageCall& c) { c.block.header.reserved1 = 1; }, 251},
        {"second reserved word", [](ImageCall& c) { c.block.header.reserved2 = 1; }, 251},
        {"bitmap wider than the source", [](ImageCall& c) { c.block.bitmap.width = 5; }, 251},
        {"bitmap taller than the source", [](ImageCall& c) { c.block.bitmap.height = 3; }, 251},
        {"16 bits", [](ImageCall& c) { c.block.bitmap.bitsPerPixel = 16; }, 251},
        {"palette of 257", [](ImageCall& c) { c.block.bitmap.bitsPerPixel = 8, c.block.bitmap.paletteCount = 257; }, 251},
        {"65281 bytes of data", [](ImageCall& c) { c.data.assign(65281, 0); }, 251},
        {"format 3", [](ImageCall& c) { c.block.bitmap.format = 3; }, -1},
    };
    for (const Row& row : rows) {
        ImageCall call;
        call.data.assign(24, 1);
        row.change(call);
        EXPECT_EQ(doc->esc(kEscSubData, call.bytes()), row.result) << row.what;
        EXPECT_TRUE(imageLines().empty()) << row.what;
        // The chunk counted in its transfer before the image was refused: close it.
        doc->pdev->subEscapes.openTransfer = 0;
    }
}

// The placement matrix of each rotation, worked by hand for a 4 x 2 source drawn at 100 x 50:
// sx = 25, sy = 25. 90: (0, -sy, sx, 0, 0, 50); 180: (-sx, 0, 0, -sy, 100, 50);
// 270: (0, sy, -sx, 0, 100, 0).
TEST(EscapeImageHeader, PlacementByRotation)
{
    struct Row {
        WORD rotation;
        // In the order a, b, c, d, tx, ty, as they are gathered from the header below.
        float m[6];
    };
    const Row rows[] = {
        {0, {25, 0, 0, 25, 0, 0}},
        {90, {0, -25, 25, 0, 0, 50}},
        {180, {-25, 0, 0, -25, 100, 50}},
        {270, {0, 25, -25, 0, 100, 0}},
    };
    for (const Row& row : rows) {
        EscapeCommandBlock block{};
        block.header.destinationWidth = 100;
        block.header.destinationHeight = 50;
        block.header.sourceWidth = 4;
        block.header.sourceHeight = 2;
        block.header.rotation = row.rotation;
        block.bitmap.format = 5;
        block.bitmap.bitsPerPixel = 24;
        // Room for 256 entries of 3 bytes. The function is called directly with this buffer, so
        // neither a PDEV nor an escape record is needed here.
        BYTE palette[768];
        HbImageHeader h;
        pdev_EscapeImageHeaderFor(block, palette, &h);
        const float got[6] = {h.a, h.b, h.c, h.d, h.tx, h.ty};
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(got[i], row.m[i]) << row.rotation << " element " << i;
        EXPECT_EQ(h.colourSpace, 4);
        EXPECT_EQ(h.dataDepth, 24);
        // 4 x 2 pixels at 3 bytes each; the turn changes the matrix but not the amount of data.
        EXPECT_EQ(h.imageSize, 24u);
    }
    // A source of size 0 scales by 1.
    EscapeCommandBlock empty{};
    // A destination of 7 over a source of 0 has no scale, and the result must be 1 instead of a
    // division by zero.
    empty.header.destinationWidth = 7;
    empty.bitmap.format = 4;
    empty.bitmap.bitsPerPixel = 4;
    BYTE palette[768];
    HbImageHeader h;
    pdev_EscapeImageHeaderFor(empty, palette, &h);
    EXPECT_FLOAT_EQ(h.a, 1.0f);
    EXPECT_EQ(h.colourSpace, 5) << "format 4";
    EXPECT_EQ(h.colourDepth, 4);
}

TEST(EscapeImageHeader, EightBitPaletteOfCountZeroSends256RgbEntries)
{
    EscapeCommandBlock block{};
    block.header.sourceWidth = block.bitmap.width = 3;
    block.header.sourceHeight = block.bitmap.height = 1;
    block.bitmap.format = 5;
    block.bitmap.bitsPerPixel = 8;
    // Gives the three colours of an entry different courses, so that a swapped order shows. Entry
    // 0 goes out as red 255, green 1, blue 0; in entry 255 the green wraps from 256 to 0, giving
    // 0, 0, 255.
    for (int i = 0; i < 256; ++i) {
        block.bitmap.palette[i][0] = BYTE(i);       // blue
        block.bitmap.palette[i][1] = BYTE(i + 1);   // green
        block.bitmap.palette[i][2] = BYTE(255 - i); // red
    }
    BYTE palette[768];
    HbImageHeader h;
    pdev_EscapeImageHeaderFor(block, palette, &h);
    EXPECT_EQ(h.colourSpace, 11);
    EXPECT_EQ(h.paletteEntries, 256);
    EXPECT_EQ(h.paletteBytes, 768);
    // The header points into the caller's buffer, which therefore has to live as long as the
    // header is in use.
    EXPECT_EQ(h.palette, palette);
    EXPECT_EQ((std::vector<BYTE>(palette, palette + 6)), (std::vector<BYTE>{255, 1, 0, 254, 2, 1}));
    EXPECT_EQ((std::vector<BYTE>(palette + 765, palette + 768)), (std::vector<BYTE>{0, 0, 255}));
    block.bitmap.paletteCount = 2;
    // With a count of 2 the palette shrinks to 2 x 3 = 6 bytes. The image size is still 3, one
    // byte for each of the 3 pixels.
    pdev_EscapeImageHeaderFor(block, palette, &h);
    EXPECT_EQ(h.paletteEntries, 2);
    EXPECT_EQ(h.paletteBytes, 6);
    EXPECT_EQ(h.imageSize, 3u);
}

// The job stamp's record: parts taken when their first word is set, handed back unless their
// setting is -1; the document name from the job; the counter.
TEST_F(EscapeTest, JobHeaderDataRoundTrip)
{
    EscDoc doc(u"Esc Header Data");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(doc.startDoc());
    doc.pdev->jobState.counters.sidesEnded = 6;
    // The query answers -1 but fills the buffer all the same, so a caller that ignores the result
    // gets zeros and a counter.
    ASSERT_EQ(doc.esc(0x5006, {}, 768), -1);
    std::vector<BYTE> expected(768, 0);
    expected[730] = 6;
    EXPECT_EQ(doc.out, expected) << "without header data: all 0, the sides ended at 730";

    std::vector<BYTE> in(768, 0);
    const std::u16string user = u"Ann", owner = u"Own", date = u"2026";
    std::memcpy(in.data() + 16, user.data(), 6);
    std::memcpy(in.data() + 144, owner.data(), 6);
    // A name sent by the caller at 208. It must not come back: the reply carries the job's own
    // document name there.
    in[208] = 'X';
    std::memcpy(in.data() + 732, date.data(), 8);
    in[754] = 0; // part 5 not sent
    in[755] = 0;
    // A stray byte inside part 5, whose first word is 0. Since that word decides whether a part is
    // taken, the 9 must be missing from the reply.
    in[756] = 9;
    ASSERT_EQ(doc.esc(0x5007, in), 1);
    JobSettings& job = doc.pdev->job;
    job.jobAttributeFlag = 1;
    // One value for each of the six parts. The -1 in second place keeps the owner text out of the
    // reply although it was sent and stored.
    const SHORT values[6] = {3, -1, 5, 7, 9, 11};
    std::copy(std::begin(values), std::end(values), job.jobAttributeValues);
    // Once header data is present, offset 730 gives this counter. The sides ended are still 6, so
    // the 4 expected below shows which of the two was used.
    doc.pdev->jobState.counters.escapePageNumber = 4;
    ASSERT_EQ(doc.esc(0x5006, {}, 768), 1);
    std::vector<BYTE> want(768, 0);
    want[0] = 1;
    // The six settings follow as 16-bit values from offset 4 to 15, ahead of the first text at 16.
    for (int i = 0; i < 6; ++i)
        std::memcpy(want.data() + 4 + 2 * i, &values[i], 2);
    std::memcpy(want.data() + 16, user.data(), 6);
    const std::u16string name = u"Escapes";
    std::memcpy(want.data() + 208, name.data(), name.size() * 2);
    want[730] = 4;
    std::memcpy(want.data() + 732, date.data(), 8);
    EXPECT_EQ(doc.out, want) << "part 2's setting is -1; part 5 never came";
}

// Part 2 of the header data comes from a stored text when the printer-wide settings name one.
TEST_F(EscapeTest, JobHeaderDataOwnerTexts)
{
    struct Row {
        const char* what;
        const char* model;
        std::vector<std::pair<WORD, LONG>> items;
        const char16_t* expected;
    };
    // Item 5163 is the c of the titles and picks the pair of items that is looked at; the value 7
    // selects the stored text. In the models with the capability, 5165 or 5164 comes first: with
    // 5165 at 1 and 5178 at 7 the text of 5174 wins over that of 5150.
    const Row rows[] = {
        {"no stored text", "pdevesc", {}, u"Sent"},
        {"c 0, item 5127 is 7", "pdevesc", {{5163, 0}, {5127, 7}}, u"Text 5121"},
        {"c 1, item 5178 is 7", "pdevesc", {{5163, 1}, {5178, 7}}, u"Text 5150"},
        {"c 1, item 5127 is 7 only", "pdevesc", {{5163, 1}, {5127, 7}}, u"Sent"},
        {"capability, c 1, 5165", "pdevescown", {{5163, 1}, {5165, 1}, {5178, 7}}, u"Text 5174"},
        {"capability, c 1, 5178", "pdevescown", {{5163, 1}, {5178, 7}}, u"Text 5150"},
        {"capability, c 0, 5164", "pdevescown", {{5164, 1}, {5127, 7}}, u"Text 5174"},
        {"capability, c 0, 5127", "pdevescown", {{5127, 7}}, u"Text 5121"},
        {"capability, c 0, nothing", "pdevescown", {{5178, 7}}, u"Sent"},
    };
    int n = 0;
    for (const Row& row : rows) {
        EscDoc doc(u"Esc Owner " + std::u16string(1, char16_t('a' + n++)), row.model);
        ASSERT_TRUE(doc.ok());
        // Stores all three texts in every row, so the choice between them comes from the number
        // items alone.
        for (WORD id : {5121, 5150, 5174}) {
            const std::string digits = std::to_string(id);
            const std::u16string text = u"Text " + std::u16string(digits.begin(), digits.end());
            // A text travels as a pointer to it.
            LPCWSTR value = reinterpret_cast<LPCWSTR>(text.c_str());
            // The length is in bytes and includes the terminator: 9 characters of text make (9 +
            // 1) x 2 = 20.
            ASSERT_EQ(ddm_SetValue(id, doc.pdev->devmode, doc.pdev->printerData, 6, LONG((text.size() + 1) * 2),
                                   &value),
                      0)
                << id;
        }
        for (auto [id, value] : row.items)
            doc.setItem(id, value);
        std::vector<BYTE> in(768, 0);
        const std::u16string sent = u"Sent";
        std::memcpy(in.data() + 144, sent.data(), 8);
        ASSERT_EQ(doc.esc(0x5007, in), 1) << row.what;
        const auto* kept = static_cast<const BYTE*>(doc.pdev->jobHeaderData);
        ASSERT_NE(kept, nullptr);
        // Reads the 32 characters between offset 144 and the document name at 208 straight from
        // the stored record, then cuts them at the first terminator.
        std::u16string got(reinterpret_cast<const char16_t*>(kept + 144), 32);
        got.resize(got.find(u'\0'));
        EXPECT_EQ(got, row.expected) << row.what;
    }
}

TEST_F(EscapeTest, PageMarginsPreferTheDcRecordForItsPaper)
{
    EscDoc doc(u"Esc Margins");
    ASSERT_TRUE(doc.ok());
    // The record's paper is the second value, 13; the first, 9, belongs to another field. The
    // second call below sends paper 9 and gets its own margins, so the 9 here is not taken for a
    // match.
    doc.pdev->dcMargins = {9, 13, 11, 12, 13, 14};
    // Sends paper 13 with margins of 46. As the paper matches the DC's record, its margins 11, 12,
    // 13 and 14 replace those sent.
    ASSERT_EQ(doc.esc(0x5010, Bytes().u16(13).u16(46).u16(46).u16(46).u16(46).b), 1);
    const DdmPaperMargins& m = doc.pdev->pageMargins;
    EXPECT_EQ((std::vector<WORD>{m.paperId, m.left, m.right, m.top, m.bottom}),
              (std::vector<WORD>{13, 11, 12, 13, 14}));
    ASSERT_EQ(doc.esc(0x5010, Bytes().u16(9).u16(1).u16(2).u16(3).u16(4).b), 1);
    EXPECT_EQ((std::vector<WORD>{m.paperId, m.left, m.right, m.top, m.bottom}), (std::vector<WORD>{9, 1, 2, 3, 4}));
}

TEST_F(EscapeTest, DocumentNameStopsAtItsInput)
{
    EscDoc doc(u"Esc Name");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(doc.startDoc());
    // Three characters and no terminator: the name is those three.
    ASSERT_EQ(doc.esc(0x5023, Bytes().u16('a').u16('b').u16('c').b), 1);
    EXPECT_EQ(std::u16string(doc.pdev->job.documentName), u"abc");
    // 600 characters of two bytes each, without a terminator. The name keeps 259 of them, and
    // element 259 becomes the terminator.
    std::vector<BYTE> longName(600 * 2, 'z');
    ASSERT_EQ(doc.esc(0x5023, longName), 1);
    EXPECT_EQ(std::u16string(doc.pdev->job.documentName).size(), 259u);
    EXPECT_EQ(doc.pdev->job.documentName[259], 0);
}

// The document events' escapes in the sender's order: at STARTDOC before the job starts, then
// the push after it; the push repeated after a first drawing finds the settings locked until the
// bracket ends.
TEST_F(EscapeTest, DocumentEventsInTheSendersOrder)
{
    EscDoc doc(u"Esc Events");
    ASSERT_TRUE(doc.ok());
    // STARTDOC: 0x5020, 0x5002, 0x5028, 0x502E (size, then no data for size 0), 0x5009, 0x5005.
    ASSERT_EQ(doc.esc(0x5020, word32(1)), 1);
    ASSERT_EQ(doc.esc(0x5002, {}, DDM_DEVMODE_SIZE), 1);
    // The DEVMODE handed out is kept and sent back unchanged by 0x5005 below, as a sender does
    // when nothing was edited.
    std::vector<BYTE> devmode = doc.out;
    ASSERT_EQ(doc.esc(0x5028, {}, 12), 1);
    ASSERT_EQ(doc.esc(0x502E, word16(0), 4), 1);
    EXPECT_EQ(doc.outDword(), 0u);
    ASSERT_EQ(doc.esc(0x5009, {}, 4), 1);
    EXPECT_EQ(doc.outDword(), 0u);
    ASSERT_EQ(doc.esc(0x5005, devmode), 1);
    ASSERT_TRUE(doc.startDoc());

    // The push.
    auto push = [&](WORD copies, const std::u16string& name, BYTE hostByte) {
        // Sends the thirteen escapes of a push and collects their answers. The copies, the name
        // and the host byte mark what each push carries, so the checks can tell whether the first
        // or the second one is in force.
        std::vector<LONG> answers;
        answers.push_back(doc.esc(0x5002, {}, DDM_DEVMODE_SIZE));
        std::vector<BYTE> dm = doc.out;
        ddm_SetItemNumber(kIdCopies, dm.data(), nullptr, copies);
        answers.push_back(doc.esc(0x5009, {}, 4));
        // Opens the bracket. After a drawing this sets the lock that makes the settings below be
        // ignored; the last escape of the push releases it.
        answers.push_back(doc.esc(0x5021, word16(0)));
        // Sends the region already in force, so the process-wide value does not change.
        answers.push_back(doc.esc(0x5100, word16(WORD(util_IsLetterRegion(1)))));
        Bytes nameBytes;
        nameBytes.raw(name.data(), name.size() * 2).zeros(522 - name.size() * 2);
        answers.push_back(doc.esc(0x5023, nameBytes.b));
        answers.push_back(doc.esc(0x5005, dm));
        std::vector<BYTE> block(doc.pdev->printerData, doc.pdev->printerData + DDM_PRINTERDATA_SIZE);
        block[5000] = hostByte;
        answers.push_back(doc.esc(0x500B, block));
        std::vector<BYTE> stamp(768, 0);
        stamp[16] = hostByte;
        answers.push_back(doc.esc(0x5007, stamp));
        answers.push_back(doc.esc(0x5029, Bytes().u32(0).u32(0).u16(0xFFFF).u16(0).b));
        answers.push_back(doc.esc(0x502B, word32(hostByte)));
        // A set of one destination, item size 8 ({length 4, "HDR1"}), arrays at 28 and 32.
        answers.push_back(doc.esc(0x5025, Bytes().u32(1).u32(8).u32(20).u32(28).u32(32).u32(4).u8('H').u8('D')
                                              .u8('R').u8(hostByte).u32(0).u32(0).b));
        std::vector<BYTE> host(2112, 0);
        host[0] = hostByte;
        answers.push_back(doc.esc(0x502C, host));
        answers.push_back(doc.esc(0x5021, word16(1)));
        return answers;
    };
    const std::vector<LONG> allOnes(13, 1);
    EXPECT_EQ(push(3, u"First", 'a'), allOnes);
    EXPECT_EQ(doc.item(kIdCopies), 3);
    EXPECT_EQ(std::u16string(doc.pdev->job.documentName), u"First");
    EXPECT_EQ(doc.pdev->printerData[5000], 'a');
    EXPECT_EQ(static_cast<const BYTE*>(doc.pdev->jobHeaderData)[16], 'a');
    EXPECT_EQ(doc.pdev->fax.coverSheetValue, DWORD('a'));
    // In the stored set the item starts at offset 32, where the record sent had it at 20. Its byte
    // 7, behind the 4-byte length and the letters HDR, is the host byte.
    const auto* set = static_cast<const JobHeaderSet*>(doc.pdev->jobHeaderSet);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(set)[32 + 7], 'a') << "kept as sent";
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&doc.pdev->host)[0], 'a');
    // The job had started but nothing was drawn, so the bracket took no lock and the settings went
    // in.
    EXPECT_EQ(doc.pdev->jobState.transferLock, 0u);

    // After a first drawing the settings-carrying escapes change nothing while the bracket is open;
    // the others still do.
    ASSERT_TRUE(doc.draw());
    const LONG copiesBefore = doc.item(kIdCopies);
    // The answers are still all 1: the sender is not told that the locked settings were left as
    // they were. The checks below separate what stayed from what was taken.
    EXPECT_EQ(push(5, u"Second", 'b'), allOnes);
    EXPECT_EQ(doc.item(kIdCopies), copiesBefore);
    EXPECT_EQ(std::u16string(doc.pdev->job.documentName), u"First");
    EXPECT_EQ(doc.pdev->printerData[5000], 'a');
    EXPECT_EQ(static_cast<const BYTE*>(doc.pdev->jobHeaderData)[16], 'a');
    EXPECT_EQ(reinterpret_cast<const BYTE*>(doc.pdev->jobHeaderSet)[32 + 7], 'a');
    EXPECT_EQ(doc.pdev->fax.coverSheetValue, DWORD('b'));
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&doc.pdev->host)[0], 'b');
    // Inside the bracket the blobs are refused; after it the lock is gone.
    ASSERT_EQ(doc.esc(0x5021, word16(0)), 1);
    EXPECT_EQ(doc.pdev->jobState.transferLock, 1u);
    EXPECT_EQ(doc.esc(0x5031, {1, 2}), -1);
    // An all-zero DEVMODE is accepted and ignored. If it were stored, the copy count read next
    // would change.
    EXPECT_EQ(doc.esc(0x5005, std::vector<BYTE>(DDM_DEVMODE_SIZE, 0)), 1);
    EXPECT_EQ(doc.item(kIdCopies), copiesBefore);
    ASSERT_EQ(doc.esc(0x5021, word16(1)), 1);
    EXPECT_EQ(doc.esc(0x5031, {1, 2}), 1);
    ASSERT_EQ(doc.esc(0x502E, word16(0), 4), 1);
    EXPECT_EQ(doc.outDword(), 2u);
    std::vector<BYTE> dm(doc.pdev->devmode, doc.pdev->devmode + DDM_DEVMODE_SIZE);
    ddm_SetItemNumber(kIdCopies, dm.data(), nullptr, 9);
    EXPECT_EQ(doc.esc(0x5005, dm), 1);
    // A finished bracket opens the settings again, even on a page that already has a drawing.
    EXPECT_EQ(doc.item(kIdCopies), 9);
}

TEST_F(EscapeTest, TransferBracketLocksBeforeTheJobStarts)
{
    // The third state of the lock: it is taken with no job and with a drawn page, but not between
    // the job's start and its first drawing, as the events test shows.
    EscDoc doc(u"Esc Lock");
    ASSERT_TRUE(doc.ok());
    ASSERT_EQ(doc.esc(0x5021, word16(0)), 1);
    EXPECT_EQ(doc.pdev->jobState.transferLock, 1u) << "no job started";
    EXPECT_EQ(doc.esc(0x502D, {1}), -1);
    ASSERT_EQ(doc.esc(0x5021, word16(1)), 1);
    EXPECT_EQ(doc.esc(0x502D, {1}), 1);
}

// The page-position query, worked by hand for each case: n logical pages counted, s sides ended,
// p pages per sheet.
TEST_F(EscapeTest, PagePositionFields)
{
    EscDoc doc(u"Esc Position");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(doc.startDoc());
    ASSERT_TRUE(doc.draw());
    PdevState* pdev = doc.pdev;
    // The rows write directly into the job and its state. Both are saved here and put back before
    // each row, so no row inherits the fields of another.
    const JobSettings saved = pdev->job;
    const JobState savedState = pdev->jobState;
    struct Row {
        const char* what;
        DWORD a;
        WORD n, s, p;
        bool pageOpen, drawn, kindA, kindB, skipBlank, firstOnly, headerFlag;
        // The answers in output order: the sheet overlay is due, the page overlay is due, the
        // header data is due.
        DWORD expected[3];
    };
    const Row rows[] = {
        // a = 0, p = 1: n' = 1 completes the side; A overlay on the first side; B overlay on page 1.
        {"end page, side complete, A and B", 0, 0, 0, 1, true, true, true, true, false, false, false, {1, 1, 0}},
        {"end page, no drawing", 0, 0, 0, 1, true, false, true, true, false, false, false, {0, 1, 0}},
        {"end page, no overlay", 0, 0, 0, 1, true, true, false, false, false, false, false, {0, 0, 0}},
        {"end page, header data", 0, 0, 0, 1, true, true, false, false, false, false, true, {0, 0, 1}},
        // p = 2, n = 0: n' = 1 leaves the side open: the sheet overlay is not due yet.
        {"end page, side open", 0, 0, 0, 2, true, true, true, true, false, false, false, {0, 1, 0}},
        // Item 1286: only the first page and the first side.
        {"first only, second page", 0, 1, 1, 1, true, true, true, true, false, true, false, {0, 0, 0}},
        {"first only, first page", 0, 0, 0, 1, true, true, true, true, false, true, false, {1, 1, 0}},
        // Skip blank pages with no page open: the side does not end here.
        {"skip blank, no page", 0, 0, 0, 1, false, true, true, true, true, false, false, {0, 0, 0}},
        // a = 1 (document end): the side is complete when n mod p = 0; field 0 is its opposite.
        {"end doc, side complete", 1, 2, 1, 2, true, true, true, true, false, false, false, {0, 0, 0}},
        {"end doc, side open", 1, 1, 0, 2, true, true, true, true, false, false, false, {1, 0, 0}},
    };
    for (const Row& row : rows) {
        pdev->job = saved;
        pdev->jobState = savedState;
        JobState& st = pdev->jobState;
        // The started, data and side flags are common to all rows; without an open side the query
        // returns zeros and the other fields would not be tested.
        st.jobFlags = kJobStarted | kJobDataStarted | kJobSideOpen | (row.pageOpen ? kJobPageOpen : 0) |
                      (row.drawn ? kJobDrawn : 0);
        st.counters.logicalPages = row.n;
        st.counters.sidesEnded = row.s;
        pdev->job.pagesPerSheet = row.p;
        pdev->job.overlayPair = row.kindA;
        pdev->job.overlaySecond = row.kindB;
        pdev->job.skipBlankPages = row.skipBlank;
        pdev->job.overlayValues[0] = row.firstOnly;
        pdev->job.jobAttributeFlag = row.headerFlag;
        ASSERT_EQ(doc.esc(0x5001, word32(row.a), 44), 1) << row.what;
        EXPECT_EQ((std::vector<DWORD>{doc.outDword(0), doc.outDword(4), doc.outDword(8)}),
                  (std::vector<DWORD>(row.expected, row.expected + 3)))
            << row.what;
    }
    pdev->job = saved;
    pdev->jobState = savedState;
    pdev->job.pagesPerSheet = 0;
    // The side is judged by a remainder over the pages per sheet, so a 0 there has to be refused
    // before any division.
    EXPECT_EQ(doc.esc(0x5001, word32(0), 44), -1) << "no pages per sheet";
    pdev->job.pagesPerSheet = 1;
    // The boxes: A4 of the test model at 600 dpi, printable from (40, 50) to (2040, 2900) tenths.
    ASSERT_EQ(doc.esc(0x5001, word32(0), 44), 1);
    float box[8];
    // The eight floats follow the three dwords: 12 + 8 x 4 = 44 bytes, two boxes of four edges
    // each.
    std::memcpy(box, doc.out.data() + 12, sizeof box);
    const LONG dpi = 600;
    auto dots = [&](DWORD units) { return float(pdev_UnitsToDots(LONG(units), dpi)); };
    EXPECT_EQ(box[0], dots(pdev->requested.left));
    EXPECT_EQ(box[3], dots(pdev->requested.bottom));
    EXPECT_EQ(box[4], dots(pdev->effective.left));
    EXPECT_EQ(box[7], dots(pdev->effective.bottom));
    // Guards against boxes of zeros, for which the comparisons above could hold without proving
    // anything.
    EXPECT_GT(box[2], box[0]);
    // The header-data flag of a booklet moves the first box inward by the physical margins.
    pdev->job.bookletJobAttributes = 1;
    // 254 tenths of a millimetre are one inch, 600 dots at this resolution, and 127 are 300. The
    // left edge therefore grows by 600 and the bottom edge shrinks by 300.
    pdev->layout.physical.left = 254;
    pdev->layout.physical.bottom = 127;
    ASSERT_EQ(doc.esc(0x5001, word32(0), 44), 1);
    float moved[8];
    std::memcpy(moved, doc.out.data() + 12, sizeof moved);
    EXPECT_EQ(moved[0], box[0] + 600);
    EXPECT_EQ(moved[3], box[3] - 300);
    pdev->job.bookletJobAttributes = 0;
    // On a landscape sheet the second box is given top, left, bottom, right.
    const LayoutRecord layout = pdev->layout;
    pdev->layout.turnedCells = 1; // turned cells on a portrait orientation: a landscape sheet
    pdev->layout.landscapeOrientation = 0;
    ASSERT_TRUE(imp_SheetIsLandscape(&pdev->layout, false));
    ASSERT_EQ(doc.esc(0x5001, word32(0), 44), 1);
    float turned[8];
    std::memcpy(turned, doc.out.data() + 12, sizeof turned);
    // Compared with the upright box, the first two edges change places and so do the last two.
    EXPECT_EQ(turned[4], box[5]);
    EXPECT_EQ(turned[5], box[4]);
    EXPECT_EQ(turned[6], box[7]);
    EXPECT_EQ(turned[7], box[6]);
    pdev->layout = layout;
    // Outside an open side every field is 0.
    pdev->jobState.jobFlags = kJobStarted;
    ASSERT_EQ(doc.esc(0x5001, word32(0), 44), 1);
    EXPECT_EQ(doc.out, std::vector<BYTE>(44, 0));
    // Puts the real state back before EscDoc's destructor ends the document, which reads these
    // flags and counts.
    pdev->job = saved;
    pdev->jobState = savedState;
}

// 0x5004's offsets are signed: a repetition up or left of the first stays on the page.
TEST_F(EscapeTest, PageTransformReadsItsOffsetsSigned)
{
    EscDoc doc(u"Esc Transform");
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(doc.startDoc());
    ASSERT_TRUE(doc.draw());
    // Drops the calls made by the first drawing, so the counts below belong to the escape.
    Recorder::get().clear();
    // -10 travels as 0xFFFFFFF6. Read as unsigned it would be an offset of more than four thousand
    // million and push the page's contents off the paper.
    EXPECT_EQ(doc.esc(0x5004, Bytes().u32(DWORD(-10)).u32(DWORD(-10)).b), 1);
    EXPECT_EQ(Recorder::get().count("HB_SetAxis"), 1u);
    EXPECT_EQ(Recorder::get().count("HB_InitClip"), 1u);
    EXPECT_EQ(doc.esc(0x5004, word32(3)), 1) << "without 8 bytes nothing happens";
    // The count is still 1, so the 4-byte call answered success without touching the axis.
    EXPECT_EQ(Recorder::get().count("HB_SetAxis"), 1u);
}

}

namespace {

// The margins the page-margins escape sent reach the physical paper head at the first drawing
// when custom margins are set, unless they leave no room on the paper.
TEST_F(EscapeTest, SentMarginsReachThePhysicalPaperHead)
{
    struct Row {
        const char* what;
        bool custom;
        WORD margins[4]; // left, right, top, bottom
        bool taken;
    };
    // The paper is 2100 tenths of a millimetre wide, and 1100 + 1000 uses up all of it. Such
    // margins are dropped, just as they are when custom margins are off.
    const Row rows[] = {
        {"custom margins", true, {100, 110, 120, 130}, true},
        {"wider than the paper", true, {1100, 1000, 120, 130}, false},
        {"custom margins off", false, {100, 110, 120, 130}, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        EscDoc doc(u"Esc Head " + std::u16string(1, char16_t('a' + n++)), "pdevesc", [&](DcDevmode& dc) {
            // Item 387 switches custom margins. It has to be in the DEVMODE before the PDEV is
            // made, so it goes through the settings function.
            ddm_SetItemNumber(387, dc.bytes.data(), nullptr, row.custom ? 1 : 0);
        });
        ASSERT_TRUE(doc.ok());
        ASSERT_TRUE(doc.startDoc());
        const WORD* m = row.margins;
        ASSERT_EQ(doc.esc(0x5010, Bytes().u16(9).u16(m[0]).u16(m[1]).u16(m[2]).u16(m[3]).b), 1);
        // The margins sent are kept in the PDEV until the first drawing lays out the paper, so the
        // paper head can be checked only after it.
        ASSERT_TRUE(doc.draw()) << row.what;
        const PaperHead& h = doc.pdev->layout.physical;
        EXPECT_EQ(h.paperId, 9) << row.what;
        // When the margins were not taken, the head must show those that follow from the printable
        // area: the offset on the left and top, and what remains of the paper beyond the printable
        // part on the right and bottom.
        const std::vector<WORD> got = {h.left, h.right, h.top, h.bottom};
        if (row.taken)
            EXPECT_EQ(got, (std::vector<WORD>(m, m + 4))) << row.what;
        else
            EXPECT_EQ(got, (std::vector<WORD>{h.offsetX, WORD(h.width - h.printableWidth - h.offsetX), h.offsetY,
                                              WORD(h.height - h.offsetY - h.printableHeight)}))
                << row.what;
    }
}

}
