// The library's project unit: the product DLL. It registers the interface
// class and answers which host events the library wants.
#include "frame/HostBoundary.h"
#include "frame/qv3Intf.h"
#include "snapshot/PixcatchInterface.h"

// Runs while the library loads, before the host can call an export.
static tRegisterInterfaceClass registration(PixcatchInterfaceClass);

// The client events: the operation notice and the customer-display update.
QV3_EXPORT void QV3_STDCALL QV3InterfaceClientEvents(int32_t /*Number*/, tInterfaceEvents* Events) {
  AtHostBoundary<void>([&] { *Events = InterfaceEvents(ieDoOperation, ieCustDispUpdate); });
}

// No server events.
QV3_EXPORT void QV3_STDCALL QV3InterfaceServerEvents(int32_t /*Number*/, tInterfaceEvents* Events) {
  AtHostBoundary<void>([&] { *Events = InterfaceEvents(); });
}
