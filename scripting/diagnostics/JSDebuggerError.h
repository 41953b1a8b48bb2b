#pragma once

// JSDebuggerError: the script errors and warnings of one page view's documents, as the script
// debugger window lists them: the most recent kMaxEntries, each with its kind, position,
// message and source kept as copies, and the id of the document that reported it (the window
// never reaches into a document; one that went away has its entries removed).

#include <cstdint>
#include <string>
#include <vector>

class JSDebuggerError {
public:
    // At most this many entries: the 302nd removes the oldest.
    static constexpr size_t kMaxEntries = 301;

    struct Entry {
        bool runtime = false;  // a run-time message (else found while the text was parsed)
        bool error = false;    // an error (else a warning)
        bool selected = false;
        int32_t column = 0;
        int32_t line = 0;    // -1 when the message has no position
        std::string source;  // the script's address, else its document's
        std::string message;
        long documentID = 0;
    };

    void Add(bool runtime, bool error, int32_t column, int32_t line, const std::string& message,
             const std::string& source, bool selected, long documentID);
    size_t Count() const { return mEntries.size(); }
    // 1-based; null out of range.
    const Entry* Get(size_t number) const;
    // When entry n is not selected it becomes the only selected one (true); otherwise no entry
    // stays selected (false).
    bool Select(size_t number);
    // The selected entry's number, 0 for none.
    size_t GetSelected() const;
    void Remove(size_t number);
    void RemoveAll() { mEntries.clear(); }
    // Every entry of the document.
    void RemoveDocument(long documentID);

private:
    std::vector<Entry> mEntries;
};
