// A document on the recording decomposer whose output channel holds a page store: a test stores
// bytes as one page, as the emitters' channel writes leave them, and replays the page the way the
// driver core does (a 1024-byte buffer unless the test names another).
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "chn_Channel.h"
#include "rec_Replay.h"

// Bytes from readable text: pairs of hex digits, and letters between single quotes as ASCII
// ("'AD' 00 03" is 41 44 00 03); spaces are ignored.
inline std::string hx(const std::string& text)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            quoted = !quoted;
        } else if (quoted) {
            out += c;
        } else if (c != ' ') {
            out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
            ++i;
        }
    }
    return out;
}

// Bytes as the recording decomposer logs them: two lower-case hex digits each.
inline std::string loggedHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class ReplayTest : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        doc = std::make_unique<BridgeDocument>(u"Replay");
        ASSERT_TRUE(doc->ok());
        ASSERT_EQ(hbb_Start(doc->pdev), 0);
        ch = doc->channel();
        ASSERT_EQ(chn_OpenStore(ch, 0, sizeof(PageRecord), 8), 0);
        Recorder::get().clear();
        base = ch->liveAllocations;
    }
    void TearDown() override
    {
        if (ch != nullptr) {
            chk_ClosePage(ch);
            chn_CloseStore(ch);
        }
        doc.reset();
        BridgeTest::TearDown();
    }
    // The bytes as the next stored page, open for reading.
    void store(const std::string& bytes)
    {
        const WORD page = static_cast<WORD>(ch->firstStoredPage + ch->storedPageCount);
        ASSERT_EQ(chn_BeginStoredPage(ch, page), 0);
        ASSERT_EQ(chn_Write(ch, DWORD(bytes.size()), bytes.data()), LONG(bytes.size()));
        ASSERT_EQ(chn_EndStoredPage(ch), 0);
        ASSERT_EQ(chn_OpenStoredPage(ch, page), 0);
    }
    // rec_Replay's answer for the bytes; left holds what the page had unread after it.
    int replay(const std::string& bytes, DWORD block = kReplayBlockSize)
    {
        store(bytes);
        std::vector<BYTE> buffer(block);
        const int rc = rec_Replay(ch, block, buffer.data());
        left = chn_StoredPageLeft(ch);
        chk_ClosePage(ch);
        return rc;
    }
    std::vector<std::string> lines() const { return Recorder::get().lines(); }

    std::unique_ptr<BridgeDocument> doc;
    OutputChannel* ch = nullptr;
    LONG base = 0;
    LONGLONG left = -1;
};
