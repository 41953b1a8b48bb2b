#pragma once

// The records a Document keeps of work under way on its page: the files being fetched for
// it, its deferred scripts, its scripts' timers and the element lookups that found nothing.

#include "document/tree/NodeRef.h"
#include "net/load/ExternalFileLoader.h"
#include "platform/toolbox/Types.h"

#include <cstdint>
#include <memory>
#include <string>

class CSS2Parser;
class LStream;
class Node;

// One style sheet, script or object type being fetched for the page.
struct PageExternalFile {
    std::unique_ptr<ExternalFileLoader> loader;
    LStream* data = nullptr;  // owned by the loader, which lives until the batch is applied
    UInt16 kind = 0;
    std::string contentType;
    std::string url;
    std::string referrer;
    std::string charset;
    Node* node = nullptr;               // the element that asked; null: none
    CSS2Parser* ownerParser = nullptr;  // an imported sheet's importing parser
    UInt8 disabled = 0;
    std::u16string title;
    bool arrived = false;
    bool failed = false;
};

// A deferred script file of the page, fetched once the parse has ended.
struct DeferredScriptFile {
    NodeRef element;
    std::string url;
    std::string charset;
};

// A setTimeout or setInterval of the page's scripts.
struct DocumentScriptTimer {
    uint32_t id;
    UInt32 due;     // the tick it is due next
    UInt32 period;  // ticks
};

// An id or name looked up and not found, and when.
struct DOMCacheEntry {
    std::u16string name;
    uint32_t tick;
};
