#pragma once

#include "app/model/lasers/UsageReports.h"

namespace kc {

// Fixed names for the process, so that its settings and data folders do not move between
// builds, and the desktop can match its windows to the launcher entry "kestrelcut.desktop".
// Called right after the application object is made.
void applyApplicationIdentity();

// The version and build number this program was built as; a build without a number has none.
AppVersion applicationVersion();

} // namespace kc
