#pragma once

#include <QString>

namespace kc {

class AppModel;

// What the window and the Quit command say about the design's unsaved changes.
namespace UnsavedWork {

// The design's name as the window shows it: its file's name, or "Untitled" before it has one.
QString designName(const AppModel& model);
// The window marks the design as changed: it has unsaved changes, unless it is a design with no
// file that holds nothing (a fresh bed whose layers followed another laser, say).
bool showsChanged(const AppModel& model);
// Quitting asks first whether to save: the design has unsaved changes and holds something.
bool asksBeforeQuit(const AppModel& model);
// The question Quit asks.
QString quitQuestion(const AppModel& model);

} // namespace UnsavedWork
} // namespace kc
