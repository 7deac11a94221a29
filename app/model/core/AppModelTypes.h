#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Point2.h"
#include "LaserCore/document/VectorPath.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/vector/Sheets.h"
#include "app/model/core/DesignSnapshot.h"
#include "app/model/lasers/SavedMaterial.h"
#include "app/model/photo/PhotoEdits.h"
#include "app/model/photo/TraceJob.h"
#include "app/model/startup/WhatsNew.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace kc {

// Small records and collections the model's fields hold. Named here so that the field list can
// spell every type without commas.

// Something the user is asked to allow first (the infrared warning, a laser-on confirmation).
using Action = std::function<void()>;

// A laser-on confirmation waiting for the user: the dialog's title, what runs when allowed, and
// whether the user may silence this question for good ("Don't show this again"). Only a
// question that `skipFaintWarning` really skips may offer that: a tick on any other would
// silence a question the user never saw.
struct LaserOnRequest {
    QString title;
    Action run;
    bool mayBeSkipped = false;
};

// The last stencil made, so that changed bridge settings can make it again.
struct LastStencil {
    std::vector<JobItem> originals;
    std::vector<JobItem> results;

    bool operator==(const LastStencil&) const = default;
};

// The editable outlines of the item under point editing, kept while it is edited.
struct EditCache {
    JobItem item;
    std::vector<VectorPath> paths;

    bool operator==(const EditCache&) const = default;
};

using ItemIDs = QSet<QUuid>;
using DesignHistoryStack = std::deque<DesignSnapshot>; // oldest first
using SetupProblems = QList<GrblSettings::SetupProblem>;
using WhatsNewItems = std::vector<WhatsNew::Item>;
using BurnPreviews = QHash<QString, QImage>;
using PreviewKeys = QSet<QString>;
using SavedMaterials = std::vector<SavedMaterial>;
using PenPoints = std::vector<Point2>;
using NodeRefs = std::set<NodeRef>;
using SheetIssues = std::vector<Sheets::Issue>;
using TraceJobs = std::vector<TraceJob>;
using PhotoEditsByItem = QHash<QUuid, PhotoEdits>;

} // namespace kc
