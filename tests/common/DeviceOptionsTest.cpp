// The device-option list of a model whose merge policy turns the form database on: the model's
// papers bound to spooler forms, then the other forms that fit the custom size range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DddModels.h"
#include "Memory.h"
#include "PaperPrinter.h"
#include "PrinterFixture.h"
#include "ddm_DeviceOptions.h"
#include "ddm_OptionList.h"
#include "ddm_Value.h"
#include "optm_Stubs.h"
#include "support/PaperModel.h"

namespace {

// The paper model under another name with room for `room` entries.
std::string roomModel(const std::string& name, int room)
{
    std::string text = paperModelNamed(name);
    // Replaces the first match and leaves the text alone when there is none, so a changed field 41
    // line in the paper model would silently keep that model's own room.
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("field 41 12", "field 41 " + std::to_string(room));
    return text;
}

// Owns one seeded printer, its open handle and its driver context for the length of a scope.
// Member order matters: prepare() runs while context is being initialised and writes cfgName and
// handle, so both have to be declared, and so initialised, before context.
struct RoomPrinter {
    std::string cfgName; // set before the printer is opened
    HANDLE handle = nullptr;
    Context context;
    std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
    // The default configuration turns the form database on; a test passes another text to leave it
    // off.
    RoomPrinter(const std::string& name, int room, bool withForms = true,
                const std::string& cfg = "[DME,1]\r\nformdb.mode=1\r\n")
        : context(prepare(name, room, withForms, cfg))
    {
        // The buffer starts zeroed, which leaves item 5201 off, so the item is switched on here.
        // This comes after the context is open, because prepare() has no use for the printer data.
        ddm_SetItemNumber(5201, nullptr, printerData.data(), 1);
    }
    ~RoomPrinter()
    {
        // Closed by hand so that the context goes before the printer handle. The pointer is then
        // cleared because the member's own destructor runs after this body and must not meet the
        // closed context.
        ddm_CloseContext(context.context);
        context.context = nullptr;
        ClosePrinter(handle);
        removeCfg(cfgName);
    }
    // Sets up everything a context reads when it opens: the compiled model, the configuration
    // file, and the printer with its forms. The handle is both stored for the destructor and
    // returned to initialise context.
    HANDLE prepare(const std::string& name, int room, bool withForms, const std::string& cfg)
    {
        std::string error;
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void and
        // this one returns the handle.
        EXPECT_TRUE(DddModels::get().compile(roomModel(name, room), &error)) << error;
        cfgName = name + "2.cfg";
        writeCfg(cfgName, cfg);
        // Widens char by char, which is right for plain ASCII model names.
        const std::u16string printerName(name.begin(), name.end());
        PltPrinter p;
        p.name = printerName + u" seeded";
        p.driverName = u"Zeph Driver";
        p.dataFile = DddModels::get().path(name + ".ddd");
        if (withForms)
            p.forms = paperForms();
        PLT_AddPrinter(p);
        // OpenPrinterW takes a non-const string, hence the writable copy.
        std::u16string copy = p.name;
        OpenPrinterW(copy.data(), &handle, nullptr);
        return handle;
    }
};

}  // namespace

TEST(DeviceOptionsTest, ModelPapersComeFirstThenTheFormsInsideTheCustomRange)
{
    // Counted before the printer exists and compared after its scope ends, so a list that survives
    // the context's close shows up as a difference.
    const long blocks = PLT_LiveGlobalBlocks();
    {
        RoomPrinter r("room40", 40);
        DdmContext* c = r.context.context;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(ddm_DeviceOptionsEnabled(c, r.printerData.data()), 1);
        ASSERT_EQ(ddm_BuildDeviceOptions(r.handle, c, r.printerData.data()), kDdmDoOk);
        ASSERT_EQ(ddm_HasDeviceOptions(c), 1);
        LONG count = 0;
        // Kind 1 counts the model's papers and kind 2 the added forms; kind 3 is their sum, 6 + 11
        // = 17, and kind 4 leaves out the custom entry, giving 16.
        struct { int kind; LONG count; } counts[] = {{1, 6}, {2, 11}, {3, 17}, {4, 16}};
        for (const auto& k : counts) {
            ASSERT_EQ(ddm_CountDeviceOptions(c, &count, k.kind), kDdmDoOk);
            EXPECT_EQ(count, k.count) << k.kind;
        }
        EXPECT_EQ(ddm_CountDeviceOptions(c, &count, 5), kDdmDoBad);

        // Model papers: Letter, Letter Small, A4, B5 by their built-in forms, the custom size on
        // no form, the user size by its name (form 18). Added: Tabloid ... "Max" (equal to the
        // maximum), "My B5" and "Odd"; "Above" lies past the maximum, "User size" is a model name.
        const WORD forms[17] = {1, 2, 9, 13, 0, 18, 3, 5, 6, 7, 8, 10, 11, 12, 14, 16, 17};
        // Added forms are numbered upwards from 512 in list order, whatever their form number:
        // form 3 becomes paper 512 and form 17, the eleventh, becomes 522.
        const WORD papers[17] = {1, 2, 9, 13, 256, 262, 512, 513, 514, 515, 516, 517, 518, 519, 520, 521, 522};
        for (LONG i = 0; i < 17; ++i) {
            // 0xFFFF occurs in neither table, so an output that was not written fails the
            // comparison.
            WORD form = 0xFFFF;
            WORD paper = 0xFFFF;
            ASSERT_EQ(ddm_GetDeviceOptionAt(c, i, 2, &form), kDdmDoOk);
            ASSERT_EQ(ddm_GetDeviceOptionAt(c, i, 1, &paper), kDdmDoOk);
            EXPECT_EQ(form, forms[i]) << i;
            EXPECT_EQ(paper, papers[i]) << i;
        }
        EXPECT_EQ(ddm_GetDeviceOptionAt(c, 17, 1, &count), kDdmDoNoMatch);

        // The first number names the field searched and the second the field returned: 1 is the
        // paper number, 3 the name and 4 the size. The size comes packed with the width in the low
        // half and the length in the high half.
        WORD key = 512;
        ULONGLONG packed = 0;
        ASSERT_EQ(ddm_FindDeviceOption(c, 1, &key, 4, &packed), kDdmDoOk);
        EXPECT_EQ(packed, (ULONGLONG(4318) << 32) | 2794); // Tabloid, tenths of a millimetre
        LPCWSTR name = nullptr;
        ASSERT_EQ(ddm_FindDeviceOption(c, 1, &key, 3, &name), kDdmDoOk);
        EXPECT_EQ(text(name), u"Tabloid");
        // A name key is passed as the string itself, not as a pointer to a variable. "Max" is
        // entry 14, the ninth added form, so its paper number is 512 + 8 = 520.
        EXPECT_EQ(ddm_FindDeviceOption(c, 3, u"Max", 1, &key), kDdmDoOk);
        EXPECT_EQ(key, 520);
        EXPECT_EQ(ddm_FindDeviceOption(c, 3, u"Above", 1, &key), kDdmDoNoMatch);
        // A prefix of "Max" finds nothing: the whole name has to match.
        EXPECT_EQ(ddm_FindDeviceOption(c, 3, u"Ma", 1, &key), kDdmDoNoMatch);

        // The custom entry: the default paper's size (A4) and margins 10/20 and 30/40.
        LONG size[2], printable[2], leftBottom[2], rightTop[2];
        // The printable area is the size less both margins: 2100 - 10 - 30 = 2060 across and 2970
        // - 20 - 40 = 2910 down.
        ASSERT_EQ(ddm_GetDeviceOptionMargins(c, 256, size, printable, leftBottom, rightTop), kDdmDoOk);
        EXPECT_EQ(std::vector<LONG>({size[0], size[1], printable[0], printable[1]}),
                  std::vector<LONG>({2100, 2970, 2060, 2910}));
        EXPECT_EQ(std::vector<LONG>({leftBottom[0], leftBottom[1], rightTop[0], rightTop[1]}),
                  std::vector<LONG>({10, 20, 30, 40}));

        void* array = nullptr;
        DWORD bytes = 0;
        void* custom = nullptr;
        // With the flag at 0 the custom entry is skipped, so the user size, 262, moves up from
        // index 4 to the fifth place's slot in the array. The caller frees the array.
        ASSERT_EQ(ddm_ListDeviceOptions(c, 1, &array, &bytes, 0, &custom), kDdmDoOk);
        EXPECT_EQ(bytes, 16u * sizeof(WORD));
        EXPECT_EQ(custom, nullptr);
        EXPECT_EQ(static_cast<WORD*>(array)[4], 262);
        GlobalFree(array);
        // With the flag at 1 all 17 sizes are returned and custom points into the array at entry
        // 4, so it must not be used after the array is freed. Each entry is two LONGs, which puts
        // the width of entry 6, Tabloid, at index 12.
        ASSERT_EQ(ddm_ListDeviceOptions(c, 4, &array, &bytes, 1, &custom), kDdmDoOk);
        EXPECT_EQ(bytes, 17u * 2 * sizeof(LONG));
        EXPECT_EQ(custom, static_cast<BYTE*>(array) + 4 * 2 * sizeof(LONG));
        EXPECT_EQ(static_cast<LONG*>(array)[2 * 6], 2794);
        GlobalFree(array);

        // The paper list offers the device options.
        std::vector<BYTE> devmode(DDM_DEVMODE_SIZE);
        // The list built here is separate from the context's device options and needs its own
        // free.
        DdmOptionList* list = ddm_BuildOptionListChecked(r.handle, c, 8, nullptr, 0, nullptr, devmode.data(),
                                                         r.printerData.data(), nullptr);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, 17);
        EXPECT_EQ(text(ddm_GetOptionText(list, 16)), u"Odd");
        EXPECT_EQ(ddm_ValueAsInt(list->valueType, ddm_GetOptionValue(list, 16)), 522);
        ddm_FreeOptionList(list);
        // Left to the context's close.
    }
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(DeviceOptionsTest, RoomPolicyAndFormsDecideWhetherAListIsBuilt)
{
    {
        // Room for 12: six added forms, the rest silently left out.
        RoomPrinter r("room12", 12);
        ASSERT_NE(r.context.context, nullptr);
        // The model's 6 papers take their places first, leaving 12 - 6 = 6 for added forms.
        ASSERT_EQ(ddm_BuildDeviceOptions(r.handle, r.context.context, r.printerData.data()), kDdmDoOk);
        LONG count = 0;
        ASSERT_EQ(ddm_CountDeviceOptions(r.context.context, &count, 2), kDdmDoOk);
        EXPECT_EQ(count, 6);
        ddm_FreeDeviceOptions(r.context.context);
        // Item 5201 off: no list, and that is success.
        std::vector<BYTE> off(DDM_PRINTERDATA_SIZE);
        EXPECT_EQ(ddm_BuildDeviceOptions(r.handle, r.context.context, off.data()), kDdmDoOk);
        EXPECT_EQ(ddm_HasDeviceOptions(r.context.context), 0);
        EXPECT_EQ(ddm_CountDeviceOptions(r.context.context, &count, 3), kDdmDoNoList);
        // The null printer is refused even though item 5201 is off, so the arguments are checked
        // before the setting.
        EXPECT_EQ(ddm_BuildDeviceOptions(nullptr, r.context.context, off.data()), kDdmDoBad);
        EXPECT_EQ(ddm_BuildDeviceOptions(r.handle, nullptr, off.data()), kDdmDoNoContext);
    }
    {
        // Less room than model papers.
        RoomPrinter r("room3", 3);
        ASSERT_NE(r.context.context, nullptr);
        // Three places cannot hold six model papers. Unlike surplus forms, these are not dropped:
        // the build fails and leaves no list behind.
        EXPECT_EQ(ddm_BuildDeviceOptions(r.handle, r.context.context, r.printerData.data()), kDdmDoBad);
        EXPECT_EQ(ddm_HasDeviceOptions(r.context.context), 0);
    }
    {
        // A model paper without its spooler form fails the build.
        RoomPrinter r("roomless", 40, false);
        ASSERT_NE(r.context.context, nullptr);
        EXPECT_EQ(ddm_BuildDeviceOptions(r.handle, r.context.context, r.printerData.data()), kDdmDoBad);
        EXPECT_EQ(ddm_HasDeviceOptions(r.context.context), 0);
    }
    {
        // Without the form database the policy leaves device options off.
        RoomPrinter r("roomoff", 40, true, "[DME,1]\r\ncollate.merge=1\r\n");
        ASSERT_NE(r.context.context, nullptr);
        EXPECT_EQ(ddm_DeviceOptionsEnabled(r.context.context, r.printerData.data()), 0);
        // Item 5201 is on here, yet the policy still decides. The build reports success without a
        // list, so callers have to ask ddm_HasDeviceOptions rather than rely on the result code.
        EXPECT_EQ(ddm_BuildDeviceOptions(r.handle, r.context.context, r.printerData.data()), kDdmDoOk);
        EXPECT_EQ(ddm_HasDeviceOptions(r.context.context), 0);
    }
}

TEST(OptionalModuleTest, EveryStubAnswersThatTheModuleIsAbsent)
{
    EXPECT_EQ(optm_Open(nullptr, 0), -100);
    EXPECT_EQ(optm_Close(nullptr), -100);
    EXPECT_EQ(optm_Probe(), -101);
    int data = 1;
    // Arguments are checked first: a zero first argument or a null string gives -1, and a
    // well-formed call gets as far as the -100 for the absent module.
    EXPECT_EQ(optm_Submit(0, u"a", u"b", &data), -1);
    EXPECT_EQ(optm_Submit(1, nullptr, u"b", &data), -1);
    EXPECT_EQ(optm_Submit(1, u"a", u"b", &data), -100);
    EXPECT_EQ(optm_FreeHandle(nullptr), -1);
    // Zeroed so that the fields not set here hold no stray pointers when the record is freed.
    auto* record = static_cast<OptmHandle*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(OptmHandle)));
    record->buffer = GlobalAlloc(GMEM_FIXED, 16);
    // Taken after both allocations, so the expected drop of 2 shows that the buffer and the record
    // itself are freed. The record must not be touched afterwards.
    const long blocks = PLT_LiveGlobalBlocks();
    EXPECT_EQ(optm_FreeHandle(record), 1);
    EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks - 2);
}
