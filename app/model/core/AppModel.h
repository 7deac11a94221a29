#pragma once

#include "LaserCore/base/Clock.h"
#include "LaserCore/document/Document.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblStatus.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/machine/ZAxisMode.h"
#include "app/model/core/AppModelFields.h"
#include "app/model/core/AppModelTypes.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/ConnectionState.h"
#include "app/model/core/ConsoleLine.h"
#include "app/model/core/DesignChanges.h"
#include "app/model/core/JobState.h"
#include "app/model/core/JobTask.h"
#include "app/model/core/KeepAwake.h"
#include "app/model/core/LaserHold.h"
#include "app/model/core/SharedDesign.h"
#include "app/model/startup/TourStop.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace kc {

class ActivationGuard;
class Defaults;
class LaserCheckState;
class MachineControl;
class ModelHooks;
class ModelTasks;

// How the model stores a field: as its value, except the design, which workers may share.
template <typename T>
struct FieldStorage {
    using Stored = T;
};
template <>
struct FieldStorage<Document> {
    using Stored = SharedDesign;
};

// The whole state of the running application: the design and its history, the selection, the
// chosen laser, the link and the running job, the console, the last error, every flag a view
// shows as a sheet, alert or banner, and the settings the user changes. Views read its fields
// and call its operations; the operations of the features are members spread over the files of
// their folders.
//
// Every field (listed in AppModelFields.h) has a getter `name()` and a setter. A setter stores
// the value, then tells `changed(Field::name)` when the value differs from the one it replaced,
// then runs the field's hook, on every assignment, equal or not. Notifications are held until
// the outermost assignment (hooks included) or `Batch` returns, so a view never sees one field
// changed while a field that a hook keeps in step with it is still old. Views must not assign
// the model from a `changed` handler.
//
// The model lives on the UI thread and is used only there.
class AppModel : public QObject {
    Q_OBJECT

public:
#ifndef Q_MOC_RUN
#define KC_FIELD_ENUMERATOR(name, setter, Type, initial, kind, hook) name,
    enum class Field { KC_APP_MODEL_FIELDS(KC_FIELD_ENUMERATOR) };
#undef KC_FIELD_ENUMERATOR
#endif

    using ConsoleLine = kc::ConsoleLine;

    static constexpr std::size_t consoleLimit = 500;
    static constexpr std::size_t historyLimit = 100;
    // Document changes closer together than this join one undo step.
    static constexpr Clock::Duration undoMergeWindow = std::chrono::milliseconds(600);

    // Groups assignments so that their notifications go out together when the outermost group
    // (or assignment) ends.
    class Batch {
    public:
        explicit Batch(AppModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        AppModel& model_;
    };

    // The preferences, keep-awake service and activation guard are shared by the whole process
    // and must outlive the model.
    AppModel(Defaults& defaults, KeepAwake& keepAwake, ActivationGuard& activation,
             const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~AppModel() override;

#ifndef Q_MOC_RUN
#define KC_FIELD_ACCESSORS(name, setter, Type, initial, kind, hook) \
    const Type& name() const { return name##_; } \
    void setter(Type value);
    KC_APP_MODEL_FIELDS(KC_FIELD_ACCESSORS)
#undef KC_FIELD_ACCESSORS
#endif

    // The design as it is now, for a worker to read while the user goes on editing: it never
    // changes (the next design is stored beside it while it is shared) and costs no copy.
    std::shared_ptr<const Document> sharedDocument() const { return document_.share(); }
    // A copy of the design to change and store with `setDocument`, made as cheaply as the model
    // can (see `SharedDesign::copy`).
    Document documentToEdit() { return document_.copy(); }

    // Observable itself; created with the model.
    LaserCheckState& laserCheck() const { return *laserCheck_; }

    // Installs the features' hooks in place of the do-nothing ones.
    void setHooks(std::unique_ptr<ModelHooks> hooks);

    // How tasks start, report and hand back (app/model/core/Tasks.h), and the operations on the
    // laser (app/model/machine/MachineControl.h).
    ModelTasks& tasks() const { return *tasks_; }
    MachineControl& machine() const { return *machine_; }
    // Puts the machine-control feature's operations (or a test's double) in place of the plain
    // ones; before any task of theirs runs.
    void setMachineControl(std::unique_ptr<MachineControl> machine);

    // The features' hooks (do-nothing ones until the features install theirs).
    ModelHooks& hooks() const { return *hooks_; }
    // The one HTTP client of the model (the laser's file server, the maker's web service).
    QNetworkAccessManager& network();

    Defaults& defaults() const { return defaults_; }
    const Clock& clock() const { return clock_; }
    ActivationGuard& activation() const { return activation_; }
    // The process-wide moment of the last activation or wake; nothing before the first.
    std::optional<Clock::TimePoint> lastActivation() const;

    // A per-laser preference key: the base key, a dot and the current profile's identifier.
    QString perLaserKey(const QString& base) const;

    // --- History ---

    // Steps back to the newest design of the undo stack (forward, for redo); nothing when the
    // stack is empty. The next change after either opens a step of its own.
    void undo();
    void redo();

    // Every change of the design gives it a new `designRevision`, and undo and redo bring back the
    // revision of the design they restore; `savedRevision` is the revision that was last saved
    // (or opened). The design has unsaved changes while the two differ, so undoing back to the
    // saved design leaves none.
    bool designModified() const { return designRevision_ != savedRevision_; }
    // The design as it is now counts as saved.
    void markDesignSaved() { setSavedRevision(designRevision_); }

    // --- Console and errors ---

    // Adds a line at the end of the console, dropping the oldest beyond `consoleLimit`.
    void log(const QString& text, bool sent = false);
    // Shows the error's sentence as the last error, unless it only says that work was cancelled
    // or `token` (the reporting task's) has been cancelled.
    void report(std::exception_ptr error, const CancelToken* token = nullptr);

    // --- Layers and materials ---

    // Sets the layers from the chosen material; with none, layers still at a starting setting
    // follow the current laser. A material test grid is left alone.
    void applyMaterial();
    void refreshStartingSettings();
    // Some layer's name contains "% @ ", as the material test grid's do.
    bool holdsMaterialTest() const;

    // --- Selection ---

    // The selection read whole: every selected identifier (the extras and the primary), and the
    // places in the design's items of the items they name, in design order. Worked out once for
    // each state of the design and the selection, since every view and menu rule reads them after
    // each change, and a selection can hold tens of thousands of items.
    ItemIDs selectedIDs() const;
    std::vector<std::size_t> selectedIndices() const;
    // The union of the selected items' bounds; nothing when no selected identifier names an item.
    std::optional<Rect> selectionBounds() const;

    // --- Point editing ---

    // Clears the picked nodes, segment and hover point when the point-edited item is no longer
    // `previous`.
    void resetPointEditing(const std::optional<QUuid>& previous);

signals:
    void changed(kc::AppModel::Field field);
    // After the `changed` notices of one batch: a view that reads several fields brings itself
    // up to date once for all of them (a selection changes two fields at once).
    void changesSent();

private:
    enum class FieldKind { observed, plain, action };

    template <Field field, FieldKind kind, typename Stored, typename T, typename Hook>
    void assign(Stored& stored, T value, Hook&& hook);
    void noteChanged(Field field);
    void sendChanges();

    template <typename T>
    void noHook(T&&, bool) {}

    // Hooks (see the field list).
    void documentAssigned(SharedDesign::Replaced previous, bool differs);
    void selectionAssigned(std::optional<QUuid> previous, bool differs);
    void editingPointsIDAssigned(std::optional<QUuid> previous, bool differs);
    void laserWattsAssigned(double previous, bool differs);
    void chosenLaserIDAssigned(std::optional<QString> previous, bool differs);
    void jobStateAssigned(JobState previous, bool differs);
    void statusAssigned(std::optional<GrblStatus> previous, bool differs);
    void alwaysFaintFrameAssigned(bool previous, bool differs);
    void skipFaintWarningAssigned(bool previous, bool differs);
    void faintPowerAssigned(double previous, bool differs);
    void frameSpeedAssigned(double previous, bool differs);
    void myMaterialsAssigned(SavedMaterials previous, bool differs);
    void penSmoothAssigned(bool previous, bool differs);
    void stencilWidthAssigned(double previous, bool differs);
    void stencilPerHoleAssigned(int previous, bool differs);
    void designModeAssigned(bool previous, bool differs);
    void rotaryOnAssigned(bool previous, bool differs);
    void rotaryDiameterAssigned(double previous, bool differs);
    void rotaryLengthAssigned(double previous, bool differs);
    void rotaryScanAroundAssigned(bool previous, bool differs);
    void zAxisModeAssigned(ZAxisMode previous, bool differs);

    void recordUndoSnapshot(SharedDesign::Replaced&& replaced, bool differs, std::uint64_t replacedRevision);
    void swapUndoStacks(DesignHistoryStack& source, DesignHistoryStack& target);
    std::optional<Document> withMaterialApplied(const Document& design) const;

    static Document initialDocument();

    Defaults& defaults_;
    KeepAwake& keepAwake_;
    ActivationGuard& activation_;
    const Clock& clock_;
    std::unique_ptr<ModelHooks> hooks_;
    std::unique_ptr<LaserCheckState> laserCheck_;

#ifndef Q_MOC_RUN
#define KC_COUNT_FIELD(name, setter, Type, initial, kind, hook) +1
    static constexpr std::size_t fieldCount = 0 KC_APP_MODEL_FIELDS(KC_COUNT_FIELD);
#undef KC_COUNT_FIELD
#endif

    DesignChanges designChanges_; // since the newest recorded design
    // The selection's reads, until the design or the selection is next assigned.
    mutable std::optional<ItemIDs> selectedIDs_;
    mutable std::optional<std::vector<std::size_t>> selectedIndices_;
    mutable std::optional<std::optional<Rect>> selectionBounds_;
    std::uint64_t revisionsMade_ = 0;

    int batchDepth_ = 0;
    std::vector<Field> pendingChanges_; // in the order they first changed, each once
    std::bitset<fieldCount> pending_;

#ifndef Q_MOC_RUN
#define KC_FIELD_MEMBER(name, setter, Type, initial, kind, hook) FieldStorage<Type>::Stored name##_;
    KC_APP_MODEL_FIELDS(KC_FIELD_MEMBER)
#undef KC_FIELD_MEMBER
#endif

    std::unique_ptr<QNetworkAccessManager> network_;
    // After the fields, so they go before them: the tasks clear the connection's handler.
    std::unique_ptr<MachineControl> machine_;
    std::unique_ptr<ModelTasks> tasks_;
};

} // namespace kc
