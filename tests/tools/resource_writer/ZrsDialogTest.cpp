/*
 * Checks the resource writer from source text to finished bytes: dialogs, the strings and pictures
 * they go with, and the errors for bad input. One test compiles a dialog directly and compares
 * every byte; the others write small files to a scratch directory with writeSource(), parse a
 * source that names them, and look up the results by type and id with find(). Types are the Win32
 * resource numbers: 2 for a bitmap, 3 for an icon, 5 for a dialog.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "ZRS_Dialog.h"
#include "ZRS_Picture.h"
#include "ZRS_Writer.h"
#include "support/ScratchDir.h"

namespace {

// A resource source with the files it names written beside it; the items, or the error.
struct Written {
    std::vector<ZrsItem> items;
    std::string error;
    bool ok;
};

// The files must be on disk before the parse, which looks for them under the directory's prefix;
// each stream closes at the end of its turn of the loop. Binary mode keeps line ends and picture
// bytes as given.
Written writeSource(const ScratchDir& dir, const std::string& source,
                    const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [name, text] : files) {
        std::ofstream out(dir.path(name), std::ios::binary);
        out << text;
    }
    Written w;
    w.ok = ZRS_ParseSource(source, dir.prefix(), w.items, w.error);
    return w;
}

// Type and id together make the key, as one id may serve several types. The pointer leads into
// items and holds only while that vector lives unchanged; nullptr means no such item.
const ZrsItem* find(const std::vector<ZrsItem>& items, uint16_t type, uint16_t id)
{
    for (const ZrsItem& item : items)
        if (item.type == type && item.id == id)
            return &item;
    return nullptr;
}

} // namespace

TEST(ZrsDialogTest, ATemplateIsWrittenByteForByte)
{
    // Worked by hand. Header: style WS_POPUP | DS_MODALFRAME = 0x80000080, exStyle 0, 1 control,
    // 0 points, at (1, 2) size 30 x 40; title "Hi" and an empty face as UTF-16 with terminators
    // (28 bytes, aligned). Control: style WS_CHILD | WS_VISIBLE | BS_CHECKBOX = 0x50000002,
    // exStyle 0, (4, 5) 6 x 7, id 3, no image; class "Button" (14 bytes), text "A" (4 bytes),
    // padded from 66 to 68.
    const std::vector<uint8_t> expected = {
        0x80, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 30, 0, 40, 0,
        'H', 0, 'i', 0, 0, 0, 0, 0,
        0x02, 0, 0, 0x50, 0, 0, 0, 0, 4, 0, 5, 0, 6, 0, 7, 0, 3, 0, 0, 0,
        'B', 0, 'u', 0, 't', 0, 't', 0, 'o', 0, 'n', 0, 0, 0, 'A', 0, 0, 0, 0, 0,
    };
    // Starts with type 0 and id 0, so the 5 and 7 checked below can only have come from the
    // compiler.
    ZrsItem item{0, 0, {}};
    std::string error;
    ASSERT_TRUE(ZRS_CompileDialog("dialog 7\ncaption \"Hi\"\nstyle WS_POPUP | DS_MODALFRAME\nat 1 2 30 40\n"
                                  "control 3 Button \"A\" 4 5 6 7 BS_CHECKBOX\n",
                                  "t.dlg", {}, item, error))
        << error;
    EXPECT_EQ(item.type, 5);
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.data, expected);
}

TEST(ZrsDialogTest, TextsByIdImagesStylesAndIdsComeBackFromTheTemplate)
{
    ScratchDir dir;
    // The page takes its caption and its first button's text from the two strings by id, so the
    // strings in the source and the dialog in its own file must come together in one template.
    const Written w = writeSource(dir, "string 265 \"Printing Preferences\"\nstring 9 \"&Staple\"\ndialog \"p.dlg\"\n",
                                  {{"p.dlg", "# page\ndialog 3550\ncaption @265\nstyle WS_CHILD | DS_CONTROL | 0x4\n"
                                             "exstyle WS_EX_CONTROLPARENT\nfont 9 \"Tahoma\"\nat 0 0 250 180\n"
                                             "control 10 Button @9 7 7 100 10 BS_AUTOCHECKBOX | WS_TABSTOP | ~WS_VISIBLE\n"
                                             "control -1 Static #529 7 20 80 60 SS_BITMAP | SS_CENTERIMAGE exstyle WS_EX_CLIENTEDGE\n"
                                             "control 0x20 Static \"a \\\"b\\\"\" -3 -4 5 6\n"}});
    ASSERT_TRUE(w.ok) << w.error;
    const ZrsItem* item = find(w.items, 5, 3550);
    ASSERT_NE(item, nullptr);
    DlgTemplate t;
    ASSERT_TRUE(DLG_Decode(item->data.data(), static_cast<uint32_t>(item->data.size()), &t));
    EXPECT_EQ(t.title, u"Printing Preferences");
    // WS_CHILD 0x40000000, DS_CONTROL 0x400 and the bare number 0x4: names and numbers mix in one
    // style.
    EXPECT_EQ(t.style, 0x40000404u);
    EXPECT_EQ(t.exStyle, 0x10000u);
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.face, u"Tahoma");
    EXPECT_EQ(t.cx, 250);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].text, u"&Staple");
    // Controls are visible unless told otherwise; ~WS_VISIBLE takes 0x10000000 back out.
    EXPECT_EQ(t.items[0].style, 0x40010003u);  // child, tab stop, auto check box, not visible
    // An id of -1 is kept in 16 bits, hence 0xFFFF.
    EXPECT_EQ(t.items[1].id, 0xFFFF);
    EXPECT_EQ(t.items[1].imageId, 529);
    EXPECT_EQ(t.items[1].text, u"");
    // Child and visible come by default (0x50000000), then SS_CENTERIMAGE 0x200 and SS_BITMAP 0xE.
    EXPECT_EQ(t.items[1].style, 0x5000020Eu);
    EXPECT_EQ(t.items[1].exStyle, 0x200u);
    EXPECT_EQ(t.items[2].id, 0x20);
    EXPECT_EQ(t.items[2].className, u"Static");
    EXPECT_EQ(t.items[2].text, u"a \"b\"");
    EXPECT_EQ(t.items[2].x, -3);
    EXPECT_EQ(t.items[2].y, -4);
    // Bytes cut short at any point are refused.
    for (size_t n = 0; n < item->data.size(); n += 2)
        EXPECT_FALSE(DLG_Decode(item->data.data(), static_cast<uint32_t>(n), &t)) << n;
}

TEST(ZrsDialogTest, BadSourcesFailTheBuildWithTheLine)
{
    struct Case {
        const char* source;
        const char* dialog;
        // A part of the message to look for, not the whole of it.
        const char* error;
    };
    const Case cases[] = {
        {"dialog \"d.dlg\"\n", "dialog 5\ncaption @999\n", "d.dlg line 2: string 999 is missing"},
        {"string 1 \"x\"\ndialog \"d.dlg\"\n", "dialog 5\n\ncontrol 1 Button @2 0 0 1 1\n", "line 3: string 2 is missing"},
        {"dialog \"d.dlg\"\n", "# none\ncaption \"x\"\n", "line 2: the first line must be dialog ID"},
        {"dialog \"d.dlg\"\n", "dialog 5\nstyle WS_BOGUS\n", "line 2: unknown flag"},
        {"dialog \"d.dlg\"\n", "dialog 5\ncontrol 1 Button \"a\" 0 0 1\n", "line 2: expected control"},
        {"dialog \"d.dlg\"\n", "dialog 5\nmenu 1\n", "line 2: unknown line menu"},
        {"dialog \"d.dlg\"\ndialog \"d.dlg\"\n", "dialog 5\n", "line 2: type 5 id 5 given twice (first on line 1)"},
        {"data 5 5 \"d.dlg\"\n\ndialog \"d.dlg\"\n", "dialog 5\n", "line 3: type 5 id 5 given twice (first on line 1)"},
        {"dialog \"missing.dlg\"\n", "dialog 5\n", "line 1: cannot read"},
        {"bitmap 1 \"d.dlg\"\n", "dialog 5\n", "line 1: "},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so no file is left over from the one before.
        ScratchDir dir;
        const Written w = writeSource(dir, c.source, {{"d.dlg", c.dialog}});
        EXPECT_FALSE(w.ok) << c.dialog;
        EXPECT_NE(w.error.find(c.error), std::string::npos) << c.dialog << " gave " << w.error;
    }
}

TEST(ZrsDialogTest, PicturesKeepTheirDibsAndTheSameIdServesEachType)
{
    ScratchDir dir;
    // Two by two pixels at 8 bits with a palette of two colours, small enough to work out each
    // size below by hand.
    ZrsPicture p{2, 2, 8, {0xFF00FF, 0x000000}, true, {0, 1, 1, 0}};
    const std::vector<uint8_t> bmp = ZRS_BmpFile(p);
    // The mask lists the top row first, so the 1s mark both pixels of the bottom row.
    const std::vector<uint8_t> ico = ZRS_IcoFile(p, {0, 0, 1, 1});
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the source is parsed.
        std::ofstream(dir.path("a.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
        std::ofstream(dir.path("a.ico"), std::ios::binary).write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    }
    // Three resources share id 529; this is no duplicate, because their types differ.
    const Written w = writeSource(dir, "bitmap 529 \"a.bmp\"\nicon 529 \"a.ico\"\ndialog \"d.dlg\"\n", {{"d.dlg", "dialog 529\n"}});
    ASSERT_TRUE(w.ok) << w.error;
    const ZrsItem* bitmap = find(w.items, 2, 529);
    const ZrsItem* icon = find(w.items, 3, 529);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(find(w.items, 5, 529), nullptr);
    // The bitmap is the file less its 14-byte header: 40 + 2 entries + 2 rows of 4 bytes. The
    // icon is its one picture: the header says twice the height, then colours, rows and mask.
    EXPECT_EQ(bitmap->data, std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));
    // 56 bytes: the 40-byte header, 2 colours of 4 bytes, and 2 rows whose 2 pixel bytes are
    // padded to 4.
    ASSERT_EQ(bitmap->data.size(), 40u + 8 + 8);
    EXPECT_EQ(bitmap->data[32], 2);  // biClrUsed
    // The further 8 bytes are the mask: 2 rows of one bit per pixel, each padded to 4 bytes. It
    // starts at 40 + 8 + 8 = 56.
    ASSERT_EQ(icon->data.size(), 40u + 8 + 8 + 8);
    EXPECT_EQ(icon->data[8], 4);  // biHeight: twice 2
    // Mask rows bottom up: the bottom row (1, 1) is transparent: 0xC0; the top row clear.
    EXPECT_EQ(icon->data[56], 0xC0);
    // The second mask row, 4 bytes after the first, is the picture's top row.
    EXPECT_EQ(icon->data[60], 0x00);
}
