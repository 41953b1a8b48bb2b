/*
 * The constructor runs InstallTreeStyle for each document made, not just the first.
 */
#include "document/style/CascadeDocument.h"

#include "document/style/StyleApplication.h"

CascadeDocument::CascadeDocument() { InstallTreeStyle(); }
CascadeDocument::~CascadeDocument() = default;
