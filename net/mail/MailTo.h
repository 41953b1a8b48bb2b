#pragma once

// What a mailto: URL asks for, and the part every message the program sends shares.
//
// A mailto: URL is "mailto:" + addresses + an optional query whose keys subject=, cc=, bcc=
// and body= (any case) take URL-encoded values up to the next "&"; other text is skipped.

#include <string>

class Download;
class LMailMessage;

struct MailToFields {
    std::string to;  // at most kMaxAddressLength bytes
    std::string subject;
    std::string cc;
    std::string bcc;
    std::string body;
};

inline constexpr size_t kMaxAddressLength = 255;

// Reads the text after "mailto:" (%-escapes in the addresses decoded).
MailToFields ParseMailTo(const std::string& inSchemeSpecificPart);

// Dates the message now, names the program in "X-Mailer", and, with the user's address, sets
// it as From and Reply-To and makes the message id from the time, a random number and it.
void StartMailMessage(LMailMessage& ioMessage, const std::string& inUserAddress);

// The user's e-mail address and mail server from the settings.
std::string UserMailAddress();
std::string UserMailServer();

// Sends a mailto: URL's form submission (its POST body after the body= text) as one message.
bool FetchMAILTO(Download& ioDownload);
