#pragma once

#include <QLoggingCategory>

namespace lumo {

// What the sound stack says: silent unless switched on, for example with
// QT_LOGGING_RULES="lumo.media=true".
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

// Call once the application object exists: the media component's own
// messages go to lumo.media instead of the console.
void routeMediaMessages();

} // namespace lumo
