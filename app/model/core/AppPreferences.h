#pragma once

namespace kc {

class Defaults;

// The application's own switches in the preferences, each with the value an absent key means.
// Every part that reads one goes through these, so the defaults are the same everywhere.
namespace AppPreferences {

// Off: the burn button opens the start checklist before every burn.
bool skipBurnChecklist(const Defaults& defaults);
void setSkipBurnChecklist(Defaults& defaults, bool skip);

// On: anonymous reports of the lasers seen may be sent.
bool shareLaserInfo(const Defaults& defaults);
void setShareLaserInfo(Defaults& defaults, bool share);

// On: a sound plays when a burn finishes.
bool burnShout(const Defaults& defaults);
void setBurnShout(Defaults& defaults, bool shout);

} // namespace AppPreferences
} // namespace kc
