// Watches a page-manager interface while a test runs: its object brackets and fills are
// written down as text ("start 1", "end", "rect 10..29 x 10..20 +x+y", "trap ...") and then
// passed on unchanged, so the display list is built as usual. The slots come back when the
// spy goes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "IMG_PageManagerInterface.h"

class ImgPmiSpy {
public:
    explicit ImgPmiSpy(IMG_PageManagerInterface* pmi);
    ~ImgPmiSpy();
    ImgPmiSpy(const ImgPmiSpy&) = delete;
    ImgPmiSpy& operator=(const ImgPmiSpy&) = delete;

    std::vector<std::string> calls;
    // Called before every fill is passed on.
    std::function<void()> onFill;

private:
    static ImgPmiSpy* active_;
    IMG_PageManagerInterface* pmi_;
    IMG_PageManagerInterface original_;

    static int32_t startDrawing(IMG_PageManagerInterface* pmi, int32_t type);
    static int32_t endDrawing(IMG_PageManagerInterface* pmi);
    static int32_t fillRect(IMG_PageManagerInterface* pmi, IMG_FillRect* rect, uint8_t addX, uint8_t addY);
    static int32_t fillTrapezoid(IMG_PageManagerInterface* pmi, IMG_FillTrapezoid* trapezoid);
};
