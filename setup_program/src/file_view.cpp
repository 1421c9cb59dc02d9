/*
 * Connects the general file tree to the device model's setup files, which are COM objects. A file
 * in the tree gets its object when it is created or loaded; the amplifiers found in that object
 * become data sets, and later saving, adding, removing and copying go through the same object.
 * Within a file a data set is found by its amplifier's serial number. Failing COM calls throw
 * ComError through Check, but loading turns that error into text for the user.
 */
#include "setup_program/file_view.h"

#include "setup_program/zelka_vrp_doc.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/create.h"
#include "com/enum_batches.h"
#include "com/variant.h"

#include <QRegularExpression>
#include <QTreeWidgetItem>

namespace tq::setup_program {

namespace {

// The main frame's File/Open, which the root's "Open Zelka file" runs.
constexpr int kFrameOpenCommand = 206;

program_core::FileTreeTexts ZelkaTexts() {
    // The fields are filled by position, so the order must match FileTreeTexts; %1 marks where
    // text is put in later.
    return {QStringLiteral("Zelka Session"),
            QStringLiteral("Zelka File %1"),
            QStringLiteral("&Open Zelka file"),
            QStringLiteral("&New Zelka file"),
            QStringLiteral("Zelka (*.zlk)"),
            QStringLiteral("zlk"),
            QStringLiteral("The setup file %1 has changed.\nDo you want to save the changes?"),
            ID_SAVE_FILE,
            ID_SAVE_FILE_AS,
            kFrameOpenCommand};
}

// The device model takes the path of a "file://" address literally (blanks, '#' and '%'
// included), so the address is the path as it stands.
Bstr UrlOf(const QString& path) {
    return Bstr((QStringLiteral("file://") + path).toStdString());
}

// The device model's setup file object, in process and running; null when it cannot be made.
ComPtr<ISetupFile> MakeSetupFile(HRESULT* result) {
    ComPtr<IUnknown> object;
    // Creation, OleRun and the query for ISetupFile run in turn, each only if the one before
    // succeeded, so result holds the code of the first step that failed.
    HRESULT hr =
        CoCreateInstance(CLSID_SetupFile, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid());
    if (SUCCEEDED(hr)) {
        hr = OleRun(object.get());
    }
    ComPtr<ISetupFile> file;
    if (SUCCEEDED(hr)) {
        hr = object.queryInterface(&file);
    }
    *result = hr;
    return SUCCEEDED(hr) ? file : nullptr;
}

LONG SerialOf(const CCondAmp& amplifier) {
    LONG serial = 0;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Serial(&serial));
    return serial;
}

} // namespace

CTQZelkaVRPFileView::CTQZelkaVRPFileView(window_classes::CDocument* document, QWidget* parent)
    : CFileTreeView(document, ZelkaTexts(), parent) {}

CTQZelkaVRPFileView::~CTQZelkaVRPFileView() = default;

void CTQZelkaVRPFileView::CreateSetupFile(CZelkaFile& file) {
    // A file without a setup file object shows without data sets (no message).
    HRESULT hr = S_OK;
    file.m_pSetupFile = MakeSetupFile(&hr);
}

QString CTQZelkaVRPFileView::LoadFailureText(const QString& path, const QString& text) {
    // The object model and the XML layer each put the file before their reason: the user
    // reads its path once and the reason in plain words.
    QString reason = text;
    // Each round strips one leading part up to ": ". From "Cannot load /a/b.zlk: /a/b.zlk: No
    // document element" the first round takes "Cannot load /a/b.zlk", the second takes "/a/b.zlk"
    // for its slash, and the third finds no colon and stops. A head with neither that prefix nor a
    // slash also ends the loop, so a colon within the reason itself survives.
    for (;;) {
        const qsizetype colon = reason.indexOf(QStringLiteral(": "));
        const QString head = reason.left(colon);
        // left(-1) gives the whole text, so colon < 0 has to end the loop by itself: a reason with
        // a slash but no colon would otherwise lose its first character to mid(1).
        if (colon < 0 || !(head.startsWith(QStringLiteral("Cannot load ")) || head.contains(u'/')))
            break;
        reason = reason.mid(colon + 2);
    }
    if (reason.startsWith(QStringLiteral("No document element"))) {
        reason = QStringLiteral("The file is empty or is not a setup file.");
    } else if (reason.contains(QRegularExpression(QStringLiteral(" at line \\d+, column \\d+$")))) {
        // The XML reader's own words, with where it stopped.
        reason = QStringLiteral("The file is damaged (%1).").arg(reason.toLower());
    } else if (!reason.isEmpty()) {
        reason[0] = reason[0].toUpper();
    }
    return QStringLiteral("Cannot load %1:\n%2").arg(path, reason);
}

std::optional<QString> CTQZelkaVRPFileView::LoadSetupFile(CZelkaFile& file, const QString& path) {
    HRESULT hr = S_OK;
    file.m_pSetupFile = MakeSetupFile(&hr);
    if (file.m_pSetupFile == nullptr) {
        return QStringLiteral("The setup file object cannot be created (%1).")
            .arg(QString::fromUtf8(ComError(hr).what()));
    }
    // The error is caught here because this method reports by its return value: a text on failure,
    // nullopt on success.
    try {
        Check(file.m_pSetupFile, file.m_pSetupFile->LoadFromURL(UrlOf(path).get()));
    } catch (const ComError& error) {
        return LoadFailureText(path, QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

void CTQZelkaVRPFileView::AddDataSets(CZelkaFile& file) {
    ComPtr<IUnknown> amplifiers;
    Check(file.m_pSetupFile, file.m_pSetupFile->get_EnumAmplifiers(amplifiers.put()));
    com::ForEachEnumeratedObject<IAmplifier>(amplifiers.get(), [&](IAmplifier* amplifier) {
        AdoptDataSet(file, MakeDataSet(amplifier));
    });
}

std::unique_ptr<CCondAmp> CTQZelkaVRPFileView::MakeDataSet(IAmplifier* amplifier) {
    LONG serial = 0;
    // Check is given a ComPtr, so the plain pointer is wrapped for this call.
    Check(ComPtr<IAmplifier>(amplifier), amplifier->get_Serial(&serial));
    auto dataSet = std::make_unique<CCondAmp>(amplifier, Doc()->Dispatcher());
    dataSet->m_strName = QString::number(serial);
    return dataSet;
}

QString CTQZelkaVRPFileView::DataSetText(const CCondAmp& dataSet) const {
    return QString::number(SerialOf(dataSet));
}

void CTQZelkaVRPFileView::WriteSetupFile(CZelkaFile& file, const QString& path) {
    Check(file.m_pSetupFile, file.m_pSetupFile->SaveToURL(UrlOf(path).get()));
}

void CTQZelkaVRPFileView::RemoveFromSetupFile(CZelkaFile& file, CCondAmp& dataSet) {
    Check(file.m_pSetupFile, file.m_pSetupFile->Remove(SerialOf(dataSet)));
}

void CTQZelkaVRPFileView::AddToSetupFile(CZelkaFile& file, CCondAmp& amplifier) {
    Check(file.m_pSetupFile, file.m_pSetupFile->AddAmplifier(amplifier.m_pAmplifier.get()));
}

std::unique_ptr<CCondAmp> CTQZelkaVRPFileView::TakeDataSet(CZelkaFile& file, CCondAmp& amplifier) {
    ComPtr<IAmplifier> stored;
    Check(file.m_pSetupFile, file.m_pSetupFile->get_Amplifier(SerialOf(amplifier), stored.put()));
    // When the file returns no amplifier for that serial, the caller gets a null data set.
    return stored != nullptr ? MakeDataSet(stored.get()) : nullptr;
}

// The source is a data set or a whole file, the target the link root, a port or an amplifier, and
// the target's own object does the copying. The root is recognised by its image, so it is tested
// before the casts on the item. Other pairs do nothing.
void CTQZelkaVRPFileView::CopySetup(CBaseItem& source, QTreeWidgetItem* target) {
    CBaseItem* destination = ItemOf(target);
    const bool onRoot = ImageOf(target) == program_core::kLinkRootImage;
    if (auto* dataSet = dynamic_cast<CCondAmp*>(&source); dataSet != nullptr) {
        IAmplifier* setup = dataSet->m_pAmplifier.get();
        if (onRoot) {
            Check(Doc()->m_pRoot, Doc()->m_pRoot->CopySetupFromAmplifier(setup));
        } else if (auto* port = dynamic_cast<CComPort*>(destination)) {
            Check(port->m_pPort, port->m_pPort->CopySetupFromAmplifier(setup));
        } else if (auto* amplifier = dynamic_cast<CCondAmp*>(destination)) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->CopySetupFromAmplifier(setup));
        }
    } else if (auto* file = dynamic_cast<CZelkaFile*>(&source); file != nullptr) {
        ISetupFile* setups = file->m_pSetupFile.get();
        // A file whose setup file object could not be made has nothing to copy.
        if (setups == nullptr) {
            return;
        }
        if (onRoot) {
            Check(Doc()->m_pRoot, Doc()->m_pRoot->CopySetupFromSetupFile(setups));
        } else if (auto* port = dynamic_cast<CComPort*>(destination)) {
            Check(port->m_pPort, port->m_pPort->CopySetupFromSetupFile(setups));
        } else if (auto* amplifier = dynamic_cast<CCondAmp*>(destination)) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->CopySetupFromSetupFile(setups));
        }
    }
}

bool CTQZelkaVRPFileView::OpensMenuAt(QTreeWidgetItem* node, const QPoint& viewportPoint) const {
    // visualItemRect gives viewport coordinates, the same as the point, so the two can be compared
    // directly; a point outside the node's rectangle opens no menu.
    return GetTreeCtrl()->visualItemRect(node).contains(viewportPoint);
}

} // namespace tq::setup_program
