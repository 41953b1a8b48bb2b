/*
 * Records the style parser's calls in the order they come. Texts and URLs are copied, so the
 * records outlive the caller's buffers, but an import's owner stays a bare pointer.
 */
#include "tests/fakes/FakeStyleDocument.h"

#include "document/tree/parser/ElementList.h"

void FakeErrorListStyle::AddDocument(long id, const char* url) {
    // The first URL given for an id stays; later calls with that id change nothing.
    for (const auto& d : documents)
        if (d.first == id) return;
    documents.emplace_back(id, url ? url : "");
}

void FakeErrorListStyle::AddError(long id, unsigned char kind, long column, long line, short number, const char* text,
                                  long length) {
    // The text is taken by length and needs no terminating zero; null gives an empty string.
    messages.push_back({id, kind, column, line, number, text ? std::string(text, size_t(length)) : std::string()});
}

void FakeErrorListStyle::Remove(long id) { removed.push_back(id); }

std::vector<std::string> FakeErrorListStyle::Summary() const {
    std::vector<std::string> out;
    for (const Message& m : messages) out.push_back(std::to_string(m.number) + ":" + m.text);
    return out;
}

FakeStyleDocument::FakeStyleDocument() : mElementList(std::make_unique<ElementList>(true)) {}

FakeStyleDocument::~FakeStyleDocument() = default;

void FakeStyleDocument::AddStyleSheet(long count, const char** urls, const int16_t* media, const char* base,
                                      CSS2Parser* owner, bool disabled) {
    Import import{{}, {}, base ? base : "", owner, disabled};
    // Both arrays must hold count entries, and entry i of each describes the same sheet.
    for (long i = 0; i < count; ++i) {
        import.urls.push_back(urls[i]);
        import.media.push_back(media[i]);
    }
    imports.push_back(std::move(import));
}
