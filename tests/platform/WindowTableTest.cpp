// The window table tests fill: parents, top-level windows, instance handles, and children that
// go with their parent.
#include <gtest/gtest.h>

#include "WindowTable.h"

TEST(WindowTableTest, WindowsKnowTheirParentTopAndInstance)
{
    const auto instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x4000));
    HWND top = PLT_CreateTestWindow(nullptr, instance);
    HWND child = PLT_CreateTestWindow(top, nullptr);
    HWND grandchild = PLT_CreateTestWindow(child, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(GetParent(grandchild), child);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(grandchild, GA_PARENT), child);
    EXPECT_EQ(GetWindowLongPtrW(top, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(instance));
    EXPECT_EQ(GetWindowLongPtrW(top, 0), 0);
    EXPECT_EQ(PLT_CreateTestWindow(reinterpret_cast<HWND>(1), nullptr), nullptr);
    PLT_DestroyTestWindow(top);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), nullptr);
    // A handle once used is not handed out again.
    HWND next = PLT_CreateTestWindow(nullptr, nullptr);
    EXPECT_NE(next, top);
    EXPECT_NE(next, grandchild);
    PLT_DestroyTestWindow(next);
}
