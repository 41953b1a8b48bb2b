/*
 * Splits mailto: URLs into their fields and sends a submitted form as a mail message. FetchMAILTO
 * is the main path: it checks that a page's form asked for the mail, reads the user's address and
 * server, parses the URL with ParseMailTo, fills an LMailMessage with the help of
 * StartMailMessage, and sends it over an LSMTPConnection that the download knows of while it runs.
 * Missing settings end it early with a negative status code.
 */
#include "net/mail/MailTo.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <vector>

#include "foundation/AsciiCase.h"
#include "foundation/DateTools.h"
#include "foundation/OnlineTools.h"
#include "net/load/Download.h"
#include "net/mail/LMailMessage.h"
#include "net/mail/LSMTPConnection.h"
#include "platform/framework/LException.h"
#include "platform/net/NetErrors.h"
#include "platform/toolbox/Clock.h"

namespace {

// Just the text is lowered, so inKey must be given in lower case.
bool StartsWithNoCase(const std::string& inText, size_t inAt, const char* inKey) {
    for (size_t i = 0; inKey[i] != 0; ++i)
        if (inAt + i >= inText.size() ||
            std::tolower(static_cast<unsigned char>(inText[inAt + i])) != static_cast<unsigned char>(inKey[i]))
            return false;
    return true;
}

int Hex(char c) {
    if (IsAsciiDigit(c)) return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The first byte of such a string is its length; the characters follow without a terminator.
std::string PString(const unsigned char* inText) {
    return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]);
}

}  // namespace

MailToFields ParseMailTo(const std::string& inText) {
    MailToFields fields;
    const size_t query = inText.find('?');
    const std::string addresses = inText.substr(0, query);
    for (size_t i = 0; i < addresses.size() && fields.to.size() < kMaxAddressLength; ++i) {
        // "a%40b" becomes "a@b" (4 x 16 + 0 = 64). A "%" without two hex digits after it is kept
        // as it stands.
        if (addresses[i] == '%' && i + 2 < addresses.size() && Hex(addresses[i + 1]) >= 0 &&
            Hex(addresses[i + 2]) >= 0) {
            fields.to += char(Hex(addresses[i + 1]) * 16 + Hex(addresses[i + 2]));
            i += 2;
        } else {
            fields.to += addresses[i];
        }
    }
    if (query == std::string::npos) return fields;
    struct Key {
        const char* name;
        std::string* value;
    };
    const Key keys[] = {
        {"subject=", &fields.subject}, {"bcc=", &fields.bcc}, {"cc=", &fields.cc}, {"body=", &fields.body}};
    size_t at = query + 1;
    // Characters that start no key are stepped over one at a time, which also passes the "&"
    // between two pairs. A key given twice keeps its last value.
    while (at < inText.size()) {
        bool matched = false;
        for (const Key& key : keys) {
            if (!StartsWithNoCase(inText, at, key.name)) continue;
            at += std::char_traits<char>::length(key.name);
            std::string value;
            at += size_t(std::max<long>(0, ReadURLCodedString(inText.c_str() + at, value)));
            *key.value = value;
            matched = true;
            break;
        }
        if (!matched) ++at;
    }
    return fields;
}

std::string UserMailAddress() {
    Str255 address = {0};
    UInternetConfig::PP_ICEmailAddress(address);
    return PString(address);
}

std::string UserMailServer() {
    Str255 host = {0};
    UInternetConfig::PP_ICGetSMTPHost(host);
    return PString(host);
}

void StartMailMessage(LMailMessage& ioMessage, const std::string& inUserAddress) {
    const SInt64 now = GetDateTime64();
    ioMessage.SetDate(now, GMTOffset());
    Str255 agent = {0};
    GetUserAgentName(agent, 0, nullptr);
    if (agent[0] != 0) ioMessage.SetHeader("X-Mailer", PString(agent));
    // Without an address the message has no From, Reply-To or message id, and IsReady stays false
    // until a sender is set.
    if (inUserAddress.empty()) return;
    ioMessage.SetHeader("Reply-To", inUserAddress);
    ioMessage.SetFrom(inUserAddress);
    // Seeded once per run; the number tells apart messages made within the same second.
    static std::minstd_rand random(TickCount());
    const DateFields fields = SecondsToDateFields(Mac2UnixDate(now));
    char id[64];
    // On 16 Dec 2026 at 07:12:42 with the number 12345 this gives "20261216071242.012345%", and
    // the address follows it.
    std::snprintf(id, sizeof id, "%02u%02u%02u%02u%02u%02u.%06u%%", unsigned(fields.year), unsigned(fields.month),
                  unsigned(fields.day), unsigned(fields.hour), unsigned(fields.minute), unsigned(fields.second),
                  unsigned(random() % 65536));
    const std::vector<std::string> bare = LMailMessage::SplitAddresses(inUserAddress);
    ioMessage.SetMessageID(id + (bare.empty() ? inUserAddress : bare.front()));
}

bool FetchMAILTO(Download& ioDownload) {
    // Only a form a page submits is sent: a mailto: URL that came any other way (a picture, a
    // style sheet, a plug-in stream or a redirect to it) would send mail in the user's name.
    const char* enctype = ioDownload.GetURL().GetFormEnctype();
    if (!ioDownload.IsPage() || enctype == nullptr || *enctype == 0) {
        // Status 0 marks the refused URL; below, -1 stands for a missing address and -2 for a
        // missing server.
        ioDownload.SetStatusCode(0);
        return ioDownload.GetFromInternal(nullptr);
    }
    const std::string address = UserMailAddress();
    const std::string server = UserMailServer();
    if (address.empty() || server.empty()) {
        ioDownload.SetStatusCode(address.empty() ? -1 : -2);
        return ioDownload.GetFromInternal(nullptr);
    }
    CURL& url = ioDownload.GetURL();
    const std::string text = url.GetURL() != nullptr ? url.GetURL() : "";
    const size_t colon = text.find(':');
    const MailToFields fields = ParseMailTo(colon == std::string::npos ? std::string() : text.substr(colon + 1));

    LMailMessage message;
    Str255 headers = {0};
    UInternetConfig::PP_ICGetMailHeaders(headers);
    // The user's lines go in first, so that Reply-To, X-Mailer and the transfer encoding set later
    // replace theirs of the same name.
    if (headers[0] != 0) message.AddHeaderLines(PString(headers));
    StartMailMessage(message, address);
    message.SetTo(fields.to);
    message.SetSubject(fields.subject);
    message.SetBcc(fields.bcc);
    message.SetCc(fields.cc);
    // The form's data is in the charset its page sent it in, which the form names.
    std::string charset = "utf-8";
    if (const char* type = url.GetFormEnctype()) {
        const std::string enctype = type;
        if (const size_t at = enctype.find("charset="); at != std::string::npos) {
            // From charset="iso-8859-1" the text after "charset=" loses its closing quote and
            // trailing blanks first, then its opening quote.
            charset = enctype.substr(at + 8);
            charset.erase(charset.find_last_not_of(" \t\"") + 1);
            if (!charset.empty() && charset.front() == '"') charset.erase(0, 1);
        }
    }
    message.SetContentType("text/plain; charset=\"" + charset + "\"");
    message.SetHeader("Content-Transfer-Encoding", "Quoted-Printable");
    std::string body = fields.body;
    if (url.GetPostData() != nullptr && url.GetPostLength() > 0)
        body += "\r\n" + std::string(url.GetPostData(), size_t(url.GetPostLength()));
    if (!body.empty()) {
        SMTPEncode(body);
        message.SetBody(body);
    }

    LSMTPConnection connection;
    connection.AddListener(&ioDownload);
    ioDownload.SetConnection(&connection);
    // Declared after the connection and so destroyed before it, also on an exception: the download
    // holds no pointer to a connection that is gone.
    struct Unpublish {
        Download& download;
        ~Unpublish() { download.SetConnection(nullptr); }
    } unpublish{ioDownload};
    connection.SendOneMessage(server, message);
    // Reached just when the server took the message, since SendOneMessage throws otherwise.
    ioDownload.SetStatusCode(200);
    ioDownload.BroadcastStatus(200);
    return true;
}
