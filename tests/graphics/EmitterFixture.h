// A channel with the recording decomposer bound, for the emitters and the graphics-state
// filter: what they record stays in the channel's 2048-byte buffer, which a test reads as hex
// digits and empties.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "BridgeFixture.h"
#include "hbc_Emitters.h"

// Hex digits without spaces, upper case: "41 48 01" and "414801" read alike.
inline std::string canonical(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

inline std::string hexOf(const BYTE* bytes, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

class RecordedChannelTest : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        doc = std::make_unique<BridgeDocument>(u"Emitters");
        ASSERT_TRUE(doc->ok());
        ASSERT_EQ(hbb_Start(doc->pdev), 0);
        ch = doc->channel();
        // The pattern background of AN and AO: RGB 0A 0B 0C, opaque (flag 1 gives 2).
        ASSERT_EQ(hbc_SetPatternBackground(ch, 9, 4, 1, 0x0A0B0C), 0);
        clear();
    }
    void TearDown() override
    {
        if (ch != nullptr) {
            ch->buffered = 0;
            ch->mode = kChnPrinter;
        }
        doc.reset();
        BridgeTest::TearDown();
    }
    void clear()
    {
        ch->buffered = 0;
        Recorder::get().clear();
    }
    std::string recorded() const { return hexOf(ch->buffer, ch->buffered); }

    std::unique_ptr<BridgeDocument> doc;
    OutputChannel* ch = nullptr;
};

