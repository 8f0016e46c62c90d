/*
 * Looks a media code up in a small fixed table; a further code just needs a row of its own.
 */
#include "devq_LinkedItem.h"

namespace {

struct LinkedItem {
    LONG mediaCode;
    WORD textItem;
};
constexpr LinkedItem kLinked[] = {{13, 6401}, {14, 6402}, {15, 6403}, {16, 6404}, {17, 6405}};

}  // namespace

WORD devq_MapLinkedItemId(LONG mediaCode)
{
    for (const LinkedItem& row : kLinked)
        if (row.mediaCode == mediaCode)
            return row.textItem;
    return 0;
}
