#pragma once

// The pictures of the window classes live in Qt resources under ":/window_classes/". A static
// library's resources must be registered once by the program that links it.

namespace tq::window_classes {

// Registers the resources; safe to call more than once.
void InitResources();

} // namespace tq::window_classes
