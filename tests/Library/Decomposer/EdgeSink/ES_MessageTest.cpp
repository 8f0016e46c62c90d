/*
 * Checks that messages reach the host log behind a fixed prefix and are cut to a maximum length.
 */
#include <gtest/gtest.h>

#include <string>

#include "EdgeSink/ES_Message.h"
#include "EsTestHost.h"

TEST(MessageTest, TextGoesToTheHostLogUnderTheEdgeSinkPrefix)
{
    EsTestHost host;
    ES_ReportFailure(host.context(), "Library\\Decomposer\\EdgeSink\\src\\ES_Distributor", 403);
    EXPECT_EQ(EsLastLogText(), "EdgeSink : Fatal Error at Library\\Decomposer\\EdgeSink\\src\\ES_Distributor, 403\n");
}

TEST(MessageTest, TextLongerThan1023CharactersIsCut)
{
    EsTestHost host;
    std::string longText(3000, 'x');
    longText += "END";
    ES_FormatMessage(host.context(), "%s", longText.c_str());
    // The limit leaves out the prefix: 11 + 1023 characters are logged, and END is lost.
    EXPECT_EQ(EsLastLogText(), "EdgeSink : " + std::string(1023, 'x'));
}
