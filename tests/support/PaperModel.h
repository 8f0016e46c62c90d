// A model that knows Letter (1), Letter Small (2), A4 (9), B5 (JIS) (13), the custom size (256)
// and the user size (262, whose range is 940 x 1260 to 3000 x 4320 tenths of a millimetre), with
// the public fields a merge takes (orientation, source, resolution, duplex, TrueType, collate,
// intent) and the colour items; and the spooler's first thirteen built-in forms with user forms
// around the custom range: "Max" equals the maximum, "Above" lies just above it.
#pragma once
#include <string>
#include <vector>

#include "Spooler.h"

inline constexpr const char* kPaperModel = R"ddt(
file "paper.ddd" {
  identifier "paper"
  version "V:1.0.0"
  format 5632
  model "Paper Printer 1"
  chain "paper2.ddd"
  field 4 99
  field 5 2
  field 7 1
  field 23 1
  field 41 12
  record 4 8 { name "Paper size" control 1 default 3 options [801 802 803 804 805 806] }
  record 14 801 { name "Letter" refkind 10 refid 601 value value 2 1 }
  record 14 802 { name "Letter Small" refkind 10 refid 606 value value 2 2 }
  record 14 803 { name "A4" refkind 10 refid 602 value value 2 9 }
  record 14 804 { name "B5 (JIS)" refkind 10 refid 603 value value 2 13 }
  record 14 805 { name "Custom size" refkind 10 refid 604 value value 2 256 }
  record 14 806 { name "User size" refkind 10 refid 605 value value 2 262 }
  record 10 601 { name "Letter" a 1701 c 1799 b 1799 d 0 }
  record 10 606 { name "Letter Small" a 1701 c 1799 b 1799 d 0 }
  record 10 602 { name "A4" a 1700 c 1799 b 1799 d 0 }
  record 10 603 { name "B5 (JIS)" a 1702 c 1799 b 1799 d 0 }
  record 10 604 { name "Custom size" a 1700 c 1797 b 1796 d 0 }
  record 10 605 { name "User size" a 1700 c 1797 b 1796 d 0 }
  record 17 1700 { a (2100 2970) b (0 0) }
  record 17 1701 { a (2159 2794) b (0 0) }
  record 17 1702 { a (1820 2570) b (0 0) }
  record 17 1796 { a (10 20) b (30 40) }
  record 17 1797 { a (900 1200) b (2960 4260) }
  record 17 1799 { a (0 0) b (0 0) }
  record 4 7 { name "Orientation" control 2 default 1 options [811 812] }
  record 14 811 { name "Portrait" value value 2 1 }
  record 14 812 { name "Landscape" value value 2 2 }
  record 4 11 { name "Scale" control 2 default 1 options [813] }
  record 14 813 { name "100" value value 2 100 }
  record 4 13 { name "Source" control 2 default 1 options [814 815 816] }
  record 14 814 { name "Auto" value value 2 15 }
  record 14 815 { name "Tray 1" value value 2 1 }
  record 14 816 { name "Manual" value value 2 4 }
  record 4 14 { name "Resolution" control 2 default 1 options [817 818] }
  record 14 817 { name "600" value value 5 0x02580258 }
  record 14 818 { name "300" value value 5 0x012C012C }
  record 4 16 { name "Duplex" control 2 default 1 options [819 820] }
  record 14 819 { name "Off" value value 2 1 }
  record 14 820 { name "Long" value value 2 2 }
  record 4 17 { name "TrueType" control 2 default 1 options [821 822] }
  record 14 821 { name "Bitmap" value value 2 1 }
  record 14 822 { name "Substitute" value value 2 3 }
  record 4 18 { name "Collate" control 2 default 2 options [823 824] }
  record 14 823 { name "Off" value value 2 0 }
  record 14 824 { name "On" value value 2 1 }
  record 4 23 { name "Intent" control 2 default 1 options [825] }
  record 14 825 { name "Pictures" value value 5 2 }
  record 4 265 { name "Driver source" control 2 default 1 options [826] }
  record 14 826 { name "Auto" value value 3 15 }
  record 4 270 { name "Color mode" control 2 default 2 options [827 828] }
  record 14 827 { name "Gray" value value 8 1 }
  record 14 828 { name "Color" value value 8 2 }
  record 4 345 { name "Color 345" default 1 options [829] }
  record 14 829 { name "one" value value 8 1 }
}
file "paper2.ddd" {
  identifier "paper2"
  version "V:1.0.0"
  format 1024
  model "second"
}
)ddt";

// The paper model as "stem.ddd" chained to "stem2.ddd", with the lines `before` ahead of its
// record of item 7.
inline std::string paperModelNamed(const std::string& stem, const std::string& before = std::string())
{
    std::string text = kPaperModel;
    auto replace = [&text](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("file \"paper.ddd\"", "file \"" + stem + ".ddd\"");
    replace("chain \"paper2.ddd\"", "chain \"" + stem + "2.ddd\"");
    replace("file \"paper2.ddd\"", "file \"" + stem + "2.ddd\"");
    // A record the caller gives in place of the model's own: the model's goes, as the compiler
    // takes a kind and id once.
    for (size_t at = before.find("record "); at != std::string::npos; at = before.find("record ", at + 1)) {
        const std::string head = "  " + before.substr(at, before.find('{', at) - at + 1);
        const size_t own = text.find(head);
        if (own != std::string::npos)
            text.erase(own, text.find('\n', text.find('}', own)) + 1 - own);
    }
    replace("  record 4 7 {", before + "  record 4 7 {");
    return text;
}

inline std::vector<PltForm> paperForms()
{
    const auto builtin = [](const char16_t* name, LONG w, LONG l) {
        return PltForm{FORM_BUILTIN, name, {w, l}, {0, 0, w, l}};
    };
    const auto user = [](const char16_t* name, LONG w, LONG l) {
        return PltForm{FORM_USER, name, {w, l}, {0, 0, w, l}};
    };
    return {builtin(u"Letter", 215900, 279400),   builtin(u"Letter Small", 215900, 279400),
            builtin(u"Tabloid", 279400, 431800),  builtin(u"Ledger", 431800, 279400),
            builtin(u"Legal", 215900, 355600),    builtin(u"Statement", 139700, 215900),
            builtin(u"Executive", 184150, 266700), builtin(u"A3", 297000, 420000),
            builtin(u"A4", 210000, 297000),       builtin(u"A4 Small", 210000, 297000),
            builtin(u"A5", 148000, 210000),       builtin(u"B4 (JIS)", 257000, 364000),
            builtin(u"B5 (JIS)", 182000, 257000), user(u"Max", 300000, 432000),
            user(u"Above", 300100, 432000),       user(u"My B5", 182000, 257000),
            user(u"Odd", 123400, 234500),         user(u"User size", 200000, 300000)};
}
