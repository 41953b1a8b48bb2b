#pragma once

// Forward declarations of the URL folder, for headers that only point at these types.

class CURL;
class LURL;
class MIMEType;
class URLServices;
