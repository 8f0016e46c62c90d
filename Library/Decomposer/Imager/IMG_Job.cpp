// The Imager job: creation and destruction, job and page framing, job-wide settings.
#include <cstring>

#include "FNT_Engine.h"
#include "IMG_CommandProcessor.h"
#include "IMG_Imager.h"
#include "IMG_Job.h"
#include "IMG_Page.h"
#include "IMG_PageManagerInterface.h"
#include "IMG_Report.h"
#include "MEM_Manager.h"
#include "PageManager/PM_PageManager.h"
#include "Renderer/RND_Renderer.h"

namespace {

// Handed to IMG_Require with each check's text and line, so it serves reports only and no path is
// opened with it.
constexpr char kUnit[] = "..\\..\\..\\..\\Library\\Decomposer\\Imager\\src\\IMG_Imager";
// Goes to PM_Create as its last argument. IMG_SaveClip checks against IMG_MAX_SAVE_LEVEL instead,
// so changing this number alone does not change how deep the gates let saves nest.
constexpr int32_t kClipSaveDepth = 33;

// A null job gives a null context, which lets the check for a null job be reported through the
// same path as the others.
const IMG_JobContext* contextOf(const IMG_Job* job)
{
    return job != nullptr ? &job->context : nullptr;
}

// The condition is evaluated before the call. A check that reads through job must therefore follow
// the null check in the same || chain, where the first failure stops the rest from being
// evaluated.
bool require(const IMG_Job* job, bool holds, const char* check, int line)
{
    return IMG_Require(contextOf(job), holds, check, kUnit, line);
}

// The raster and mask smoothing modes: mode bit 0 reduces, bit 1 enlarges; the parameter's low
// nibble goes with reduction, its high nibble (unshifted) with enlargement.
int32_t setSmoothing(IMG_Job* job, uint16_t mode, uint16_t parameter, bool mask)
{
    // A non-null processor marks an open page: IMG_StartPage sets it and IMG_EndPage clears it.
    // The modes therefore cannot change while a page is in progress.
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor == IMG_NULL, "job->processor == IMG_NULL", __LINE__))
        return -1;
    // Only the mask may reduce and enlarge at once; raster mode 3 is refused. For example, mask
    // mode 3 with parameter 0x25 sets both flags, a reduction parameter of 0x05 and an enlargement
    // parameter of 0x20.
    if (mask ? !require(job, mode == 0 || mode == 1 || mode == 2 || mode == 3,
                        "mode == 0 || mode == 1 || mode == 2 || mode == 3", __LINE__)
             : !require(job, mode == 0 || mode == 1 || mode == 2, "mode == 0 || mode == 1 || mode == 2", __LINE__))
        return -1;
    (mask ? job->maskSmoothReduce : job->smoothReduce) = mode & 1;
    (mask ? job->maskSmoothEnlarge : job->smoothEnlarge) = (mode >> 1) & 1;
    (mask ? job->maskSmoothReduceParam : job->smoothReduceParam) = parameter & 0x0F;
    (mask ? job->maskSmoothEnlargeParam : job->smoothEnlargeParam) = parameter & 0xF0;
    return 0;
}

}  // namespace

// Builds the parts as a chain in which each needs the ones before it, so the last pointer alone
// tells whether everything succeeded. The job lives in the caller's display-list memory, which
// must stay in place as long as the job is used.
IMG_Job* IMG_CreateJob(void* dlAddress1, uint32_t dlSize1, void* rbAddress, uint32_t rbSize,
                       uint16_t outputResolutionX, uint16_t outputResolutionY, uint16_t inputResolutionX,
                       uint16_t inputResolutionY, uint16_t imageResolutionX, uint16_t imageResolutionY,
                       uint16_t maxPageWidth, uint16_t maxPageHeight, const char* tempDirectory, void* edgeSinkSet,
                       CstColorConverter* cstParameter)
{
    // No job exists yet, so the checks report without a context.
    const IMG_Job* none = nullptr;
    // The display-list size must be strictly greater than the job, which leaves at least one byte
    // for the list and keeps the subtraction further down from wrapping.
    if (!require(none, dlAddress1 != 0, "dlAddress1 != 0", __LINE__) ||
        !require(none, dlSize1 > sizeof(IMG_Job), "dlSize1 > sizeof(IMG_Job)", __LINE__) ||
        !require(none, rbAddress != 0, "rbAddress != 0", __LINE__) ||
        !require(none, rbSize > 0, "rbSize > 0", __LINE__) ||
        !require(none, inputResolutionX == inputResolutionY, "inputResolutionX == inputResolutionY", __LINE__) ||
        !require(none, imageResolutionX == imageResolutionY, "imageResolutionX == imageResolutionY", __LINE__) ||
        !require(none, imageResolutionX <= outputResolutionX, "imageResolutionX <= outputResolutionX", __LINE__) ||
        !require(none, imageResolutionY <= outputResolutionY, "imageResolutionY <= outputResolutionY", __LINE__) ||
        !require(none, edgeSinkSet != IMG_NULL, "edgeSinkSet != IMG_NULL", __LINE__) ||
        !require(none, cstParameter != IMG_NULL, "cstParameter != IMG_NULL", __LINE__))
        return nullptr;

    auto* job = static_cast<IMG_Job*>(dlAddress1);
    // The zeroed context pointers are what the creation chain and IMG_DestroyJob test, so this has
    // to come before any part is made.
    std::memset(static_cast<void*>(job), 0, sizeof *job);
    // The rest of the arena, straight after the job, is what the memory manager gets as its first
    // range.
    auto* listStart = static_cast<uint8_t*>(dlAddress1) + sizeof(IMG_Job);
    job->listHeapStart = listStart;
    job->outputResolutionX = outputResolutionX;
    job->outputResolutionY = outputResolutionY;
    job->inputResolutionX = inputResolutionX;
    job->inputResolutionY = inputResolutionY;
    job->imageResolutionX = imageResolutionX;
    job->imageResolutionY = imageResolutionY;
    job->maxPageWidth = maxPageWidth;
    job->maxPageHeight = maxPageHeight;

    IMG_JobContext& c = job->context;
    // The context points back at the job that contains it, so the job cannot be copied or moved to
    // another address.
    c.job = job;
    c.edgeSinkSet = edgeSinkSet;
    c.memoryManager = MEM_CreateManager(listStart, rbAddress, dlSize1 - uint32_t{sizeof(IMG_Job)}, rbSize, 2,
                                        tempDirectory);
    // From here each step runs only if the one before gave a non-null part. After a failure the
    // later pointers keep the null from the memset.
    if (c.memoryManager != nullptr)
        c.renderer = RND_Create(c.memoryManager, outputResolutionX, outputResolutionY, maxPageWidth, maxPageHeight,
                                cstParameter);
    if (c.renderer != nullptr)
        c.pageManager = PM_Create(c.memoryManager, c.renderer, edgeSinkSet, outputResolutionX, outputResolutionY,
                                  maxPageWidth, maxPageHeight, kClipSaveDepth);
    if (c.pageManager != nullptr)
        c.fontEngine = FNT_Create(c.memoryManager, c.pageManager, outputResolutionX, outputResolutionY);
    if (c.fontEngine != nullptr) {
        // Opened before the interface is created, so a failure there leaves the log for
        // IMG_DestroyJob to close. The job does not depend on the log opening: no result is tested
        // here.
        IMG_OpenLog(&c, "IMG_LOG.txt");
        c.pmInterface = IMG_PageManagerInterface_Create(&c, outputResolutionX, outputResolutionY);
    }
    // The interface is the last link, so null here covers a failure of any part, from the memory
    // manager on.
    if (c.pmInterface == nullptr) {
        // Nothing half-built is left behind: the parts made so far are taken down again.
        (void)IMG_DestroyJob(job);
        return nullptr;
    }
    job->currentSaveLevel = 0;
    return job;
}

// Also takes a half-built job from IMG_CreateJob, which is why each part is tested before it is
// destroyed. The results of the parts are ignored; only a null job gives -1.
int32_t IMG_DestroyJob(IMG_Job* job)
{
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__))
        return -1;
    IMG_JobContext& c = job->context;
    // A page still open is taken down first, while the parts its processor was created with still
    // exist.
    if (c.processor != nullptr)
        (void)IMG_CommandProcessor_Destroy(c.processor);
    if (c.pmInterface != nullptr)
        (void)c.pmInterface->destroy(c.pmInterface);
    if (c.logFile != nullptr)
        IMG_CloseLog(&c);
    if (c.fontEngine != nullptr)
        FNT_Destroy(c.fontEngine);
    if (c.pageManager != nullptr)
        (void)PM_Destroy(c.pageManager);
    if (c.renderer != nullptr)
        (void)RND_Destroy(c.renderer);
    // Last of the parts, because the renderer, page manager and font engine were all created with
    // it.
    if (c.memoryManager != nullptr)
        MEM_DestroyManager(c.memoryManager);
    // Drops the pointers to the destroyed parts. The job's own storage is not freed, since it
    // belongs to the caller's arena.
    c = IMG_JobContext{};
    return 0;
}

int32_t IMG_StartJob(IMG_Job* job, uint16_t patternMode)
{
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, patternMode == 0 || patternMode == 1 || patternMode == 2,
                 "patternMode == 0 || patternMode == 1 || patternMode == 2", __LINE__))
        return -1;
    // Stored before the starts, so the new mode stays even if one of them fails.
    job->patternMode = patternMode;
    // Both start whatever the other answers.
    int32_t ret1 = RND_StartJob(job->context.renderer);
    int32_t ret2 = PM_StartJob(job->context.pageManager);
    // A failed start does not undo the other one. If both fail, only the renderer's failure is
    // reported, as the || stops there.
    if (!require(job, ret1 == 0, "ret1 == 0", __LINE__) || !require(job, ret2 == 0, "ret2 == 0", __LINE__))
        return -1;
    return 0;
}

int32_t IMG_EndJob(IMG_Job* job)
{
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__))
        return -1;
    // Ends in the reverse order of IMG_StartJob, and both are ended before either result is looked
    // at.
    int32_t ret1 = PM_EndJob(job->context.pageManager);
    int32_t ret2 = RND_EndJob(job->context.renderer);
    if (!require(job, ret1 == 0, "ret1 == 0", __LINE__) || !require(job, ret2 == 0, "ret2 == 0", __LINE__))
        return -1;
    return 0;
}

int32_t IMG_StartPage(IMG_Job* job, const HB_PageDescriptor* descriptor, const void*,
                      const HB_PmParameter* pmParameter)
{
    // A page cannot be started inside another; the previous one must first go through IMG_EndPage.
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor == IMG_NULL, "job->processor == IMG_NULL", __LINE__) ||
        !require(job, pmParameter != IMG_NULL, "pmParameter != IMG_NULL", __LINE__))
        return -1;
    if (descriptor == nullptr)
        return -1;
    int32_t colourFlag;
    // Mode 1 gives flag 1 and mode 2 gives flag 0. Any other mode is refused before the processor
    // is created, so no page is left open.
    switch (descriptor->colorMode) {
    case 1:
        colourFlag = 1;
        break;
    case 2:
        colourFlag = 0;
        break;
    default:
        return -1;
    }
    IMG_JobContext& c = job->context;
    // From this assignment on the page counts as open for the other gates. If creation returns
    // null, the job stays between pages and another start can be tried.
    c.processor = IMG_CommandProcessor_Create(&c, job, descriptor->width, descriptor->height, colourFlag);
    if (!require(job, c.processor != IMG_NULL, "job->processor != IMG_NULL", __LINE__))
        return -1;
    // A page whose interface start fails stays in progress until its end.
    if (c.pmInterface->startPage(c.pmInterface, descriptor->width, descriptor->height, colourFlag, pmParameter,
                                 descriptor->orientation) != 0)
        return -1;
    // Counts only pages for which both the processor and the interface started.
    ++job->pageCount;
    return 0;
}

int32_t IMG_EndPage(IMG_Job* job)
{
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor != IMG_NULL, "job->processor != IMG_NULL", __LINE__))
        return -1;
    IMG_JobContext& c = job->context;
    int32_t ret1 = IMG_CommandProcessor_EndPage(c.processor);
    int32_t ret2 = IMG_CommandProcessor_Destroy(c.processor);
    // Cleared before the results are checked, so the page is closed for the gates even when ending
    // it failed. The interface's endPage is reached only if both results are 0.
    c.processor = nullptr;
    if (!require(job, ret1 == 0, "ret1 == 0", __LINE__) || !require(job, ret2 == 0, "ret2 == 0", __LINE__))
        return -1;
    return c.pmInterface->endPage(c.pmInterface);
}

int32_t IMG_ShowPage(IMG_Job* job, const HB_OutputLocation* location, const HB_RenderParameter* rndParameter)
{
    const IMG_Job* none = nullptr;
    // The page pointer is read through the processor, so the order of these checks matters. The
    // two argument checks report without a context, even though a job exists.
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor != IMG_NULL, "job->processor != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor->page != IMG_NULL, "job->processor->page != IMG_NULL", __LINE__) ||
        !require(none, location != IMG_NULL, "location != IMG_NULL", __LINE__) ||
        !require(none, rndParameter != IMG_NULL, "rndParameter != IMG_NULL", __LINE__))
        return -1;
    IMG_JobContext& c = job->context;
    // The processor handles the page first, and the interface renders it only if that succeeded.
    // Neither step closes the page; IMG_EndPage is still needed afterwards.
    int32_t ret = IMG_CommandProcessor_ShowPage(c.processor, location, rndParameter);
    if (!require(job, ret == 0, "ret == 0", __LINE__))
        return -1;
    ret = c.pmInterface->renderPage(c.pmInterface, rndParameter, IMG_Page_GetColorParameter(c.processor->page),
                                    location);
    if (!require(job, ret == 0, "ret == 0", __LINE__))
        return -1;
    return 0;
}

int32_t IMG_SetPatternResolution(IMG_Job* job, uint16_t resolution)
{
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__))
        return -1;
    // Takes any value, and unlike the smoothing modes it may be set while a page is open.
    job->patternResolution = resolution;
    return 0;
}

int32_t IMG_SetRasterSmoothingMode(IMG_Job* job, uint16_t mode, uint16_t parameter)
{
    return setSmoothing(job, mode, parameter, false);
}

int32_t IMG_SetMaskSmoothingMode(IMG_Job* job, uint16_t mode, uint16_t parameter)
{
    return setSmoothing(job, mode, parameter, true);
}

// The level changes before the chain is asked and stays changed when it fails.
int32_t IMG_SaveClip(IMG_Job* job)
{
    // The check is on the level after the save: one below IMG_MAX_SAVE_LEVEL still passes and
    // reaches the limit, and the next save is refused with the level unchanged.
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor != IMG_NULL, "job->processor != IMG_NULL", __LINE__) ||
        !require(job, job->currentSaveLevel + 1 <= IMG_MAX_SAVE_LEVEL,
                 "job->currentSaveLevel + 1 <= IMG_MAX_SAVE_LEVEL", __LINE__))
        return -1;
    ++job->currentSaveLevel;
    int32_t ret = IMG_CommandProcessor_SaveClip(job->context.processor);
    return require(job, ret == 0, "ret == 0", __LINE__) ? 0 : -1;
}

int32_t IMG_RestoreClip(IMG_Job* job)
{
    // Each restore needs an earlier save: at level 1 the check sees 0 and passes, at level 0 it
    // sees -1 and refuses.
    if (!require(job, job != IMG_NULL, "job != IMG_NULL", __LINE__) ||
        !require(job, job->context.processor != IMG_NULL, "job->processor != IMG_NULL", __LINE__) ||
        !require(job, job->currentSaveLevel - 1 >= 0, "job->currentSaveLevel - 1 >= 0", __LINE__))
        return -1;
    // Lowered before the processor is called, as in IMG_SaveClip, so a failed restore still uses
    // up one level.
    --job->currentSaveLevel;
    int32_t ret = IMG_CommandProcessor_RestoreClip(job->context.processor);
    return require(job, ret == 0, "ret == 0", __LINE__) ? 0 : -1;
}
