// A plain JBIG coder (sequential, three-line template, one stripe) written from the standard's
// ENCODE, RENORME and BYTEOUT steps, one pixel and one shift at a time, every byte sent the
// moment BYTEOUT settles it. It tells how many bytes a row has sent when it ends: the blocks a
// row-by-row encoder writes. Zero bytes wait for a later byte and 0xFF is followed by 0x00, as
// the coded data is written; the final flush is not modelled.
#pragma once
#include <cstdint>
#include <vector>

namespace qm_model {

// One probability state: qe is the interval width given to the less probable colour, nlps and nmps
// are the next states after that colour or the expected one forces a renormalisation, and swap = 1
// makes a wrong guess flip the expected colour.
struct QeRow {
    uint16_t qe;
    uint8_t nlps, nmps, swap;
};

// nlps and nmps are positions in this table, so rows cannot be inserted, dropped or reordered
// without renumbering every link.
inline constexpr QeRow kQe[113] = {
    {0x5A1D, 1, 1, 1},    {0x2586, 14, 2, 0},   {0x1114, 16, 3, 0},   {0x080B, 18, 4, 0},   {0x03D8, 20, 5, 0},
    {0x01DA, 23, 6, 0},   {0x00E5, 25, 7, 0},   {0x006F, 28, 8, 0},   {0x0036, 30, 9, 0},   {0x001A, 33, 10, 0},
    {0x000D, 35, 11, 0},  {0x0006, 9, 12, 0},   {0x0003, 10, 13, 0},  {0x0001, 12, 13, 0},  {0x5A7F, 15, 15, 1},
    {0x3F25, 36, 16, 0},  {0x2CF2, 38, 17, 0},  {0x207C, 39, 18, 0},  {0x17B9, 40, 19, 0},  {0x1182, 42, 20, 0},
    {0x0CEF, 43, 21, 0},  {0x09A1, 45, 22, 0},  {0x072F, 46, 23, 0},  {0x055C, 48, 24, 0},  {0x0406, 49, 25, 0},
    {0x0303, 51, 26, 0},  {0x0240, 52, 27, 0},  {0x01B1, 54, 28, 0},  {0x0144, 56, 29, 0},  {0x00F5, 57, 30, 0},
    {0x00B7, 59, 31, 0},  {0x008A, 60, 32, 0},  {0x0068, 62, 33, 0},  {0x004E, 63, 34, 0},  {0x003B, 32, 35, 0},
    {0x002C, 33, 9, 0},   {0x5AE1, 37, 37, 1},  {0x484C, 64, 38, 0},  {0x3A0D, 65, 39, 0},  {0x2EF1, 67, 40, 0},
    {0x261F, 68, 41, 0},  {0x1F33, 69, 42, 0},  {0x19A8, 70, 43, 0},  {0x1518, 72, 44, 0},  {0x1177, 73, 45, 0},
    {0x0E74, 74, 46, 0},  {0x0BFB, 75, 47, 0},  {0x09F8, 77, 48, 0},  {0x0861, 78, 49, 0},  {0x0706, 79, 50, 0},
    {0x05CD, 48, 51, 0},  {0x04DE, 50, 52, 0},  {0x040F, 50, 53, 0},  {0x0363, 51, 54, 0},  {0x02D4, 52, 55, 0},
    {0x025C, 53, 56, 0},  {0x01F8, 54, 57, 0},  {0x01A4, 55, 58, 0},  {0x0160, 56, 59, 0},  {0x0125, 57, 60, 0},
    {0x00F6, 58, 61, 0},  {0x00CB, 59, 62, 0},  {0x00AB, 61, 63, 0},  {0x008F, 61, 32, 0},  {0x5B12, 65, 65, 1},
    {0x4D04, 80, 66, 0},  {0x412C, 81, 67, 0},  {0x37D8, 82, 68, 0},  {0x2FE8, 83, 69, 0},  {0x293C, 84, 70, 0},
    {0x2379, 86, 71, 0},  {0x1EDF, 87, 72, 0},  {0x1AA9, 87, 73, 0},  {0x174E, 72, 74, 0},  {0x1424, 72, 75, 0},
    {0x119C, 74, 76, 0},  {0x0F6B, 74, 77, 0},  {0x0D51, 75, 78, 0},  {0x0BB6, 77, 79, 0},  {0x0A40, 77, 48, 0},
    {0x5832, 80, 81, 1},  {0x4D1C, 88, 82, 0},  {0x438E, 89, 83, 0},  {0x3BDD, 90, 84, 0},  {0x34EE, 91, 85, 0},
    {0x2EAE, 92, 86, 0},  {0x299A, 93, 87, 0},  {0x2516, 86, 71, 0},  {0x5570, 88, 89, 1},  {0x4CA9, 95, 90, 0},
    {0x44D9, 96, 91, 0},  {0x3E22, 97, 92, 0},  {0x3824, 99, 93, 0},  {0x32B4, 99, 94, 0},  {0x2E17, 93, 86, 0},
    {0x56A8, 95, 96, 1},  {0x4F46, 101, 97, 0}, {0x47E5, 102, 98, 0}, {0x41CF, 103, 99, 0}, {0x3C3D, 104, 100, 0},
    {0x375E, 99, 93, 0},  {0x5231, 105, 102, 0}, {0x4C0F, 106, 103, 0}, {0x4639, 107, 104, 0}, {0x415E, 103, 99, 0},
    {0x5627, 105, 106, 1}, {0x50E7, 108, 107, 0}, {0x4B85, 109, 103, 0}, {0x5597, 110, 109, 0}, {0x504F, 111, 107, 0},
    {0x5A10, 110, 111, 1}, {0x5522, 112, 109, 0}, {0x59EB, 112, 111, 1},
};

// Coding state carries over between calls and nothing resets it, so each image needs a fresh
// object.
class Coder {
public:
    // Bytes sent after each row of a (width + 7) / 8 bytes-per-row bitmap.
    std::vector<size_t> sentAfterRows(const uint8_t* bits, uint32_t width, uint32_t height)
    {
        const uint32_t stride = (width + 7) / 8;
        // Signed coordinates let x - 2 go below zero at the left edge and read as white instead of
        // wrapping.
        const auto pixel = [&](int64_t x, int64_t y) -> uint32_t {
            if (x < 0 || y < 0 || x >= int64_t(width))
                return 0;
            // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
            return (bits[size_t(y) * stride + size_t(x / 8)] >> (7 - x % 8)) & 1;
        };
        std::vector<size_t> sent;
        for (uint32_t y = 0; y < height; ++y) {
            for (int64_t x = 0; x < int64_t(width); ++x) {
                // Three, five and two neighbours make a 10-bit number, 0 to 1023, matching the
                // size of index_ and mps_.
                uint32_t cx = 0;
                for (int64_t dx = -1; dx <= 1; ++dx)
                    cx = cx << 1 | pixel(x + dx, int64_t(y) - 2);
                for (int64_t dx = -2; dx <= 2; ++dx)
                    cx = cx << 1 | pixel(x + dx, int64_t(y) - 1);
                cx = cx << 1 | pixel(x - 2, y);
                cx = cx << 1 | pixel(x - 1, y);
                encode(cx, pixel(x, y));
            }
            // A running total, not a per-row figure; bytes still held in buffer_, sc_ or zeros_
            // count towards a later row.
            sent.push_back(count_);
        }
        return sent;
    }

private:
    void encode(uint32_t cx, uint32_t pix)
    {
        const QeRow& row = kQe[index_[cx]];
        a_ -= row.qe;
        if (pix == mps_[cx]) {
            if (a_ >= 0x8000)
                return;
            // The expected colour takes the larger part. Two white pixels in fresh context 0: a_
            // drops to 0xA5E3 and returns, then to 0x4BC6, below 0x5A1D, so c_ gains 0x4BC6 and a_
            // becomes 0x5A1D.
            if (a_ < row.qe) {
                c_ += a_;
                a_ = row.qe;
            }
            index_[cx] = row.nmps;
        } else {
            if (a_ >= row.qe) {
                c_ += a_;
                a_ = row.qe;
            }
            if (row.swap != 0)
                mps_[cx] ^= 1;
            index_[cx] = row.nlps;
        }
        // Both branches arrive with a_ below 0x8000, so at least one shift is always due.
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0) {
                byteOut();
                ct_ = 8;
            }
        } while (a_ < 0x8000);
    }

    void byteOut()
    {
        const uint32_t temp = c_ >> 19;
        // Bit 8 of temp is a carry into bytes not yet sent: with 0x12 held, two 0xFF waiting and
        // temp 0x105, it sends 0x13, 0x00, 0x00 and holds 0x05.
        if (temp > 0xFF) {
            if (buffer_ >= 0)
                send(uint8_t(buffer_ + 1));
            for (; sc_ != 0; --sc_)
                send(0x00);
            buffer_ = int32_t(temp & 0xFF);
        } else if (temp == 0xFF) {
            // A later carry would turn this 0xFF into 0x00 and reach the byte before it, so it is
            // only counted for now.
            ++sc_;
        } else {
            if (buffer_ >= 0)
                send(uint8_t(buffer_));
            for (; sc_ != 0; --sc_)
                send(0xFF);
            buffer_ = int32_t(temp);
        }
        // Removes the byte just taken along with its carry; the 19 bits left move up over the next
        // eight shifts.
        c_ &= 0x7FFFF;
    }

    void send(uint8_t byte)
    {
        if (byte == 0) {
            ++zeros_;
            return;
        }
        // Sending 0x00, 0x00, 0xFF adds 2 + 1 + 1 = 4 here; zeros with nothing after them are
        // never counted.
        count_ += zeros_ + 1 + (byte == 0xFF ? 1 : 0);
        zeros_ = 0;
    }

    // Every context starts at table row 0 expecting white.
    uint8_t index_[1024] = {};
    uint8_t mps_[1024] = {};
    uint32_t a_ = 0x10000, c_ = 0;
    // The first byte is ready after 11 shifts, later ones after 8; buffer_ is -1 until a byte is
    // held.
    int32_t ct_ = 11, buffer_ = -1;
    uint32_t sc_ = 0;
    size_t zeros_ = 0, count_ = 0;
};

}  // namespace qm_model
