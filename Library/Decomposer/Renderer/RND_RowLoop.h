// The two row loops of a page: the copy loop paints colours already in the output format, the
// raster-operation loop paints list colours and converts every finished row.
#pragma once
#include <cstdint>

struct RndDLRenderer;
struct PmRowTables;
struct CstColorConverter;

// converter is null when colours are not converted. 0, or 1 when a row fails.
int32_t RND_DLRenderer_RenderRows(RndDLRenderer* renderer, const PmRowTables* rows,
                                  const CstColorConverter* converter);
int32_t RND_DLRenderer_RenderRowsRop(RndDLRenderer* renderer, const PmRowTables* rows,
                                     const CstColorConverter* converter);
