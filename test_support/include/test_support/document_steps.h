#pragma once

// The steps a document test of either program takes on the document it made: the events
// queued off the user-interface thread delivered, the line's work waited for, and the port,
// amplifier and channel items by their positions.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace tq::test_support {

template <class Document>
class DocumentSteps {
protected:
    // Runs the queued events on this (the user-interface) thread.
    void Deliver() { doc->Dispatcher().Deliver(); }
    // Waits (a generous minute at most) until what runs off this thread (power-ons, probe
    // starts, the wait after a power off) is done and its outcome is in the document.
    void Settle() {
        QDeadlineTimer deadline(60000);
        while (!doc->IsLineIdle() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_TRUE(doc->IsLineIdle());
        Deliver();
    }
    auto& PortItem(std::size_t index = 0) { return *doc->m_ComPorts.at(index); }
    auto& AmpItem(std::size_t amp, std::size_t port = 0) {
        return *PortItem(port).m_Amplifiers.at(amp);
    }
    auto& ChanItem(std::size_t amp, std::size_t channel, std::size_t port = 0) {
        return *AmpItem(amp, port).m_Channels.at(channel);
    }

    // Made by the test once its model is set up, gone in its tear-down before the model.
    std::unique_ptr<Document> doc;
};

} // namespace tq::test_support
