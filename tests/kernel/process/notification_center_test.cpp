// The notification centre in both of its modes: an application's process
// subscribes as a whole and receives on its local queue; under a host server
// each client subscribes for itself (twice means twice) and the server is
// handed each notification. The system channel takes no user's notice, and
// tells schema changes only while somebody listens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kernel/process/fake_client_handler.h"
#include "kernel/process/notification_center.h"
#include "support/error_of.h"
#include "zshared/system/kernel_mode.h"

namespace orx::test {
namespace {

std::vector<std::string> Drain() {
    std::vector<std::string> got;
    while (smart_ptr<Notification> n = GetLocalNotificationQueue().TakeNotification())
        got.push_back((n->get_IsSystem() ? "!" : "") + n->get_Channel().toUtf8() + ": " + n->get_Text().toUtf8());
    return got;
}

using Lines = std::vector<std::string>;

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override { Leave(); }
    void TearDown() override {
        Leave();
        gKernelInServerMode = false;
    }
    // Each test starts with no subscription and an empty queue.
    void Leave() {
        gKernelInServerMode = false;
        center->UnSubscribeAll();
        Drain();
    }
    smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
};

TEST_F(NotificationCenterTest, TheProcessReceivesWhatItSubscribedTo) {
    EXPECT_EQ(center.get(), GetNotificationCenterEx().get());
    center->Subscribe(String("c"));
    center->Subscribe(String("c"));  // once is enough for a process
    center->Notify(String("c"), String("one"), kNotificationPriority_Normal);
    center->Notify(String("d"), String("nobody listens"), kNotificationPriority_Normal);
    EXPECT_EQ(Drain(), (Lines{"c: one"}));
    EXPECT_EQ(center->GetChannels(), std::vector<String>{String("c")});
    EXPECT_EQ(center->GetSubscribedChannels(), std::vector<String>{String("c")});
    center->UnSubscribe(String("c"));
    center->Notify(String("c"), String("two"), kNotificationPriority_Normal);
    EXPECT_EQ(Drain(), Lines{});
    EXPECT_TRUE(center->GetChannels().empty());
}

TEST_F(NotificationCenterTest, TheSystemChannelTellsSchemaChangesOnlyWhileSomebodyListens) {
    EXPECT_EQ(center->GetSystemChannels(), std::vector<String>{String("schemaChanges")});
    EXPECT_EQ(ErrorOf([&] { center->Notify(String("schemaChanges"), String("x"), kNotificationPriority_Normal); }),
              0xA000u);
    NotifySchemaChange(1, 2, String("t"));
    EXPECT_FALSE(center->get_SchemaChannelActive());
    center->Subscribe(String("schemaChanges"));
    EXPECT_TRUE(center->get_SchemaChannelActive());
    NotifySchemaChange(1, 2, String("t"));
    NotifySchemaChange(2, 9, String("kv"));
    EXPECT_EQ(Drain(), (Lines{"!schemaChanges: " + CreateMessage(1, 2, String("t")).toUtf8(),
                              "!schemaChanges: " + CreateMessage(2, 9, String("kv")).toUtf8()}));
    center->UnSubscribe(String("schemaChanges"));
    EXPECT_FALSE(center->get_SchemaChannelActive());
    NotifySchemaChange(1, 2, String("u"));
    EXPECT_EQ(Drain(), Lines{});
}

TEST_F(NotificationCenterTest, UnderAServerEachClientSubscribesForItself) {
    gKernelInServerMode = true;
    FakeClientHandler a, b, mute;
    mute.mNotificationsAllowed = false;
    {
        ClientScope as(&a);
        center->Subscribe(String("c"));
        center->Subscribe(String("c"));
    }
    {
        ClientScope as(&mute);
        center->Subscribe(String("c"));  // no right: nothing, and no error
        EXPECT_TRUE(center->GetSubscribedChannels().empty());
    }
    {
        ClientScope as(&b);
        EXPECT_TRUE(center->GetSubscribedChannels().empty());
        center->Notify(String("c"), String("hello"), kNotificationPriority_Normal);
    }
    // Twice subscribed, twice told; the local queue is not used.
    EXPECT_EQ(a.mNotifications, (Lines{"c: hello", "c: hello"}));
    EXPECT_TRUE(b.mNotifications.empty());
    EXPECT_TRUE(mute.mNotifications.empty());
    EXPECT_EQ(Drain(), Lines{});
    EXPECT_EQ(center->GetChannels(), std::vector<String>{String("c")});
    {
        ClientScope as(&a);
        EXPECT_EQ(center->GetSubscribedChannels(), std::vector<String>{String("c")});
        center->UnSubscribe(String("c"));
        EXPECT_EQ(center->GetChannels(), std::vector<String>{String("c")});
        center->UnSubscribeAll();
    }
    // A channel goes with its last subscriber.
    EXPECT_TRUE(center->GetChannels().empty());
    // Without a client handler a server's thread subscribes to nothing.
    center->Subscribe(String("c"));
    EXPECT_TRUE(center->GetChannels().empty());
}

// Threads below and above the machine's count notify and subscribe at once:
// every notification of the channel subscribed throughout arrives, once.
TEST(NotificationCenterThreads, EveryNotificationArrivesOnce) {
    smart_ptr<NotificationCenter> center = GetNotificationCenterEx();
    center->UnSubscribeAll();
    Drain();
    center->Subscribe(String("steady"));
    unsigned const cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, cores + 3}) {
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&center, t] {
                String const own = String("own") << static_cast<int>(t);
                for (int i = 0; i < 200; ++i) {
                    center->Notify(String("steady"), own, kNotificationPriority_Normal);
                    center->Subscribe(own);
                    center->UnSubscribe(own);
                    (void)center->GetChannels();
                }
            });
        for (auto& w : workers) w.join();
        std::size_t steady = 0;
        for (std::string const& line : Drain()) steady += line.rfind("steady: ", 0) == 0;
        EXPECT_EQ(steady, threads * 200u);
    }
    center->UnSubscribeAll();
}

}  // namespace
}  // namespace orx::test
