#include "kernel/process/mail.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace orx {

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The addresses of a list separated by commas or semicolons, trimmed.
std::vector<std::string> Addresses(std::string const& list) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        std::size_t const b = current.find_first_not_of(" \t");
        std::size_t const e = current.find_last_not_of(" \t");
        if (b != std::string::npos) out.push_back(current.substr(b, e - b + 1));
        current.clear();
    };
    for (char c : list) {
        if (c == ',' || c == ';')
            flush();
        else
            current += c;
    }
    flush();
    return out;
}

// "<a@b>" for the SMTP envelope, whether or not the text has the brackets.
std::string Envelope(std::string const& address) {
    std::size_t const open = address.find('<');
    std::size_t const close = address.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return address.substr(open, close - open + 1);
    return "<" + address + ">";
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Mail::Mail(std::string to, std::string from, std::string host, int port, bool ssl, int timeoutSeconds)
    : mTo(std::move(to)), mFrom(std::move(from)), mHost(std::move(host)), mPort(port), mSsl(ssl), mTimeout(timeoutSeconds) {}

void Mail::put_AuthInfo(std::string user, std::string password) {
    mUser = std::move(user);
    mPassword = std::move(password);
}

void Mail::put_Attachment(std::string file, std::string name, bool) {
    mAttachments.emplace_back(std::move(file), std::move(name));
}

bool Mail::send() {
    InitCurlOnce();
    mError.clear();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        mError = "the mail library could not start";
        return false;
    }
    CURL* c = curl.get();
    char errors[CURL_ERROR_SIZE] = {};
    bool const smtps = mSsl && mPort == 465;
    std::string const url = std::string(smtps ? "smtps://" : "smtp://") + mHost + ":" + std::to_string(mPort);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(mTimeout > 0 ? mTimeout : 10));
    if (mSsl && !smtps) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!mUser.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, mUser.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, mPassword.c_str());
    }
    std::string const from = Envelope(mFrom);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    std::unique_ptr<curl_slist, ListDeleter> recipients;
    for (std::string const& to : Addresses(mTo)) {
        curl_slist* grown = curl_slist_append(recipients.get(), Envelope(to).c_str());
        if (grown) {
            recipients.release();
            recipients.reset(grown);
        }
    }
    if (!recipients) {
        mError = "no recipient";
        return false;
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (std::string const& header :
         {"To: " + mTo, "From: " + mFrom, mSubject.empty() ? std::string() : "Subject: " + mSubject}) {
        if (header.empty()) continue;
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (grown) {
            headers.release();
            headers.reset(grown);
        }
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, mBody.c_str(), CURL_ZERO_TERMINATED);
    curl_mime_type(text, "text/plain; charset=utf-8");
    curl_mime_encoder(text, "quoted-printable");
    for (auto const& [file, name] : mAttachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, file.c_str()) != CURLE_OK) {
            mError = "cannot read the attachment " + file;
            return false;
        }
        curl_mime_filename(part, name.c_str());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    CURLcode const result = curl_easy_perform(c);
    if (result == CURLE_OK) return true;
    mError = errors[0] ? errors : curl_easy_strerror(result);
    return false;
}

}  // namespace orx
