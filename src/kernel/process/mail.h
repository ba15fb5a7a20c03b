// Mail: one outgoing e-mail message, sent over SMTP through libcurl: a
// recipient list (separated by commas or semicolons), a sender, a subject,
// a plain-text body and file attachments, each under the name given. SSL
// on port 465 is SMTPS; elsewhere it requires STARTTLS. A login is only
// ever sent when SSL is asked for (the caller refuses it otherwise).
#pragma once

#include <string>
#include <vector>

namespace orx {

class Mail {
public:
    // The timeout, in seconds, bounds the whole exchange.
    Mail(std::string to, std::string from, std::string host, int port, bool ssl, int timeoutSeconds);

    void put_AuthInfo(std::string user, std::string password);
    void put_Subject(std::string subject) { mSubject = std::move(subject); }
    void put_Body(std::string body, bool /*html*/ = false) { mBody = std::move(body); }
    void put_Attachment(std::string file, std::string name, bool /*inline*/ = false);

    // True when the server took the message; else get_mail_error says why.
    bool send();
    std::string const& get_mail_error() const { return mError; }

private:
    std::string mTo, mFrom, mHost;
    int mPort;
    bool mSsl;
    int mTimeout;
    std::string mUser, mPassword;
    std::string mSubject, mBody;
    std::vector<std::pair<std::string, std::string>> mAttachments;
    std::string mError;
};

}  // namespace orx
