#pragma once

#include <QString>

namespace kc {

class AppModel;
class PresentationHost;

// The glasses question before the infrared module first fires in a run: confirming lets the
// waiting operation go ahead; Cancel (or closing the box) drops it, and the next one asks again.
namespace InfraredWarning {

extern const char* const title;
extern const char* const message;

void attach(PresentationHost& host, AppModel& model);

} // namespace InfraredWarning

} // namespace kc
