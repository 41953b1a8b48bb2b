#pragma once

// CSS2Ruleset: a selector group with the declarations that apply where it matches.

#include <cstddef>
#include <cstdint>
#include <memory>

class CSS2Declaration;
class CSS2Selector;

class CSS2Ruleset {
public:
    explicit CSS2Ruleset(int16_t media);
    explicit CSS2Ruleset(const CSS2Ruleset* source);  // deep copy; links empty
    virtual ~CSS2Ruleset();

    CSS2Ruleset(const CSS2Ruleset&) = delete;
    CSS2Ruleset& operator=(const CSS2Ruleset&) = delete;

    // Takes the selector; one that is not valid is deleted and not set.
    void SetSelector(CSS2Selector* selector);
    // Takes the chain starting at the declaration: invalid ones are deleted, the rest appended.
    void AddDeclaration(CSS2Declaration* first);
    bool IsValid() const { return mSelector && mFirstDeclaration; }

    int16_t GetMedia() const { return mMedia; }
    void SetMedia(int16_t media) { mMedia = media; }
    CSS2Selector* GetSelector() const { return mSelector.get(); }
    CSS2Declaration* GetFirstDeclaration() const { return mFirstDeclaration; }
    CSS2Declaration* GetLastDeclaration() const { return mLastDeclaration; }

    CSS2Ruleset* mNext = nullptr;
    CSS2Ruleset* mPrevious = nullptr;
    size_t mFirstSubject = 0;  // where its chains start in its parser's subjects

private:
    int16_t mMedia;
    std::unique_ptr<CSS2Selector> mSelector;
    CSS2Declaration* mFirstDeclaration = nullptr;  // owned, through the declarations' links
    CSS2Declaration* mLastDeclaration = nullptr;
};
