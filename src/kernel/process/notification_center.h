// The process's notification centre. Under a host server subscriptions
// belong to clients: the centre lists, per channel, the client handlers that
// subscribed (a handler listed twice receives twice) and hands each
// notification to each; the server delivers it. In an application's own
// process the process subscribes as a whole and its notifications go to the
// local queue. The centre does not hold the handlers it lists: a client
// leaves its channels (UnSubscribeAll on its thread) before its handler goes.
#pragma once

#include <map>
#include <vector>

#include "zshared/system/notifications.h"

namespace orx {

class I_ClientHandler;

class NotificationCenter : public I_NotificationCenter {
    ORX_IMPLEMENT_REFCOUNT
public:
    NotificationCenter();
    NotificationCenter(NotificationCenter const&) = delete;
    NotificationCenter& operator=(NotificationCenter const&) = delete;
    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::vector<String> GetChannels() override;
    std::vector<String> GetSystemChannels() override;
    std::vector<String> GetSubscribedChannels() override;
    void Subscribe(String const& channel) override;
    void UnSubscribe(String const& channel) override;
    void UnSubscribeAll() override;
    void Notify(String const& channel, String const& text, ENotificationPriority priority) override;

    // Sends without refusing a system channel.
    void NotifyEx(String const& channel, String const& text, bool system, ENotificationPriority priority);
    void NotifySchemaChangesChannel(String const& message);
    // Whether "schemaChanges" has a subscriber: only then is a message made.
    bool get_SchemaChannelActive() const;

private:
    std::map<String, std::vector<I_ClientHandler*>> mChannels;
    std::vector<String> mSubscribed;
    std::vector<String> mSystem;
    bool mSchemaChannel = false;
};

smart_ptr<NotificationCenter> GetNotificationCenterEx();
smart_ptr<I_NotificationCenter> GetNotificationCenter();

// A schema change told on "schemaChanges" while somebody listens: action 1
// made, 2 removed; the object types of CreateMessage.
void NotifySchemaChange(std::uint32_t action, std::uint32_t objectType, String const& name);

// While one lives, the schema changes the thread tells are kept back: Send
// tells them, in their order; without it they go untold (the statement
// that made them was refused and undid them). Holds nest: an inner one
// sends into the outer. After Send the thread tells at once again.
class StHeldSchemaNotices {
public:
    StHeldSchemaNotices();
    ~StHeldSchemaNotices();
    StHeldSchemaNotices(StHeldSchemaNotices const&) = delete;
    StHeldSchemaNotices& operator=(StHeldSchemaNotices const&) = delete;
    void Send();

    // The messages kept back, for NotifySchemaChange.
    std::vector<String> mMessages;

private:
    StHeldSchemaNotices* mOuter;
};

}  // namespace orx
