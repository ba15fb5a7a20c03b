/*
 * Carries notifications from whoever adds them to whoever takes them, first in, first out. The
 * queue's mutex guards each operation on its own, so a count may be stale by the time a caller
 * takes. The separate recursive lock is not used by the queue.
 */
#include "zshared/system/notifications.h"

namespace orx {

Notification::Notification(std::time_t time, std::uint64_t client, String channel, String text, bool system,
                           ENotificationPriority priority)
    : mTime(time),
      mClient(client),
      mChannel(std::move(channel)),
      mText(std::move(text)),
      mSystem(system),
      mPriority(priority) {}

void NotificationQueue::AddNotification(smart_ptr<Notification> notification) {
    if (!notification) return;
    std::lock_guard lock(mMutex);
    mQueue.push_back(std::move(notification));
}

smart_ptr<Notification> NotificationQueue::TakeNotification() {
    std::lock_guard lock(mMutex);
    if (mQueue.empty()) return nullptr;
    // Take a reference before the pop, which destroys the queue's own.
    smart_ptr<Notification> first = mQueue.front();
    mQueue.pop_front();
    return first;
}

std::size_t NotificationQueue::get_Count() const {
    std::lock_guard lock(mMutex);
    return mQueue.size();
}

NotificationQueue& GetLocalNotificationQueue() {
    // Lives to the end of the process, as the centre that fills it.
    static NotificationQueue* queue = [] {
        auto* q = new NotificationQueue;
        // Counts start at 0; without this reference, a caller's AddRef and Release pair would
        // delete the queue.
        q->AddRef();
        return q;
    }();
    return *queue;
}

std::recursive_mutex& GetNotificationCenterLock() {
    static std::recursive_mutex lock;
    return lock;
}

String CreateMessage(std::uint32_t action, std::uint32_t objectType, String const& name) {
    static char const* const kinds[] = {"Object",   "Database", "Table", "View",           "Link",
                                        "Trigger",  "Object",   "Procedure", "Object", "KeyValue"};
    // Types 10 and up lie past the table and read as Object.
    char const* kind = objectType < sizeof kinds / sizeof kinds[0] ? kinds[objectType] : "Object";
    // Action 1, type 2 and name T give: Table "T" created. Actions other than 1 and 2 read as
    // changed.
    return String(kind) << " \"" << name << "\" " << (action == 1 ? "created" : action == 2 ? "dropped" : "changed");
}

}  // namespace orx
