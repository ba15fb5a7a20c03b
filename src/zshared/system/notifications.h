// Notifications: short texts that clients send one another through named
// channels. A Notification is one message as delivered; the local queue
// holds those an application's own process receives (it subscribes as a
// whole); the centre, made by the kernel, decides who receives what. One
// recursive lock guards the centre, held for each whole operation.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/system/i_unknown.h"

namespace orx {

enum ENotificationPriority : std::uint32_t { kNotificationPriority_Normal = 0 };

class Notification : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // `client` is the sending client's key under a host server, else 0.
    Notification(std::time_t time, std::uint64_t client, String channel, String text, bool system,
                 ENotificationPriority priority);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::time_t get_Time() const { return mTime; }
    std::uint64_t get_Client() const { return mClient; }
    String const& get_Channel() const { return mChannel; }
    String const& get_Text() const { return mText; }
    bool get_IsSystem() const { return mSystem; }
    ENotificationPriority get_Priority() const { return mPriority; }

private:
    std::time_t mTime;
    std::uint64_t mClient;
    String mChannel;
    String mText;
    bool mSystem;
    ENotificationPriority mPriority;
};

// The notifications this process received, oldest first, for the
// application to take; safe from any thread.
class NotificationQueue : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void AddNotification(smart_ptr<Notification> notification);
    // The oldest notification, taken off the queue; null when it is empty.
    smart_ptr<Notification> TakeNotification();
    std::size_t get_Count() const;

private:
    mutable std::mutex mMutex;
    std::deque<smart_ptr<Notification>> mQueue;
};

class I_NotificationCenter : public I_Unknown {
public:
    // The channels that have subscribers (under a host server), or this
    // process's channels.
    virtual std::vector<String> GetChannels() = 0;
    // The channels the system itself sends on ("schemaChanges").
    virtual std::vector<String> GetSystemChannels() = 0;
    // The channels the calling client subscribed to.
    virtual std::vector<String> GetSubscribedChannels() = 0;
    virtual void Subscribe(String const& channel) = 0;
    virtual void UnSubscribe(String const& channel) = 0;
    virtual void UnSubscribeAll() = 0;
    // A user's notification; a system channel is refused (xFeatureError 0xA000).
    virtual void Notify(String const& channel, String const& text, ENotificationPriority priority) = 0;
};

NotificationQueue& GetLocalNotificationQueue();
std::recursive_mutex& GetNotificationCenterLock();

// The text of a schema-change notification: action 1 made, 2 removed; the
// object types are those of the schema-change channel (1 database, 2 table,
// 3 view, 4 link, 5 trigger, 7 stored procedure, 9 key-value store).
String CreateMessage(std::uint32_t action, std::uint32_t objectType, String const& name);

}  // namespace orx
