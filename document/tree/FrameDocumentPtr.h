#pragma once

// The owning pointer of a frame's child document, for the headers that hand one over without
// needing the document's class.

#include <memory>

class Document;

// Child documents go the way the page's documents go (Document::Delete: at once, or once a
// page being built into the document is done), not by a plain delete.
struct FrameDocumentDeleter {
    void operator()(Document* document) const;
};
using FrameDocumentPtr = std::unique_ptr<Document, FrameDocumentDeleter>;
