/*
 * Drives the program's start without a user: a timer first ticks the wanted ports in the port
 * dialog, then waits until every amplifier found has been read, shows them all and calls back
 * once.
 */
#include "startup_driver.h"

#include "setup_program/update_hints.h"

#include "window_classes/port_selection_dlg.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>

namespace tq::setup_program::app {

StartUpDriver::StartUpDriver(CTQZelkaVRPApp& app, std::vector<int> ports,
                             std::function<void()> filled)
    : app_(app), ports_(std::move(ports)), filled_(std::move(filled)) {
    connect(&timer_, &QTimer::timeout, this, &StartUpDriver::Step);
    // The ticks also arrive while the modal dialog runs its own event loop, which is how Step()
    // can reach it.
    timer_.start(20);
}

CTQZelkaVRPDoc* StartUpDriver::Document() const {
    return dynamic_cast<CTQZelkaVRPDoc*>(app_.GetDocument());
}

void StartUpDriver::ReadBackWatch::OnUpdate(window_classes::CView*, int hint,
                                            window_classes::CObject* hintObject) {
    // The hint tells the type of the object, so the cast must stay behind this check.
    if (hint == HINT_AMPLIFIER) {
        read.insert(static_cast<const CCondAmp*>(hintObject));
    }
}

// True when there are no amplifiers at all, so it means something only after the scan is complete.
bool StartUpDriver::AllRead(const CTQZelkaVRPDoc& document) const {
    for (const CComPort* port : document.m_ComPorts) {
        for (const CCondAmp* amplifier : port->m_Amplifiers) {
            if (watch_->read.count(amplifier) == 0) {
                return false;
            }
        }
    }
    return true;
}

void StartUpDriver::Step() {
    if (!portsChosen_) {
        auto* dialog =
            qobject_cast<window_classes::CPortSelectionDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        QListWidget* list = dialog->CheckList();
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* entry = list->item(row);
            const int port = entry->data(Qt::UserRole).toInt();
            if (std::find(ports_.begin(), ports_.end(), port) != ports_.end()) {
                entry->setCheckState(Qt::Checked);
            }
        }
        portsChosen_ = true;
        // Created before the dialog is accepted, so that no amplifier read afterwards is missed.
        watch_ = std::make_unique<ReadBackWatch>(app_.GetDocument());
        dialog->accept();
        return;
    }
    CTQZelkaVRPDoc* document = Document();
    if (document == nullptr || !document->IsScanComplete() || !document->m_ProbingPorts.empty() ||
        document->IsTransferring() || !AllRead(*document)) {
        return;
    }
    // Stopped first, so that the callback cannot run twice.
    timer_.stop();
    document->ShowAllAmplifiers();
    if (filled_) {
        filled_();
    }
}

} // namespace tq::setup_program::app
