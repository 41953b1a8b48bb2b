// The URL parser: the input as an address, as a reference resolved against a base, as Unicode
// text in a charset, and the forms that go on a request line, which must stay free of bytes
// that could end a header line or split the request line whatever the input.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/UnicodeText.h"
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "platform/framework/LException.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", what, text.c_str());
    std::abort();
}

void CheckWireForms(CURL& url) {
    std::string wire, path;
    try {
        url.GetURLForOnline(wire, true);
        url.GetPathForOnline(path);
    } catch (const LException&) {
        return;  // no host: nothing to request
    }
    for (unsigned char c : wire)
        if (c <= 0x20 || c == 0x7F) Fail("a request form carries a control byte or blank", wire);
    for (unsigned char c : path)
        if (c >= 0x7F) Fail("a request path carries a byte beyond ASCII", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CURL url(text.c_str(), long(text.size()));
    (void)url.GetURL();
    (void)url.GetUnicodeURL();
    Str255 shown;
    url.GetURLForDisplay(shown);
    (void)MIMEType::GetType(url);
    (void)url.IsRemote();
    CheckWireForms(url);

    CURL base("http://u:p@base.example:8080/a/b/c?q#f");
    CURL relative(text.c_str(), long(text.size()));
    CURL resolved(base, relative);
    (void)resolved.GetURL();
    (void)resolved.GetUnicodeURL();
    CheckWireForms(resolved);
    (void)CURL::IsSameDomain(base, resolved);
    (void)CURL::WithoutCredentials(text);

    // Printing, parsing again and printing once more gives the same text.
    if (const char* printed = resolved.GetURLwoFragment(); printed && resolved.GetSchemeType() == kURLHTTP) {
        const std::string first = printed;
        CURL again(first.c_str());
        const char* second = again.GetURLwoFragment();
        if (!second || first != second)
            Fail("an address reads back differently", first + " -> " + (second ? second : "(none)"));
    }

    // The text as a page's Unicode link in a charset.
    UniChar* wide = UnicodeText::NewUniCharStringFromUTF8(text.c_str(), long(text.size()));
    if (wide) {
        CURL link(base, wide, "Shift_JIS");
        (void)link.GetURL();
        CheckWireForms(link);
        UnicodeText::FreeUniCharString(wide);
    }
    return 0;
}
