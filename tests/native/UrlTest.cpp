#include "toolkit/Url.h"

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

TEST(Url, SchemeCountsOnlyAtTheStart) {
    EXPECT_EQ(ExtractHost("x y://host.test/"), "x y");
    EXPECT_EQ(ExtractHost("1http://host.test/"), "1http");
}

TEST(Url, AsciiFormOfHosts) {
    const struct {
        std::u32string text;
        bool entry;
        std::optional<std::string> host;
    } cases[] = {
        {U"http://B\u00fccher.DE/", false, "xn--bcher-kva.de"},
        {U"M\u00fcnchen.de", true, "xn--mnchen-3ya.de"},
        {U"*.\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", true,
         "xn--e1afmkfd.xn--p1ai"},
        {U"\u4f8b\u3002\u30c6\u30b9\u30c8", false, "xn--fsq.xn--zckzah"},
        {U"https://Example.COM./", false, "example.com"},
        {U".example.com", true, "example.com"},
        {U".example.com", false, ".example.com"},
        {U"http://", false, std::nullopt},
        {U"http://[::1", false, std::nullopt},
        {U"*.", true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AsciiHostOf(c.text, c.entry), c.host) << c.host.value_or("none");
    }
}

TEST(Url, PunycodeOfTheStandardsSamples) {
    // RFC 3492, section 7.1, (A) Arabic; more samples in Punycode.EncodesTheSamplesOfRfc3492.
    EXPECT_EQ(PunycodeOfLabel(U"\u0644\u064a\u0647\u0645\u0627\u0628\u062a\u0643\u0644"
                              U"\u0645\u0648\u0634\u0639\u0631\u0628\u064a\u061f"),
              "egbpdaj6bu4bxfgehfvwxn");
    EXPECT_EQ(PunycodeOfLabel(U"abc"), "abc-");
}

TEST(Url, Utf8IsDecodedStrictly) {
    EXPECT_EQ(DecodeUtf8("a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"),
              std::u32string(U"a\u00fc\u20ac\U0001F600"));
    for (const std::string bad : {"\xC3", "\xC3\x28", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80", "\xFF", "\x80"}) {
        EXPECT_FALSE(DecodeUtf8(bad).has_value());
    }
}

}  // namespace
}  // namespace vgwl
