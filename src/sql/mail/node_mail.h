// MAIL: one message sent over SMTP (kernel/process/mail.h). Its parts are
// evaluated and checked in a fixed order before anything is sent: the host
// server's mail right, then the recipient, the sender, the server and the
// port (0x55503 naming the clause when NULL or empty), the attachments. A
// recipient, sender or subject holding a line break is refused too (it
// would add header lines), and so is a port outside 1 to 65535. A login is
// sent only with __SSL: without it the credentials would cross the network
// in the clear, so the statement is refused. Under a host server a MAIL
// sends no files: its attachments are refused (the server's files are not
// the client's). A failed send is xExternalError 0x54502 with the reason.
// The dump never shows the password.
#pragma once

#include "expressions/i_enode.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"

namespace orx::zsql {

using MailExprs = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class Node_Mail : public SqlNode {
public:
    Node_Mail(smart_ptr<I_ENode> from, smart_ptr<I_ENode> to, smart_ptr<I_ENode> subject, smart_ptr<I_ENode> body,
              smart_ptr<MailExprs> attachments, smart_ptr<MailExprs> names, smart_ptr<I_ENode> smtp,
              smart_ptr<I_ENode> port, smart_ptr<I_ENode> user, smart_ptr<I_ENode> password, smart_ptr<I_ENode> ssl,
              smart_ptr<I_ENode> timeout);
    Node_Mail(Node_Mail const& other);
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_ENode> mFrom, mTo, mSubject, mBody;
    smart_ptr<MailExprs> mAttachments, mNames;
    smart_ptr<I_ENode> mSmtp, mPort, mUser, mPassword, mSsl, mTimeout;
};

smart_ptr<SqlNode> make_mail(smart_ptr<I_ENode> from, smart_ptr<I_ENode> to, smart_ptr<I_ENode> subject,
                             smart_ptr<I_ENode> body, smart_ptr<MailExprs> attachments, smart_ptr<MailExprs> names,
                             smart_ptr<I_ENode> smtp, smart_ptr<I_ENode> port, smart_ptr<I_ENode> user,
                             smart_ptr<I_ENode> password, smart_ptr<I_ENode> ssl, smart_ptr<I_ENode> timeout);

}  // namespace orx::zsql
