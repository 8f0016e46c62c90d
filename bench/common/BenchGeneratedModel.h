// A generated model of about 1 MB ("bench.ddd" chained to "bench2.ddd"): every item of the
// special-item table with options and rule lists, and 40 papers; *items counts the items.
#pragma once
#include <string>
#include <vector>

#include "DMA_ItemTable.h"
#include "DMA_ValueCore.h"
#include "ddm_Groups.h"

inline std::string benchGeneratedModel(size_t* items)
{
    const std::string padding(240, 'n');
    std::string text = "file \"bench.ddd\" {\n identifier \"bench\" version \"V:1.0.0\" format 5632 model \"Bench Model\""
                       " chain \"bench2.ddd\"\n";
    int option = 1;
    *items = 0;
    const DdmGroup* groups = ddm_GroupTable();
    for (int g = 0; g < kDdmGroupCount; ++g)
        for (WORD r = 0; r < groups[g].rowCount; ++r) {
            const DWORD id = groups[g].rows[r].id;
            if (id == 1 || id == 259 || (id > 274 && id <= 285))
                continue;
            const int kind = groups[g].area == DDM_AREA_PRINTER ? 3 : 4;
            std::string options;
            // dmPaperSize offers the 40 papers. Options carry values of the item's own type, so
            // that the model's defaults can be stored.
            const int count = id == 8 ? 40 : 4;
            WORD type = DDM_TYPE_WORD;
            static std::vector<BYTE> devmode(DDM_DEVMODE_SIZE), printerData(DDM_PRINTERDATA_SIZE);
            if (dma_FindItem(static_cast<WORD>(id), &type, nullptr, nullptr, nullptr, devmode.data(),
                             printerData.data(), nullptr, nullptr, nullptr) != 0 ||
                type == DDM_TYPE_LOGFONT || type == DDM_TYPE_FONTFIELD)
                type = DDM_TYPE_WORD;
            for (int k = 0; k < count; ++k) {
                options += std::to_string(option + k) + " ";
                std::string target = " value value " + std::to_string(type) + " " + std::to_string(k + 1);
                if (id == 8)
                    target = " refkind 10 refid " + std::to_string(500 + k) + " value value 2 " + std::to_string(k + 1);
                else if (type == DDM_TYPE_STRING)
                    target = " value value 6 \"v" + std::to_string(k + 1) + "\"";
                text += " record " + std::to_string(kind + 10) + " " + std::to_string(option + k) + " { name \"" +
                        padding + std::to_string(k) + "\"" + target + " }\n";
            }
            option += count;
            text += " record " + std::to_string(kind) + " " + std::to_string(id) + " { name \"" + padding +
                    "\" control 2 default 1 options [" + options + "] rules7 [1 2] rules8 [3] }\n";
            ++*items;
        }
    for (int p = 0; p < 40; ++p)
        text += " record 10 " + std::to_string(500 + p) + " { name \"Paper " + std::to_string(p) + "\" a 1700 b 1700 c 1700 }\n";
    // The rules every item names: one that never holds, one held with its paper test, and the
    // third requiring rule (all three hold).
    text += " record 7 1 { trigger (0 0 1 value 3 none) flags 2 text \"\" conditions [(0 1 7 value 2 99 3)] entries [] }\n"
            " record 7 2 { trigger (0 0 1 value 3 none) flags 0x0402 text \"\" conditions [(0 2 7 value 2 99 3)] entries [] }\n"
            " record 8 1 { trigger (0 2 7 value 2 none) flags 7 text \"\" conditions [] entries [] }\n"
            " record 8 2 { trigger (0 2 7 value 2 none) flags 7 text \"\" conditions [] entries [] }\n"
            " record 8 3 { trigger (0 2 7 value 2 none) flags 7 text \"\" conditions [] entries [] }\n";
    text += " record 17 1700 { a (2100 2970) b (10 20) }\n}\n"
            "file \"bench2.ddd\" { identifier \"b2\" version \"V:1.0.0\" format 1024 model \"second\" }\n";
    return text;
}
