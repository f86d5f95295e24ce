#pragma once

// URLs that every edition's URL parser must read alike, so that the same
// text makes the same request bytes everywhere (the request is built from
// the parts by the core). The Linux tests hold QUrl to it, the Windows
// tests their own parser. Standard C++ only: both builds include it.

#include "core/ports/url_parser.h"

#include <string>
#include <variant>

namespace tevrin::test {

struct UrlRow {
    const char* url;
    // "host port path ?query" (no query: no "?"), or "NoServer" / "NotHttp".
    const char* parts;
};

// One row's answer in the form of UrlRow::parts.
inline std::string urlParts(const std::variant<RequestAddress, UrlFailure>& parsed)
{
    if (const UrlFailure* failure = std::get_if<UrlFailure>(&parsed))
        return *failure == UrlFailure::NoServer ? "NoServer" : "NotHttp";
    const RequestAddress& address = std::get<RequestAddress>(parsed);
    std::string parts = address.host + ' ' + std::to_string(address.port) + ' ' + address.path;
    if (address.query)
        parts += " ?" + *address.query;
    return parts;
}

inline constexpr UrlRow UrlTable[] = {
    // The address as typed, its parts as they go on the wire.
    {"http://example.com", "example.com 80 "},
    {"http://example.com/", "example.com 80 /"},
    {"http://example.com:8080/a", "example.com 8080 /a"},
    {"http://example.com:0080/", "example.com 80 /"},
    {"http://example.com:/", "example.com 80 /"},
    {"http://example.com:65535/", "example.com 65535 /"},
    {"http://example.com?x=1", "example.com 80  ?x=1"},
    {"http://example.com/p?", "example.com 80 /p ?"},
    {"http://example.com/b?c?d", "example.com 80 /b ?c?d"},
    {"HTTP://Example.COM/Path/Is/Kept", "example.com 80 /Path/Is/Kept"},
    {"Http://example.com/", "example.com 80 /"},
    {"http://user:secret@example.com:81/a#section", "example.com 81 /a"},
    {"http://example.com/a/../b/./c", "example.com 80 /a/../b/./c"},
    {"http://a_b.example/", "a_b.example 80 /"},
    {"http://example.com./", "example.com. 80 /"},
    {"http://%41.example/", "a.example 80 /"},
    {"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 80 /"},
    // Numeric hosts: IPv4 in the forms inet_aton reads, IPv6 canonical.
    {"http://10.0.0.1:8000/x", "10.0.0.1 8000 /x"},
    {"http://127.1/", "127.0.0.1 80 /"},
    {"http://0x7f.1/", "127.0.0.1 80 /"},
    {"http://01.02.03.010/", "1.2.3.8 80 /"},
    {"http://4294967295/", "255.255.255.255 80 /"},
    {"http://256.1.1.1/", "256.1.1.1 80 /"},
    {"http://1.2.3.4.5/", "1.2.3.4.5 80 /"},
    {"http://[::1]/", "::1 80 /"},
    {"http://[::1]:81/", "::1 81 /"},
    {"http://[0:0::1]/", "::1 80 /"},
    {"http://[ABCD::EF]/", "abcd::ef 80 /"},
    {"http://[1:0:2:3:4:5:6:7]/", "1:0:2:3:4:5:6:7 80 /"},
    {"http://[1:0:0:2:0:0:0:3]/", "1:0:0:2::3 80 /"},
    {"http://[::ffff:1.2.3.4]/", "::ffff:1.2.3.4 80 /"},
    {"http://[0:0:0:0:0:ffff:102:304]/", "::ffff:1.2.3.4 80 /"},
    {"http://[::1%251]/", "::1%251 80 /"},
    {"http://[fe80::1%lo]:8/", "fe80::1%25lo 8 /"},
    // Names that are not ASCII: their ASCII form.
    {"http://b\xC3\xBC"
     "cher.de/",
     "xn--bcher-kva.de 80 /"},
    {"http://B\xC3\x9C"
     "CHER.de/",
     "xn--bcher-kva.de 80 /"},
    {"http://\xE4\xBE\x8B\xE5\xAD\x90.\xE6\xB5\x8B\xE8\xAF\x95/", "xn--fsqu00a.xn--0zwm56d 80 /"},
    {"http://%C3%BC.example/", "xn--tda.example 80 /"},
    {"http://www.ex\xC3\xA4mple.com./", "www.xn--exmple-cua.com. 80 /"},
    {"http://\xCE\xB5\xCE\xBB.gr/", "xn--qxam.gr 80 /"},
    {"http://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/",
     "xn--e1afmkfd.xn--p1ai 80 /"},
    {"http://x.\xD9\xA1/", "x.xn--9hb 80 /"},
    {"http://\xE2\x98\x83.net/", "xn--n3h.net 80 /"},
    {"http://\xF0\x9F\x98\x80.example/", "xn--e28h.example 80 /"},
    // Mapped as the IDN rules map them: a full-width stop and letters, a
    // soft hyphen (dropped).
    {"http://a\xE3\x80\x82"
     "b/",
     "a.b 80 /"},
    {"http://\xEF\xBD\x81\xEF\xBD\x82/", "ab 80 /"},
    {"http://a\xC2\xAD"
     "b/",
     "ab 80 /"},
    // Path and query fully encoded.
    {"http://b\xC3\xBC"
     "cher.de/\xC3\xA4?\xC3\xB6=1",
     "xn--bcher-kva.de 80 /%C3%A4 ?%C3%B6=1"},
    {"http://example.com/a b?c d", "example.com 80 /a%20b ?c%20d"},
    {"http://example.com/a ", "example.com 80 /a%20"},
    {"http://example.com/a\r\nX-Injected: 1", "example.com 80 /a%0D%0AX-Injected:%201"},
    {"http://example.com/tab\there\x7F", "example.com 80 /tab%09here%7F"},
    {"http://example.com/%7Euser/%2F/%2f/%c3%a4/%41", "example.com 80 /~user/%2F/%2F/%C3%A4/A"},
    {"http://example.com/%zz", "example.com 80 /%25zz"},
    {"http://example.com/%41%zz", "example.com 80 /%2541%25zz"},
    {"http://example.com/%41?%zz", "example.com 80 /A ?%25zz"},
    {"http://example.com/a%2", "example.com 80 /a%252"},
    {"http://example.com/[]{}|\\^`\"<>", "example.com 80 /[]%7B%7D%7C%5C%5E%60%22%3C%3E"},
    {"http://example.com/?[]{}|\\^`\"<>", "example.com 80 / ?[]%7B%7D%7C%5C%5E%60%22%3C%3E"},
    {"http://example.com/!$&'()*+,;=:@", "example.com 80 /!$&'()*+,;=:@"},
    {"http://example.com/?!$&'()*+,;=:@/?", "example.com 80 / ?!$&'()*+,;=:@/?"},
    {"http://example.com/?%3A%26%3D%2B%7e", "example.com 80 / ?%3A%26%3D%2B~"},
    {"http://example.com/\xF0\x9F\x98\x80", "example.com 80 /%F0%9F%98%80"},
    {"http://example.com/\xFF", "example.com 80 /%EF%BF%BD"},
    // No server: the client's 152.
    {"", "NoServer"},
    {"http://", "NoServer"},
    {"http:///page", "NoServer"},
    {"http:example.com", "NoServer"},
    {"http:/example.com", "NoServer"},
    {"www.example.com", "NoServer"},
    {"/just/a/path", "NoServer"},
    {" http://example.com/", "NoServer"},
    {"http://example.com:99999/", "NoServer"},
    {"http://example.com:65536/", "NoServer"},
    {"http://example.com:x/", "NoServer"},
    {"http://example.com:-1/", "NoServer"},
    {"http://example.com:80:80/", "NoServer"},
    {"mailto:someone@example.com", "NoServer"},
    {"http://a b/", "NoServer"},
    {"http://a!b/", "NoServer"},
    {"http://a%20b/", "NoServer"},
    {"http://a..b/", "NoServer"},
    {"http://.a/", "NoServer"},
    {"http://-a/", "NoServer"},
    {"http://a-/", "NoServer"},
    {"http://u@/x", "NoServer"},
    {"http://:80/", "NoServer"},
    {"http://[1.2.3.4]/", "NoServer"},
    {"http://[::1]x/", "NoServer"},
    {"http://[::1%25]/", "NoServer"},
    {"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/", "NoServer"},
    {"ftp://example.com:99999/", "NoServer"},
    // A host, but not http: the client's 153.
    {"ftp://example.com/", "NotHttp"},
    {"https://example.com/", "NotHttp"},
    {"gopher://example.com/", "NotHttp"},
    {"//example.com/", "NotHttp"},
    {"h-t.t+p://example.com/", "NotHttp"},
};

} // namespace tevrin::test
