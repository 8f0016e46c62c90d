// The encoder and decoder cores of the OVRA codec: one per image plane, fed one source line per
// call through the callbacks of the parameter record, ended by a terminating call. Failures go
// into the record's result; callers test it after every call.
#pragma once
#include <cstdint>

#include "OVRA_Huffman.h"
#include "OVRA_Lrle.h"

namespace ovra {

// What the work-size estimates are asked about.
struct WorkSizeQuery {
    int32_t width;
    int32_t bits;
    int32_t tagBits;
    bool countCore;   // the core object itself
    bool countSource; // the image buffer's separate source line
    bool multiStream;
    int32_t granule;
};

class Core {
public:
    virtual ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;
    virtual void set_lookup_sizes() = 0;

    // Everything was made and the record passed its checks.
    bool ok() const { return ok_; }
    int32_t lines() const { return lines_; }

protected:
    // Copies the record through its allocator (160 when it cannot), the unit equal to the
    // component count, and normalises the copy.
    explicit Core(const Info& info);
    // Margins, source sizes, code block size and lookup sizes, after the unit is final.
    void set_sizes();
    // The coder, then the run-length layer; false once either cannot be made.
    template <class Coder>
    bool build(Coder*& coder, Lrle*& lrle, bool encoder, int32_t badAlloc)
    {
        coder = create<Coder>(allocator_, *info_);
        if (!coder) {
            fail(badAlloc);
            return false;
        }
        if (!coder->ok())
            return false;
        lrle = create<Lrle>(allocator_, *info_, encoder);
        if (!lrle) {
            fail(badAlloc);
            return false;
        }
        return lrle->ok();
    }
    void fail(int32_t code) const { result_ ? result_->set(code) : void(); }
    bool failed() const { return result_ && result_->failed(); }

    const Allocator* allocator_;
    Result* result_;
    Info* info_ = nullptr;
    int32_t lines_ = 0;
    bool ok_ = false;
};

class CoreEnc : public Core {
public:
    explicit CoreEnc(const Info& info);
    ~CoreEnc() override;
    void set_lookup_sizes() override;

    // Starts a new image; the line counter stays.
    void reset();
    void set_code_callbacks(Callback out, void* const users[STREAMS]);
    // marker: -1 plain, 3 raw, 1 adjustment reset, 4 CPY, 5 FIL (data: the fill byte), 7 EOB.
    // The bytes produced so far over the streams in use, -1 on a failure.
    int32_t encode_line(int32_t marker, const uint8_t* data);
    // Marker 6 writes a text tag of the zero-terminated text; -1 does nothing.
    void insert_marker(int32_t marker, const char* text);
    // Ends the image with EOI (2) or EOB (7): total bytes of all streams, 0 when nothing had
    // been written, -1 on a failure.
    int32_t terminate(int32_t marker, bool raw);
    int32_t bytes_of_stream(int32_t stream) const { return huffman_->bytes(stream); }

    static int32_t work_size(const WorkSizeQuery& q);

private:
    template <class T>
    void code_line();
    void code_raw_line();
    void code_completed_line(bool raw);
    void emit_pending();
    void put_run(int32_t kind, int32_t length);

    HuffmanEnc* huffman_ = nullptr;
    Lrle* lrle_ = nullptr;
    // The pending run started at the image's first unit and nothing has been coded since.
};

using TextCallback = void (*)(const uint8_t* text, int32_t length);

class CoreDec : public Core {
public:
    explicit CoreDec(const Info& info);
    ~CoreDec() override;
    void set_lookup_sizes() override;

    void reset();
    void set_code_callbacks(Callback in, void* const users[STREAMS]);
    void set_text_callback(TextCallback callback) { text_ = callback; }
    // Decodes the next source line and hands it to callback_out: bytes consumed so far; 0 after
    // an early EOI (code 32 kept); -1 after any other failure, with the result cleared.
    int32_t decode_line();
    // Acts on one marker read at position; the new position, -1 on a failure.
    int32_t feed_marker(int32_t marker, int32_t position);
    // Reads the end of the image: the bytes read ahead past it, -1 on a failure.
    int32_t terminate();
    int32_t consumed(int32_t stream) const { return huffman_->consumed(stream); }
    int32_t consumed_all() const { return huffman_->consumed_all(); }
    int32_t read_ahead(int32_t stream) const { return huffman_->read_ahead(stream); }
    int32_t hand_back(uint8_t* buffer) { return huffman_->hand_back(buffer); }

    static int32_t work_size(const WorkSizeQuery& q);

private:
    bool decode_coded_line();
    bool proc_terminating_marker(int32_t position);
    // False when the image's streams are empty and its first unit must be read.
    bool start_image();

    HuffmanDec* huffman_ = nullptr;
    Lrle* lrle_ = nullptr;
    TextCallback text_ = nullptr;
    bool started_ = false;
    bool empty_ = false; // no byte at all: background lines
};

}
