#pragma once

// The first program's panes: the setup file and port trees and three grid views.

#include "program_core/frame_views.h"

#include <QString>

namespace tq::setup_program::frame {

using program_core::CPlaceholderGridView;
using program_core::CPlaceholderView;
using program_core::GridViewHost;
using program_core::ViewFactory;

struct FrameViews {
    ViewFactory fileView;
    ViewFactory linkView;
    ViewFactory transducerSetup;
    ViewFactory ampSetup;
    ViewFactory testSetup;
};

// The captions of the right pane's tabs, in order.
inline const QString kTransducerSetupTab = QStringLiteral("Transducer Setup");
inline const QString kAmpSetupTab = QStringLiteral("Amplifier Setup");
inline const QString kTestSetupTab = QStringLiteral("Transducer Tests");

} // namespace tq::setup_program::frame
