/*
 * Plays the start-up by polling: a 20 ms timer calls Step, which first accepts the modal port
 * choice with the wanted ports ticked, then waits for the document to settle with at least one
 * amplifier. A tick whose condition is not met yet just returns, and the next one tries again. The
 * timer stops for good once the amplifiers are shown.
 */
#include "startup_driver.h"

#include "window_classes/port_selection_dlg.h"

#include <QApplication>
#include <QListWidget>

#include <algorithm>

namespace tq::second_setup_program {

StartUpDriver::StartUpDriver(CTQZelkaVRPApp& app, std::vector<int> ports,
                             std::function<void()> filled, std::function<void(QDialog&)> atChoice)
    : app_(app), ports_(std::move(ports)), filled_(std::move(filled)),
      atChoice_(std::move(atChoice)) {
    clock_.start();
    connect(&timer_, &QTimer::timeout, this, &StartUpDriver::Step);
    timer_.start(20);
}

CTQZelkaVRPDoc* StartUpDriver::Document() const {
    return dynamic_cast<CTQZelkaVRPDoc*>(app_.GetDocument());
}

void StartUpDriver::Step() {
    if (!portsChosen_) {
        auto* dialog =
            qobject_cast<window_classes::CPortSelectionDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        if (atChoice_) {
            atChoice_(*dialog);
        }
        QListWidget* list = dialog->CheckList();
        // A wanted port that the list does not offer is passed over silently, and entries ticked
        // before stay ticked.
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* entry = list->item(row);
            const int port = entry->data(Qt::UserRole).toInt();
            if (std::find(ports_.begin(), ports_.end(), port) != ports_.end()) {
                entry->setCheckState(Qt::Checked);
            }
        }
        portsChosen_ = true;
        chosenAtMs_ = clock_.elapsed();
        dialog->accept();
        return;
    }
    CTQZelkaVRPDoc* document = Document();
    const auto found = [](const CTQZelkaVRPDoc& doc) {
        return std::any_of(doc.m_ComPorts.begin(), doc.m_ComPorts.end(),
                           [](const CComPort* port) { return !port->m_Amplifiers.empty(); });
    };
    // The null test has to come first, since the other operands dereference the document.
    if (document == nullptr || !document->IsScanComplete() || document->IsAnyPortProbing() ||
        document->GetPendingOperations() != 0 || !document->IsLineIdle() || !found(*document)) {
        return;
    }
    // Stopped first, so that an event loop run from filled_ cannot bring another tick here.
    timer_.stop();
    document->ShowAllAmplifiers();
    filledAtMs_ = clock_.elapsed();
    if (filled_) {
        filled_();
    }
}

} // namespace tq::second_setup_program
