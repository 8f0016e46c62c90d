// What the device-query tests share: the device model (the library's name in model strings 6 and
// 24, strings 7 and 8, field 37, papers, media with the custom codes 13-17, two trays and two tray
// mappings on the finisher, and option records given per test), our stand-in library beside it,
// a printer on a model with its port, and a device opened on a scripted port.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CodePage.h"
#include "DddModels.h"
#include "DvqlDevice.h"
#include "LastError.h"
#include "Memory.h"
#include "Path.h"
#include "SheetFixture.h"
#include "Spooler.h"
#include "devq_Binding.h"
#include "devq_Query.h"

namespace devq_fixture {

constexpr char kLibraryName[] = "libzdvql.so";

// The stand-in library in the models' folder, which is the driver's folder of this process.
inline bool placeLibrary(const char* from = ZDVQL_PATH, const std::string& name = kLibraryName)
{
    std::error_code error;
    std::filesystem::copy_file(from, DddModels::get().hostPath(name), std::filesystem::copy_options::skip_existing,
                               error);
    return !error;
}

// The narrow driver path of a file of the models' folder.
inline std::string libraryPath(const std::string& name = kLibraryName)
{
    const std::u16string wide = PLT_HostPathToWindows(DddModels::get().hostPath(name));
    return std::string(wide.begin(), wide.end());
}

// The device model "stem.ddd": options are the kind-22 records (and items) the test adds; format
// below 4096 makes the option records unreadable; features: the further capability words (field 39).
inline std::string deviceModel(const std::string& stem, const std::string& options, int format = 5632,
                               const std::string& features = "0x10020000 0x00000002",
                               const std::string& library = kLibraryName)
{
    return "file \"" + stem + ".ddd\" {\n"
           "  identifier \"" + stem + "\"\n"
           "  version \"V:1.0.0\"\n"
           "  format " + std::to_string(format) + "\n"
           "  model \"Device Query 1\"\n"
           "  chain \"\"\n"
           "  field 4 99\n  field 5 2\n  field 7 1\n  field 23 1\n  field 41 12\n"
           "  field 36 [\"" + library + "\" \"seven\" \"eight\" \"s9\" \"s10\" \"s11\" \"s12\" \"s13\" \"s16\" \"s17\" "
           "\"s18\" \"s19\" \"s20\" \"s21\" \"s22\" \"s23\" \"" + library + "\"]\n"
           "  field 37 \"select37\"\n"
           "  field 39 [" + features + "]\n"
           // Papers by code: A4 (9), Letter (1), the user size (262).
           "  record 10 9 { name \"A4\" a 1700 c 1799 b 1799 d 0 }\n"
           "  record 10 1 { name \"Letter\" a 1701 c 1799 b 1799 d 0 }\n"
           "  record 10 262 { name \"User\" a 1702 c 1799 b 1799 d 0 }\n"
           "  record 17 1700 { a (2100 2970) b (0 0) }\n"
           "  record 17 1701 { a (2159 2794) b (0 0) }\n"
           "  record 17 1702 { a (2100 2970) b (0 0) }\n"
           "  record 17 1799 { a (0 0) b (0 0) }\n"
           // Trays 1 and 3 (tray codes): limits 90 x 140 to 216 x 356 mm; tray 1 takes A4 and
           // Letter, tray 3 only Letter.
           "  record 17 1710 { a (900 1400) b (2160 3560) }\n"
           "  record 5 1 { name \"Tray 1\" size 1710 ddmids [262] ids [9 1] }\n"
           "  record 5 3 { name \"Tray 2\" size 1710 ddmids [262] ids [1] }\n"
           // Media: two plain names and the five custom media.
           "  record 19 1 { name \"stationery\" }\n"
           "  record 19 2 { name \"transparency\" }\n"
           "  record 19 13 { name \"customPaper1\" }\n"
           "  record 19 14 { name \"customPaper2\" }\n"
           "  record 19 15 { name \"customPaper3\" }\n"
           "  record 19 16 { name \"customPaper4\" }\n"
           "  record 19 17 { name \"customPaper5\" }\n"
           // With finisher 1 the device's trays 1 and 2 are trays 1 and 3; otherwise 5 and 6.
           "  record 23 2301 { conditions [(0 1 4359 value 8 1 3)] entries [(1 1 0) (3 2 0)] }\n"
           "  record 23 2302 { conditions [] entries [(1 5 0) (3 6 0)] }\n" +
           options + "}\n";
}

// Sets the port and attributes of the printer an open handle stands for.
inline void setPort(HANDLE printer, const std::u16string& port, DWORD attributes)
{
    EXPECT_EQ(PLT_EditPrinter(printer,
                              [&](PltPrinter& p) {
                                  p.portName = port;
                                  p.attributes = attributes;
                                  return DWORD{ERROR_SUCCESS};
                              }),
              DWORD{ERROR_SUCCESS});
}

inline std::string compiledStem(const std::string& stem, const std::string& text)
{
    std::string error;
    EXPECT_TRUE(DddModels::get().compile(text, &error)) << error;
    return stem + ".ddd";
}

// A printer named name on the model text (file stem.ddd) at port, with the attributes.
class DevicePrinter : public SheetPrinter {
public:
    DevicePrinter(const std::u16string& name, const std::string& stem, const std::string& text,
                  const std::u16string& port = u"IP_10.0.0.9", DWORD attributes = PRINTER_ATTRIBUTE_LOCAL)
        : SheetPrinter(name, compiledStem(stem, text))
    {
        setPort(printer, port, attributes);
    }
};

// A device of the library selected on a scripted port; closed at the end of the scope.
class ScriptedDevice {
public:
    ScriptedDevice(const std::string& port, const PltDvqlScript& script)
    {
        PLT_SetDvqlScript(port, script);
        EXPECT_TRUE(placeLibrary());
        EXPECT_EQ(devq_SetDvqlLibraryPath(libraryPath().c_str()), 1);
        device = devq_OpenDevice("seven", "eight", 0);
        EXPECT_NE(device, nullptr);
        EXPECT_EQ(devq_SelectDevice(device, nullptr, port.c_str(), "model", "select37"), 0);
    }
    ~ScriptedDevice() { devq_CloseDevice(device); }
    ScriptedDevice(const ScriptedDevice&) = delete;
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    DevqSource source() const { return DevqSource{nullptr, device}; }
    void* device = nullptr;
};

inline PltDvqlValue integer(int64_t n)
{
    return {PltDvqlType::Integer, n, std::string()};
}
inline PltDvqlValue boolean(bool on)
{
    return {PltDvqlType::Boolean, on ? 1 : 0, std::string()};
}
inline PltDvqlValue uinteger(int64_t n)
{
    return {PltDvqlType::UInteger, n, std::string()};
}
inline PltDvqlValue text(const std::string& s)
{
    return {PltDvqlType::String, 0, s};
}

// The text a type-6 value owns.
// A network device with an address, community, SNMP version, two options and one tray of A4
// holding the given media type.
inline PltDvqlScript deviceScript(const std::string& mediaType)
{
    return {{{"_DVQL_NetworkAddress", 0}, text("192.168.1.20")},
            {{"_DVQL_CommunityName", 0}, text("private")},
            {{"_DVQL_SNMPVersion", 0}, integer(3)},
            {{"Fin", 0}, integer(1)},
            {{"Mem", 0}, integer(64)},
            {{"NumberOfInputTray", 0}, integer(1)},
            {{"InputTrayIndex", 0}, integer(1)},
            {{"InputTrayMediaDirection", 0}, integer(1)},
            {{"InputTrayMediaDimFeedDirChosen", 0}, integer(297000)},
            {{"InputTrayMediaDimXFeedDirChosen", 0}, integer(210000)},
            {{"InputTrayMediaType", 0}, text(mediaType)}};
}

inline std::u16string textOf(const DeviceValue& value)
{
    LPCWSTR text = nullptr;
    std::memcpy(&text, value.value, sizeof text);
    return text != nullptr ? std::u16string(text) : u"<none>";
}

inline LONG numberOf(const DeviceValue& value)
{
    LONG n = 0;
    std::memcpy(&n, value.value, value.size < 4 ? value.size : 4);
    if (value.size == 1)
        n &= 0xFF;
    if (value.size == 2)
        n &= 0xFFFF;
    return n;
}

}  // namespace devq_fixture
