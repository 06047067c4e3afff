// SPDX-License-Identifier: MIT
#include "pulse_connection_attribution.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::pulse;

struct AttributionCase {
    std::string name;
    ConnectionHolders holders;
    std::map<std::int32_t, std::size_t> confirmedClaims;
    std::size_t unaccountedCapturing;  // clients no confirmed claim accounts for that record
    std::vector<std::int32_t> reported;
};

class HoldersOfUnaccountedClientsTest : public testing::TestWithParam<AttributionCase> {};

TEST_P(HoldersOfUnaccountedClientsTest, NamesEveryHolderOfAConnectionNoConfirmedClaimAccountsFor) {
    const AttributionCase& c = GetParam();
    const ConnectionAccount account{c.confirmedClaims, c.unaccountedCapturing};
    EXPECT_EQ(holdersOfUnaccountedClients(c.holders, account), c.reported);
}

// Connections 10, 11, … of honest recorders 700 and 701; liars' connections
// held by 800 and 801; 900 an idle client whose pid a liar claims too.
INSTANTIATE_TEST_SUITE_P(
    Cases, HoldersOfUnaccountedClientsTest,
    testing::Values(
        AttributionCase{"a lone liar recording", {{10, {800}}}, {}, 1, {800}},
        AttributionCase{
            "a liar among honest recorders", {{10, {700}}, {11, {701}}, {12, {800}}}, {{700, 1}, {701, 1}}, 1, {800}},
        AttributionCase{"two liars, both recording", {{10, {800}}, {11, {801}}}, {}, 2, {800, 801}},
        // Which of the two records is not known: both are named.
        AttributionCase{
            "a liar recording beside an idle liar of another process", {{10, {800}}, {11, {801}}}, {}, 1, {800, 801}},
        AttributionCase{"a liar claiming an idle client's pid, neither claim confirmed",
                        {{10, {700}}, {11, {900}}, {12, {800}}},
                        {{700, 1}},
                        1,
                        {800, 900}},
        AttributionCase{
            "one process holds the recording and the idle connection", {{10, {800}}, {11, {800}}}, {}, 1, {800}},
        AttributionCase{"two liars of one process, both recording", {{10, {800}}, {11, {800}}}, {}, 2, {800}},
        AttributionCase{"a connection shared with a child after fork", {{10, {800, 802}}}, {}, 1, {800, 802}},
        AttributionCase{"a connection no process we may read holds", {{10, {}}}, {}, 1, {}},
        AttributionCase{"fewer connections than unaccounted recorders (one over TCP)", {{10, {800}}}, {}, 2, {800}},
        AttributionCase{"more connections than unaccounted recorders (a change between readings)",
                        {{10, {800}}, {11, {801}}},
                        {},
                        1,
                        {800, 801}},
        AttributionCase{"no unaccounted client records", {{10, {800}}}, {}, 0, {}},
        AttributionCase{
            "a recorder with a second connection that lies", {{10, {700}}, {11, {700}}}, {{700, 1}}, 1, {700}},
        // Its claim covers one of its two connections, not which: the holders of both may record.
        AttributionCase{"a confirmed recorder holding a liar's connection with a child",
                        {{10, {700}}, {11, {700, 802}}},
                        {{700, 1}},
                        1,
                        {700, 802}},
        AttributionCase{
            "a confirmed recorder that forked keeps its claim", {{10, {700, 702}}, {11, {800}}}, {{700, 1}}, 1, {800}},
        AttributionCase{"every connection accounted for", {{10, {700}}}, {{700, 1}}, 0, {}}),
    [](const testing::TestParamInfo<AttributionCase>& info) {
        std::string name;
        for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
