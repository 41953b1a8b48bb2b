#pragma once

// A file reference: the absolute path of a file or folder that may or may not exist.
// Paths are UTF-8 and normalised (no "." or ".." parts, no doubled or trailing "/").
// Volume and folder numbers mean nothing here; code asks for the name or the parent.

#include <string>
#include <string_view>

#include "platform/toolbox/Types.h"

class FSSpec {
public:
    FSSpec() = default;
    // A relative path is taken from the current folder.
    explicit FSSpec(std::string_view inPath);

    bool IsEmpty() const { return mPath.empty(); }
    const std::string& GetPath() const { return mPath; }

    // The last part of the path ("" for the root or an empty reference).
    std::string GetName() const;
    // The name as a length-prefixed string, cut on a character boundary.
    void GetName(StringPtr outName, size_t inCapacity = 255) const;
    // Replaces the last part: the same folder, another name.
    void SetName(std::string_view inName);

    FSSpec GetParent() const;
    // inRelativePath may hold several parts separated by "/".
    FSSpec MakeChild(std::string_view inRelativePath) const;

    friend bool operator==(const FSSpec&, const FSSpec&) = default;

private:
    std::string mPath;
};
