// Emitters of the job and page frame and of the page modes (classes E and F), and the job texts.
#include "hbb_Calls.h"
#include "hbc_Emitters.h"
#include "rec_Writer.h"

// These structures are recorded as raw memory in hbc_StartPage, so a changed field or new padding
// must stop the build instead of shifting everything that follows in a record.
static_assert(sizeof(HB_PageParameter) == kRecPageParameterBytes);
static_assert(sizeof(HB_SpoolBlock) == kRecSpoolBlockBytes);
static_assert(sizeof(HB_PageDescriptor) == kRecPageDescriptorBytes);

int hbc_StartJob(OutputChannel* ch, BYTE jobByte, WORD smoothing1, WORD smoothing2)
{
    RecPacket p(kRecStartJob);
    p.u8(jobByte).u16(smoothing1).u16(smoothing2);
    // The record keeps the whole byte and the call gets only its top two bits: 0x80 gives mode 2.
    return rec_CallThenRecord(ch, [&] { return hbb_StartJob(ch, (jobByte >> 6) & 3, smoothing1, smoothing2); }, p);
}

int hbc_EndJob(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_EndJob(ch); }, RecPacket(kRecEndJob));
}

int hbc_StartPage(OutputChannel* ch)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    DecomposerSession* s = ch->session;
    // Both are required in every active mode, because the call and the record each use them.
    if (s == nullptr || s->spoolBlock == nullptr)
        return -1;
    // The decomposer may write into the descriptor it is given; the session keeps the one recorded.
    HB_PageDescriptor descriptor = s->pageDescriptor;
    if (rec_ModeCalls(mode) && hbb_StartPage(ch, &descriptor, s->spoolBlock, &s->pageParameter) != 0)
        return -1;
    if (!rec_ModeRecords(mode))
        return 0;
    // Four writes form one command, and their order is the record's layout. The chain stops at the
    // first failure.
    return rec_WritePacket(ch, RecPacket(kRecStartPage)) == 0 &&
                   rec_WriteBytes(ch, kRecPageParameterBytes, &s->pageParameter) == 0 &&
                   rec_WriteBytes(ch, kRecSpoolBlockBytes, s->spoolBlock) == 0 &&
                   rec_WriteBytes(ch, kRecPageDescriptorBytes, &s->pageDescriptor) == 0
               ? 0
               : -1;
}

int hbc_EndPage(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_EndPage(ch); }, RecPacket(kRecEndPage));
}

int hbc_ShowPage(OutputChannel* ch)
{
    return rec_CallThenRecord(ch, [&] { return hbb_ShowPage(ch); }, RecPacket(kRecShowPage));
}

int hbc_SetPatternResolution(OutputChannel* ch, LONG selector, WORD resolution)
{
    RecPacket p(kRecSetPatternResolution);
    p.u8(static_cast<BYTE>(selector)).u16(resolution);
    // The selector is recorded, as its low byte, but the call does not take it.
    return rec_CallThenRecord(ch, [&] { return hbb_SetPatternResolution(ch, resolution); }, p);
}

int hbc_SetGraphicsMode(OutputChannel* ch, LONG first, LONG second)
{
    const WORD one = first != 0 ? 1 : 0, two = second != 0 ? 1 : 0;
    RecPacket p(kRecSetGraphicsMode);
    p.u8(static_cast<BYTE>(one + 4 * two));
    // The call takes the flags in reverse order, second before first. With first = 5 and second =
    // 0 the byte is 1; with only second set it is 4, with both 5.
    return rec_CallThenRecord(ch, [&] { return hbb_SetGraphicsMode(ch, two, one); }, p);
}

int hbc_SendJobText(OutputChannel* ch, DWORD totalLength, const JobTextBlock* block, LONG header)
{
    if (ch == nullptr)
        return -1;
    const WORD mode = ch->mode;
    if (rec_ModeIdle(mode))
        return 0;
    // totalLength includes the block's head; a smaller value would wrap in the subtraction below
    // and ask for a huge write.
    if (block == nullptr || totalLength < kJobTextHeadSize)
        return -1;
    if (rec_ModeCalls(mode) && hbb_SendJobText(ch, block, header) != 0)
        return -1;
    return rec_ModeRecords(mode) ? rec_WriteBytes(ch, totalLength - kJobTextHeadSize, block->text) : 0;
}
