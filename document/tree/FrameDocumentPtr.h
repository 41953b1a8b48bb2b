#pragma once

// The owning pointer of a frame's child document, for the headers that hand one over.

#include <memory>

class TreeDocument;

// Child documents go the way their own kind says (TreeDocument::DeleteFromFrame), not by a
// plain delete.
struct FrameDocumentDeleter {
    void operator()(TreeDocument* document) const;
};
using FrameDocumentPtr = std::unique_ptr<TreeDocument, FrameDocumentDeleter>;
