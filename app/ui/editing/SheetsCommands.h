#pragma once

namespace kc {

class KestrelcutApp;

// The menu rows of stacked sheets: Shape ▸ Make Sheets from Picture.
namespace SheetsCommands {

// Registers the rows with the application's menus. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace SheetsCommands

} // namespace kc
