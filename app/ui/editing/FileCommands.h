#pragma once

namespace kc {

class KestrelcutApp;

// The design's files in the application: the File menu's Open…, Save, Save As…, Export SVG…,
// Export Selection as SVG… and Export G-code…, each asking through the application's file
// dialogs, the opener of files handed over by the desktop or dropped on the bed, and the saving
// that Quit offers for unsaved changes.
namespace FileCommands {

// Registers the rows, the file opener and the design saver. Before the first window.
void registerWith(KestrelcutApp& app);

} // namespace FileCommands

} // namespace kc
