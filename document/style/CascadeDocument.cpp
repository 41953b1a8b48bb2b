#include "document/style/CascadeDocument.h"

CascadeDocument::~CascadeDocument() = default;
