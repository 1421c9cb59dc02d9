/*
 * Carries out the steps where the second program's file tree differs from the shared one: making,
 * loading, listing, changing and saving setup files through COM objects. The setup object comes
 * from the document's controller and is kept in the file item's m_pSetupFile, which has to be set
 * before data sets are listed, added, taken or removed. The serial read from an amplifier links a
 * tree item to its entry in the setup object. Failed calls passed to Check surface as ComError,
 * which LoadSetupFile turns into a text and the other methods let through.
 */
#include "second_setup_program/file_view.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/enum_batches.h"
#include "com/variant.h"

#include <QTreeWidgetItem>

namespace tq::second_setup_program {

namespace {

// The values are matched by position, so their order has to follow the declaration of
// FileTreeTexts.
program_core::FileTreeTexts HovlekTexts() {
    return {QStringLiteral("Rv40 Session"),
            QStringLiteral("Data File %1"),
            QStringLiteral("&Open data file"),
            QStringLiteral("&New data file"),
            QStringLiteral("Data file (*.dat)"),
            QStringLiteral("dat"),
            QStringLiteral("The data file %1 has changed.\nDo you want to save the changes?"),
            ID_FILE_SAVE,
            ID_FILE_SAVE_AS,
            ID_FILE_OPEN};
}

// The result owns the string: callers use its get() within a single call, because the temporary
// ends with that full expression.
Bstr PathOf(const QString& path) {
    return Bstr(path.toStdString());
}

// Asks the COM object on each call rather than reading m_strName, so m_pAmplifier must be set.
LONG SerialOf(const CCondAmp& amplifier) {
    LONG serial = 0;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Serial(&serial));
    return serial;
}

// A data set of a setup file's amplifier, named by its serial.
std::unique_ptr<CCondAmp> MakeDataSet(rv40data::IAmplifier* amplifier) {
    // A null amplifier or one without the IRv40Amplifier interface gives null instead of an error,
    // so callers have to test the result.
    ComPtr<rv40data::IRv40Amplifier> rv40;
    if (amplifier == nullptr ||
        FAILED(amplifier->QueryInterface(rv40data::IRv40Amplifier::iid, rv40.putVoid()))) {
        return nullptr;
    }
    auto dataSet = std::make_unique<CCondAmp>(rv40.get());
    dataSet->m_strName = QString::number(SerialOf(*dataSet));
    return dataSet;
}

} // namespace

// The type must match exactly: with serial 1234, "TQRv40" gives "1234", "TQRv40B" gives "1234 (B)"
// and any other text "1234 (?)".
QString AmplifierNodeText(const CCondAmp& amplifier) {
    const QString serial = QString::number(SerialOf(amplifier));
    Bstr type;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_TypeNumber(type.put()));
    // The view points into type's buffer, so type has to outlive it.
    const std::u16string_view text = type.view();
    if (text == u"TQRv40") {
        return serial;
    }
    return serial + (text == u"TQRv40B" ? QStringLiteral(" (B)") : QStringLiteral(" (?)"));
}

CTQZelkaVRPFileView::CTQZelkaVRPFileView(window_classes::CDocument* document, QWidget* parent)
    : CFileTreeView(document, HovlekTexts(), parent) {}

CTQZelkaVRPFileView::~CTQZelkaVRPFileView() = default;

void CTQZelkaVRPFileView::CreateSetupFile(CZelkaFile& file) {
    const ComPtr<rv40data::IController> controller = Doc()->GetController();
    // Without a controller this throws like a failed call, so LoadSetupFile reports both the same
    // way.
    if (controller == nullptr) {
        throw ComError(E_POINTER);
    }
    Check(controller, controller->CreateSetupFile(file.m_pSetupFile.put()));
}

std::optional<QString> CTQZelkaVRPFileView::LoadSetupFile(CZelkaFile& file, const QString& path) {
    // Creation stands inside the try as well, so its failure also comes back as text. If only Load
    // fails, the new setup object stays in the file item.
    try {
        CreateSetupFile(file);
        Check(file.m_pSetupFile, file.m_pSetupFile->Load(PathOf(path).get()));
    } catch (const ComError& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

void CTQZelkaVRPFileView::AddDataSets(CZelkaFile& file) {
    ComPtr<IUnknown> amplifiers;
    Check(file.m_pSetupFile, file.m_pSetupFile->get_EnumAmplifiers(amplifiers.put()));
    com::ForEachEnumeratedObject<rv40data::IAmplifier>(
        amplifiers.get(), [&](rv40data::IAmplifier* amplifier) {
            // Entries for which MakeDataSet gives null are skipped; ownership of the others passes
            // to AdoptDataSet.
            if (std::unique_ptr<CCondAmp> dataSet = MakeDataSet(amplifier)) {
                AdoptDataSet(file, std::move(dataSet));
            }
        });
}

QString CTQZelkaVRPFileView::DataSetText(const CCondAmp& dataSet) const {
    return AmplifierNodeText(dataSet);
}

void CTQZelkaVRPFileView::WriteSetupFile(CZelkaFile& file, const QString& path) {
    // The object model writes the plain path ("#" and "%" are no address syntax to it).
    Check(file.m_pSetupFile, file.m_pSetupFile->Save(PathOf(path).get()));
}

void CTQZelkaVRPFileView::RemoveFromSetupFile(CZelkaFile& file, CCondAmp& dataSet) {
    Check(file.m_pSetupFile, file.m_pSetupFile->Remove(SerialOf(dataSet)));
}

void CTQZelkaVRPFileView::AddToSetupFile(CZelkaFile& file, CCondAmp& amplifier) {
    Check(file.m_pSetupFile, file.m_pSetupFile->AddAmplifier(amplifier.m_pAmplifier.get()));
}

std::unique_ptr<CCondAmp> CTQZelkaVRPFileView::TakeDataSet(CZelkaFile& file, CCondAmp& amplifier) {
    ComPtr<rv40data::IAmplifier> stored;
    // The lookup goes by the serial of the given amplifier, and the new item wraps the object the
    // setup file returns, not the one passed in.
    Check(file.m_pSetupFile, file.m_pSetupFile->get_Amplifier(SerialOf(amplifier), stored.put()));
    return MakeDataSet(stored.get());
}

void CTQZelkaVRPFileView::CopySetup(CBaseItem& source, QTreeWidgetItem* target) {
    CBaseItem* destination = ItemOf(target);
    // The root is recognised by its image, while ports and amplifiers are told apart by the class
    // of their item. A target that fits none of these is left alone without an error.
    const bool onRoot = ImageOf(target) == program_core::kLinkRootImage;
    const ComPtr<rv40data::IController> controller = Doc()->GetController();
    // The model copies to the amplifiers of the same serial; one of another serial is its
    // error, whose text the user sees.
    if (auto* dataSet = dynamic_cast<CCondAmp*>(&source); dataSet != nullptr) {
        rv40data::IAmplifier* setup = dataSet->m_pAmplifier.get();
        if (onRoot && controller != nullptr) {
            Check(controller, controller->CopySetupFromAmplifier(setup));
        } else if (auto* port = dynamic_cast<CComPort*>(destination); port && port->m_pPort) {
            Check(port->m_pPort, port->m_pPort->CopySetupFromAmplifier(setup));
        } else if (auto* amplifier = dynamic_cast<CCondAmp*>(destination);
                   amplifier && amplifier->m_pAmplifier) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->CopySetupFromAmplifier(setup));
        }
    } else if (auto* file = dynamic_cast<CZelkaFile*>(&source); file && file->m_pSetupFile) {
        // The same three targets as above, but the whole setup file is handed over instead of one
        // amplifier.
        rv40data::ISetupFile* setups = file->m_pSetupFile.get();
        if (onRoot && controller != nullptr) {
            Check(controller, controller->CopySetupFromSetupFile(setups));
        } else if (auto* port = dynamic_cast<CComPort*>(destination); port && port->m_pPort) {
            Check(port->m_pPort, port->m_pPort->CopySetupFromSetupFile(setups));
        } else if (auto* amplifier = dynamic_cast<CCondAmp*>(destination);
                   amplifier && amplifier->m_pAmplifier) {
            Check(amplifier->m_pAmplifier, amplifier->m_pAmplifier->CopySetupFromSetupFile(setups));
        }
    }
}

bool CTQZelkaVRPFileView::IsModified(const CZelkaFile& file) const {
    // A file without a setup object counts as unmodified. The test is against VARIANT_FALSE
    // because a COM true is -1, not 1.
    VARIANT_BOOL dirty = VARIANT_FALSE;
    // A file whose state cannot be read is asked about rather than lost.
    return file.m_pSetupFile != nullptr &&
           (FAILED(file.m_pSetupFile->get_IsDirty(&dirty)) || dirty != VARIANT_FALSE);
}

} // namespace tq::second_setup_program
