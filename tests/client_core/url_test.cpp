// URLs and query strings of the transport library.
#include "qv/http/url.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace qv::http {
namespace {

using Part = Url::Part;

TEST(Url, PartsAsWrittenOrResolved) {
  Url written;
  ASSERT_EQ(written.Parse("http://Host:8080/a/../b?x=1#frag", /*as_written=*/true), nullptr);
  EXPECT_EQ(written.Get(Part::kPath), "/a/../b");
  EXPECT_EQ(written.Get(Part::kQuery), "x=1");
  EXPECT_EQ(written.Get(Part::kFragment), "frag");
  EXPECT_EQ(written.Get(Part::kPort), "8080");

  Url resolved;
  ASSERT_EQ(resolved.Parse("https://host/a/../b"), nullptr);
  EXPECT_EQ(resolved.Get(Part::kPath), "/b");
  EXPECT_EQ(resolved.Get(Part::kPort), std::nullopt);
  EXPECT_EQ(resolved.Get(Part::kPort, /*default_port=*/true), "443");
  EXPECT_EQ(resolved.Get(Part::kQuery), std::nullopt);
  // A reference is resolved against the URL held.
  ASSERT_EQ(resolved.Parse("../c?y=2"), nullptr);
  EXPECT_EQ(resolved.Text().value, "https://host/c?y=2");
}

TEST(Url, SchemesAndErrors) {
  Url u;
  EXPECT_NE(u.Parse("gopher+x://host/"), nullptr);  // not a scheme the transport speaks
  ASSERT_EQ(u.Parse("gopher+x://host/", /*as_written=*/true), nullptr);
  u.Set(Part::kScheme, "http");
  u.Set(Part::kHost, "example.test");
  u.Set(Part::kPort, "81");
  EXPECT_EQ(u.Text().value, "http://example.test:81/");
  u.Set(Part::kPort, std::nullopt);
  EXPECT_EQ(u.Text().value, "http://example.test/");
  Url bad;
  auto err = bad.Parse("http://[::1/", true);
  ASSERT_NE(err, nullptr);
  EXPECT_FALSE(err->Error().empty());
  EXPECT_NE(bad.Text().err, nullptr);  // nothing was read
}

TEST(Url, QueryStrings) {
  const QueryValues q = ParseQuery("a=1&b=&c&&a=%5B2%5D+x");
  EXPECT_EQ(q, (QueryValues{{"a", {"1", "[2] x"}}, {"b", {""}}, {"c", {""}}}));
  EXPECT_EQ(EncodeForm(q), "a=1&a=%5B2%5D+x&b=&c=");
  EXPECT_EQ(EncodeForm({{"k[]", {"[v]", " "}}}), "k%5B%5D=%5Bv%5D&k%5B%5D=+");
  EXPECT_EQ(EncodeForm({{"k[]", {"[v]", " "}}}, /*brackets_in_keys=*/true), "k[]=%5Bv%5D&k[]=+");
  EXPECT_EQ(EncodeForm({}), "");
}

// ---- the password of a URL ----

TEST(RedactURL, HidesOnlyThePassword) {
  // {URL, as redacted, the password}
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"https://user:pass@host:8443/v2", "https://user:xxxxx@host:8443/v2", "pass"},
      {"HTTPS://user:pass@host:8443/v2", "HTTPS://user:xxxxx@host:8443/v2", "pass"},
      {"https://user:p%40ss@host/v2?x=1#f", "https://user:xxxxx@host/v2?x=1#f", "p%40ss"},
      {"https://user:p@ss@host/v2", "https://user:xxxxx@host/v2", "p@ss"},
      {"http://user:@host", "http://user:xxxxx@host", ""},
      {"http://:pw@host", "http://:xxxxx@host", "pw"},
      {"//user:pw@host/v2", "//user:xxxxx@host/v2", "pw"},
      {"user:pw@host:8080/v2", "user:xxxxx@host:8080/v2", "pw"},
      {"http://user@host/v2", "http://user@host/v2", ""},
      {"http://127.0.0.1:8080/v2", "http://127.0.0.1:8080/v2", ""},
      {"http://host/v2/a:b@c", "http://host/v2/a:b@c", ""},
      {"http://host/v2?u=a:b@c", "http://host/v2?u=a:b@c", ""},
      {"host:8080", "host:8080", ""},
      {"", "", ""},
      // A password that holds what ends a user information, unencoded: the URL does not parse,
      // and all up to the last "@" may be the password.
      {"http://u:p/ss@host/v2", "http://u:xxxxx@host/v2", "p/ss"},
      {"http://u:p#ss@host/v2", "http://u:xxxxx@host/v2", "p#ss"},
      {"http://u:p?ss@host/v2", "http://u:xxxxx@host/v2", "p?ss"},
      {"http://u:p/s@s?#@host:8080/v2", "http://u:xxxxx@host:8080/v2", "p/s@s?#"},
      {"//u:p/ss@host/v2", "//u:xxxxx@host/v2", "p/ss"},
      {"u:p/ss@host/v2", "u:xxxxx@host/v2", "p/ss"},
      // A URL that parses with a user: an "@" past its authority is the path's or the query's.
      {"https://user:pw@host/v2/users/a@b?to=c:d@e", "https://user:xxxxx@host/v2/users/a@b?to=c:d@e", "pw"},
      // Without a user, a number after the host may begin a password, up to the last "@" (the
      // port and path are hidden with it), whether the URL parses or not.
      {"http://host:8080/v2/a@b", "http://host:xxxxx@b", "8080/v2/a"},
      // A URL that does not parse for want of a port in range: with a user, a number after the
      // host is its port, and the "@" of the query ends no password; without one, as above.
      {"http://127.0.0.40:99999/a?k=a:b@c", "http://127.0.0.40:xxxxx@c", "99999/a?k=a:b"},
      {"http://u:pw@127.0.0.40:99999/a?k=a:b@c", "http://u:xxxxx@127.0.0.40:99999/a?k=a:b@c", "pw"},
      {"http://[::1]:99999/a?k=a:b@c", "http://[::1]:99999/a?k=a:b@c", ""},
      {"http://[::1]:/a?k=a:b@c", "http://[::1]:/a?k=a:b@c", ""},
      // Blanks before the scheme (a proxy setting written so): the user and "//" stay.
      {" http://pu:S3cret@127.0.0.28:3128", " http://pu:xxxxx@127.0.0.28:3128", "S3cret"},
      {"\t http://pu:S3/cret@127.0.0.28:3128", "\t http://pu:xxxxx@127.0.0.28:3128", "S3/cret"},
      // A password that begins with what ends a host: the URL parses, as the host "admin" with an
      // empty port, and what runs to the last "@" is the password; without an "@" after it, the
      // empty port is one.
      {"http://admin:?Secret@gw.example/v2", "http://admin:xxxxx@gw.example/v2", "?Secret"},
      {"http://admin:#Secret@gw.example/v2", "http://admin:xxxxx@gw.example/v2", "#Secret"},
      {"http://admin:/Secret@gw.example:8000/v2", "http://admin:xxxxx@gw.example:8000/v2", "/Secret"},
      {"admin:?Se@cret@gw.example/v2", "admin:xxxxx@gw.example/v2", "?Se@cret"},
      {"http://admin:/v2?k=v", "http://admin:/v2?k=v", ""},
      // A password that begins with digits and then what ends a host: the URL reads as the host
      // "admin" at that port (or does not parse, the number out of range), and what runs from
      // the digits to the last "@" is the password. An address in brackets stays a host.
      {"http://admin:77?Secr3t@gw.example:8080/v2", "http://admin:xxxxx@gw.example:8080/v2", "77?Secr3t"},
      {"http://admin:77/Secr3t@gw.example:8080/v2", "http://admin:xxxxx@gw.example:8080/v2", "77/Secr3t"},
      {"http://admin:1234#Winter@gw.example:8080/v2", "http://admin:xxxxx@gw.example:8080/v2", "1234#Winter"},
      {"http://u:99999/SpK1@gw.example/v2", "http://u:xxxxx@gw.example/v2", "99999/SpK1"},
      {"//admin:0?Se@cr3t@gw.example/v2", "//admin:xxxxx@gw.example/v2", "0?Se@cr3t"},
      {"admin:77/Secr3t@gw.example/v2", "admin:xxxxx@gw.example/v2", "77/Secr3t"},
      {" http://pu:99999/S3d0@127.0.0.1:3128", " http://pu:xxxxx@127.0.0.1:3128", "99999/S3d0"},
      {"http://[::1]:8080/v2/a@b", "http://[::1]:8080/v2/a@b", ""},
      {"http://host:8080/v2?k=v#f", "http://host:8080/v2?k=v#f", ""},
  };
  for (const auto& [in, out, password] : cases) {
    EXPECT_EQ(RedactURL(in), out) << in;
    EXPECT_EQ(URLPassword(in), password) << in;
  }
}

// Every URL in a header field's value, each as RedactURL writes it alone; the rest as it was.
TEST(RedactURL, HidesThePasswordOfEveryURLInAText) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://u:pw@host/next", "http://u:xxxxx@host/next"},
      {"//u:pw@host/next", "//u:xxxxx@host/next"},
      {"<https://a:p1@one/>; rel=next, <HTTP://b:p2@two:8080>; rel=proxy", "<https://a:xxxxx@one/>; rel=next, <HTTP://b:xxxxx@two:8080>; rel=proxy"},
      {"0; url=http://u:pw@host", "0; url=http://u:xxxxx@host"},
      {"http://u:p@ss@host/", "http://u:xxxxx@host/"},
      {"http://u:p;w,x'y@host/; rel=next", "http://u:xxxxx@host/; rel=next"},
      {"<http://host>, http://u:pw@h, 'http://v:p;q@g'", "<http://host>, http://u:xxxxx@h, 'http://v:xxxxx@g'"},
      {"http://host/a:b@c http://u@h", "http://host/a:b@c http://u@h"},
      {"/relative?to=u:pw@host", "/relative?to=u:pw@host"},
      {"user:pw@host", "user:pw@host"},  // not a URL in a text: no scheme
      {"", ""},
      {"http://u:p/ss@host/next", "http://u:xxxxx@host/next"},
      {"<http://u:p?s#s@h/>; rel=next, <http://v:w@g/a@b>", "<http://u:xxxxx@h/>; rel=next, <http://v:xxxxx@g/a@b>"},
      {"http://host/a@b http://u:p/w@h/x", "http://host/a@b http://u:xxxxx@h/x"},
      // A password that holds what ends a URL in a text runs to the last "@".
      {"http://u:p w0rd@host/next", "http://u:xxxxx@host/next"},
      {"http://u:p\"w0rd@host/next", "http://u:xxxxx@host/next"},
      {"http://u:p<w0rd@host/next", "http://u:xxxxx@host/next"},
      {"http://u:p>w0rd@host/next", "http://u:xxxxx@host/next"},
      {"http://u:p\tw0rd@host/next", "http://u:xxxxx@host/next"},
      {"<http://u:p>w/0 rd@h/>; rel=next", "<http://u:xxxxx@h/>; rel=next"},
      // Hosts, ports, paths and queries stay.
      {"<http://host:8080>; rel=next, <http://v:w@g>", "<http://host:8080>; rel=next, <http://v:xxxxx@g>"},
      {"http://127.0.0.40:99999/a?k=a:b@c", "http://127.0.0.40:xxxxx@c"},
      {"http://admin:?Secret@gw.example/v2", "http://admin:xxxxx@gw.example/v2"},
      // A password that begins with digits runs to the last "@" of its own URL, not of the text.
      {"<http://admin:77?Secr3t@gw.example/v2>; rel=next", "<http://admin:xxxxx@gw.example/v2>; rel=next"},
      {"http://u:99999/SpK1@gw.example/v2", "http://u:xxxxx@gw.example/v2"},
      {"Unsupported proxy syntax in 'http://pu:99999/S3d0@127.0.0.1:3128'",
       "Unsupported proxy syntax in 'http://pu:xxxxx@127.0.0.1:3128'"},
      {"http://gw:8080/v2 http://u:77/Pw@h/x", "http://gw:8080/v2 http://u:xxxxx@h/x"},
      {"<http://gw:8080/v2>, <http://u@h/x>", "<http://gw:8080/v2>, <http://u@h/x>"},
      // A URL without a scheme begins with "//" at the text's start, after a "<", a blank or '"'.
      {"<//u:PwC9@gw.example/v2>", "<//u:xxxxx@gw.example/v2>"},
      {"a, //u:PwC9@gw.example/v2", "a, //u:xxxxx@gw.example/v2"},
      {"a,\t//u:Pw/C9@gw.example/v2", "a,\t//u:xxxxx@gw.example/v2"},
      {"url=\"//u:PwC9@gw.example/v2\"", "url=\"//u:xxxxx@gw.example/v2\""},
      {"<//gw.example/v2/a@b>, <//gw.example:8080/v2>", "<//gw.example/v2/a@b>, <//gw.example:8080/v2>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RedactURLs(in), out) << in;
}

}  // namespace
}  // namespace qv::http
