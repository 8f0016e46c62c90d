/*
 * Recodes a page that has reached its size limit by streaming it from one set of files to the
 * other through an OVRA2 session. The session draws its memory from the work block that startPage
 * takes, so StartPage has to precede ProcessPage and EndPage has to follow it. processPage runs a
 * trial pass to pick a level and a second pass at that level; when the target is still missed,
 * thirdPass swaps the direction of the sets. Channel records tie the session's callbacks to the
 * current streams.
 */
#include "SIF_VarnelRecompressor.h"

#include <climits>

#include "Imager/HBS_HostContext.h"
#include "Imager/HB_FileStream.h"
#include "Imager/HB_StreamArray.h"

namespace {

constexpr int32_t levels[OVRA2_CANDIDATES] = {32, 58, 106, 182};
constexpr int32_t bytesPerPixel = 4;
constexpr int32_t lossyMargin = 32;
constexpr int32_t workReserve = 65536;
constexpr int32_t ovra2Encoder = 0x2001;
constexpr int32_t fourInks = 4;
constexpr int32_t failed = -1;

// Hands out the work block front to back and takes no piece back. Sizes round up to 8 so that the
// next offset stays a multiple of 8: 13 becomes 16. The sum is done in 64 bits because adding 7
// near INT32_MAX would overflow, and a refused request leaves the arena as it was.
void* arenaAlloc(int32_t size, void* user)
{
    auto* r = static_cast<SIF_VarnelRecompressor*>(user);
    if (size < 0 || r->arenaNext == nullptr)
        return nullptr;
    const int64_t rounded = (int64_t(size) + 7) / 8 * 8;
    if (rounded > r->arenaLeft)
        return nullptr;
    void* block = r->arenaNext;
    r->arenaNext += rounded;
    r->arenaLeft -= int32_t(rounded);
    return block;
}

// The work block goes as a whole at the page end.
void arenaRelease(void*, void*) {}

int32_t readChannel(uint8_t* buffer, int32_t count, void* record, void*)
{
    auto* channel = static_cast<SifRecompressorChannel*>(record);
    if (channel == nullptr || channel->stream == nullptr)
        return -1;
    return channel->stream->Transfer(channel->stream, buffer, count);
}

int32_t writeChannel(const uint8_t* data, int32_t count, void* record)
{
    auto* channel = static_cast<SifRecompressorChannel*>(record);
    if (channel == nullptr || channel->stream == nullptr)
        return -1;
    return channel->stream->Transfer(channel->stream, const_cast<uint8_t*>(data), count);
}

// Clearing the pointers lets this run twice in a row, as when endPage is followed by startPage or
// destroy, and makes arenaAlloc refuse further requests.
void freeWork(SIF_VarnelRecompressor* r)
{
    if (r->workBlock != nullptr)
        HBS_Free(r->context, r->workBlock);
    r->workBlock = nullptr;
    r->arenaNext = nullptr;
    r->arenaLeft = 0;
}

// The writers whose files a reader set reads, and the other way round.
HB_StreamArray* writersOf(SIF_VarnelRecompressor* r, HB_StreamArray* readers)
{
    // Sets are told apart by pointer alone; anything other than readersA counts as set B.
    return readers == r->readersA ? r->writersA : r->writersB;
}

HB_StreamArray* readersOf(SIF_VarnelRecompressor* r, HB_StreamArray* writers)
{
    return writers == r->writersA ? r->readersA : r->readersB;
}

int32_t closeBoth(SIF_VarnelRecompressor* r, int32_t answer)
{
    r->input->CloseAll(r->input);
    r->output->CloseAll(r->output);
    return answer;
}

int32_t endSession(SIF_VarnelRecompressor* r, int32_t answer)
{
    if (r->session != nullptr)
        OVRA2_DestroySession(r->session);
    r->session = nullptr;
    return closeBoth(r, answer);
}

// The session's tables point at these channel records, so after a change of direction only the
// stream pointers need setting again. Every slot is bound, whatever the active count.
void bindChannels(SIF_VarnelRecompressor* r)
{
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
        r->inputs[i].stream = r->input->GetStream(r->input, i);
        r->outputs[i].stream = r->output->GetStream(r->output, i);
    }
}

// The bytes of the open input set; -1 for a sixth stream.
int64_t measureInput(SIF_VarnelRecompressor* r)
{
    const int32_t active = r->input->GetActiveCount(r->input);
    if (active > OVRA2_STREAMS)
        return -1;
    int64_t total = 0;
    for (int32_t i = 0; i < active; ++i) {
        HB_FileStream* stream = r->input->GetStream(r->input, i);
        total += stream->GetSize(stream);
    }
    return total;
}

// Both sets open, the output emptied, for a pass.
bool openPass(SIF_VarnelRecompressor* r)
{
    return r->output->OpenAll(r->output) == 0 && r->input->OpenAll(r->input) == 0;
}

int32_t encodePass(SIF_VarnelRecompressor* r)
{
    return OVRA2_EncodePage(r->session, readChannel, r->inputTable, writeChannel, r->outputTables, 0);
}

int32_t streamsOfMode(int32_t mode)
{
    return mode == OVRA2_MODE_FIVE_STREAMS ? OVRA2_STREAMS : 1;
}

// The third pass goes back over the encoder's own set with the second pass as its input.
int32_t thirdPass(SIF_VarnelRecompressor* r)
{
    closeBoth(r, 0);
    // With the second pass in writersB, readersB becomes the input and writersA the output. The
    // pointer is saved because r->output is overwritten below.
    HB_StreamArray* secondOutput = r->output;
    r->input = readersOf(r, secondOutput);
    r->output = secondOutput == r->writersB ? r->writersA : r->writersB;
    if (r->input->SetActiveCount(r->input, secondOutput->GetActiveCount(secondOutput)) != 0 ||
        r->input->OpenAll(r->input) != 0)
        return endSession(r, failed);
    // From here the encoder's set is emptied: only the second pass's set is whole.
    if (r->output->SetActiveCount(r->output, r->input->GetActiveCount(r->input)) != 0 ||
        r->output->OpenAll(r->output) != 0)
        return endSession(r, SIF_SEND_SET_B);
    bindChannels(r);
    r->inputBytes = measureInput(r);
    if (r->inputBytes < 0)
        return endSession(r, SIF_SEND_SET_B);
    if (OVRA2_NextPass(r->session) == OVRA2_NO_LOWER_LEVEL)
        return endSession(r, SIF_SEND_SET_B);
    const int32_t third = encodePass(r);
    // A miss is accepted here, since it still leaves a complete page and no further pass follows.
    return endSession(r, third == 0 || third == OVRA2_TARGET_MISSED ? SIF_SEND_SET_A : SIF_SEND_SET_B);
}

int32_t processPage(SIF_VarnelRecompressor* r, HB_StreamArray* input, HB_StreamArray* output, int32_t)
{
    if (r->mode == 0 || r->sizeLimit <= 0 || r->workBlock == nullptr || input == nullptr || output == nullptr)
        return SIF_SEND_SET_A;
    r->input = input;
    r->output = output;
    r->inputBytes = 0;
    HB_StreamArray* filled = writersOf(r, input);
    // The readers take their stream count from the writers that filled the same files.
    if (input->SetActiveCount(input, filled->GetActiveCount(filled)) != 0)
        return failed;
    if (input->OpenAll(input) != 0) {
        input->CloseAll(input);
        return failed;
    }
    if (output->SetActiveCount(output, input->GetActiveCount(input)) != 0 || output->OpenAll(output) != 0)
        return closeBoth(r, failed);
    bindChannels(r);
    r->inputBytes = measureInput(r);
    if (r->inputBytes < 0)
        return closeBoth(r, failed);
    // A page exactly at the limit goes on to the session: with a limit of 1048576 bytes, 1048575
    // are sent unchanged and 1048576 are recoded, provided the stream count fits the mode.
    if (r->inputBytes < r->sizeLimit || input->GetActiveCount(input) != streamsOfMode(r->mode))
        return closeBoth(r, SIF_SEND_SET_A);
    // Clamped to 32 bits: 3000000000 bytes are passed as 2147483647.
    const int32_t target = r->inputBytes > INT32_MAX ? INT32_MAX : int32_t(r->inputBytes);
    r->session = OVRA2_CreateSession(r->width, r->height, bytesPerPixel, target, r->mode, arenaAlloc, r,
                                     arenaRelease, r);
    // Without a session the encoder's page is still whole, so it is sent unchanged instead of
    // failing.
    if (r->session == nullptr)
        return closeBoth(r, SIF_SEND_SET_A);
    OVRA2_SetLineCount(r->session, r->height);
    // Raw page size over the limit: 5000 by 7000 pixels at 4 bytes against 10485760 bytes gives
    // about 13.35. Doubles keep the product from overflowing 32 bits, and the check at the top
    // rules out a zero divisor.
    const double ratio = double(r->width) * double(r->height) * bytesPerPixel / double(r->sizeLimit);
    OVRA2_SetRatio(r->session, ratio, ratio);
    OVRA2_SetLossyParam(r->session, lossyMargin);
    (void)encodePass(r); // the trial only chooses the level
    // The trial leaves a candidate number, which indexes levels: 1 selects 58. A number outside
    // the table falls back to the last entry.
    int32_t level = OVRA2_GetLevel(r->session);
    if (level < 0 || level >= OVRA2_CANDIDATES)
        level = OVRA2_CANDIDATES - 1;
    OVRA2_SetLevel(r->session, levels[level]);
    // Closing and reopening discards the trial's output and starts the input over for the real
    // pass.
    closeBoth(r, 0);
    if (!openPass(r))
        return endSession(r, failed);
    const int32_t second = encodePass(r);
    // Asked before the pass's own result is looked at, so a level of -1 fails the page whatever
    // encodePass answered.
    if (OVRA2_GetLevel(r->session) == -1)
        return endSession(r, failed);
    // A pass that failed leaves its set cut; the encoder's page is whole.
    if (second < 0 && second != OVRA2_TARGET_MISSED)
        return endSession(r, SIF_SEND_SET_A);
    if (second != OVRA2_TARGET_MISSED)
        return endSession(r, SIF_SEND_SET_B);
    return thirdPass(r);
}

int32_t startPage(SIF_VarnelRecompressor* r, int32_t width, int32_t height, int32_t mode, int32_t sizeLimit)
{
    freeWork(r); // a page that never reached its end
    r->width = width;
    r->height = height;
    r->mode = mode == OVRA2_MODE_ONE_STREAM || mode == OVRA2_MODE_FIVE_STREAMS ? mode : 0;
    r->sizeLimit = sizeLimit > 0 ? sizeLimit : 0;
    if (r->mode == 0 || r->sizeLimit == 0)
        return 0;
    // Added in 64 bits because the reserve could push a large work size past INT32_MAX, which
    // arenaLeft cannot hold.
    const int64_t size = int64_t(OVRA2_GetWorkSize(width, bytesPerPixel, r->mode)) + workReserve;
    if (size > INT32_MAX)
        return failed;
    r->workBlock = HBS_Alloc(r->context, uint32_t(size));
    if (r->workBlock == nullptr)
        return failed;
    r->arenaNext = static_cast<uint8_t*>(r->workBlock);
    r->arenaLeft = int32_t(size);
    return 0;
}

int32_t endPage(SIF_VarnelRecompressor* r)
{
    freeWork(r);
    return 0;
}

int32_t nothing(SIF_VarnelRecompressor*)
{
    return 0;
}

int32_t destroy(SIF_VarnelRecompressor* r)
{
    // The work block goes first, because freeing it reads the context from the record.
    freeWork(r);
    HBS_Free(r->context, r);
    return 0;
}

}

SIF_VarnelRecompressor* SIF_CreateVarnelRecompressor(HB_HostContext* context, HB_StreamArray* writersA,
                                                     HB_StreamArray* readersA, HB_StreamArray* writersB,
                                                     HB_StreamArray* readersB)
{
    if (writersA == nullptr || readersA == nullptr || writersB == nullptr || readersB == nullptr)
        return nullptr;
    auto* r = static_cast<SIF_VarnelRecompressor*>(HBS_Alloc(context, sizeof(SIF_VarnelRecompressor)));
    if (r == nullptr)
        return nullptr;
    *r = SIF_VarnelRecompressor{};
    r->context = context;
    r->writersA = writersA;
    r->readersA = readersA;
    r->writersB = writersB;
    r->readersB = readersB;
    // The tables hold addresses inside this record, so it must not be copied or moved once they
    // are set.
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
        r->inputs[i].index = i;
        r->outputs[i].index = i;
        r->inputTable[i] = &r->inputs[i];
        r->outputTable[i] = &r->outputs[i];
    }
    for (void**& table : r->outputTables)
        table = r->outputTable;
    SIF_VarnelRecompressorOps(r);
    return r;
}

void SIF_VarnelRecompressorOps(SIF_VarnelRecompressor* r)
{
    r->StartJob = nothing;
    r->StartPage = startPage;
    r->EndJob = nothing;
    r->ProcessPage = processPage;
    r->EndPage = endPage;
    r->Destroy = destroy;
}

int32_t SIF_SizeLimitBytes(int32_t mebibytes)
{
    // 10 gives 10485760 and 2047 gives 2146435072; 2048 would give 2147483648, one more than
    // INT32_MAX.
    return mebibytes >= 1 && mebibytes <= 2047 ? int32_t(uint32_t(mebibytes) << 20) : 0;
}

int32_t SIF_RecompressionMode(int32_t encoderId, int32_t streams, const EsPixelFormat& format)
{
    if (encoderId != ovra2Encoder || format.colourSpace != fourInks || format.components != 4)
        return 0;
    if (streams == 1)
        return OVRA2_MODE_ONE_STREAM;
    return streams == OVRA2_STREAMS ? OVRA2_MODE_FIVE_STREAMS : 0;
}
