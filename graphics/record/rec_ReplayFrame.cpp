// Replay of classes E and F: the job and page frame and the page modes.
#include "rec_ReplayHandlers.h"

int rec_PlayStartJob(OutputChannel* ch, StoreReader* r)
{
    BYTE parameters;
    WORD smoothing1, smoothing2;
    if (rec_ReadU8(r, &parameters) != 0 || rec_ReadU16(r, &smoothing1) != 0 || rec_ReadU16(r, &smoothing2) != 0)
        return -1;
    return rec_Drawn(hbb_StartJob(ch, static_cast<WORD>(parameters >> 6), smoothing1, smoothing2));
}

static_assert(sizeof(HB_PageParameter) == kRecPageParameterBytes && sizeof(HB_SpoolBlock) == kRecSpoolBlockBytes &&
              sizeof(HB_PageDescriptor) == kRecPageDescriptorBytes);

// The three blocks as they were in memory when the page was recorded.
int rec_PlayStartPage(OutputChannel* ch, StoreReader* r)
{
    HB_PageParameter parameter;
    HB_SpoolBlock spool;
    HB_PageDescriptor descriptor;
    if (rec_ReadBytes(r, &parameter, sizeof parameter) != 0 || rec_ReadBytes(r, &spool, sizeof spool) != 0 ||
        rec_ReadBytes(r, &descriptor, sizeof descriptor) != 0)
        return -1;
    return rec_Drawn(hbb_StartPage(ch, &descriptor, &spool, &parameter));
}

int rec_PlayGraphicsMode(OutputChannel* ch, StoreReader* r)
{
    BYTE bits;
    return rec_ReadU8(r, &bits) != 0 ? -1 : rec_Drawn(hbb_SetGraphicsMode(ch, (bits >> 2) & 1, bits & 1));
}

int rec_PlayPatternResolution(OutputChannel* ch, StoreReader* r)
{
    BYTE selector;
    WORD resolution;
    if (rec_ReadU8(r, &selector) != 0 || rec_ReadU16(r, &resolution) != 0)
        return -1;
    return rec_Drawn(hbb_SetPatternResolution(ch, resolution));
}

