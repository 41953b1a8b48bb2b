#pragma once

// The script's side of XMLHttpRequest: the constructor, the request objects with their seven
// methods and five read-only properties, and the ActiveXObject constructor that maps the
// usual control names onto a request (or an empty XML document). A request object holds only
// its document and the id of the document's request (zeph/host/ZephHTTPMessages.h).

#include "zeph/ZephFunction.h"
#include "zeph/ZephTypeObject.h"

#include <cstdint>

class ZephXMLHttpRequest final : public ZephTypeObject {
public:
    static constexpr int32_t kClassID = 101;

    ZephXMLHttpRequest(Zeph* engine, ZephTypeObject* prototype);
    ~ZephXMLHttpRequest() override;

    int32_t getRequestDocumentID() const { return mDocumentID; }
    int32_t getRequestID() const { return mRequestID; }

private:
    int32_t mDocumentID;
    int32_t mRequestID = -2;
};

namespace ZephXMLHttp {

// "XMLHttpRequest" and "ActiveXObject" on the holder of a window engine's predefined names,
// with the request prototype and its methods.
void createConstructors(Zeph& engine, ZephTypeObject* holder);

}  // namespace ZephXMLHttp
