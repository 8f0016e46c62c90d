// The message box the user's last step showed, answered with OK: its record. The test fails
// (and an empty record comes back) when the active window is no message box.
#pragma once
#include <gtest/gtest.h>

#include "support/ui/UiSession.h"

inline PltBoxRecord answerMessageBox(UiSession& s)
{
    EXPECT_EQ(s.dialogId(), 0) << "a message box is up";
    if (s.dialogId() != 0)
        return PltBoxRecord{};
    s.ok();
    return s.lastBox();
}
