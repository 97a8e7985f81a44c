#include "TileUrlTemplate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace kestrova;

namespace {

struct ExpandCase {
    std::string name;
    std::string text;
    TileId tile;
    std::string address;
};

void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << c.name;
}

class TileUrlExpandTest : public ::testing::TestWithParam<ExpandCase> {};

struct RefusedCase {
    std::string name;
    std::string text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TileUrlRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

} // namespace

TEST_P(TileUrlExpandTest, PutsTheTileIntoTheAddress) {
    const ExpandCase& c = GetParam();
    const std::optional<TileUrlTemplate> address = TileUrlTemplate::fromText(c.text);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->expand(c.tile), c.address);
    EXPECT_EQ(address->text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, TileUrlExpandTest,
    ::testing::Values(
        ExpandCase{"Plain",
                   "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
                   {5, 10, 12},
                   "https://tile.openstreetmap.org/5/10/12.png"},
        // The server letter follows the tile, so a tile always comes from one server.
        ExpandCase{"ServerA",
                   "https://{s}.tiles.example.net/{z}/{x}/{y}.png",
                   {3, 0, 0},
                   "https://a.tiles.example.net/3/0/0.png"},
        ExpandCase{"ServerB",
                   "https://{s}.tiles.example.net/{z}/{x}/{y}.png",
                   {3, 2, 2},
                   "https://b.tiles.example.net/3/2/2.png"},
        ExpandCase{"ServerC",
                   "https://{s}.tiles.example.net/{z}/{x}/{y}.png",
                   {3, 1, 1},
                   "https://c.tiles.example.net/3/1/1.png"},
        ExpandCase{"TmsRow",
                   "http://tms.example.net/{z}/{x}/{-y}.png",
                   {2, 1, 0},
                   "http://tms.example.net/2/1/3.png"},
        ExpandCase{"BothRows", "http://h/{z}/{x}/{y}?tms={-y}", {3, 4, 1}, "http://h/3/4/1?tms=6"},
        ExpandCase{"Repeated",
                   "http://h/t?l={z}&c={x}&r={y}&again={z}",
                   {7, 63, 42},
                   "http://h/t?l=7&c=63&r=42&again=7"},
        ExpandCase{"OtherBracesKept",
                   "http://h/{z}/{x}/{y}.png?key={apikey}&{",
                   {1, 1, 0},
                   "http://h/1/1/0.png?key={apikey}&{"},
        ExpandCase{"Adjacent", "{z}{x}{y}", {7, 63, 42}, "76342"},
        ExpandCase{"DeepestZoom",
                   "http://h/{z}/{x}/{y}",
                   {24, 16777215, 9137328},
                   "http://h/24/16777215/9137328"}),
    [](const ::testing::TestParamInfo<ExpandCase>& info) { return info.param.name; });

TEST(TileUrlLengthTest, TakesAnAddressUpToTheLongestAllowed) {
    const std::string longest =
        "http://h/{z}/{x}/{y}.png?" + std::string(TileUrlTemplate::maximumLength - 25, 'k');
    ASSERT_EQ(longest.size(), TileUrlTemplate::maximumLength);
    const std::optional<TileUrlTemplate> address = TileUrlTemplate::fromText(longest);
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->expand({1, 0, 1}).substr(0, 16), "http://h/1/0/1.p");
}

TEST_P(TileUrlRefusedTest, IsRefusedWithoutZoomColumnAndRowOrWhenTooLong) {
    EXPECT_FALSE(TileUrlTemplate::fromText(GetParam().text).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, TileUrlRefusedTest,
    ::testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"NoZoom", "http://h/{x}/{y}.png"},
                      RefusedCase{"NoColumn", "http://h/{z}/{y}.png"},
                      RefusedCase{"NoRow", "http://h/{z}/{x}.png"},
                      RefusedCase{"CapitalLetters", "http://h/{Z}/{X}/{Y}.png"},
                      RefusedCase{"Spaced", "http://h/{ z }/{x}/{y}.png"},
                      RefusedCase{"NoBraces", "http://h/z/x/y.png"},
                      RefusedCase{"ServerIsNoRow", "http://{s}.h/{z}/{x}/{s}.png"},
                      RefusedCase{"Unclosed", "http://h/{z/{x}/{y}.png"},
                      // 25 characters before the key: one more than the longest allowed.
                      RefusedCase{"OneTooLong",
                                  "http://h/{z}/{x}/{y}.png?" +
                                      std::string(TileUrlTemplate::maximumLength - 24, 'k')}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });
