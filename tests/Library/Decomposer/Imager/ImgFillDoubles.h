// Doubles of the page-manager interface's fill slots for the geometry tests: one writes down
// every rectangle and trapezoid it is handed, the other draws them into a display list
// through the generator so that the test reader can paint the page.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "IMG_PageManagerInterface.h"

struct PM_Generator;

// Each request as text: "rect y0..y1 x x0..x1 +x+y" (the offset flags that were asked for),
// "trap y0..y1 x x0..x1 dx dx0,dx1", "span y x x0..x1" or "line x0,y0 x1,y1".
struct FillRecorder {
    IMG_PageManagerInterface pmi{};
    std::vector<std::string> requests;
    int32_t succeed = -1;  // requests answered before every further one fails; -1 for all
    int32_t answer = 0;    // what fillTrapezoid answers while it succeeds

    FillRecorder();
    FillRecorder(const FillRecorder&) = delete;
    FillRecorder& operator=(const FillRecorder&) = delete;
};
static_assert(std::is_standard_layout_v<FillRecorder>);

// Passes every request on to the generator's pixel-centre operations unmoved; the requests
// must lie on the page.
struct FillToGenerator {
    IMG_PageManagerInterface pmi{};
    PM_Generator* generator = nullptr;

    explicit FillToGenerator(PM_Generator* target);
    FillToGenerator(const FillToGenerator&) = delete;
    FillToGenerator& operator=(const FillToGenerator&) = delete;
};
static_assert(std::is_standard_layout_v<FillToGenerator>);
