/*
 * Checks that work handed to the main thread never touches an object that is gone. There are two
 * guards: the dispatcher drops a post whose owner has been destroyed, and BindTo wraps a call so
 * that it does nothing once its behaviour is destroyed. Posts may come from any thread but run
 * inside Drain, on the thread that calls it, and Drain returns how many it ran. The last test
 * joins both guards, with a living owner and a dead listener.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/MainThreadDispatcher.h"

namespace tiravel {
namespace {

// A service-like owner that is not a scene object: its memory goes the moment it is destroyed.
struct Service : Object {
    std::vector<std::string> answers;
};

class Listener : public Behaviour {
  public:
    explicit Listener(std::vector<std::string>& heard) : heard_(heard) {}
    void Hear(const std::string& word) { heard_.push_back(word); }

  private:
    std::vector<std::string>& heard_;
};

TEST(MainThreadDispatcher, WorkOfAnOwnerDestroyedBeforeTheDrainIsDroppedNotRun) {
    MainThreadDispatcher dispatcher;
    auto service = std::make_unique<Service>();
    Service* freed = service.get();
    bool ran = false;
    dispatcher.Post(*service, [freed, &ran] {
        ran = true;
        freed->answers.push_back("late");  // would be a use after free
    });
    service.reset();
    EXPECT_EQ(dispatcher.Drain(), 0u);
    EXPECT_FALSE(ran);
    // The dropped post has left the queue as well, even though it was not counted as run.
    EXPECT_FALSE(dispatcher.HasPending());
}

TEST(MainThreadDispatcher, OnlyTheDestroyedOwnersWorkIsDroppedAndTheRestKeepsItsOrder) {
    MainThreadDispatcher dispatcher;
    Service kept;
    auto gone = std::make_unique<Service>();
    std::vector<std::string> order;
    dispatcher.Post(kept, [&] { order.push_back("first"); });
    dispatcher.Post(*gone, [&] { order.push_back("gone"); });
    dispatcher.Post(kept, [&] { order.push_back("second"); });
    gone.reset();
    EXPECT_EQ(dispatcher.Drain(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

// Both owners are alive when Drain begins and the first post destroys the second owner. A single
// check at the start would miss that, so the owner has to be checked just before each post runs.
TEST(MainThreadDispatcher, AnOwnerDestroyedByEarlierWorkOfTheSameDrainLosesItsLaterWork) {
    MainThreadDispatcher dispatcher;
    Service first;
    auto second = std::make_unique<Service>();
    Service* freed = second.get();
    dispatcher.Post(first, [&] { second.reset(); });
    dispatcher.Post(freed->id(), [freed] { freed->answers.push_back("late"); });
    EXPECT_EQ(dispatcher.Drain(), 1u);
}

TEST(MainThreadDispatcher, AReusedSlotDoesNotRevivePostsOfItsFormerOwner) {
    MainThreadDispatcher dispatcher;
    auto gone = std::make_unique<Service>();
    const ObjectId oldId = gone->id();
    gone.reset();
    Service successor;  // likely takes the freed slot, with a new generation
    bool ran = false;
    // Posted when the owner is already gone. If the successor has the same slot, only the
    // generation in the id tells the two apart.
    dispatcher.Post(oldId, [&] { ran = true; });
    dispatcher.Drain();
    EXPECT_FALSE(ran);
}

TEST(MainThreadDispatcher, PostsFromOtherThreadsWhileTheMainThreadDrainsAllRunThereInEachThreadsOrder) {
    MainThreadDispatcher dispatcher;
    Service owner;
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    // Sized before the threads start, and filled only by posts that run inside Drain, so it needs
    // no lock.
    std::vector<std::vector<int>> seen(kThreads);  // touched only by the main thread
    std::vector<std::thread> network;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run.
        network.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                dispatcher.Post(owner, [&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); });
            }
        });
    }
    const std::thread::id mainThread = std::this_thread::get_id();
    std::size_t ran = 0;
    // Drains while the threads are still posting, until all 4 * 500 = 2000 posts have run; the
    // threads are joined only afterwards.
    while (ran < kThreads * kPosts) {
        ran += dispatcher.Drain();
        ASSERT_EQ(std::this_thread::get_id(), mainThread);
    }
    for (auto& thread : network) {
        thread.join();
    }
    for (const auto& posts : seen) {
        ASSERT_EQ(posts.size(), static_cast<std::size_t>(kPosts));
        // Each thread posts 0 to 499 in rising order, so a sorted list of 500 means its order was
        // kept. Nothing is expected of the order between threads.
        EXPECT_TRUE(std::is_sorted(posts.begin(), posts.end()));
    }
}

TEST(BoundCallback, CallsItsBehaviourWhileItLivesAndNothingOnceItIsDestroyed) {
    Engine engine;
    HeadlessDriver driver(engine);
    GameObject& object = engine.CreateObject("Listener");
    std::vector<std::string> heard;
    Listener& listener = object.AddComponent<Listener>(heard);
    const auto hear = BindTo(listener, &Listener::Hear);
    // A callable can be bound as well as a member function; it receives the living behaviour as
    // its first argument.
    const auto hearTwice = BindTo(listener, [](Listener& self, const std::string& word) {
        self.Hear(word);
        self.Hear(word);
    });
    hear("one");
    hearTwice("two");
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "two", "two"}));

    engine.Destroy(&object);
    // The object's memory still exists at this point, so the call must be stopped by the
    // destruction itself and not by the memory being freed.
    hear("at once");
    driver.StepOnce();  // the object's memory is freed after this frame
    hear("three");
    hearTwice("four");
    EXPECT_EQ(heard.size(), 3u);
}

TEST(BoundCallback, AServiceAnswerPostedForADestroyedBehaviourNeverReachesIt) {
    Engine engine;
    HeadlessDriver driver(engine);
    Service service;
    std::vector<std::string> heard;
    GameObject& object = engine.CreateObject("Listener");
    std::function<void(const std::string&)> onAnswer =
        BindTo(object.AddComponent<Listener>(heard), &Listener::Hear);
    // The owner of the post is the service, which outlives the test, so the dispatcher does run
    // it. Only the binding can keep the answer from the destroyed listener.
    engine.dispatcher().Post(service, [onAnswer] { onAnswer("answer"); });
    driver.StepOnce();
    // Queued while the listener is alive and delivered after its destruction, as with an answer
    // that arrives late.
    engine.dispatcher().Post(service, [onAnswer] { onAnswer("late answer"); });
    engine.Destroy(&object);
    driver.StepOnce();
    driver.StepOnce();
    EXPECT_EQ(heard, (std::vector<std::string>{"answer"}));
}

}  // namespace
}  // namespace tiravel
