// Lets a test print without the RopReduction filter: while switched off, the page's filter
// chain is made without it (a link-time wrapper of its constructor hands back the next filter).
#pragma once

void RopFilter_SetEnabled(bool enabled);
