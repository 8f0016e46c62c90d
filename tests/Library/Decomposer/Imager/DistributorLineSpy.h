// A link-time wrapper of the Distributor's line hand-over (tests/CMakeLists.txt): a test may
// listen to every row the Renderer hands on; with no listener the row passes unseen.
#pragma once

struct EsDistributor;

namespace hbtest {

using DistributorLineListener = void (*)(EsDistributor* distributor);

// Sets the listener (nullptr: none).
void setDistributorLineListener(DistributorLineListener listener);

}  // namespace hbtest
