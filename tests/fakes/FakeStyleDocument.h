#pragma once

// Stand-ins for the page document and the page's error list as the style parser sees them
// (StyleDocument, StyleErrorList), so that the parser's tests need no page. The document holds a
// real markup vocabulary and records the @import requests it is handed; the error list
// records every message.

#include "document/style/StyleDocument.h"

#include <memory>
#include <string>
#include <vector>

class FakeErrorListStyle : public StyleErrorList {
public:
    struct Message {
        long id;
        unsigned char kind;
        long column;
        long line;
        short number;
        std::string text;
    };

    void AddDocument(long id, const char* url) override;
    void AddError(long id, unsigned char kind, long column, long line, short number, const char* text,
                  long length) override;
    void Remove(long id) override;

    // "13:auto" per message, in order (the text after the colon is the quoted source).
    std::vector<std::string> Summary() const;

    std::vector<std::pair<long, std::string>> documents;
    std::vector<Message> messages;
    std::vector<long> removed;
};

class FakeStyleDocument : public StyleDocument {
public:
    struct Import {
        std::vector<std::string> urls;
        std::vector<int16_t> media;
        std::string base;
        CSS2Parser* owner;
        bool disabled;
    };

    FakeStyleDocument();
    ~FakeStyleDocument() override;

    ElementList* GetElementList() override { return mElementList.get(); }
    const char* GetBaseURL() override { return baseURL.empty() ? nullptr : baseURL.c_str(); }
    bool IsStandardsMode() override { return standardsMode; }
    bool UsesStrictStyleSheets() override { return strictStyleSheets; }
    const char* GetLanguage() override { return language.empty() ? nullptr : language.c_str(); }
    void AddStyleSheet(long count, const char** urls, const int16_t* media, const char* base, CSS2Parser* owner,
                       bool disabled) override;

    std::string baseURL = "http://example.test/dir/page.html";
    bool standardsMode = false;
    bool strictStyleSheets = false;
    std::string language;
    std::vector<Import> imports;

private:
    std::unique_ptr<ElementList> mElementList;
};
