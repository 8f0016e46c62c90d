// Runs that arrive with a row: the background decoded from the page's spool files is put into
// the output format and the freshly rendered row is laid over it.
#pragma once
#include <cstdint>

#include "EdgeSink/ES_LineNode.h"

struct RndDLRenderer;
struct CstColorConverter;

// Lays the runs of fresh (which cover the row) over the runs of node, keeping node's runs where
// fresh has only background; work holds the result on the way. 0, or 1 for runs that cannot
// tile a row.
int32_t RND_DLRenderer_OverlayRuns(RndDLRenderer* renderer, EsLineNode* node, const EsLineNode* fresh,
                                   EsLineNode* work, int32_t bytesPerPixel);
// Puts every run of node from the list's colours into the output format: only the list's
// colour bits are kept (on RGB pages the fourth byte is cleared), converted when a converter is
// given, placed by the output positions. 0 or 1.
int32_t RND_DLRenderer_ConvertRuns(RndDLRenderer* renderer, EsLineNode* node, const CstColorConverter* converter);
