#pragma once

// Delivers object-model events, raised on worker threads, to the user-interface thread: each
// event is queued and the caller returns at once; events run on the dispatcher's thread in the
// order they were posted. An event of a sink unadvised in the meantime is dropped on arrival.

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace tq::window_classes {

class UiEventDispatcher : public QObject {
    Q_OBJECT

public:
    using Cookie = std::uint64_t;

    // Lives on the thread that creates it (the user-interface thread).
    explicit UiEventDispatcher(QObject* parent = nullptr);
    ~UiEventDispatcher() override;

    // A new sink; its events are delivered until it is unadvised. Any thread.
    Cookie Advise();
    // From now on the sink's events, queued or not, are dropped. Any thread.
    void Unadvise(Cookie cookie);
    bool IsAdvised(Cookie cookie) const;

    // Queues an event of a sink. Any thread; never waits for the user-interface thread.
    void Post(Cookie cookie, std::function<void()> event);

    // Runs the queued events now (the user-interface thread only). Events keep arriving while
    // one of them runs a nested event loop.
    void Deliver();

private:
    struct Event {
        Cookie cookie;
        std::function<void()> run;
    };

    // Queues a call of Deliver unless one is queued already.
    void ScheduleLocked();

    mutable std::mutex mutex_;
    std::deque<Event> queue_;
    std::unordered_set<Cookie> advised_;
    Cookie nextCookie_ = 1;
    // A call of Deliver is queued and has not started.
    bool scheduled_ = false;
};

} // namespace tq::window_classes
