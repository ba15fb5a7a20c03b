// SUBSCRIBE CHANNEL, UNSUBSCRIBE CHANNEL and NOTIFY CHANNEL: the process's
// notification centre by SQL. A channel that is NULL or empty is refused
// (xZSQL_Semantic 0x55503 "CHANNEL" "<empty>"); a NOTIFY into a system
// channel is the centre's to refuse. None of them changes data or schema.
#pragma once

#include "expressions/i_enode.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_Subscribe : public SqlNode {
public:
    Node_Subscribe(smart_ptr<I_ENode> channel, bool subscribe) : mChannel(std::move(channel)), mSubscribe(subscribe) {}
    Node_Subscribe(Node_Subscribe const& other);
    // "Subscribe" or "UnSubscribe", then the channel one level deeper.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_ENode> mChannel;
    bool mSubscribe;
};

class Node_Notify : public SqlNode {
public:
    // The message may be absent: the empty text is sent.
    Node_Notify(smart_ptr<I_ENode> channel, smart_ptr<I_ENode> message)
        : mChannel(std::move(channel)), mMessage(std::move(message)) {}
    Node_Notify(Node_Notify const& other);
    // "Notify", then the channel and the message one level deeper.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_ENode> mChannel;
    smart_ptr<I_ENode> mMessage;
};

smart_ptr<Node_Subscribe> make_subscribe(smart_ptr<I_ENode> channel);
smart_ptr<Node_Subscribe> make_unsubscribe(smart_ptr<I_ENode> channel);
smart_ptr<Node_Notify> make_notify(smart_ptr<I_ENode> channel, smart_ptr<I_ENode> message);

}  // namespace orx::zsql
