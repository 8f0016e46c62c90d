// The user-defined forms dialog (sub-dialog 24) as a user meets it: the 20 slots with their
// sizes, sizes typed in millimetres and in inches and refused with the message their fault
// deserves, spin steps, display names, Defaults, and OK writing the spooler's forms and the
// printer-wide settings (only the names while the forms cannot be written); Cancel writes nothing.
#include "DeviceDialogsFixture.h"

#include "SpoolerForms.h"
#include "System.h"
#include "ddm_Merge.h"
#include "reg_PrinterBlock.h"
#include "support/FreshProcess.h"
#include "support/ui/ControlTableCheck.h"
#include "util_Module.h"

using namespace device_dialogs;

namespace {

using Size = std::pair<LONG, LONG>;

// The slot's stored size as the dialog holds it (tenths of a millimetre).
Size slotSize(UiSession& s, const OpenSheet& open, int slot)
{
    // Reads the slot through the session, as the dialog's own code runs there. A missing slot
    // gives -1 x -1, which matches no expected size, so the test fails instead of following a null
    // pointer.
    return s.ui([&open, slot] {
        const UserFormNode* entry = forms_Slot(open.sheet.userForms, slot);
        return entry != nullptr ? Size{entry->width, entry->height} : Size{-1, -1};
    });
}

// The printer's stored printer-wide block, read as the common library reads it.
struct StoredBlock {
    // Only the printer-wide block is filled from the printer. The devmode stays all zero and is
    // there because the item readers take both buffers.
    StoredBlock(HANDLE printer, DdmContext* context) : block(DDM_PRINTERDATA_SIZE), devmode(DDM_DEVMODE_SIZE)
    {
        EXPECT_EQ(reg_GetPrinterData(printer, block.data(), context), 1);
    }
    LONG number(WORD id)
    {
        // Starts at -1, so a failed read cannot pass for a stored 0.
        LONG value = -1;
        EXPECT_TRUE(ddm_ReadItemNumber(id, devmode.data(), block.data(), &value)) << id;
        return value;
    }
    std::u16string text(WORD id)
    {
        // The buffer is zeroed and the read's result is not checked, so an item that cannot be
        // read comes back as an empty text.
        WCHAR value[40] = {};
        ddm_ReadItemText(id, devmode.data(), block.data(), value, 40);
        return value;
    }
    std::vector<BYTE> block;
    std::vector<BYTE> devmode;
};

// The up (or down) arrow of a spin, clicked.
void clickArrow(UiSession& s, int id, bool up)
{
    // Aims at the middle of the spin's width, 2 pixels below its top or 3 above its bottom edge. A
    // spin from 100 to 120 is clicked at 102 for up and at 117 for down, well away from the line
    // between the arrows.
    HWND spin = s.control(id);
    RECT r{};
    s.ui([spin, &r] { return GetWindowRect(spin, &r); });
    s.clickAt({(r.left + r.right) / 2, up ? r.top + 2 : r.bottom - 3});
}

}  // namespace

TEST(DeviceDialogTablesTest, EachDialogsRowsFitItsTemplate)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    const struct {
        LONG page;
        LONG templateId;
        DLGPROC procedure;
        const ControlSet* controls;
    } dialogs[] = {
        {kFontSetPage, kFontSetTemplate, fontset_DialogProc, &fontset_Controls},
        {kFontSubPage, kFontSubTemplate, fontsub_DialogProc, &fontsub_Controls},
        {kFormsPage, kFormsTemplate, forms_DialogProc, &forms_Controls},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.page);
        const PageInfo* info = pg_GetPageInfo(d.page);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->templateId, d.templateId);
        EXPECT_EQ(info->procedure, d.procedure);
        EXPECT_EQ(pg_GetProcedureKind(d.page), kUiProcDialog);
        // The check returns one text per mismatch. The front() in the message below is evaluated
        // only when the expectation fails, and then the list has an entry.
        const std::vector<std::string> problems =
            control_table_check::checkPage(util_GetResourceModule(), d.page, d.templateId, d.controls);
        EXPECT_TRUE(problems.empty()) << problems.front();
    }
}

// The result counts tenths of a millimetre for unit 0 and hundredths of an inch for unit 1, and -1
// means refused. So "123.4" gives 1234 and "8.5" gives 850: a short fraction is filled up to the
// unit's digits.
TEST(FormsSizeTest, TypedSizesReadInTheShownUnit)
{
    ASSERT_TRUE(DddModels::get().ok());
    placeSheetResources();
    // The large values probe overflow. 429496939.6 is 4294969396 tenths, which is 2100 after
    // losing 2^32. 214748364.0 would be 2147483640 and still fit in 32 bits, yet it is expected to
    // be refused, while 214748363.9 is the largest size accepted here.
    const struct {
        const char16_t* text;
        int unit;
        LONG value;
    } cases[] = {
        {u"123.4", 0, 1234},
        {u"123.45", 0, -1},          // one fraction digit in millimetres
        {u"123.", 0, 1230},          // an empty fraction counts 0
        {u".5", 0, 5},               // so does an empty integer part
        {u"12a.0", 0, -1},
        {u"-1.0", 0, -1},
        {u"8.5", 1, 850},
        {u"8.05", 1, 805},
        {u"8.505", 1, -1},           // two in inches
        {u"8,5", 1, -1},             // the separator is the resource's
        {u"429496939.6", 0, -1},     // would wrap to 210.0 mm in 32 bits
        {u"1844674407370955372", 0, -1},  // would wrap to 210.4 mm in 64 bits
        {u"214748364.0", 0, -1},
        {u"214748363.9", 0, 2147483639},
        {u"214748.0", 0, 2147480},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forms_ParseSize(c.text, c.unit), c.value) << PLT_WideToUtf8(c.text) << " unit " << c.unit;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class FormsDialogTest : public DeviceDialogsTest {};

TEST_F(FormsDialogTest, ShowsTheTwentySlotsInEitherUnit)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    const std::vector<std::u16string> rows = s.items(kFormsList);
    ASSERT_EQ(rows.size(), 20u);
    // The list shows whole millimetres where the edit fields show one fraction digit, 150 against
    // 150.0.
    EXPECT_EQ(rows[0], u"Custom1\t150 x 200 mm\tCustom1");
    EXPECT_EQ(rows[19], u"Custom20\t210 x 297 mm\tCustom20");
    EXPECT_EQ(s.selection(kFormsList), 0);
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"150.0");
    EXPECT_EQ(s.text(s.control(kFormsHeight)), u"200.0");
    EXPECT_EQ(s.text(s.control(1275)), u"&Width (90.0 - 296.0 mm):");
    EXPECT_EQ(s.text(s.control(1276)), u"&Length (120.0 - 426.0 mm):");
    EXPECT_EQ(s.text(s.control(1278)), u"mm");
    s.png(outFolder() + "forms-24-mm.png", true);
    // The sizes and the limits are converted and rounded to two digits: 150.0 / 25.4 is 5.906 and
    // shows as 5.91, and the limit 296.0 shows as 11.65.
    s.click(s.control(kFormsInches));
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"5.91");
    EXPECT_EQ(s.text(s.control(kFormsHeight)), u"7.87");
    EXPECT_EQ(s.text(s.control(1279)), u"in");
    EXPECT_EQ(s.text(s.control(1275)), u"&Width (3.54 - 11.65 in):");
    // The chosen unit holds when another slot is selected: 210.0 mm shows as 8.27.
    s.select(kFormsList, 1);
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"8.27");
    EXPECT_EQ(s.text(s.control(kFormsName)), u"Custom2");
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, EveryTextOfTheDeviceDialogsShowsWhole)
{
    // Each dialog as it opens; the forms dialog also in inches, whose range texts and unit names
    // it writes anew.
    const struct {
        LONG button;
        LONG templateId;
        LONG cancel;
        LONG switchTo;  // a radio button clicked for a second look, or 0
    } dialogs[] = {
        {kOpenFonts, kFontSetTemplate, 1091, 0},
        {kOpenTable, kFontSubTemplate, kFontSubCancel, 0},
        {kOpenForms, kFormsTemplate, kFormsCancel, kFormsInches},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.templateId);
        UiSession s;
        openDialog(s, d.button, d.templateId);
        // Compared with an empty list rather than tested with empty(), so a failure prints the
        // texts that are cut off.
        EXPECT_EQ(s.cutTexts(), std::vector<std::string>{});
        if (d.switchTo != 0) {
            s.click(s.control(d.switchTo));
            EXPECT_EQ(s.cutTexts(), std::vector<std::string>{}) << "after " << d.switchTo;
        }
        close(s, d.cancel);
    }
}

TEST_F(FormsDialogTest, TypedSizesAreCheckedAgainstTheLimitsAndTheOtherSide)
{
    // Slot 0 starts at 150.0 x 200.0 mm; each step types into one field and leaves it.
    const struct {
        // Each row starts from the sizes the row before left, so a refused row repeats them. 250.0
        // lies within the width's 90.0 to 296.0 but exceeds the height of 200.0, hence message 379
        // and not 700. In inches, 8.5 becomes 215.9 mm (2159), and 11.65 becomes 295.91 mm, kept
        // as 2959.
        bool inch;
        int field;
        const char16_t* text;
        UINT message;  // 0: taken
        LONG width;
        LONG height;
    } steps[] = {
        {false, kFormsWidth, u"123.45", 700, 1500, 2000},
        {false, kFormsWidth, u"123.4", 0, 1234, 2000},
        {false, kFormsWidth, u"429496939.6", 700, 1234, 2000},
        {false, kFormsWidth, u"1844674407370955372", 700, 1234, 2000},
        {false, kFormsWidth, u"300.0", 700, 1234, 2000},
        {false, kFormsWidth, u"250.0", 379, 1234, 2000},   // wider than the height
        {false, kFormsHeight, u"100.0", 700, 1234, 2000},
        {false, kFormsHeight, u"120.0", 377, 1234, 2000},  // lower than the width
        {false, kFormsHeight, u"300.0", 0, 1234, 3000},
        {true, kFormsWidth, u"8.505", 700, 1234, 3000},
        {true, kFormsWidth, u"8.5", 0, 2159, 3000},
        {true, kFormsHeight, u"11.65", 0, 2159, 2959},
    };
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    bool inch = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(PLT_WideToUtf8(step.text));
        // The unit button is clicked only when the unit changes from the row before.
        if (step.inch != inch)
            s.click(s.control(step.inch ? kFormsInches : kFormsMillimetres));
        inch = step.inch;
        // Counted before typing, so the check at the end of the step sees a second box from the
        // same commit as well as a missing one.
        const size_t boxes = s.boxes().size();
        typeInto(s, step.field, step.text);
        if (step.message != 0) {
            const PltBoxRecord box = answerBox(s);
            EXPECT_EQ(box.caption, resourceString(265));
            // Message 700 names the range in the unit shown. The height is refused for its range
            // only in millimetre rows, so its limits need no inch form here.
            if (step.message == 700)
                EXPECT_EQ(box.text, (step.field == kFormsWidth ? u"Width" : u"Length") + std::u16string(u": enter a value from ") +
                                        (step.field == kFormsWidth ? (inch ? u"3.54 to 11.65." : u"90.0 to 296.0.")
                                                                   : u"120.0 to 426.0."));
            else
                EXPECT_EQ(box.text, resourceString(step.message));
            EXPECT_EQ(s.focus(), s.control(step.field)) << "the field takes the focus back";
        }
        EXPECT_EQ(s.boxes().size(), boxes + (step.message != 0 ? 1 : 0)) << "one box for one commit";
        EXPECT_EQ(slotSize(s, *open, 0), Size(step.width, step.height));
    }
    // The width is padded to the five places of "11.65", hence the space after the tab.
    EXPECT_EQ(s.items(kFormsList)[0], u"Custom1\t 8.50 x 11.65 in\tCustom1");
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, AStoredSizeBelowTheMinimumTakesTheMinimum)
{
    // The spooler keeps sizes in thousandths of a millimetre, so 80000 is 80.0 mm, under the
    // minimum of 90.0. The form is changed before the dialog opens, because the dialog reads its
    // sizes then.
    PLT_EditPrinter(open->sheet.printer, [](PltPrinter& p) {
        for (PltForm& f : p.forms)
            if (f.name == u"Custom1")
                f.size.cx = 80000;
        return DWORD(0);
    });
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    // The stored size is shown as it is; opening the dialog does not raise it to the minimum.
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"80.0");
    // 85.0 is still too small. Where the earlier test's out-of-range width left the slot
    // unchanged, this one sets the minimum, 900 tenths, and says so with a warning.
    typeInto(s, kFormsWidth, u"85.0");
    const PltBoxRecord box = answerBox(s);
    EXPECT_EQ(box.text, u"Width: 85.0 lies outside the size this paper allows. 90.0 is set instead.");
    EXPECT_NE(box.style & MB_ICONWARNING, 0u);
    EXPECT_EQ(slotSize(s, *open, 0).first, 900);
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"90.0");
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, SpinsStepATenthOfAMillimetreOrAHundredthOfAnInch)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    clickArrow(s, kFormsWidthSpin, true);
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"150.1");
    EXPECT_EQ(slotSize(s, *open, 0).first, 1501);
    // The list drops the tenth: 150.1 still reads as 150, so only the field and the slot show the
    // step.
    EXPECT_EQ(s.items(kFormsList)[0], u"Custom1\t150 x 200 mm\tCustom1");
    clickArrow(s, kFormsWidthSpin, false);
    // Two steps down from 1501 give 1499, one below the size the test started with.
    clickArrow(s, kFormsWidthSpin, false);
    EXPECT_EQ(slotSize(s, *open, 0).first, 1499);
    // The width meets the height: a step past it is refused, with one box.
    typeInto(s, kFormsWidth, u"200.0");
    const size_t boxes = s.boxes().size();
    // Equal sides are allowed, so typing 200.0 was taken. One step more would make the width 200.1
    // against a height of 200.0 and brings message 379.
    clickArrow(s, kFormsWidthSpin, true);
    EXPECT_EQ(answerBox(s).text, resourceString(379));
    EXPECT_EQ(s.boxes().size(), boxes + 1);
    EXPECT_EQ(slotSize(s, *open, 0).first, 2000);
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"200.0");
    // The height's minimum is the width when the width lies above it.
    typeInto(s, kFormsHeight, u"200.0");
    // The mirror case: 199.9 would be lower than the width of 200.0, although it is well above the
    // fixed minimum of 120.0.
    clickArrow(s, kFormsHeightSpin, false);
    EXPECT_EQ(answerBox(s).text, resourceString(377));
    EXPECT_EQ(slotSize(s, *open, 0).second, 2000);
    s.click(s.control(kFormsInches));
    // The height of 200.0 mm shows as 7.87, and the step acts on that shown value: 7.88 in is
    // 200.15 mm, which rounds to 2002 tenths, not down to 2001.
    clickArrow(s, kFormsHeightSpin, true);
    EXPECT_EQ(s.text(s.control(kFormsHeight)), u"7.88");
    EXPECT_EQ(slotSize(s, *open, 0).second, 2002);
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, OkWritesTheSpoolerFormsAndThePrinterWideSettings)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    typeInto(s, kFormsWidth, u"123.4");
    s.select(kFormsList, 1);
    typeInto(s, kFormsName, u"Letterhead");
    // Only the last column follows the typed name; the first keeps the slot's own name.
    EXPECT_EQ(s.items(kFormsList)[1], u"Custom2\t210 x 297 mm\tLetterhead");
    s.select(kFormsList, 2);
    // Clearing the check box turns the name field off, and OK then stores an empty name for this
    // slot, as checked below.
    s.click(s.control(kFormsNameCheck));
    EXPECT_FALSE(s.enabled(s.control(kFormsName)));
    s.answer(kFormsOk);
    EXPECT_NE(s.dialogId(), kFormsTemplate) << "the dialog closed";
    // The slot's 1234 tenths become 123400 thousandths in the spooler's form, and the imageable
    // area covers the whole sheet. Flag 2 is FORM_PRINTER.
    const PltForm first = form(u"Custom1");
    EXPECT_EQ(first.size.cx, 123400);
    EXPECT_EQ(first.size.cy, 200000);
    EXPECT_EQ(first.imageableArea.right, 123400);
    EXPECT_EQ(first.imageableArea.bottom, 200000);
    EXPECT_EQ(first.flags, 2u);
    // A slot nobody touched must come through OK with its size unchanged.
    EXPECT_EQ(form(u"Custom20").size.cx, 210000);
    // Read back from the printer, so the checks do not depend on what the open sheet holds in
    // memory. The item ids run on from slot 0, so + 19 is the twentieth slot.
    StoredBlock stored(open->sheet.printer, open->sheet.context);
    EXPECT_EQ(stored.number(kDdmCustomWidth0), 1234);
    EXPECT_EQ(stored.number(kDdmCustomLength0), 2000);
    EXPECT_EQ(stored.number(kDdmCustomWidth0 + 19), 2100);
    EXPECT_EQ(stored.text(kDdmCustomName0 + 1), u"Letterhead");
    EXPECT_EQ(stored.text(kDdmCustomName0 + 2), u"");
    // The sheet's own settings must hold the new values too; with the old ones, a later apply
    // would put them back over what OK wrote.
    EXPECT_EQ(open->current(kDdmCustomWidth0), 1234) << "the sheet's apply writes the same";
    EXPECT_EQ(textItem(*open, kDdmCustomName0 + 1), u"Letterhead");
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, CancelWritesNothing)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    typeInto(s, kFormsWidth, u"123.4");
    typeInto(s, kFormsName, u"Other");
    s.answer(kFormsCancel);
    EXPECT_NE(s.dialogId(), kFormsTemplate);
    EXPECT_TRUE(s.settingsWritten().empty()) << s.settingsWritten().front();
    EXPECT_EQ(form(u"Custom1").size.cx, 150000);
    // The sheet's item holds 2100 while the spooler's form is 150.0 mm wide. The dialog shows the
    // form's size, and Cancel must leave both as they were.
    EXPECT_EQ(open->current(kDdmCustomWidth0), 2100);
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, FormsThatCannotBeWrittenKeepTheirSizesAndOkSavesTheNames)
{
    UiSession s;
    // The sheet is opened by itself here, because the failure has to be armed after it is up and
    // before the forms button starts the probe.
    openSheet(s);
    // Before version 6.0 the probe is a write under the machine's registry.
    s.ui([] { PLT_FailRegistryCall("RegSetValueExW", 1); });
    s.click(s.control(kOpenForms));
    ASSERT_EQ(s.dialogId(), kFormsTemplate);
    // The labels and unit texts go off together with the fields and spins; the name field stays
    // usable.
    for (const int id : {kFormsWidth, kFormsHeight, kFormsWidthSpin, kFormsHeightSpin, 1275, 1276, 1278, 1279})
        EXPECT_FALSE(s.enabled(s.control(id))) << id;
    typeInto(s, kFormsName, u"Memo");
    s.click(s.control(kFormsDefaults));
    EXPECT_EQ(s.items(kFormsList)[0], u"Custom1\t150 x 200 mm\tCustom1") << "Defaults keep the sizes";
    // Typed a second time because Defaults has just put the name back to Custom1.
    typeInto(s, kFormsName, u"Memo");
    s.answer(kFormsOk);
    EXPECT_EQ(form(u"Custom1").size.cx, 150000);
    StoredBlock stored(open->sheet.printer, open->sheet.context);
    EXPECT_EQ(stored.text(kDdmCustomName0), u"Memo");
    // Still the 2100 that was stored before: OK did not carry the dialog's 1500 into the printer's
    // block.
    EXPECT_EQ(stored.number(kDdmCustomWidth0), 2100);
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, DefaultsResetEverySizeAndName)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    typeInto(s, kFormsName, u"Memo");
    // Moves away from the first slot, so that the selection of 0 after Defaults shows that
    // Defaults itself moved it back.
    s.select(kFormsList, 3);
    s.click(s.control(kFormsDefaults));
    const std::vector<std::u16string> rows = s.items(kFormsList);
    EXPECT_EQ(rows[0], u"Custom1\t210 x 297 mm\tCustom1");
    EXPECT_EQ(s.selection(kFormsList), 0);
    EXPECT_EQ(s.text(s.control(kFormsWidth)), u"210.0");
    // The slots already hold the new sizes before OK, though the dialog is then left with Cancel.
    EXPECT_EQ(slotSize(s, *open, 0), Size(2100, 2970));
    close(s, kFormsCancel);
}

TEST_F(FormsDialogTest, ADisplayNameHoldsFourteenBytesOfTheAllowedCharacters)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    // Sixteen letters are typed and the field keeps the first 14, without a box.
    typeInto(s, kFormsName, u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(s.text(s.control(kFormsName)), u"ABCDEFGHIJKLMN");
    EXPECT_EQ(s.items(kFormsList)[0], u"Custom1\t150 x 200 mm\tABCDEFGHIJKLMN");
    // Four characters are within the length, but the accented letter is not an allowed one; the
    // refusal uses the same text as for a wrong length.
    typeInto(s, kFormsName, u"Caf\u00e9");
    const PltBoxRecord box = answerBox(s);
    EXPECT_EQ(box.text, u"Display name: enter 1 to 14 bytes (14 single-byte or 7 double-byte characters).");
    EXPECT_NE(box.style & MB_ICONEXCLAMATION, 0u);
    EXPECT_EQ(s.focus(), s.control(kFormsName));
    // The field keeps the user until the text is one of the allowed characters.
    const size_t boxes = s.boxes().size();
    // The same number of letters, now all allowed, is taken without a box and reaches the list.
    typeInto(s, kFormsName, u"Cafe");
    EXPECT_EQ(s.boxes().size(), boxes);
    EXPECT_EQ(s.items(kFormsList)[0], u"Custom1\t150 x 200 mm\tCafe");
    close(s, kFormsCancel);
}

// From version 6.0 the probe writes slot 0's spooler form back as it is; the common library
// keeps the version it first read, so the check runs in a process of its own.
TEST_F(FormsDialogTest, FromVersionSixTheProbeWritesSlotZerosFormBack)
{
    // The checks are gathered as text and returned from the lambda, so what went wrong in the
    // other process can be reported by this one.
    EXPECT_IN_FRESH_PROCESS([this] {
        Problems problems;
        PLT_SetOsVersion({2, 6, 0, 6000, 0});
        // The first pass lets the probe's write succeed, the second makes it fail. The failure is
        // armed between opening the sheet and clicking the button, so it meets the probe.
        for (const bool refused : {false, true}) {
            UiSession s;
            openSheet(s);
            if (refused)
                s.ui([] { PLT_FailFormWrite(1); });
            s.click(s.control(kOpenForms));
            problems.check(s.dialogId() == kFormsTemplate, "the dialog opens");
            problems.check(s.enabled(s.control(kFormsWidth)) == !refused,
                           refused ? "a refused write leaves the sizes off" : "a written form leaves them on");
            close(s, kFormsCancel);
        }
        // Checked after both passes: neither the successful write nor the refused one may alter
        // the form's 150.0 mm.
        problems.check(form(u"Custom1").size.cx == 150000, "the probe changes no form");
        return problems.text();
    });
}

// The dialog's OK reaches it while its own refusal box is up (a click queued behind the box):
// the OK waits for the box, which the refused field still needs, and nothing is written.
TEST_F(FormsDialogTest, AnOkArrivingDuringARefusalWaitsForTheBox)
{
    UiSession s;
    openDialog(s, kOpenForms, kFormsTemplate);
    // The dialog and its field are fetched now, because once the box is up it is the active window
    // and dialogId gives 0.
    HWND dialog = s.active();
    HWND width = s.control(kFormsWidth);
    s.click(width);
    // 5.0 is below the minimum of 90.0. The click on the height field then takes the focus from
    // the width, and that commit brings up the box.
    s.ui([width] { SetWindowTextW(width, u"5.0"); });
    s.click(s.control(kFormsHeight));
    ASSERT_EQ(s.dialogId(), 0) << "the refusal's box";
    // Sent straight to the dialog with the id, notification and handle a real click carries, since
    // the box keeps the user from reaching the OK button.
    s.ui([dialog] {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFormsOk, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kFormsOk)));
    });
    ASSERT_EQ(s.dialogId(), 0) << "the box is still up";
    answerBox(s);
    ASSERT_EQ(s.dialogId(), kFormsTemplate) << "the dialog outlives the OK sent during the box";
    EXPECT_TRUE(s.settingsWritten().empty()) << s.settingsWritten().front();
    EXPECT_EQ(slotSize(s, *open, 0).first, 1500) << "the refused width is not taken";
    // After the box the field shows the slot's size again, not the refused text.
    EXPECT_EQ(s.text(width), u"150.0");
    close(s, kFormsCancel);
}
