#pragma once

// ScriptInlineStyle: an element's style attribute as its script style object reads and writes
// it. The attribute stays the one store: its declarations are read in place, and a write
// changes them as the style sheet parser reads them, so a shorthand gives its parts
// (margin "1px 2px": marginLeft "2px") and a part written after its shorthand wins.

#include <optional>
#include <string>
#include <vector>

class Document;

class ScriptInlineStyle {
public:
    ScriptInlineStyle(Document& document, const std::u16string& attribute);

    // The value of a property (its CSS name, lower case): its own last declaration or the
    // part a later shorthand gives it; a shorthand without its own declaration is made of its
    // parts when all are there. None when nothing gives it a value.
    std::optional<std::u16string> Get(const std::u16string& name) const;
    // Writes a value (empty: removes the property). False, and nothing changed, when the style
    // sheet parser refuses the value for the property.
    bool Set(const std::u16string& name, const std::u16string& value);
    // The declarations as attribute text.
    std::u16string GetText() const;

private:
    struct Declaration {
        std::u16string name;
        std::u16string value;
    };
    // The properties a declaration sets as the parser reads it, each with its value text
    // (a longhand gives itself); empty when the parser refuses it.
    std::vector<Declaration> Expand(const std::u16string& name, const std::u16string& value) const;
    // The longhands a shorthand stands for (margin: margin-top ...); none for a longhand.
    static std::vector<std::u16string> PartsOf(const std::u16string& name);
    std::optional<std::u16string> Compose(const std::u16string& name) const;
    std::optional<std::u16string> Own(const std::u16string& name) const;

    Document& mDocument;
    std::vector<Declaration> mDeclarations;
};
