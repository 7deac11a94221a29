#pragma once

#include <QString>

namespace kc {

class AppModel;
class BarRow;
class KestrelcutApp;

// Point editing in the design tools: the point bar that the design bar shows while an item's
// points are edited, the single-item bar's Edit points, and the tool strip's Edit points.
namespace PointEditingViews {

// Puts them into every design bar and tool strip made from then on. Before the first window;
// a second call changes nothing.
void registerWith(KestrelcutApp& app);
void registerParts();

// The point bar's status: what is picked, or what to do.
QString pointBarStatus(const AppModel& model);

// The tool strip's Edit points can be pressed: always while editing (it then ends editing),
// otherwise for one selected text, or one selected item whose points can be edited.
bool editPointsAvailable(const AppModel& model);

// The point bar's content, into `row`.
void buildPointBar(BarRow& row, AppModel& model);

} // namespace PointEditingViews

} // namespace kc
