// Option lists built from descriptors and the model, with the paper texts of
// custom sizes and slots; the resource texts come from the project's resource
// file (zephres.zrs).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DddModels.h"
#include "Loader.h"
#include "Memory.h"
#include "Path.h"
#include "PrinterFixture.h"
#include "StampSeed.h"
#include "ddm_Defaults.h"
#include "ddm_DeviceOptions.h"
#include "ddm_OptionList.h"
#include "ddm_PaperText.h"
#include "support/ScratchDir.h"

namespace {

// Papers of item 8: A4 (9), the custom size (256) and custom slot 1 (263).
constexpr const char *kPaperModel = R"(
file "papers.ddd" {
  identifier "papers"
  version "V:1.0.0"
  format 5632
  model "Paper Printer"
  field 4 50
  field 30 "Software\\Zeph\\Paper Printer\\"
  field 33 "Software\\Zeph\\Users\\Paper Printer\\"
  record 4 8 { name "Paper Size" control 2 default 1 options [1001 1002 1003] }
  record 14 1001 { name "A4" refkind 10 refid 500 value value 2 9 }
  record 14 1002 { name "User size" value value 2 256 }
  record 14 1003 { name "Slot" value value 2 263 }
  record 10 500 { name "A4" a 1700 c 1700 b 1700 d 1700 }
  record 17 1700 { a (2100 2970) b (0 0) }
}
)";

// The model is compiled by the first test that asks and the outcome is kept for the whole run.
// Every later call reports the same failure again, so each test that needs the model fails with
// the compiler's message.
bool paperModel() {
  static std::string error;
  // The error string is declared first because this initialiser writes into it, and being static
  // it still holds the message on later calls.
  static const bool compiled =
      DddModels::get().ok() && DddModels::get().compile(kPaperModel, &error);
  if (!compiled)
    ADD_FAILURE() << error;
  return compiled;
}

// Loaded once as data only, so none of the module's code runs, and kept for the rest of the
// process. A failed load stays null and is caught by the test that asserts it.
HMODULE resources() {
  static HMODULE module =
      LoadLibraryExW(PLT_HostPathToWindows(ZEPH_RESOURCE_FILE).c_str(), nullptr,
                     LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

// Owns a built list and frees it at the end of the scope, which has to come before the block
// counts are compared. A copy would free the same list twice, so pass it by reference.
struct List {
  DdmOptionList *list;
  explicit List(DdmOptionList *l) : list(l) {}
  ~List() { ddm_FreeOptionList(list); }
};

// A printer on the paper model with its open context and the two settings buffers. The member
// order matters: the context is opened from the printer's handle, and destruction in reverse
// closes it before the printer goes away.
struct Opened {
  Printer printer;
  Context context;
  std::vector<BYTE> devmode = std::vector<BYTE>(DDM_DEVMODE_SIZE);
  std::vector<BYTE> printerData = std::vector<BYTE>(DDM_PRINTERDATA_SIZE);
  explicit Opened(const char16_t *name)
      : printer(name, DddModels::get().path("papers.ddd")),
        context(printer.handle) {
    // Without a context the buffers stay zeroed; the tests assert the context before they use
    // them.
    if (context.context != nullptr)
      ddm_BuildDefaults(context.context, devmode.data(), printerData.data(),
                        name);
  }
  // Every build reads the same two buffers, so a value set with ddm_SetItemNumber shows up in the
  // next list built, while lists built earlier are separate objects. The caller owns the result
  // and normally hands it to a List.
  DdmOptionList *build(WORD id, DWORD word = 0, const void *table = nullptr,
                       const DdmUnitSetting *units = nullptr) {
    return ddm_BuildOptionListChecked(printer.handle, context.context, id,
                                      resources(), word, table, devmode.data(),
                                      printerData.data(), units);
  }
};

} // namespace

TEST(OptionListTest, PaperListTakesTheModelsPapersWithSizeTextsForCustomOnes) {
  ASSERT_TRUE(paperModel());
  ASSERT_NE(resources(), nullptr);
  // Taken once the model and the resources are loaded, so that only what the inner scope allocates
  // can make a difference at the end.
  const long blocks = PLT_LiveGlobalBlocks();
  {
    Opened o(u"Papers");
    ASSERT_NE(o.context.context, nullptr);
    // Items 1863 and 1864 are the two sides of the custom size in tenths of a millimetre: 1480
    // shows as 148 and 2105 as 210.
    ASSERT_EQ(ddm_SetItemNumber(1863, o.devmode.data(), nullptr, 1480), 0);
    ASSERT_EQ(ddm_SetItemNumber(1864, o.devmode.data(), nullptr, 2105), 0);
    List l(o.build(8));
    ASSERT_NE(l.list, nullptr);
    EXPECT_EQ(text(ddm_GetOptionListTitle(l.list)), u"Paper Size");
    EXPECT_EQ(ddm_GetOptionListKind(l.list), 2);
    ASSERT_EQ(ddm_GetOptionCount(l.list), 3);
    EXPECT_EQ(l.list->valueType, DDM_TYPE_SHORT);
    EXPECT_EQ(text(ddm_GetOptionText(l.list, 0)), u"A4");
    // Millimetres truncate: 2105 tenths show as 210.
    EXPECT_EQ(text(ddm_GetOptionText(l.list, 1)), u"User size (148 x 210 mm)");
    // Slot 1's name and size are the defaults: A4's size under "Custom2".
    EXPECT_EQ(text(ddm_GetOptionText(l.list, 2)), u"Custom2 (210 x 297 mm)");
    // The value is the paper number from the model's record 1002, not the option's position in the
    // list.
    EXPECT_EQ(ddm_ValueAsInt(DDM_TYPE_SHORT, ddm_GetOptionValue(l.list, 1)),
              256);
    EXPECT_EQ(ddm_GetOptionIcon(l.list, 0), nullptr);

    // An index equal to the count gives null from every accessor.
    EXPECT_EQ(ddm_GetOptionEntry(l.list, 3), nullptr);
    EXPECT_EQ(ddm_GetOptionValue(l.list, 3), nullptr);
    EXPECT_EQ(ddm_GetOptionText(l.list, 3), nullptr);
    EXPECT_EQ(ddm_GetOptionIcon(l.list, -1), nullptr);
    EXPECT_EQ(ddm_GetOptionExtra(l.list, 3), nullptr);
    // The search matches the beginning of the text and respects case: "Us" finds "User size
    // (...)", "us" finds nothing, and an empty text matches the first entry.
    EXPECT_EQ(ddm_FindOptionByText(l.list, u"Us"), &l.list->entries[1]);
    EXPECT_EQ(ddm_FindOptionByText(l.list, u""), &l.list->entries[0]);
    EXPECT_EQ(ddm_FindOptionByText(l.list, u"us"), nullptr);

    // In inches: 2159 tenths (8.5 in) show as 8.50, or 8.5 with one decimal.
    ASSERT_EQ(ddm_SetItemNumber(1863, o.devmode.data(), nullptr, 2159), 0);
    // The first number selects inches; the second, when 1, asks for one decimal instead of two.
    const DdmUnitSetting inches{1, 0};
    List in(o.build(8, 0, nullptr, &inches));
    ASSERT_NE(in.list, nullptr);
    EXPECT_EQ(text(ddm_GetOptionText(in.list, 1)),
              u"User size (8.50 x 8.29 in)");
    const DdmUnitSetting oneDecimal{1, 1};
    // 2105 tenths are 8.287 in, which reads 8.29 with two decimals but 8.2, not 8.3, with one.
    List one(o.build(8, 0, nullptr, &oneDecimal));
    ASSERT_NE(one.list, nullptr);
    EXPECT_EQ(text(ddm_GetOptionText(one.list, 1)),
              u"User size (8.5 x 8.2 in)");
  }
  EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(OptionListTest, WithDeviceOptionsThePaperListIsTheirs) {
  ASSERT_TRUE(paperModel());
  const long blocks = PLT_LiveGlobalBlocks();
  {
    Opened o(u"Papers devices");
    ASSERT_NE(o.context.context, nullptr);
    // Two model papers bound to forms and one added form.
    auto *entries = static_cast<DeviceOptionEntry *>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 3 * sizeof(DeviceOptionEntry)));
    // Both blocks come from GlobalAlloc because the context takes them over and releases them when
    // it closes; the test must not free them itself.
    auto *devices = static_cast<DeviceOptionList *>(
        GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(DeviceOptionList)));
    ASSERT_TRUE(entries != nullptr && devices != nullptr);
    const std::u16string names[3] = {u"A4", u"User size", u"Poster"};
    const WORD ids[3] = {9, 256, 512};
    for (int i = 0; i < 3; ++i) {
      // The copy writes no terminating null; the zeroed block supplies it.
      names[i].copy(entries[i].name, names[i].size());
      entries[i].paperId = ids[i];
      entries[i].formIndex = static_cast<WORD>(i == 1 ? 0 : 9 + i);
    }
    *devices = DeviceOptionList{entries, 2, 1};
    // From here on the paper list is taken from these entries instead of the model's options.
    o.context.context->deviceOptions = devices;
    {
      List l(o.build(8));
      ASSERT_NE(l.list, nullptr);
      ASSERT_EQ(ddm_GetOptionCount(l.list), 3);
      // Device options keep their own names: no size text is added.
      EXPECT_EQ(text(ddm_GetOptionText(l.list, 1)), u"User size");
      EXPECT_EQ(text(ddm_GetOptionText(l.list, 2)), u"Poster");
      EXPECT_EQ(ddm_ValueAsInt(DDM_TYPE_SHORT, ddm_GetOptionValue(l.list, 2)),
                512);
    }
    LONG count = 0;
    // Two is expected here, although the option list above shows all three entries.
    EXPECT_EQ(ddm_CountDeviceOptions(o.context.context, &count, 4), kDdmDoOk);
    EXPECT_EQ(count, 2);
    ULONGLONG packed = 0;
    WORD key = 512;
    // The entry's sizes are a hundred times finer than the packed ones: 300000 becomes 3000 in the
    // low half and 400000 becomes 4000 in the high half.
    entries[2].width = 300000;
    entries[2].length = 400000;
    EXPECT_EQ(ddm_FindDeviceOption(o.context.context, 1, &key, 4, &packed),
              kDdmDoOk);
    EXPECT_EQ(packed, (ULONGLONG(4000) << 32) | 3000);
    // Index 3 is one past the last of the three entries.
    EXPECT_EQ(ddm_GetDeviceOptionAt(o.context.context, 3, 1, &key),
              kDdmDoNoMatch);
    EXPECT_EQ(ddm_HasDeviceOptions(o.context.context), 1);
    // Closing the context frees the list.
  }
  EXPECT_EQ(PLT_LiveGlobalBlocks(), blocks);
}

TEST(OptionListTest, HandlerListsGiveCopiesStampsAndTextTables) {
  ASSERT_TRUE(paperModel());
  Opened o(u"Papers handlers");
  ASSERT_NE(o.context.context, nullptr);
  {
    // A range has no texts to choose from; its three entries carry plain numbers, here 1, 50 and
    // 1.
    List copies(o.build(12));
    ASSERT_NE(copies.list, nullptr);
    EXPECT_EQ(copies.list->controlKind, kDdmKindRange);
    ASSERT_EQ(copies.list->count, 3);
    EXPECT_EQ(
        ddm_ValueAsInt(DDM_TYPE_SHORT, ddm_GetOptionValue(copies.list, 0)), 1);
    EXPECT_EQ(
        ddm_ValueAsInt(DDM_TYPE_SHORT, ddm_GetOptionValue(copies.list, 1)), 50);
    EXPECT_EQ(
        ddm_ValueAsInt(DDM_TYPE_SHORT, ddm_GetOptionValue(copies.list, 2)), 1);
  }
  EXPECT_EQ(o.build(15), nullptr);  // dmColor has no list
  // With no names stored the result is null, not a list holding just "(None)".
  ASSERT_TRUE(seedUserStampNames(o.printer.handle, o.context.context, {}));
  EXPECT_EQ(o.build(298), nullptr); // no stamps yet
  ASSERT_TRUE(seedUserStampNames(o.printer.handle, o.context.context, {u"Draft", u"Secret"}));
  {
    // Two stored names give three entries, since "(None)" comes first with an empty string as its
    // value. The values here are pointers to text, not numbers.
    List stamps(o.build(298));
    ASSERT_NE(stamps.list, nullptr);
    ASSERT_EQ(stamps.list->count, 3);
    EXPECT_EQ(text(ddm_GetOptionText(stamps.list, 0)), u"(None)");
    EXPECT_EQ(
        text(static_cast<LPCWSTR>(ddm_GetOptionValue(stamps.list, 0)->pointer)),
        u"");
    EXPECT_EQ(text(ddm_GetOptionText(stamps.list, 2)), u"Secret");
    EXPECT_EQ(
        text(static_cast<LPCWSTR>(ddm_GetOptionValue(stamps.list, 2)->pointer)),
        u"Secret");
  }
  PLT_ClearRegistry();
  const LPCWSTR table[2] = {u"Arial", u"Courier"};
  {
    // The word argument is the number of strings in the table, so the same table with a count of 0
    // gives no list below.
    List faces(o.build(305, 2, table));
    ASSERT_NE(faces.list, nullptr);
    ASSERT_EQ(faces.list->count, 2);
    EXPECT_EQ(text(ddm_GetOptionText(faces.list, 1)), u"Courier");
  }
  EXPECT_EQ(o.build(305, 0, table), nullptr);
  EXPECT_EQ(o.build(0x3000), nullptr);
}

// The room after the name is 64 characters: a long size format is cut there,
// not written past.
TEST(OptionListTest, PaperTextsAreCutAtTheirRoom) {
  ScratchDir dir;
  const std::string path = dir.path("long.zrs");
  const std::string longFormat(100, 'm');
  // The container holds just the four strings this test supplies; the 100 letters make the
  // millimetre format longer than the room for it.
  ASSERT_TRUE(DriverFolder::writeContainer(
      "string 2009 \" \"\nstring 703 \"%s x %s " + longFormat +
          "\"\nstring 9241 \".\"\nstring 9247 \"%s x %s\"\n",
      path));
  HMODULE module = LoadLibraryExW(PLT_HostPathToWindows(path).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // The record wants a writable pointer, hence the cast of the literal.
  DdmPaperRecord paper{256, 2100, 2970, const_cast<LPWSTR>(u"Name")};
  LPWSTR t = ddm_FormatPaperSizeText(module, nullptr, nullptr, &paper, nullptr);
  ASSERT_NE(t, nullptr);
  // " 210 x 297 " takes 11 characters, so 53 of the 100 letters fit into the 64.
  const std::u16string expected =
      (u" 210 x 297 " + std::u16string(100, u'm')).substr(0, 64);
  EXPECT_EQ(text(t), u"Name" + expected);
  // The block is sized for the 4 characters of the name, the full room of 64 and the terminating
  // null: 69 characters.
  EXPECT_EQ(GlobalSize(t), (4 + 64 + 1) * sizeof(WCHAR));
  // The text belongs to the caller, who releases it with GlobalFree.
  GlobalFree(t);
  // A missing text gives no text.
  EXPECT_EQ(ddm_FormatPaperSizeText(nullptr, nullptr, nullptr, &paper, nullptr),
            nullptr);
  FreeLibrary(module);
}
