// A tour: a script of a user's steps played on zephprops' one thread, a PNG of the screen and
// the window tree written at every stop. Steps, one a line ('#' comments, "quoted" texts):
//   open properties|preferences|defaults PRINTER  opens the sheet; the steps after it are played at
//   open document PRINTER IN OUT             the sheet's idle points until it closes; IN and OUT
//                                            DEVMODE files (IN - for none), a relative path
//                                            taken in the tour's --out folder
//   stop NAME                                writes DIR/NN-NAME.png and DIR/NN-NAME.txt
//   click ID | doubleclick ID | rightclick ID
//   type "TEXT" | key NAME (Enter, Esc, Tab, Space, Up, Down, Left, Right, Home, End, F1)
//   tab | select ID INDEX | tabpage INDEX | answer ID | ok | cancel | apply | advance MS
//   hover ID                                 the mouse rests on a shown control (greyed too)
//                                            until its tool tip shows
//   record ID                                opens the current page's sub-dialog ID as its button
//                                            would (one no shipped control opens)
// A step that cannot be done as a user would (a control missing, hidden or disabled) ends the
// tour with its line. Windows still open at the end are closed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ZP_Host.h"

struct ZpStep {
    std::string verb;
    std::vector<std::string> args;
    int line;
};

// False with the line in *error for a script that does not read.
bool ZP_ReadTour(const std::string& text, std::vector<ZpStep>* steps, std::string* error);

struct ZpTourResult {
    bool ok;
    std::string error;
    std::vector<std::string> stops;  // the PNG files written (the stops' names without pictures)
    std::vector<ZpResult> sheets;    // each open's result
};
struct ZpTourOptions {
    bool ids = false;       // every control's id drawn over its frame in the pictures
    bool pictures = true;   // false: each stop composes the screen and its tree but writes nothing
};
// atStop, when given, is called at every stop with its name, the screen as the stop shows it (on
// the tour's thread).
using ZpStopHook = std::function<void(const std::string& stop)>;
ZpTourResult ZP_PlayTour(const std::vector<ZpStep>& steps, const std::string& outDir, ZpTourOptions options = {},
                         ZpStopHook atStop = {});
