#include "config/device_id.h"

namespace quellmarch {

// Placeholders until the device identifier is built.
Result<std::string> generateDeviceID() { return Error::New("device id not built"); }
bool validDeviceID(const std::string&) { return false; }
Result<std::string> ensureDeviceID(const Getenv&, const Environment&) { return Error::New("device id not built"); }

}  // namespace quellmarch
