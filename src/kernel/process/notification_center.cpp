#include "kernel/process/notification_center.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "zshared/system/kernel_mode.h"

namespace orx {

namespace {

constexpr char16_t kSchemaChanges[] = u"schemaChanges";

std::atomic<NotificationCenter*> gCenter{nullptr};

thread_local StHeldSchemaNotices* tlsHeldNotices = nullptr;

bool InServerMode() { return gKernelInServerMode.load(); }

}  // namespace

NotificationCenter::NotificationCenter() { mSystem.push_back(String(kSchemaChanges)); }

std::vector<String> NotificationCenter::GetChannels() {
    std::lock_guard lock(GetNotificationCenterLock());
    if (!InServerMode()) return mSubscribed;
    std::vector<String> names;
    for (auto const& [name, handlers] : mChannels) names.push_back(name);
    return names;
}

std::vector<String> NotificationCenter::GetSystemChannels() {
    std::lock_guard lock(GetNotificationCenterLock());
    return mSystem;
}

std::vector<String> NotificationCenter::GetSubscribedChannels() {
    std::lock_guard lock(GetNotificationCenterLock());
    if (!InServerMode()) return mSubscribed;
    std::vector<String> names;
    I_ClientHandler* me = GetCurrentClientHandler();
    if (!me) return names;
    for (auto const& [name, handlers] : mChannels)
        if (std::find(handlers.begin(), handlers.end(), me) != handlers.end()) names.push_back(name);
    return names;
}

void NotificationCenter::Subscribe(String const& channel) {
    std::lock_guard lock(GetNotificationCenterLock());
    if (InServerMode()) {
        I_ClientHandler* me = GetCurrentClientHandler();
        // A client without the right subscribes to nothing, without an error.
        if (!me || !me->get_NotificationsAllowed()) return;
        mChannels[channel].push_back(me);
    } else if (std::find(mSubscribed.begin(), mSubscribed.end(), channel) == mSubscribed.end()) {
        mSubscribed.push_back(channel);
    }
    if (channel == String(kSchemaChanges)) mSchemaChannel = true;
}

void NotificationCenter::UnSubscribe(String const& channel) {
    std::lock_guard lock(GetNotificationCenterLock());
    if (InServerMode()) {
        I_ClientHandler* me = GetCurrentClientHandler();
        auto it = me ? mChannels.find(channel) : mChannels.end();
        if (it != mChannels.end()) {
            auto h = std::find(it->second.begin(), it->second.end(), me);
            if (h != it->second.end()) it->second.erase(h);
            if (it->second.empty()) mChannels.erase(it);
        }
        if (mSchemaChannel && channel == String(kSchemaChanges) && !mChannels.count(channel)) mSchemaChannel = false;
        return;
    }
    auto it = std::find(mSubscribed.begin(), mSubscribed.end(), channel);
    if (it != mSubscribed.end()) mSubscribed.erase(it);
    if (mSchemaChannel && channel == String(kSchemaChanges)) mSchemaChannel = false;
}

void NotificationCenter::UnSubscribeAll() {
    std::lock_guard lock(GetNotificationCenterLock());
    if (!InServerMode()) {
        mSubscribed.clear();
        mSchemaChannel = false;
        return;
    }
    for (String const& channel : GetChannels()) UnSubscribe(channel);
}

void NotificationCenter::Notify(String const& channel, String const& text, ENotificationPriority priority) {
    std::lock_guard lock(GetNotificationCenterLock());
    if (std::find(mSystem.begin(), mSystem.end(), channel) != mSystem.end())
        throw xFeatureError(0xA000, String("Notify into the system channel"));
    NotifyEx(channel, text, false, priority);
}

void NotificationCenter::NotifyEx(String const& channel, String const& text, bool system,
                                  ENotificationPriority priority) {
    std::lock_guard lock(GetNotificationCenterLock());
    if (!InServerMode()) {
        if (std::find(mSubscribed.begin(), mSubscribed.end(), channel) == mSubscribed.end()) return;
        GetLocalNotificationQueue().AddNotification(
            smart_ptr<Notification>(new Notification(std::time(nullptr), 0, channel, text, system, priority)));
        return;
    }
    auto it = mChannels.find(channel);
    if (it == mChannels.end()) return;
    std::uint64_t const sender = GetClientContext()->mClientKey;
    // The list as it stands now: a handler that unsubscribes while it is
    // told does not move the others.
    std::vector<I_ClientHandler*> const handlers = it->second;
    for (I_ClientHandler* handler : handlers)
        handler->SendNotification(
            smart_ptr<Notification>(new Notification(std::time(nullptr), sender, channel, text, system, priority)));
}

void NotificationCenter::NotifySchemaChangesChannel(String const& message) {
    NotifyEx(String(kSchemaChanges), message, true, kNotificationPriority_Normal);
}

bool NotificationCenter::get_SchemaChannelActive() const {
    std::lock_guard lock(GetNotificationCenterLock());
    return mSchemaChannel;
}

smart_ptr<NotificationCenter> GetNotificationCenterEx() {
    NotificationCenter* center = gCenter.load(std::memory_order_acquire);
    if (!center) {
        std::lock_guard lock(GetNotificationCenterLock());
        center = gCenter.load(std::memory_order_relaxed);
        if (!center) {
            // Lives to the end of the process.
            center = new NotificationCenter;
            center->AddRef();
            gCenter.store(center, std::memory_order_release);
        }
    }
    return smart_ptr<NotificationCenter>(center);
}

smart_ptr<I_NotificationCenter> GetNotificationCenter() {
    return smart_ptr<I_NotificationCenter>(GetNotificationCenterEx().get());
}

void NotifySchemaChange(std::uint32_t action, std::uint32_t objectType, String const& name) {
    // No centre yet is no subscriber.
    NotificationCenter* center = gCenter.load(std::memory_order_acquire);
    if (!center || !center->get_SchemaChannelActive()) return;
    String message = CreateMessage(action, objectType, name);
    if (tlsHeldNotices)
        tlsHeldNotices->mMessages.push_back(std::move(message));
    else
        center->NotifySchemaChangesChannel(message);
}

StHeldSchemaNotices::StHeldSchemaNotices() : mOuter(tlsHeldNotices) { tlsHeldNotices = this; }

StHeldSchemaNotices::~StHeldSchemaNotices() { tlsHeldNotices = mOuter; }

void StHeldSchemaNotices::Send() {
    tlsHeldNotices = mOuter;
    std::vector<String> messages = std::move(mMessages);
    mMessages.clear();
    if (mOuter) {
        for (String& m : messages) mOuter->mMessages.push_back(std::move(m));
    } else if (NotificationCenter* center = gCenter.load(std::memory_order_acquire)) {
        for (String const& m : messages) center->NotifySchemaChangesChannel(m);
    }
}

}  // namespace orx
