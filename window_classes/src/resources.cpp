#include "window_classes/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitWindowClassesResources() {
    Q_INIT_RESOURCE(window_classes);
}

namespace tq::window_classes {

void InitResources() {
    static const bool done = (InitWindowClassesResources(), true);
    (void)done;
}

} // namespace tq::window_classes
