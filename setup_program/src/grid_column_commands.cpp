// The document's grid column commands: the columns dialog and the factory layout.

#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/amp_grid_list_view.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/grid_col_options_dlg.h"

#include <QCoreApplication>

namespace tq::setup_program {

// Views come back in the order amplifier, transducer, test, with a view that isn't open or isn't
// an amplifier grid left out. An index into the result therefore does not tell which kind of view
// it is.
std::vector<CAmpGridListView*> CTQZelkaVRPDoc::GridViews() const {
    std::vector<CAmpGridListView*> views;
    for (int kind : {kAmpSetupView, kTranSetupView, kTestSetupView}) {
        if (auto* view = dynamic_cast<CAmpGridListView*>(FindView(kind))) {
            views.push_back(view);
        }
    }
    return views;
}

void CTQZelkaVRPDoc::OnColumnsCustomise() {
    auto* transducer = dynamic_cast<CAmpGridListView*>(FindView(kTranSetupView));
    auto* amplifier = dynamic_cast<CAmpGridListView*>(FindView(kAmpSetupView));
    auto* test = dynamic_cast<CAmpGridListView*>(FindView(kTestSetupView));
    // The dialog takes the address of each grid's columns, so with one view absent there is
    // nothing to show and the command ends quietly.
    if (transducer == nullptr || amplifier == nullptr || test == nullptr) {
        return;
    }
    // Same order as the dialog's pages below, because the closing loop uses one number both as
    // page and as index here.
    const std::vector<CAmpGridListView*> views{transducer, amplifier, test};
    window_classes::CGridColOptionsDlg dialog(
        {{QStringLiteral("Transducer"), 1000, 1004, &transducer->Columns()},
         {QStringLiteral("Amplifier"), 1001, 1002, &amplifier->Columns()},
         {QStringLiteral("Test"), 1003, 1005, &test->Columns()}},
        transducer->window());
    // A runner, when set, replaces the modal loop and its answer counts as the user's.
    const bool accepted =
        columnsDialogRunner_ ? columnsDialogRunner_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) {
        return;
    }
    for (std::size_t page = 0; page < views.size(); ++page) {
        if (dialog.Changed(static_cast<int>(page))) {
            views[page]->ApplyColumnChoices();
        }
    }
}

void CTQZelkaVRPDoc::OnColumnsFactoryDefault() {
    RestoreFactoryColumns(setup_program::zelka::GridLayout(),
                          QCoreApplication::applicationDirPath());
}

} // namespace tq::setup_program
