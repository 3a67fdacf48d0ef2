#include "component/AddressMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vgwl {
namespace {

TEST(AddressMatch, HostIsCutOutOfFullAddresses) {
    EXPECT_EQ(ExtractHost("http://www.example.com/path/page.html?q=1#top"), "www.example.com");
    EXPECT_EQ(ExtractHost("https://user:secret@Shop.Example.COM:8443/cart"), "shop.example.com");
    EXPECT_EQ(ExtractHost("www.example.com"), "www.example.com");
    EXPECT_EQ(ExtractHost("www.example.com/a/b"), "www.example.com");
    EXPECT_EQ(ExtractHost("example.com:8080"), "example.com");
    EXPECT_EQ(ExtractHost("example.com?x=1"), "example.com");
    EXPECT_EQ(ExtractHost("example.com#frag"), "example.com");
    EXPECT_EQ(ExtractHost("//cdn.example.com/lib.js"), "cdn.example.com");
    EXPECT_EQ(ExtractHost("  http://example.com/  "), "example.com");
    EXPECT_EQ(ExtractHost("HTTP://EXAMPLE.COM"), "example.com");
}

TEST(AddressMatch, TrailingDotIsIgnored) {
    EXPECT_EQ(ExtractHost("http://www.example.com./x"), "www.example.com");
    EXPECT_EQ(ExtractHost("example.com."), "example.com");
}

TEST(AddressMatch, AuthorityEndsBeforeAnyPathQueryOrFragment) {
    // An '@' or "://" after the host belongs to the path and must not move it.
    EXPECT_EQ(ExtractHost("http://good.com/redirect@evil.com"), "good.com");
    EXPECT_EQ(ExtractHost("http://good.com?next=http://evil.com"), "good.com");
    EXPECT_EQ(ExtractHost("http://good.com#@evil.com"), "good.com");
    EXPECT_EQ(ExtractHost("good.com/http://evil.com"), "good.com");
    // Browsers read a backslash as a slash.
    EXPECT_EQ(ExtractHost("http://evil.com\\@good.com"), "evil.com");
    // User information ends at the last '@'.
    EXPECT_EQ(ExtractHost("http://a@b@host.example/"), "host.example");
}

TEST(AddressMatch, IpLiteralsKeepTheirForm) {
    EXPECT_EQ(ExtractHost("http://[2001:db8::1]:8080/x"), "[2001:db8::1]");
    EXPECT_EQ(ExtractHost("http://192.168.0.1:81/"), "192.168.0.1");
    EXPECT_EQ(ExtractHost("http://[::1"), "");
}

TEST(AddressMatch, NoHostGivesEmpty) {
    EXPECT_EQ(ExtractHost(""), "");
    EXPECT_EQ(ExtractHost("   "), "");
    EXPECT_EQ(ExtractHost("http://"), "");
    EXPECT_EQ(ExtractHost("http:///path"), "");
    EXPECT_EQ(ExtractHost("/only/a/path"), "");
    EXPECT_EQ(ExtractHost("http://user@:80/"), "");
}

TEST(AddressMatch, EntryMatchesItsHostAndSubdomainsOnLabelBoundary) {
    EXPECT_TRUE(WhiteListEntryMatches("example.com", "example.com"));
    EXPECT_TRUE(WhiteListEntryMatches("example.com", "www.example.com"));
    EXPECT_TRUE(WhiteListEntryMatches("example.com", "a.b.example.com"));
    EXPECT_FALSE(WhiteListEntryMatches("example.com", "badexample.com"));
    EXPECT_FALSE(WhiteListEntryMatches("example.com", "example.com.evil.net"));
    EXPECT_FALSE(WhiteListEntryMatches("example.com", "example.co"));
    EXPECT_FALSE(WhiteListEntryMatches("www.example.com", "example.com"));
    EXPECT_FALSE(WhiteListEntryMatches("ample.com", "example.com"));
}

TEST(AddressMatch, EntryIsNormalisedLikeAnAddress) {
    const std::string host = ExtractHost("https://news.Example.com/today");
    for (const char* entry : {"Example.COM", "http://example.com/", "https://example.com:443/x",
                              "*.example.com", ".example.com", "example.com.", "  example.com "}) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(WhiteListEntryMatches(entry, host));
    }
    for (const char* entry :
         {"https://www.example.com:443/x", "*.www.example.com", "..example.com"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(WhiteListEntryMatches(entry, host));
    }
    EXPECT_EQ(WhiteListEntryHost("*.Example.com"), "example.com");
    EXPECT_EQ(WhiteListEntryHost("http://*.example.com/path"), "example.com");
}

TEST(AddressMatch, EmptyAndHostlessEntriesNeverMatch) {
    for (const char* entry : {"", "   ", "*.", ".", "http://", "/path"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(WhiteListEntryMatches(entry, "example.com"));
        EXPECT_FALSE(WhiteListEntryMatches(entry, "com"));
    }
    EXPECT_FALSE(WhiteListEntryMatches("example.com", ""));
}

TEST(AddressMatch, IpAddressesMatchOnlyWhenEqual) {
    EXPECT_TRUE(WhiteListEntryMatches("10.0.0.1", "10.0.0.1"));
    EXPECT_FALSE(WhiteListEntryMatches("0.0.1", "10.0.0.1"));
    EXPECT_FALSE(WhiteListEntryMatches("1", "10.0.0.1"));
    EXPECT_TRUE(WhiteListEntryMatches("http://[::1]:80/", "[::1]"));
}

TEST(AddressMatch, FirstMatchingEntryIsFound) {
    const std::vector<std::string> entries{"", "other.org", "example.com", "www.example.com"};
    EXPECT_EQ(FindWhiteListMatch(entries, "http://www.example.com/pop"), 2u);
    EXPECT_EQ(FindWhiteListMatch(entries, "https://sub.other.org"), 1u);
    EXPECT_FALSE(FindWhiteListMatch(entries, "http://badexample.com/").has_value());
    EXPECT_FALSE(FindWhiteListMatch(entries, "http://").has_value());
    EXPECT_FALSE(FindWhiteListMatch({}, "http://example.com").has_value());
}

}  // namespace
}  // namespace vgwl
