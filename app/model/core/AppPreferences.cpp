/*
 * Reads and writes three on/off switches in the given Defaults. The reader and writer of a switch
 * share one key constant, so they cannot drift apart.
 */
#include "app/model/core/AppPreferences.h"

#include "app/model/core/Defaults.h"

namespace kc::AppPreferences {

namespace {

// Changing the text of a key loses the value saved under the old one, and the switch falls back to
// its default.
const QString skipBurnChecklistKey = QStringLiteral("skipBurnChecklist");
const QString shareLaserInfoKey = QStringLiteral("shareLaserInfo");
const QString burnShoutKey = QStringLiteral("burnShout");

} // namespace

bool skipBurnChecklist(const Defaults& defaults)
{
    return defaults.boolObject(skipBurnChecklistKey).value_or(false);
}

void setSkipBurnChecklist(Defaults& defaults, bool skip)
{
    defaults.setBool(skipBurnChecklistKey, skip);
}

bool shareLaserInfo(const Defaults& defaults)
{
    // Only an absent key gives true; a stored false stays false.
    return defaults.boolObject(shareLaserInfoKey).value_or(true);
}

void setShareLaserInfo(Defaults& defaults, bool share)
{
    defaults.setBool(shareLaserInfoKey, share);
}

bool burnShout(const Defaults& defaults)
{
    return defaults.boolObject(burnShoutKey).value_or(true);
}

void setBurnShout(Defaults& defaults, bool shout)
{
    defaults.setBool(burnShoutKey, shout);
}

} // namespace kc::AppPreferences
