/*
 * Runs SUBSCRIBE, UNSUBSCRIBE and NOTIFY against the notification centre. Preparation replaces the
 * channel and message expressions by their prepared forms; each run then reads their text anew and
 * passes it to the centre. One node class serves both SUBSCRIBE and UNSUBSCRIBE, told apart by a
 * flag that the factories set.
 */
#include "sql/notifications/node_channels.h"

#include <memory>

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/notification_center.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

namespace {

// The text of the channel expression for one run. NULL and the empty text are refused alike,
// before the centre is asked for anything.
String ChannelOf(I_ENode* node) {
    std::unique_ptr<String> channel = TextOrNull(node);
    if (!channel || channel->isEmpty()) throw xZSQL_Semantic(0x55503, "CHANNEL", "<empty>");
    return *channel;
}

}  // namespace

// ---- SUBSCRIBE and UNSUBSCRIBE

Node_Subscribe::Node_Subscribe(Node_Subscribe const& other)
    : SqlNode(other), mChannel(CopyChild(other.mChannel.get())), mSubscribe(other.mSubscribe) {}

void Node_Subscribe::Dump(I_OStream& stream) {
    print(stream, mSubscribe ? "Subscribe" : "UnSubscribe");
    stream.IndentRight();
    print(stream, Shown(mChannel.get()));
    stream.IndentLeft();
}

// The copy constructor copies the child expressions too, so preparing the clone does not replace
// those of the source.
smart_ptr<I_Node> Node_Subscribe::Clone() { return smart_ptr<I_Node>(new Node_Subscribe(*this)); }

// The prepared expression takes the child's place, since ExecuteSql has only the member to read.
void Node_Subscribe::PreprocessSql(SqlEnvironment& env) { mChannel = PreparedNode(mChannel, env); }

void Node_Subscribe::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    String const channel = ChannelOf(mChannel.get());
    // Held in a local so that the centre stays referenced through the call.
    smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
    if (mSubscribe)
        center->Subscribe(channel);
    else
        center->UnSubscribe(channel);
}

// ---- NOTIFY

Node_Notify::Node_Notify(Node_Notify const& other)
    : SqlNode(other), mChannel(CopyChild(other.mChannel.get())), mMessage(CopyChild(other.mMessage.get())) {}

void Node_Notify::Dump(I_OStream& stream) {
    print(stream, "Notify");
    stream.IndentRight();
    print(stream, Shown(mChannel.get()));
    print(stream, Shown(mMessage.get()));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_Notify::Clone() { return smart_ptr<I_Node>(new Node_Notify(*this)); }

void Node_Notify::PreprocessSql(SqlEnvironment& env) {
    mChannel = PreparedNode(mChannel, env);
    mMessage = PreparedNode(mMessage, env);
}

void Node_Notify::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    // The channel comes first: when it is refused, the message is not evaluated and nothing is
    // sent.
    String const channel = ChannelOf(mChannel.get());
    std::unique_ptr<String> message = TextOrNull(mMessage.get());
    // A message that is absent or NULL goes out as the empty text, so a receiver cannot tell these
    // from ''.
    GetNotificationCenterEx()->Notify(channel, message ? *message : String(), kNotificationPriority_Normal);
}

// ---- factories

smart_ptr<Node_Subscribe> make_subscribe(smart_ptr<I_ENode> channel) {
    return smart_ptr<Node_Subscribe>(new Node_Subscribe(std::move(channel), true));
}

smart_ptr<Node_Subscribe> make_unsubscribe(smart_ptr<I_ENode> channel) {
    return smart_ptr<Node_Subscribe>(new Node_Subscribe(std::move(channel), false));
}

smart_ptr<Node_Notify> make_notify(smart_ptr<I_ENode> channel, smart_ptr<I_ENode> message) {
    return smart_ptr<Node_Notify>(new Node_Notify(std::move(channel), std::move(message)));
}

}  // namespace orx::zsql
