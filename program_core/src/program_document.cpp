/*
 * Keeps the document state that does not depend on the item types: which view belongs to a kind,
 * which ports are being probed, how many operations are pending and whether the scan is complete.
 * These are updated separately, so code that begins or ends work on a port has to change the
 * probing set and the pending count itself. Failures of the model become message boxes, either at
 * once or queued through the dispatcher.
 */
#include "program_core/program_document.h"

#include "window_classes/dialog_service.h"

#include <QCoreApplication>

#include <algorithm>
#include <exception>

namespace tq::program_core {

using window_classes::MessageAnswer;
using window_classes::MessageButtons;
using window_classes::MessageIcon;
using window_classes::MessageRequest;

void Warn(const QString& text, const QString& caption) {
    window_classes::Dialogs().MessageBox(
        nullptr, MessageRequest{text, caption, MessageIcon::Warning, MessageButtons::Ok});
}

// firstRow counts from zero and is shown counting from one, so 16 reads as row 17. The text needs
// two place markers; the serial fills the lower-numbered one.
void ShowAlreadyShown(const char* text, long serial, int firstRow, bool dataSet) {
    window_classes::Dialogs().MessageBox(
        nullptr, MessageRequest{QString::fromLatin1(text).arg(serial).arg(firstRow + 1),
                                dataSet ? QStringLiteral("Amplifier Data Set")
                                        : QStringLiteral("Amplifier data"),
                                MessageIcon::None, MessageButtons::Ok});
}

// A ComError from one insert does not keep the later ones from running. The first is kept and
// rethrown after the loop: if A and B fail out of A, B, C, then C still runs and the caller gets
// A's failure. An exception of another type leaves at once.
void InsertIntoEveryGrid(const std::vector<std::function<void()>>& inserts) {
    std::exception_ptr failure;
    for (const std::function<void()>& insert : inserts) {
        try {
            insert();
        } catch (const ComError&) {
            failure = failure ? failure : std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

DocumentBase::DocumentBase() = default;

DocumentBase::~DocumentBase() {
    lineSteps_.Stop();
}

window_classes::CView* DocumentBase::FindView(int kind) const {
    const auto found = viewKinds_.find(kind);
    return found != viewKinds_.end() ? found->second() : nullptr;
}

std::vector<window_classes::CView*> DocumentBase::Grids() const {
    std::vector<window_classes::CView*> grids;
    for (int kind : gridKinds_) {
        if (window_classes::CView* grid = FindView(kind)) {
            grids.push_back(grid);
        }
    }
    return grids;
}

void DocumentBase::AddProbingPort(int portNumber) {
    m_ProbingPorts.insert(portNumber);
    OnProbingPortsChanged();
}

void DocumentBase::RemoveProbingPort(int portNumber) {
    m_ProbingPorts.erase(portNumber);
    // After a successful probe ScanCompleted has to run before this, because it drops the saved
    // flag and the restore then changes nothing.
    if (m_ProbingPorts.empty()) {
        RestoreScanComplete();
    }
    OnProbingPortsChanged();
}

void DocumentBase::BeginRescanOfAll() {
    // Saved once only: a second rescan begun before the first has ended would otherwise save the
    // false set below.
    if (!scanCompleteBeforeRescan_) {
        scanCompleteBeforeRescan_ = m_bScanComplete;
    }
    SetScanComplete(false);
}

void DocumentBase::RestoreScanComplete() {
    if (scanCompleteBeforeRescan_) {
        // No probe of a rescan of all ports completed: the commands come back as they were.
        m_bScanComplete = *scanCompleteBeforeRescan_;
        scanCompleteBeforeRescan_.reset();
    }
}

void DocumentBase::ScanCompleted() {
    SetScanComplete(true);
    scanCompleteBeforeRescan_.reset();
}

void DocumentBase::AddPendingOperations(int count) {
    SetPendingOperations(pending_ + std::max(count, 0));
}

void DocumentBase::CompletePendingOperations(int count) {
    // Ending more than is pending stops at zero (2 pending, 5 ended gives 0), and a negative count
    // is taken as zero.
    SetPendingOperations(std::max(pending_ - std::max(count, 0), 0));
}

void DocumentBase::SetPendingOperations(int count) {
    count = std::max(count, 0);
    // The change handler hears of real changes only, not of calls that leave the count as it was.
    if (count == pending_) {
        return;
    }
    pending_ = count;
    OnPendingOperationsChanged(pending_);
}

void DocumentBase::RunOnLine(int portNumber, window_classes::LineSteps::Step step) {
    lineSteps_.Run(portNumber, std::move(step));
}

void DocumentBase::PostMessage(const QString& text, const QString& caption) {
    dispatcher_.Post(messages_, [text, caption] { Warn(text, caption); });
}

void DocumentBase::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const ComError& error) {
        ReportFailure(error);
    }
}

void DocumentBase::ReportFailure(const ComError& error) {
    Warn(QString::fromUtf8(error.what()), QCoreApplication::applicationName());
}

bool DocumentBase::ConfirmRescan(const QString& question, const QString& caption) {
    return window_classes::Dialogs().MessageBox(
               nullptr, MessageRequest{question, caption, MessageIcon::Warning,
                                       MessageButtons::OkCancel}) == MessageAnswer::Ok;
}

} // namespace tq::program_core
