/*
 * Backs page streams with files on disk and plants an encoder whose page output is fixed in
 * advance. Linker wraps catch encoder creation and the refilling of a chain's slots. While a plan
 * is set, creation for two ids builds the planned encoder, whose callbacks count calls in the plan
 * and, at page end, push its strings through the output stream set. The plan is one file-scope
 * pointer that the callbacks read without a null test, so it must stay set until that encoder is
 * destroyed.
 */
#include "SifFileStreams.h"

#include <fstream>
#include <sstream>

#include "EdgeSink/ES_LinePool.h"
#include "EdgeSink/ES_Stage.h"
#include "Imager/HBS_HostContext.h"
#include "Imager/HB_Blocks.h"

SifFileStreams::SifFileStreams(HB_HostContext* context, const std::string& directory, const std::string& name,
                               int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // With directory "d", name "p" and count 2 the paths are d/p0 and d/p1; each gets a writer
        // and a reader at the same index.
        paths_.push_back(directory + "/" + name + std::to_string(i));
        writerStreams_.push_back(HB_CreateOutputFileStream(context, paths_.back().c_str()));
        readerStreams_.push_back(HB_CreateInputFileStream(context, paths_.back().c_str()));
    }
    writers_ = HB_CreateStreamArray(context, writerStreams_.data(), count);
    readers_ = HB_CreateStreamArray(context, readerStreams_.data(), count);
}

SifFileStreams::~SifFileStreams()
{
    for (size_t i = 0; i < paths_.size(); ++i) {
        // The reader goes first because destroying the writer removes the file they share.
        readerStreams_[i]->Destroy(readerStreams_[i]);
        writerStreams_[i]->Destroy(writerStreams_[i]); // deletes the file
    }
    writers_->Destroy(writers_);
    readers_->Destroy(readers_);
}

std::string SifFileStreams::file(int32_t i) const
{
    // Binary mode keeps the bytes exact on platforms that translate line ends. A file that can't
    // be opened yields an empty string.
    std::ifstream in(paths_[size_t(i)], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void SifFileStreams::fill(const std::vector<std::string>& contents)
{
    // The active count is set before opening and is not put back, so readers of the set later see
    // as many streams as contents had.
    writers_->SetActiveCount(writers_, int32_t(contents.size()));
    writers_->OpenAll(writers_);
    for (size_t i = 0; i < contents.size(); ++i)
        writers_->TransferOne(writers_, int32_t(i), const_cast<char*>(contents[i].data()), int32_t(contents[i].size()));
    writers_->CloseAll(writers_);
}

// The object's own address travels as the callback handle, so it must stay where it is while the
// sink lives.
SifCaptureSink::SifCaptureSink(HB_HostContext* context, int32_t streamCount)
    : sink_(HB_CreateCallbackSink(context, write, reinterpret_cast<uint64_t>(this), streamCount))
{
}

SifCaptureSink::~SifCaptureSink()
{
    sink_->Destroy(sink_);
}

int32_t SifCaptureSink::write(uint64_t handle, const void* bytes, int32_t length, int32_t* written)
{
    auto* self = reinterpret_cast<SifCaptureSink*>(handle);
    int32_t take = length;
    // With refuseAfter 10, 8 bytes held and 5 offered, take is min(5, 2) = 2: two bytes are kept,
    // written says 2 and the answer is 0. The inner max keeps take from going negative when the
    // limit is below what is already held.
    if (self->refuseAfter >= 0)
        take = std::min<int32_t>(length, std::max<int32_t>(0, self->refuseAfter - int32_t(self->out.size())));
    self->out.append(static_cast<const char*>(bytes), size_t(take));
    *written = take;
    return take == length ? 1 : 0;
}

namespace {

SifPageStreamsPlan* plan = nullptr;

// ops must stay the first member: the chain sees only an EsEncoder pointer, and asPlanned casts it
// back to the whole record.
struct PlannedEncoder {
    EsEncoder ops;
    EsLinePool* pool;
    HB_StreamArray* output;
    HB_HostContext* context;
};

PlannedEncoder* asPlanned(EsEncoder* e)
{
    return reinterpret_cast<PlannedEncoder*>(e);
}

int32_t selectPlane(EsEncoder*, int32_t select, HB_Session*)
{
    plan->lastSelect = select;
    return 0;
}

int32_t reset(EsEncoder*)
{
    // Puts back the plan's initial value, so a test can tell a reset from a selection made after
    // it.
    plan->lastSelect = -999;
    return 0;
}

int32_t startPage(EsEncoder* e, int32_t, int32_t, const EsPixelFormat*)
{
    HB_StreamArray* out = asPlanned(e)->output;
    // Counted before the streams are touched, so a page that fails to open is counted too.
    ++plan->pagesStarted;
    if (out->SetActiveCount(out, int32_t(plan->streams.size())) != 0 || out->OpenAll(out) != 0)
        return -1;
    return 0;
}

// Answers the sum of the stream sizes, or -1 when a transfer or the close fails: streams "abc" and
// "de" give 5. The index in the plan is the index in the output set, which startPage sized to
// match.
int32_t endPage(EsEncoder* e)
{
    HB_StreamArray* out = asPlanned(e)->output;
    ++plan->pagesEnded;
    int32_t total = 0;
    for (size_t i = 0; i < plan->streams.size(); ++i) {
        std::string& bytes = plan->streams[i];
        if (out->TransferOne(out, int32_t(i), bytes.data(), int32_t(bytes.size())) != 0)
            return -1;
        total += int32_t(bytes.size());
    }
    return out->CloseAll(out) == 0 ? total : -1;
}

EsLineNode* getLineNode(EsEncoder* e)
{
    return ES_GetLineNode(asPlanned(e)->pool);
}

int32_t encodeLine(EsEncoder* e, EsLineNode* node)
{
    // The row's content is ignored, but the node has to go back or the pool would run out of them.
    ES_PutLineNode(asPlanned(e)->pool, node);
    ++plan->rows;
    return 0;
}

int32_t destroy(EsEncoder* e)
{
    PlannedEncoder* p = asPlanned(e);
    // Cleared before the memory is freed, so that a later refill of the chain's slots does not
    // write into it.
    plan->encoder = nullptr;
    // Creation takes no pool reference of its own; the one given up here has to come with the pool
    // argument.
    ES_ReleaseLinePool(p->pool);
    HBS_Free(p->context, p);
    return 0;
}

void setOps(EsEncoder* e)
{
    e->SelectPlane = selectPlane;
    e->Reset = reset;
    e->StartPage = startPage;
    e->EndPage = endPage;
    e->GetLineNode = getLineNode;
    e->Reserved = ES_StubReserved;
    e->EncodeLine = encodeLine;
    e->EncodeBuffer = ES_StubEncodeBuffer;
    e->Destroy = destroy;
}

}

void SifSetPageStreamsPlan(SifPageStreamsPlan* p)
{
    plan = p;
}

// The registry refills an encoder's slots by its id whenever the formatter refills its chain's:
// the planned encoder gets its own back right after.
extern "C" {
void __real__Z21ES2_SetChainFilterOpsP9EsEncoderPK12EdgeSinkSpec(EsEncoder* head, const EdgeSinkSpec* spec);

// The linker's wrap option matches these names letter by letter, hence extern "C" around names
// that are already mangled. A change to the wrapped function's parameters changes its mangled
// name, and these must follow.
void __wrap__Z21ES2_SetChainFilterOpsP9EsEncoderPK12EdgeSinkSpec(EsEncoder* head, const EdgeSinkSpec* spec)
{
    // The real call must come first, since it would otherwise overwrite the slots that setOps
    // restores.
    __real__Z21ES2_SetChainFilterOpsP9EsEncoderPK12EdgeSinkSpec(head, spec);
    if (plan != nullptr && plan->encoder != nullptr)
        setOps(plan->encoder);
}

EsEncoder* __real__Z17ES2_CreateEncoderiiiiiPK13EsPixelFormatP14Es2PlaneParamsiiS1_S3_P10EsLinePoolP14HB_StreamArrayPvPKhSA_P14HB_HostContext(
    int32_t, int32_t, int32_t, int32_t, int32_t, const EsPixelFormat*, Es2PlaneParams*, int32_t, int32_t,
    const EsPixelFormat*, Es2PlaneParams*, EsLinePool*, HB_StreamArray*, void*, const uint8_t*, const uint8_t*,
    HB_HostContext*);

EsEncoder* __wrap__Z17ES2_CreateEncoderiiiiiPK13EsPixelFormatP14Es2PlaneParamsiiS1_S3_P10EsLinePoolP14HB_StreamArrayPvPKhSA_P14HB_HostContext(
    int32_t id, int32_t option, int32_t inputFormat, int32_t planeBits1, int32_t attributeCode1,
    const EsPixelFormat* format1, Es2PlaneParams* params1, int32_t planeBits2, int32_t attributeCode2,
    const EsPixelFormat* format2, Es2PlaneParams* params2, EsLinePool* pool, HB_StreamArray* output,
    void* second, const uint8_t* levels, const uint8_t* levels2, HB_HostContext* context)
{
    // Without a plan, or for another id, the arguments pass through unchanged and the plan records
    // nothing.
    if (plan == nullptr || (id != 0x2001 && id != 0x2002))
        return __real__Z17ES2_CreateEncoderiiiiiPK13EsPixelFormatP14Es2PlaneParamsiiS1_S3_P10EsLinePoolP14HB_StreamArrayPvPKhSA_P14HB_HostContext(
            id, option, inputFormat, planeBits1, attributeCode1, format1, params1, planeBits2, attributeCode2,
            format2, params2, pool, output, second, levels, levels2, context);
    auto* p = static_cast<PlannedEncoder*>(HBS_Alloc(context, sizeof(PlannedEncoder)));
    // A failed allocation returns before the plan is touched, so created counts only encoders that
    // exist.
    if (p == nullptr)
        return nullptr;
    *p = PlannedEncoder{{}, pool, output, context};
    setOps(&p->ops);
    ++plan->created;
    // One encoder is tracked at a time: a second creation replaces the first here, and only the
    // newest gets its slots back after a refill.
    plan->encoder = &p->ops;
    plan->id = id;
    plan->option = option;
    return &p->ops;
}
}
