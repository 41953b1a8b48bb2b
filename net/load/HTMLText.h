#pragma once

// Text put into the pages the program generates (error pages, listings) is escaped, so that a
// file name, URL or server text can never add markup: "<", ">", "&", '"' and "'" become
// entities, in element content and in quoted attribute values alike.

#include <string>
#include <string_view>

std::string EscapeHTML(std::string_view inText);
