#include "sql/mail/node_mail.h"

#include <memory>
#include <string>

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "kernel/process/mail.h"
#include "sql/data_change/data_change_frame.h"
#include "zshared/system/kernel_mode.h"

namespace orx::zsql {

namespace {

std::string Utf8(String const& text) { return text.toUtf8(); }

// A required text: NULL or empty is refused naming the clause.
std::string Required(I_ENode* node, char const* clause) {
    std::unique_ptr<String> text = TextOrNull(node);
    if (!text || text->isEmpty()) throw xZSQL_Semantic(0x55503, clause, "<empty>");
    return Utf8(*text);
}

// A text that becomes a header line may not start another one.
void RefuseLineBreaks(std::string const& text, char const* clause) {
    if (text.find_first_of("\r\n") != std::string::npos) throw xZSQL_Semantic(0x55503, clause, "<line break>");
}

std::uint32_t CountOf(MailExprs* list) { return list ? list->get_Count() : 0; }

void PrintPart(I_OStream& stream, I_ENode* node) {
    if (node) print(stream, Shown(node));
}

}  // namespace

Node_Mail::Node_Mail(smart_ptr<I_ENode> from, smart_ptr<I_ENode> to, smart_ptr<I_ENode> subject,
                     smart_ptr<I_ENode> body, smart_ptr<MailExprs> attachments, smart_ptr<MailExprs> names,
                     smart_ptr<I_ENode> smtp, smart_ptr<I_ENode> port, smart_ptr<I_ENode> user,
                     smart_ptr<I_ENode> password, smart_ptr<I_ENode> ssl, smart_ptr<I_ENode> timeout)
    : mFrom(std::move(from)),
      mTo(std::move(to)),
      mSubject(std::move(subject)),
      mBody(std::move(body)),
      mAttachments(std::move(attachments)),
      mNames(std::move(names)),
      mSmtp(std::move(smtp)),
      mPort(std::move(port)),
      mUser(std::move(user)),
      mPassword(std::move(password)),
      mSsl(std::move(ssl)),
      mTimeout(std::move(timeout)) {}

Node_Mail::Node_Mail(Node_Mail const& other)
    : SqlNode(other),
      mFrom(CopyChild(other.mFrom.get())),
      mTo(CopyChild(other.mTo.get())),
      mSubject(CopyChild(other.mSubject.get())),
      mBody(CopyChild(other.mBody.get())),
      mAttachments(CopyExprs(other.mAttachments.get())),
      mNames(CopyExprs(other.mNames.get())),
      mSmtp(CopyChild(other.mSmtp.get())),
      mPort(CopyChild(other.mPort.get())),
      mUser(CopyChild(other.mUser.get())),
      mPassword(CopyChild(other.mPassword.get())),
      mSsl(CopyChild(other.mSsl.get())),
      mTimeout(CopyChild(other.mTimeout.get())) {}

void Node_Mail::Dump(I_OStream& stream) {
    print(stream, "Mail");
    stream.IndentRight();
    PrintPart(stream, mFrom.get());
    PrintPart(stream, mTo.get());
    PrintPart(stream, mSubject.get());
    PrintPart(stream, mBody.get());
    print(stream, "Attachments");
    for (std::uint32_t i = 1; i <= CountOf(mAttachments.get()); ++i) PrintPart(stream, mAttachments->get_ItemAt(i).get());
    print(stream, "Attachment_Names");
    for (std::uint32_t i = 1; i <= CountOf(mNames.get()); ++i) PrintPart(stream, mNames->get_ItemAt(i).get());
    PrintPart(stream, mSmtp.get());
    PrintPart(stream, mPort.get());
    PrintPart(stream, mUser.get());
    PrintPart(stream, mSsl.get());
    PrintPart(stream, mTimeout.get());
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Mail::Clone() { return smart_ptr<I_Node>(new Node_Mail(*this)); }

void Node_Mail::PreprocessSql(SqlEnvironment& env) {
    for (smart_ptr<I_ENode>* part : {&mFrom, &mTo, &mSubject, &mBody, &mSmtp, &mPort}) *part = PreparedNode(*part, env);
    mUser = PreparedNode(mUser, env);
    if (mPassword) {
        if (!mUser) throw xZSQL_Semantic(0x55503, "__USRNAME", "<empty>");
        mPassword = PreparedNode(mPassword, env);
    }
    mSsl = PreparedNode(mSsl, env);
    mTimeout = PreparedNode(mTimeout, env);
    if (CountOf(mAttachments.get()) != CountOf(mNames.get()))
        throw xMethodError(0x9050C, "Mail", "Attachment clauses MUST BE equal to AttachmentName clauses");
    for (std::uint32_t i = 1; i <= CountOf(mAttachments.get()); ++i) {
        mAttachments->get_ItemAt(i) = PreparedNode(mAttachments->get_ItemAt(i), env);
        mNames->get_ItemAt(i) = PreparedNode(mNames->get_ItemAt(i), env);
    }
}

void Node_Mail::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    I_ClientHandler* client = gKernelInServerMode ? GetCurrentClientHandler() : nullptr;
    if (gKernelInServerMode && (!client || !client->get_MailAllowed())) throw xConnectionError(0x82519, "MAIL");
    std::string const to = Required(mTo.get(), "__TO");
    RefuseLineBreaks(to, "__TO");
    std::string const from = Required(mFrom.get(), "__FROM");
    RefuseLineBreaks(from, "__FROM");
    std::string const smtp = Required(mSmtp.get(), "__SMTP");
    long long const port = mPort ? mPort->llong_val(0) : 0;
    if (port == 0 || (mPort && mPort->is_null())) throw xZSQL_Semantic(0x55503, "__PORT", "<empty>");
    if (port < 0 || port > 65535) throw xZSQL_Semantic(0x55503, "__PORT", std::to_string(port).c_str());
    bool const ssl = mSsl && mSsl->long_val(0) != 0 && !mSsl->is_null();
    int const timeout = mTimeout ? mTimeout->long_val(0) : 10;
    Mail mail(to, from, smtp, static_cast<int>(port), ssl, timeout);
    if (mUser) {
        std::unique_ptr<String> user = TextOrNull(mUser.get());
        if (user) {
            if (!ssl) throw xZSQL_Semantic(0x55503, "__SSL", "<a login needs SSL>");
            std::unique_ptr<String> password = TextOrNull(mPassword.get());
            mail.put_AuthInfo(Utf8(*user), password ? Utf8(*password) : std::string());
        }
    }
    if (std::unique_ptr<String> subject = TextOrNull(mSubject.get()); subject && !subject->isEmpty()) {
        std::string const text = Utf8(*subject);
        RefuseLineBreaks(text, "__SUBJECT");
        mail.put_Subject(text);
    }
    if (std::unique_ptr<String> body = TextOrNull(mBody.get()); body && !body->isEmpty()) mail.put_Body(Utf8(*body), false);
    if (CountOf(mAttachments.get()) != 0 && gKernelInServerMode) throw xConnectionError(0x82519, "__ATTACH");
    for (std::uint32_t i = 1; i <= CountOf(mAttachments.get()); ++i) {
        std::string const file = Required(mAttachments->get_ItemAt(i).get(), "__ATTACH");
        std::string const name = Required(mNames->get_ItemAt(i).get(), "__ATTACH AS");
        RefuseLineBreaks(name, "__ATTACH AS");
        mail.put_Attachment(file, name, false);
    }
    if (!mail.send()) throw xExternalError(0x54502, String::fromUtf8(mail.get_mail_error()));
}

smart_ptr<SqlNode> make_mail(smart_ptr<I_ENode> from, smart_ptr<I_ENode> to, smart_ptr<I_ENode> subject,
                             smart_ptr<I_ENode> body, smart_ptr<MailExprs> attachments, smart_ptr<MailExprs> names,
                             smart_ptr<I_ENode> smtp, smart_ptr<I_ENode> port, smart_ptr<I_ENode> user,
                             smart_ptr<I_ENode> password, smart_ptr<I_ENode> ssl, smart_ptr<I_ENode> timeout) {
    return smart_ptr<SqlNode>(new Node_Mail(std::move(from), std::move(to), std::move(subject), std::move(body),
                                            std::move(attachments), std::move(names), std::move(smtp), std::move(port),
                                            std::move(user), std::move(password), std::move(ssl), std::move(timeout)));
}

}  // namespace orx::zsql
