// A library of the frame alone, with the frame's client class registered:
// what a host loads when no product class is linked in.
#include "frame/intfcom.h"

namespace {
tRegisterInterfaceClass registration(CommonClientInterfaceClass);
}
