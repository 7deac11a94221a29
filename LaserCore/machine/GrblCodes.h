#pragma once

#include <QString>

#include <cstdint>

// The user's texts for the numbers the controller reports after "error:" and "ALARM:".
namespace kc::GrblCodes {

QString error(std::int64_t code);
QString alarm(std::int64_t code);

} // namespace kc::GrblCodes
