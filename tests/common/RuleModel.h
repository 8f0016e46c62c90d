// A one-model fixture for the constraint engine: a model compiled from the shared paper and item
// records plus the records a case adds, opened as a context, with zeroed buffers whose stored
// values a case sets.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DMA_ItemTable.h"
#include "DddModels.h"
#include "ddm_Context.h"
#include "ddm_Value.h"
#include "rule_Engine.h"

// Papers: 9 is 2100 x 2970 (A4); 262 is custom slot 0 with limits 1000-3000 both ways.
// Sources (kind 5): 1 takes up to 2200 x 3000, 2 and 4 and 264 up to 2000 x 2000, 3 sets no limits
// (does not list item 262). Kind 6: 5 up to 2000 x 2000. Size class 1706: up to 2000 x 2000.
// Item 265 (the item under test) has options 1, 2, 3 and 258 sharing one pair of rule lists; items 12 and 8 have defaults 4 and 9.
inline std::string ruleModelText(const std::string& name, const std::string& itemLists,
                                 const std::string& optionLists, const std::string& extra)
{
    return "file \"" + name + "\" {\n version \"V:1.0.0\" format 5632\n" +
           " record 4 265 { name \"Source\" control 2 default 1 options [1501 1502 1508 1509] " + itemLists + " }\n" +
           " record 14 1501 { name \"one\" " + optionLists + " value value 3 1 }\n" +
           " record 14 1502 { name \"two\" " + optionLists + " value value 3 2 }\n" +
           " record 14 1508 { name \"three\" " + optionLists + " value value 3 3 }\n" +
           " record 14 1509 { name \"from 13\" " + optionLists + " value value 3 258 }\n" +
           " record 4 262 { name \"Paper\" control 2 default 1 options [1504 1505] id 1706 }\n"
           " record 14 1504 { name \"A4\" value value 3 9 }\n"
           " record 14 1505 { name \"Custom\" id2 1706 value value 3 262 }\n"
           " record 4 12 { name \"Copies\" control 2 default 1 options [1506] }\n"
           " record 14 1506 { name \"four\" value value 2 4 }\n"
           " record 4 8 { name \"Size\" control 2 default 1 options [1507] }\n"
           " record 14 1507 { name \"nine\" value value 2 9 }\n"
           " record 10 9 { name \"A4\" a 1700 c 1701 b 1702 }\n"
           " record 10 262 { name \"Custom\" a 1703 c 1701 b 1702 }\n"
           " record 17 1700 { a (2100 2970) b (0 0) }\n"
           " record 17 1701 { a (500 500) b (3000 4000) }\n"
           " record 17 1702 { a (50 60) b (70 80) }\n"
           " record 17 1703 { a (1000 1000) b (3000 3000) }\n"
           " record 17 1704 { a (1000 1000) b (2200 3000) }\n"
           " record 17 1705 { a (1000 1000) b (2000 2000) }\n"
           " record 17 1706 { a (100 100) b (2000 2000) }\n"
           " record 5 1 { name \"Tray 1\" size 1704 value 0 ddmids [262] ids [] }\n"
           " record 5 2 { name \"Tray 2\" size 1705 value 0 ddmids [262 263] ids [] }\n"
           " record 5 3 { name \"Manual\" size 1705 value 0 ddmids [263] ids [] }\n"
           " record 5 4 { name \"Tray 4\" size 1705 value 0 ddmids [262] ids [] }\n"
           " record 5 264 { name \"Tray 264\" size 1705 value 0 ddmids [262] ids [] }\n"
           " record 6 5 { name \"Bin\" size 1705 value 0 ddmids [262] ids [] }\n" +
           extra + "}\n";
}

class RuleModel {
public:
    RuleModel(const std::string& name, const std::string& text)
    {
        std::string error;
        compiled = DddModels::get().compile(text, &error);
        EXPECT_TRUE(compiled) << error;
        if (compiled)
            pair = std::make_unique<OpenPair>(name);
        context = DdmContext{pair ? &pair->primary : nullptr, pair ? &pair->chained : nullptr, nullptr, nullptr,
                             nullptr};
        devmode.assign(DDM_DEVMODE_SIZE, 0);
        printerData.assign(DDM_PRINTERDATA_SIZE, 0);
    }
    bool ok() const { return compiled && pair && pair->status == kDddOk; }
    void set(WORD id, LONG value) { EXPECT_EQ(ddm_SetItemNumber(id, devmode.data(), printerData.data(), value), DMA_OK) << id; }
    LONG get(WORD id)
    {
        WORD type = 0;
        DWORD size = 0;
        DdmValueSlot slot{};
        EXPECT_EQ(ddm_GetValue(id, devmode.data(), printerData.data(), &type, &size, &slot), DMA_OK) << id;
        return ddm_ValueAsInt(type, &slot);
    }
    RuleSettings settings() { return {&context, devmode.data(), printerData.data()}; }

    bool compiled = false;
    std::unique_ptr<OpenPair> pair;
    DdmContext context{};
    std::vector<BYTE> devmode;
    std::vector<BYTE> printerData;
};

inline HANDLE rulePrinter()
{
    static int printer = 0;
    return &printer;
}

inline std::vector<WORD> ruleIds(const WORD* list, WORD count)
{
    return std::vector<WORD>(list, list + count);
}

inline std::vector<WORD> zeroEnded(const WORD* list)
{
    std::vector<WORD> ids;
    for (const WORD* at = list; at != nullptr && *at != 0; ++at)
        ids.push_back(*at);
    return ids;
}
