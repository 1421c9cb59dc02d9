#include "window_classes/event_dispatcher.h"

#include <QMetaObject>
#include <QtGlobal>

#include <exception>

namespace tq::window_classes {

UiEventDispatcher::UiEventDispatcher(QObject* parent) : QObject(parent) {}

UiEventDispatcher::~UiEventDispatcher() = default;

UiEventDispatcher::Cookie UiEventDispatcher::Advise() {
    std::lock_guard lock(mutex_);
    const Cookie cookie = nextCookie_++;
    advised_.insert(cookie);
    return cookie;
}

void UiEventDispatcher::Unadvise(Cookie cookie) {
    std::lock_guard lock(mutex_);
    advised_.erase(cookie);
}

bool UiEventDispatcher::IsAdvised(Cookie cookie) const {
    std::lock_guard lock(mutex_);
    return advised_.count(cookie) != 0;
}

void UiEventDispatcher::Post(Cookie cookie, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    if (advised_.count(cookie) == 0) {
        return;
    }
    queue_.push_back(Event{cookie, std::move(event)});
    ScheduleLocked();
}

void UiEventDispatcher::Deliver() {
    {
        // The call that brought us here is used up.
        std::lock_guard lock(mutex_);
        scheduled_ = false;
    }
    for (;;) {
        Event event;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                return;
            }
            event = std::move(queue_.front());
            queue_.pop_front();
            if (advised_.count(event.cookie) == 0) {
                continue;
            }
            // A handler may run a nested event loop (a modal message): the events behind it
            // must still arrive meanwhile, so a call waits for them in the loop's queue.
            ScheduleLocked();
        }
        try {
            event.run();
        } catch (const std::exception& error) {
            // A sink's failure must not stall the events after it.
            qWarning("event handler failed: %s", error.what());
        } catch (...) {
            qWarning("event handler failed");
        }
    }
}

void UiEventDispatcher::ScheduleLocked() {
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    // One queued call drains everything posted until it runs.
    QMetaObject::invokeMethod(this, &UiEventDispatcher::Deliver, Qt::QueuedConnection);
}

} // namespace tq::window_classes
