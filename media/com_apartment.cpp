#include "media/com_apartment.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <objbase.h>
#endif

namespace lumo {

ComApartment::ComApartment() {
#if defined(Q_OS_WIN)
    // S_FALSE (COM already started on this thread) also wants its end;
    // RPC_E_CHANGED_MODE (another apartment kind already there) does not.
    entered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
#endif
}

ComApartment::~ComApartment() {
#if defined(Q_OS_WIN)
    if (entered_)
        CoUninitialize();
#endif
}

} // namespace lumo
