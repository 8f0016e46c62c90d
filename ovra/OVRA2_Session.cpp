#include <climits>
#include <cstring>
#include <utility>

#include "OVRA2_SessionRecord.h"

namespace {

// Four window lines, one previous line for each of the four candidates and the spare line: 4 + 4 +
// 1 = 9. A further line pointer in the session needs a higher count here, since the work buffer is
// sized from it.
constexpr int32_t lineCount = 9;
// Room before the first line, whose pixel -1 must be readable. It comes out of the same buffer, so
// the last line keeps 64 pixels less these 32 bytes behind it: 32 bytes at one byte per pixel.
constexpr int32_t leadingBytes = 32;
constexpr int32_t defaultChunk = 60;
constexpr double defaultRatio = 5.7;
// Both the trial's first window and each widening of it: 200000 input bytes give 10000.
constexpr double windowShare = 0.05;
constexpr double widenShare = 0.4;
constexpr double allowanceShare = 0.85;
constexpr int32_t maxWidth = 32767;

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
int32_t round4(int64_t size)
{
    return int32_t((size + 3) / 4 * 4);
}

bool validShape(int32_t width, int32_t bytesPerPixel, int32_t mode)
{
    return width >= 1 && width <= maxWidth && (bytesPerPixel == 1 || bytesPerPixel == 4) &&
           Ovra2CoderOpsOf(mode) != nullptr;
}

int32_t rowBytes(const Ovra2Session* s)
{
    return s->width * s->bytesPerPixel;
}

int32_t bitsOf(const Ovra2Session* s)
{
    return 8 * s->bytesPerPixel;
}

int32_t workBufferBytes(int32_t width, int32_t bytesPerPixel)
{
    return Ovra2LineBytes(width, bytesPerPixel) * lineCount;
}

int32_t saturate(double v)
{
    // The negated test also catches NaN, which compares false with everything. Converting NaN, or
    // a value beyond the integer range, would be undefined.
    if (!(v > 0.0))
        return 0;
    return v >= double(INT32_MAX) ? INT32_MAX : int32_t(v);
}

void reset(Ovra2Session* s, int32_t structureTest)
{
    s->result = 0;
    std::memset(s->workBuffer, 0, size_t(workBufferBytes(s->width, s->bytesPerPixel)));
    s->linesDone = 0;
    s->linesRead = 0;
    std::memset(s->streamBytes, 0, sizeof s->streamBytes);
    OVRA2_LossyReset(s->lossy, s->levelValue, structureTest);
    Ovra2DecoderSetGeometry(s->decoder, s->width, s->height, bitsOf(s));
}

// Adds the encoder's own count for the current band to the streamBytes of the bands already ended.
// The sum is formed in 64 bits and capped, so it cannot turn negative.
int32_t candidateBytes(Ovra2Session* s, int32_t c)
{
    int64_t total = s->ops->GetEncoderBytes(s->candidates[c]);
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
        total += s->streamBytes[c][i];
    return total > INT32_MAX ? INT32_MAX : int32_t(total);
}

// The level choice: the least lossy candidate under its share of the budget, the lossiest when
// none is.
void choose(Ovra2Session* s, int32_t consumed)
{
    // The trial has seen only part of the input, so the budget is scaled to that part: a budget of
    // 100000 with half the input consumed allows 100000 * 0.85 * 0.5 = 42500 bytes. Without an
    // input size the share is 1.
    const double share = s->inputBytes > 0 ? double(consumed) / double(s->inputBytes) : 1.0;
    const int32_t allowance = saturate(double(s->budget) * allowanceShare * share);
    int32_t size[OVRA2_CANDIDATES];
    for (int32_t j = 0; j < OVRA2_CANDIDATES; ++j)
        size[j] = s->choiceSizes[j] = candidateBytes(s, j);
    s->idealLevel = OVRA2_LEVELS[OVRA2_CANDIDATES - 1];
    int32_t chosen = OVRA2_CANDIDATES - 1;
    for (int32_t j = 0; j < OVRA2_CANDIDATES; ++j) {
        if (size[j] >= allowance)
            continue;
        chosen = j;
        if (j == 0) {
            s->idealLevel = OVRA2_LEVELS[0];
        } else {
            // Interpolates between the two levels around the allowance. Sizes of 1200 and 900 at
            // levels 32 and 58 with an allowance of 1000 give 26 * -200 / -300, cut to 17, and an
            // ideal level of 49; the pass itself runs at 58. The divisor is never zero, because
            // size[j - 1] was not below the allowance and size[j] is.
            const double step = OVRA2_LEVELS[j] - OVRA2_LEVELS[j - 1];
            s->idealLevel = OVRA2_LEVELS[j - 1] +
                            int32_t(step * double(allowance - size[j - 1]) / double(size[j] - size[j - 1]));
        }
        break;
    }
    s->levelIndex = chosen;
    s->levelValue = OVRA2_LEVELS[chosen];
    OVRA2_LossyReset(s->lossy, s->levelValue, 1);
    Ovra2DecoderSetGeometry(s->decoder, s->width, s->height, bitsOf(s));
}

// After a group of the trial: true when the level is chosen.
bool levelChosen(Ovra2Session* s)
{
    const int64_t consumed64 = int64_t(s->ops->GetDecoderBytes(s->decoder)) + s->consumedBefore;
    const int32_t consumed = consumed64 > INT32_MAX ? INT32_MAX : int32_t(consumed64);
    // The trial goes on until more than window bytes are consumed. As window is not negative,
    // consumed is above 0 in the division below.
    if (consumed <= s->window)
        return false;
    // When even the lossiest candidate keeps more than 0.4 of the bytes consumed, the trial takes
    // a larger sample before it decides, until window has passed windowLimit.
    if (double(candidateBytes(s, OVRA2_CANDIDATES - 1)) / consumed > widenShare && s->windowLimit >= s->window) {
        s->window += int32_t(s->inputBytes * windowShare);
        return false;
    }
    choose(s, consumed);
    return true;
}

bool encodeGroup(Ovra2Session* s, int32_t c)
{
    // Rows that only pad the last group are not encoded: at height 10 the fourth group starts with
    // linesDone at 9 and encodes one row.
    const int32_t rows = s->height - s->linesDone < 3 ? s->height - s->linesDone : 3;
    Ovra2EncoderAdapter* e = s->candidates[c];
    for (int32_t r = 1; r <= rows; ++r) {
        // The candidates' lines differ after the lossy rewriting, so the first row is coded
        // against this candidate's own last line and not against windowLines[0], which holds the
        // unaltered one.
        const uint8_t* before = r == 1 ? s->candidatePrevLines[c] : s->windowLines[r - 1];
        if (s->ops->EncodeLine(e, s->windowLines[r], before) != 0)
            return false;
    }
    std::memcpy(s->candidatePrevLines[c], s->windowLines[3], size_t(rowBytes(s)));
    return true;
}

int32_t fail(Ovra2Session* s, int32_t code)
{
    s->result = code;
    return code;
}

int32_t passStep(Ovra2Session* s, Ovra2ReadCallback read, void* const* readRecords, Ovra2WriteCallback write,
                 void* const* const* writeRecords, int32_t skip)
{
    const Ovra2CoderOps& ops = *s->ops;
    if (ops.StartDecoderChunk(s->decoder, read, readRecords) != 0)
        return fail(s, OVRA2_DECODE_FAILED);
    int32_t lines = ops.GetChunkLines(s->decoder);
    const int32_t start = s->linesRead;
    if (skip == 0) {
        // Lines left in the window by the last chunk count too, and before the page end only whole
        // groups are coded. With chunks of 64 lines the first band gets 63; the second has 64 + 64
        // - 63 = 65 lines at hand and gets 63 again.
        int32_t count = s->linesRead + lines - s->linesDone;
        if (s->linesRead + lines < s->height)
            count = count / 3 * 3;
        for (int32_t c = 0; c < OVRA2_CANDIDATES; ++c)
            if (ops.StartEncoderBand(s->candidates[c], write, writeRecords[c], count) != 0)
                return fail(s, OVRA2_ENCODE_FAILED);
    } else {
        lines = lines - skip < s->height - s->linesRead ? lines - skip : s->height - s->linesRead;
        // Skipped lines still pass through the decoder, which reaches the first wanted line only
        // by decoding those before it. The spare line merely receives them.
        for (int32_t i = 0; i < skip; ++i)
            if (ops.DecodeLine(s->decoder, s->spareLine, nullptr) != 0)
                return fail(s, OVRA2_DECODE_FAILED);
        s->skipLines = 0;
    }

    const bool repass = s->state == OVRA2_STATE_REPASS;
    bool chose = false;
    // Before the page end the loop stops with the chunk, and an unfinished group waits in the
    // window for the next step. Once the last line is read it runs on without chunk lines to fill
    // the group: at height 10 linesRead goes on to 12.
    while (s->linesDone < s->height && (lines >= 1 || s->linesRead >= s->height)) {
        uint8_t* row = s->windowLines[1 + s->linesRead % 3];
        if (s->linesRead < s->height) {
            if (ops.DecodeLine(s->decoder, row, s->windowLines[1 + (s->linesRead + 2) % 3]) != 0)
                return fail(s, OVRA2_DECODE_FAILED);
        } else {
            // The last line repeats until the group is full.
            std::memcpy(row, s->windowLines[1 + (s->linesRead + 2) % 3], size_t(rowBytes(s)));
        }
        ++s->linesRead;
        --lines;
        if (s->linesRead % 3 != 0)
            continue;
        std::memcpy(s->spareLine, s->windowLines[3], size_t(rowBytes(s)));
        OVRA2_LossyFilter(s->lossy, s->windowLines, repass ? 1 : 0);
        std::swap(s->windowLines[0], s->spareLine);
        if (s->levelIndex == -1) {
            if (!encodeGroup(s, 0))
                return fail(s, OVRA2_ENCODE_FAILED);
            // Each flattening starts from the rows the previous candidate has just encoded. The
            // levels must therefore rise, and each candidate must encode before the next call
            // overwrites the rows.
            for (int32_t j = 1; j < OVRA2_CANDIDATES; ++j) {
                OVRA2_LossyFlatten(s->lossy, s->windowLines, OVRA2_LEVELS[j]);
                if (!encodeGroup(s, j))
                    return fail(s, OVRA2_ENCODE_FAILED);
            }
            if (levelChosen(s)) {
                chose = true;
                break;
            }
        } else if (!encodeGroup(s, s->levelIndex)) {
            return fail(s, OVRA2_ENCODE_FAILED);
        }
        s->linesDone += 3;
    }
    if (!chose) {
        if (ops.EndDecoder(s->decoder) != 0)
            return fail(s, OVRA2_DECODE_FAILED);
        // A trial that reached the page end chooses on all it read.
        if (s->levelIndex == -1 && s->linesDone >= s->height) {
            const int64_t consumed = int64_t(ops.GetDecoderBytes(s->decoder)) + s->consumedBefore;
            choose(s, consumed > INT32_MAX ? INT32_MAX : int32_t(consumed));
        }
    }

    // The limit, budget * ratioFactor, is the page's bytes divided by the second ratio. At the
    // highest level a miss is not reported, as no lossier one is left. The test stands before the
    // loop that adds this band to streamBytes, since candidateBytes would otherwise count the band
    // twice.
    if (s->levelIndex >= 0 && s->levelValue < OVRA2_LOSSY_MAX_LEVEL &&
        double(candidateBytes(s, s->levelIndex)) > double(s->budget) * s->ratioFactor) {
        // Padding can carry linesRead past the height, so it is capped before the lines of this
        // step are counted.
        s->skipLines = (s->linesRead < s->height ? s->linesRead : s->height) - start;
        s->result = OVRA2_TARGET_MISSED;
    }
    for (int32_t c = 0; c < OVRA2_CANDIDATES; ++c) {
        (void)ops.EndEncoder(s->candidates[c]);
        for (int32_t i = 0; i < OVRA2_STREAMS; ++i)
            s->streamBytes[c][i] += ops.GetEncoderStreamBytes(s->candidates[c], i);
    }
    for (int32_t i = 0; i < OVRA2_STREAMS; ++i) {
        s->inputStreamBytes[i] += ops.GetDecoderStreamBytes(s->decoder, i);
        s->readAhead[i] = ops.GetDecoderReadAhead(s->decoder, i);
    }
    s->consumedBefore += ops.GetDecoderBytes(s->decoder);
    return s->result;
}

}

extern "C" {

Ovra2Session* OVRA2_CreateSession(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t inputBytes,
                                  int32_t mode, Ovra2AllocCallback alloc, void* allocUser, Ovra2FreeCallback release,
                                  void* releaseUser)
{
    if (!validShape(width, bytesPerPixel, mode) || height < 1)
        return nullptr;
    const ovra::Allocator allocator{alloc, allocUser, release, releaseUser};
    auto* s = static_cast<Ovra2Session*>(ovra::allocate(&allocator, int32_t(sizeof(Ovra2Session))));
    if (s == nullptr)
        return nullptr;
    *s = Ovra2Session{};
    s->width = width;
    s->height = height;
    s->bytesPerPixel = bytesPerPixel;
    s->inputBytes = inputBytes > 0 ? inputBytes : 0;
    s->window = int32_t(s->inputBytes * windowShare);
    s->mode = mode;
    s->allocator = allocator;
    s->ops = Ovra2CoderOpsOf(mode);
    s->levelIndex = -1;

    // Every part is requested before any is checked. The record was cleared first, so parts that
    // failed are null and one call of OVRA2_DestroySession gives back whatever was made.
    bool made = true;
    for (Ovra2EncoderAdapter*& c : s->candidates) {
        c = s->ops->CreateEncoder(width, height, bitsOf(s), 1, 0, 0, alloc, allocUser, release, releaseUser);
        made = made && c != nullptr;
    }
    s->decoder = s->ops->CreateDecoder(0, alloc, allocUser, release, releaseUser);
    s->lossy = OVRA2_LossyCreate(width, height, bytesPerPixel, OVRA2_LEVELS[0], 0, 1, 1, 0, alloc, allocUser, release,
                                 releaseUser);
    s->workBuffer = static_cast<uint8_t*>(ovra::allocate(&allocator, workBufferBytes(width, bytesPerPixel)));
    if (!made || s->decoder == nullptr || s->lossy == nullptr || s->workBuffer == nullptr) {
        OVRA2_DestroySession(s);
        return nullptr;
    }
    Ovra2DecoderSetChunk(s->decoder, defaultChunk);
    Ovra2DecoderSetGeometry(s->decoder, width, height, bitsOf(s));
    std::memset(s->workBuffer, 0, size_t(workBufferBytes(width, bytesPerPixel)));
    // Every line has readable bytes before its first pixel and past its last cell.
    uint8_t* line = s->workBuffer + leadingBytes;
    const int32_t stride = Ovra2LineBytes(width, bytesPerPixel);
    for (uint8_t*& row : s->windowLines) {
        row = line;
        line += stride;
    }
    for (uint8_t*& row : s->candidatePrevLines) {
        row = line;
        line += stride;
    }
    s->spareLine = line;
    OVRA2_SetRatio(s, defaultRatio, defaultRatio);
    return s;
}

int32_t OVRA2_DestroySession(Ovra2Session* s)
{
    if (s == nullptr)
        return 0;
    // Copied out because the record that holds the allocator is itself released through it. The
    // coders go before the record, while s->ops can still be read.
    const ovra::Allocator allocator = s->allocator;
    for (Ovra2EncoderAdapter* c : s->candidates)
        if (c != nullptr)
            s->ops->DestroyEncoder(c);
    OVRA2_LossyDestroy(s->lossy);
    if (s->decoder != nullptr)
        s->ops->DestroyDecoder(s->decoder);
    ovra::release(&allocator, s->workBuffer);
    ovra::release(&allocator, s);
    return 0;
}

void OVRA2_SetLineCount(Ovra2Session* s, int32_t lines)
{
    if (s != nullptr && lines >= 1)
        Ovra2DecoderSetChunk(s->decoder, lines);
}

void OVRA2_SetRatio(Ovra2Session* s, double first, double second)
{
    // A ratio that is not a positive number leaves the budget as it was.
    if (s == nullptr || !(first > 0.0) || !(second > 0.0))
        return;
    const double larger = first > second ? first : second;
    // The budget follows the larger ratio, and ratioFactor leads from there back to the second. A
    // page of 1000000 bytes with ratios 10 and 5 gets a budget of 100000 and a factor of 2, so a
    // pass may reach 200000 bytes.
    s->ratio = second;
    s->ratioFactor = larger / second;
    // Pages reach 32767 x 32767 pixels: the product does not fit 32 bits.
    const int64_t pageBytes = int64_t(s->width) * s->height * s->bytesPerPixel;
    s->budget = saturate(double(pageBytes) / larger);
    // Fewer than 20 input bytes truncate to a window of 0, by which the line below could not
    // divide.
    if (s->window <= 0) {
        s->windowLimit = 0;
        return;
    }
    // Limits how often the trial may widen its window. With 200000 bytes allowed and a starting
    // window of 50000, n is 3 and the limit 150000, so the window can grow three times, to 200000.
    // The range is cut to -4..4 before the conversion because a small window can push n beyond the
    // integer range.
    const double n = double(s->budget) * s->ratioFactor / s->window - 1.0;
    const int32_t steps = n >= 4.0 ? 4 : n <= -4.0 ? -4 : int32_t(n);
    s->windowLimit = steps * s->window;
}

void OVRA2_SetLossyParam(Ovra2Session* s, int32_t bytes)
{
    if (s != nullptr)
        OVRA2_LossySetMargin(s->lossy, bytes);
}

int32_t OVRA2_EncodePage(Ovra2Session* s, Ovra2ReadCallback read, void* const* readRecords, Ovra2WriteCallback write,
                         void* const* const* writeRecords, int32_t)
{
    if (s == nullptr)
        return OVRA2_DECODE_FAILED;
    // A refused level is final: the streams are left as they are.
    if (s->result == OVRA2_NO_LOWER_LEVEL)
        return s->result;
    if (read == nullptr || readRecords == nullptr)
        return fail(s, OVRA2_DECODE_FAILED);
    if (write == nullptr || writeRecords == nullptr)
        return fail(s, OVRA2_ENCODE_FAILED);
    // Outside a repass the starting line of the step is remembered. A repass then runs without
    // skipping until it has read as far as that line; from there the state is
    // OVRA2_STATE_CAUGHT_UP and skipLines applies again.
    if (s->state != OVRA2_STATE_REPASS) {
        s->resumeLine = s->linesDone;
        return passStep(s, read, readRecords, write, writeRecords, s->skipLines);
    }
    const int32_t answer = passStep(s, read, readRecords, write, writeRecords, 0);
    if ((s->linesRead < s->height ? s->linesRead : s->height) == s->resumeLine)
        s->state = OVRA2_STATE_CAUGHT_UP;
    return answer;
}

int32_t OVRA2_GetLevel(Ovra2Session* s)
{
    return s != nullptr ? s->levelIndex : -1;
}

int32_t OVRA2_SetLevel(Ovra2Session* s, int32_t level)
{
    if (s == nullptr)
        return OVRA2_ENCODE_FAILED;
    // An index of 0 bypasses the trial, whatever the level's value. Only a session still in its
    // new state goes to OVRA2_STATE_LEVEL_SET; from any other state the coming pass is a repass.
    s->levelIndex = 0;
    s->levelValue = level;
    s->state = s->state == OVRA2_STATE_NEW ? OVRA2_STATE_LEVEL_SET : OVRA2_STATE_REPASS;
    s->skipLines = 0;
    reset(s, 1);
    return s->result;
}

int32_t OVRA2_NextPass(Ovra2Session* s)
{
    if (s == nullptr)
        return OVRA2_NO_LOWER_LEVEL;
    int64_t written = 0;
    for (int32_t i = 0; s->levelIndex >= 0 && i < OVRA2_STREAMS; ++i)
        written += s->streamBytes[s->levelIndex][i];
    // Both figures are bits per pixel: 1000000 bytes over 1000 lines of 1000 pixels achieved 8.0,
    // while four-byte pixels at ratio 5 aim at 32 / 5 = 6.4. They must be taken before reset
    // clears streamBytes and linesDone.
    const double achieved = s->linesDone > 0 ? double(written) / s->linesDone / s->width * 8.0 : 0.0;
    const double target = s->bytesPerPixel * 8.0 / s->ratio;
    s->levelValue = OVRA2_LossyRetune(s->lossy, s->levelValue, achieved, target);
    // A refusal leaves the counts and the window alone, and OVRA2_EncodePage returns this code at
    // once until a reset clears it.
    if (OVRA2_LossyGetError(s->lossy) == OVRA2_LOSSY_REFUSED) {
        s->result = OVRA2_NO_LOWER_LEVEL;
        return s->result;
    }
    s->skipLines = 0;
    reset(s, 1);
    s->state = OVRA2_STATE_REPASS;
    return s->result;
}

int32_t OVRA2_GetWorkSize(int32_t width, int32_t bytesPerPixel, int32_t mode)
{
    if (!validShape(width, bytesPerPixel, mode))
        return 0;
    const int32_t bits = 8 * bytesPerPixel;
    // Mirrors the requests of OVRA2_CreateSession: four encoders, the decoder, the work buffer,
    // the lossy stage and the record. A request added there must be added here.
    return OVRA2_CANDIDATES * Ovra2EncoderWorkSize(width, bits, mode) + Ovra2DecoderWorkSize(width, bits, mode) +
           round4(workBufferBytes(width, bytesPerPixel)) + OVRA2_LossyWorkSize(width, bytesPerPixel, 0) +
           round4(int64_t(sizeof(Ovra2Session)));
}
}
