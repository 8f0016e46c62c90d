// A job sent straight to the HB_* calls of the decomposer library bound by name, on the sample
// job's blocks (an A4 600-dpi KWM job): the referees' other road.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "SampleJob.h"
#include "Spooler.h"

// Between the job's open and close, draw runs with the bound entry points and the handle; the
// stream the job wrote to straight.prn in dir (a prefix ending in a separator), or none when the
// library, an entry point, the frame or draw failed.
using StraightDrawing = std::function<bool(const SjEntries& hb, HB_Handle h, SjJob& job, SjCalls& calls)>;
std::vector<uint8_t> StraightJob(const std::string& dir, std::string& log, const StraightDrawing& draw);

// A job of one page: StartPage with the sample job's page blocks and SetColorParameter, draw,
// ShowPage and EndPage. The page's origin is the paper's corner.
using StraightPageDrawing = std::function<bool(const SjEntries& hb, HB_Handle h)>;
std::vector<uint8_t> StraightPage(const std::string& dir, std::string& log, const StraightPageDrawing& draw);
