// Model descriptions for the settings migration, one per model id (the class of a model is its id
// masked with 0xFFF0): defaults that differ from zero for the items the migration rules set or
// reset, printer-wide items the DEVMODE takes over, three options of item 0x1103 (byte values
// 0x11, 0x22, 0x33; left out on request), printer-wide flag 0x1007 in the default flag word
// (field 12, bit 6) and capability bit 45 (field 39, word 1 bit 13). The primary file is
// "mig<id in hex>.ddd" ("...n.ddd" without the options).
#pragma once
#include <cstdio>
#include <string>

inline std::string migrationModelBase(unsigned modelId, bool options1103)
{
    char id[16];
    std::snprintf(id, sizeof id, "%x", modelId);
    return std::string("mig") + id + (options1103 ? "" : "n");
}

inline std::string migrationModelText(unsigned modelId, bool options1103)
{
    const std::string base = migrationModelBase(modelId, options1103);
    std::string text = "file \"" + base + ".ddd\" {\n"
                       "  identifier \"mig\"\n  version \"V:1.0.0\"\n  format 5632\n"
                       "  model \"Migration Printer\"\n  chain \"" + base + "2.ddd\"\n"
                       "  field 19 \"zephui.dll\"\n  field 23 1\n  field 12 0x40\n  field 39 [0x00002000]\n";
    int option = 3100;
    // {DDM id, value type, value}
    const struct {
        unsigned ddm;
        int type;
        unsigned value;
    } defaults[] = {
        {5137, 3, modelId},             // 0x1411 the model id
        {270, 8, 1},   {291, 8, 1},     // 0x10E, 0x123
        {271, 3, 3},   {350, 3, 5},     // 0x10F, 0x15E
        {13, 2, 7},    {1289, 1, 1},    // dmDefaultSource, flag 0x509
        {5135, 3, 12}, {5132, 3, 13},   // 0x140F, 0x140C
        {5651, 8, 3},  {5652, 8, 4},    // 0x1613, 0x1614
        {5648, 1, 1},  {5653, 3, 55},   // 0x1610, 0x1615
        {5654, 3, 66},                  // 0x1616
        {4364, 3, 6},  {5127, 3, 2},    // 0x110C, 0x1407
        {5153, 8, 9},  {8206, 1, 1},    // 0x1421, 0x200E
    };
    for (const auto& d : defaults) {
        text += "  record 4 " + std::to_string(d.ddm) + " { name \"i\" default 1 options [" + std::to_string(option) +
                "] }\n";
        text += "  record 14 " + std::to_string(option) + " { name \"o\" value value " + std::to_string(d.type) + " " +
                std::to_string(d.value) + " }\n";
        ++option;
    }
    if (options1103) {
        // A printer-wide item of the flag range: its records are of kinds 3 and 13.
        text += "  record 3 4355 { name \"i\" default 1 options [3201 3202 3203] }\n";
        for (int n = 1; n <= 3; ++n)
            text += "  record 13 " + std::to_string(3200 + n) + " { name \"o\" value value 8 " +
                    std::to_string(0x11 * n) + " }\n";
    }
    text += "}\nfile \"" + base + "2.ddd\" {\n  identifier \"mig2\"\n  version \"V:1.0.0\"\n  format 1024\n"
            "  model \"second\"\n}\n";
    return text;
}

