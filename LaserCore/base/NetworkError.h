#pragma once

#include "LaserCore/base/UserError.h"

namespace kc {

// A request that failed below HTTP: no route, refused, timed out. Carries the HTTP client's own
// description of the failure.
class NetworkError : public UserError {
public:
    using UserError::UserError;
};

} // namespace kc
