// The PDEV test model as compiler text, with the spooler forms that go with it: fixed papers A4
// (code 9), Letter (1), B5 (JIS) (13) and "Odd Card" (500, no built-in form), the custom-size
// record (262), the public settings a DC DEVMODE carries, a font for the substitution table, the
// library strings 12 and 13 (DJ_LibraryStrings) and three kind-22 records of JBIG option pairs
// (option, value): (7, 30) (9, 60); an odd list (5, 30, 1) that counts for nothing; (11, 60).
#pragma once
#include <string>
#include <vector>

#include "DdiJob.h"
#include "PaperModel.h"
#include "Spooler.h"

// Margins of the fixed papers (tenths of a millimetre): left a, top b, right c, bottom d.
// A4: 40, 50, 60, 70 (4, 5, 6, 7 mm). Custom record 262: 42 on each side, printable at most
// 2800 x 4000, sizes 900 x 1200 to 3000 x 4320.
struct PdevModelOptions {
    int alignment = 1;
    DWORD capabilityBits = 0;          // field 26: bits 0-31
    DWORD capabilityWords[2] = {0, 0}; // field 39: bits 32-95
    bool namelessFont = false;         // a font record the substitution table refuses
    int deviceClassField = 0;          // field 23: 1 makes a fax device (class 2)
    const char* registryBase = "Software\\\\Zeph Test\\\\";
    std::string moreRecords; // compiler text of further records of the primary file
    std::string moreFields;  // compiler text of further fixed fields
};

inline std::string pdevModelText(const std::string& name, const PdevModelOptions& o = {})
{
    std::string text = "file \"" + name + ".ddd\" {\n identifier \"pdev\" version \"V:1.0.0\" format 5632\n"
                       " model \"Pdev Printer 1\" chain \"" + name + "2.ddd\"\n";
    text += " field 2 700\n field 6 1\n";
    text += " field 10 " + std::to_string(o.alignment) + "\n";
    text += " field 23 " + std::to_string(o.deviceClassField) + "\n";
    text += " field 26 " + std::to_string(o.capabilityBits) + "\n";
    text += " field 30 \"" + std::string(o.registryBase) + "\"\n";
    text += " field 39 [" + std::to_string(o.capabilityWords[0]) + " " + std::to_string(o.capabilityWords[1]) + "]\n";
    text += o.moreFields;
    text += DJ_LibraryStrings();
    text += R"ddt(
  record 4 8 { name "Paper size" control 1 default 1 options [801 802 803 804] }
  record 14 801 { name "A4" refkind 10 refid 9 value value 2 9 }
  record 14 802 { name "Letter" refkind 10 refid 1 value value 2 1 }
  record 14 803 { name "B5 (JIS)" refkind 10 refid 13 value value 2 13 }
  record 14 804 { name "User size" refkind 10 refid 262 value value 2 262 }
)ddt";
    text += DJ_SettingsRecords();
    text += R"ddt(  record 10 9 { name "A4" byte 2 a 1700 c 1710 b 1720 value1 0xFFFF d 0 }
  record 10 1 { name "Letter" a 1701 c 1711 b 1720 value1 0xFFFF d 0 }
  record 10 13 { name "B5 (JIS)" a 1702 c 1712 b 1720 value1 13 d 0 }
  record 10 500 { name "Odd Card" a 1703 c 1713 b 1720 value1 500 d 0 }
  record 10 262 { name "User size" byte 255 a 1704 c 1714 b 1721 value1 262 d 0 }
  record 17 1700 { a (2100 2970) b (2100 2970) }
  record 17 1701 { a (2159 2794) b (2159 2794) }
  record 17 1702 { a (1820 2570) b (1820 2570) }
  record 17 1703 { a (850 540) b (850 540) }
  record 17 1704 { a (900 1200) b (3000 4320) }
  record 17 1710 { a (100 100) b (2000 2850) }
  record 17 1711 { a (100 100) b (2059 2674) }
  record 17 1712 { a (100 100) b (1720 2450) }
  record 17 1713 { a (100 100) b (750 420) }
  record 17 1714 { a (100 100) b (2800 4000) }
  record 17 1720 { a (40 50) b (60 70) }
  record 17 1721 { a (42 42) b (42 42) }
  record 15 1 { command "@PJL JOB MODE=" second "PRINTER" }
  record 22 2200 { values [value 3 7 value 3 30 value 3 9 value 3 60] }
  record 22 2201 { values [value 3 5 value 3 30 value 3 1] }
  record 22 2202 { values [value 3 11 value 3 60] }
)ddt";
    text += o.namelessFont ? "  record 11 1100 { name \"\" list1 [\"Times\"] }\n"
                           : "  record 11 1100 { name \"Sub One\" list1 [\"Times\" \"Courier\"] }\n";
    text += o.moreRecords;
    text += "}\nfile \"" + name + "2.ddd\" { identifier \"pdev2\" version \"V:1.0.0\" format 1024 model \"second\" }\n";
    return text;
}

// The spooler's forms: built-in forms at their codes (Letter 1, A4 9, B5 (JIS) 13), then user
// forms. "Odd" has an imageable area of its own.
inline std::vector<PltForm> pdevForms()
{
    std::vector<PltForm> forms = paperForms();
    forms.resize(13);
    forms.push_back(PltForm{FORM_USER, u"Odd", {123400, 234500}, {5000, 230000, 118400, 6000}});
    forms.push_back(PltForm{FORM_USER, u"Odd Card", {85000, 54000}, {0, 0, 85000, 54000}});
    return forms;
}
