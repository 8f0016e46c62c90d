// Where a document sheet's settings go, by who opened it and how the user closed it.
#include "HostFixture.h"

#include <algorithm>

namespace {

bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
}

} // namespace

TEST_F(HostTest, DefaultsOk)
{
    open(ZpSheet::Defaults);
    EXPECT_EQ(session.title(), u"Zeph Class 4 Printing Defaults");
    session.ok();
    printf("%s", session.tree().c_str());
    for (auto& b : session.boxes())
        ADD_FAILURE() << PLT_WideToUtf8(b.text);
    EXPECT_TRUE(session.finished()) << session.tree();
    EXPECT_EQ(result.answer, 1);
    for (auto& l : writtenNames())
        printf("%s\n", l.c_str());
}
