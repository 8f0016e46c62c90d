/*
 * Checks what a message box answers with nobody there to press a button: the first button of its
 * style, or whatever an installed hook returns.
 */
#include <gtest/gtest.h>

#include "User.h"

namespace {
UINT seenStyle;
int answerNo(HWND, LPCWSTR, LPCWSTR, UINT style)
{
    seenStyle = style;
    return 7; // IDNO
}
}

TEST(MessageBoxTest, WithoutAScriptABoxAnswersItsFirstButton)
{
    struct Case {
        UINT style;
        int answer;
    };
    // Icon bits do not change the answer, as the MB_ICONWARNING row shows. MB_CANCELTRYCONTINUE
    // puts Cancel first, hence IDCANCEL.
    const Case cases[] = {{MB_OK, IDOK},           {MB_OKCANCEL | MB_ICONWARNING, IDOK}, {MB_ABORTRETRYIGNORE, IDABORT},
                          {MB_YESNOCANCEL, IDYES}, {MB_YESNO, IDYES},                   {MB_RETRYCANCEL, IDRETRY},
                          {MB_CANCELTRYCONTINUE, IDCANCEL}};
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.style), c.answer) << c.style;
}

TEST(MessageBoxTest, AScriptSeesEveryBoxAndAnswersIt)
{
    PLT_SetMessageBoxHook(answerNo);
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", MB_YESNO | MB_ICONWARNING), 7);
    EXPECT_EQ(seenStyle, MB_YESNO | MB_ICONWARNING);
    // Cleared so that later boxes get the first-button answer again, as the next line confirms.
    PLT_SetMessageBoxHook(nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", MB_YESNO), IDYES);
}
