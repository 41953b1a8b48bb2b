// The cookie store's readers. An even first byte: the rest is lines, the first the address of
// the page and each other a Set-Cookie value it sends, then the Cookie headers for that page
// and its neighbours are built (into a short buffer too). An odd first byte: the rest is a
// cookie file, read and written again.

#include <string>
#include <string_view>
#include <vector>

#include "net/store/Cookie.h"
#include "net/url/CURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        Cookie::LoadFromBytes(text);
        (void)Cookie::SaveToBytes();
        Cookie::RemoveAll();
        return 0;
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    CURL page(lines[0].c_str(), long(lines[0].size()));
    for (size_t i = 1; i < lines.size(); ++i) Cookie::Add(&page, lines[i].c_str(), nullptr);
    std::string address = page.GetURL() ? page.GetURL() : "";
    for (const char* other : {"", "/", "sub/", "../x"}) {
        CURL near(address.c_str(), other);
        for (long room : {4096L, 40L}) {
            std::vector<char> header(size_t(room), '\0');  // exactly the room given
            (void)Cookie::Get(&near, header.data(), room, 0);
            (void)Cookie::Get(&near, header.data(), room, 1);
        }
    }
    Cookie::LoadFromBytes(Cookie::SaveToBytes());
    Cookie::RemoveAll();
    return 0;
}
