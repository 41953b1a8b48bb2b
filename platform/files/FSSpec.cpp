/*
 * Keeps a file reference as one absolute path tidied as text, without asking the file system
 * whether anything on it exists or is a link. Parents, children and renamed references are built
 * as new paths through the same constructor, so Normalise gives them all one form.
 */
#include "platform/files/FSSpec.h"

#include <unistd.h>

#include <vector>

#include "platform/toolbox/PString.h"

namespace {

// Works part by part: "/a/./b//../c/" becomes "/a/c", and a ".." at the root is dropped. An empty
// path stays empty and so differs from "/".
std::string Normalise(std::string_view inPath) {
    std::string absolute;
    if (inPath.empty()) return absolute;
    if (inPath.front() != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)) != nullptr) absolute = cwd;
        absolute += '/';
    }
    absolute.append(inPath);

    // The parts are views into absolute, which must not change until they are joined.
    std::vector<std::string_view> parts;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (std::string_view part : parts) {
        result += '/';
        result.append(part);
    }
    return result.empty() ? std::string("/") : result;
}

}  // namespace

FSSpec::FSSpec(std::string_view inPath) : mPath(Normalise(inPath)) {}

std::string FSSpec::GetName() const {
    const size_t slash = mPath.rfind('/');
    return slash == std::string::npos ? std::string() : mPath.substr(slash + 1);
}

void FSSpec::GetName(StringPtr outName, size_t inCapacity) const { SetPString(outName, GetName(), inCapacity); }

void FSSpec::SetName(std::string_view inName) { *this = GetParent().MakeChild(inName); }

FSSpec FSSpec::GetParent() const {
    // The root and an empty reference are their own parents, so a climbing loop must stop there.
    if (mPath.empty() || mPath == "/") return *this;
    const size_t slash = mPath.rfind('/');
    return FSSpec(slash == 0 ? std::string_view("/") : std::string_view(mPath).substr(0, slash));
}

FSSpec FSSpec::MakeChild(std::string_view inRelativePath) const {
    std::string path = mPath.empty() ? std::string("/") : mPath;
    path += '/';
    path.append(inRelativePath);
    return FSSpec(path);
}
