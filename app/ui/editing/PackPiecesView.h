#pragma once

#include "LaserCore/geometry/Rect.h"
#include "app/model/editing/Packing.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace kc {

class AppModel;

// The options of packing the pieces: the whole bed or a piece of material, the gap, turning and
// filling with copies; runs the packing and tells its outcome. The settings are kept in the
// preferences (the material size is the one the bed's fit-to-material uses too); `fill` and the
// outcome live as long as the view.
class PackPiecesView : public QWidget {
    Q_OBJECT

public:
    // Defaults of the stored settings.
    static constexpr double defaultMaterialSide = 4.0;
    static constexpr double defaultGap = 2.0;
    // Gaps below this pack with it.
    static constexpr double leastGap = 0.5;

    // `model` must outlive the view.
    PackPiecesView(AppModel& model, bool startFilling, QWidget* parent = nullptr);

    // The rectangle in bed millimetres that is packed into: the whole bed, or the material's size
    // (cut to the bed) centred on the selection, else on the design, else on the bed, and kept
    // on the bed.
    Rect sheetRect() const;
    static Rect sheetRect(double bedWidth, double bedHeight, bool intoMaterial, bool inches, double materialW,
                          double materialH, std::optional<Rect> selection, std::optional<Rect> design);

    // How many pieces there are to pack (recomputed when the design or the selection changes);
    // nothing when the items are heaped too deep on one another to be counted at once
    // (Packing::countingBudget), which then count as many pieces.
    std::optional<int> pieceCount() const { return pieceCount_; }
    bool fill() const;
    bool working() const { return working_; }
    const std::optional<Packing::PackOutcome>& outcome() const { return outcome_; }

    // Presses Pack: starts the packing, as the button does. It runs as a shape operation on the
    // worker threads; `working` until it has ended (applied, refused, stopped), or not at all when
    // it could not start (nothing to pack, another operation running).
    void pack();

signals:
    // A run has ended (its outcome shown when it changed the design), or could not start.
    void packingFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void piecesChanged();
    void countPieces();
    void refresh();
    // The shape operation that ran has ended: when it was this view's packing, the button is free.
    void operationEnded();
    // Escape while packing: stops it (and takes the key).
    bool stopsPacking(QKeyEvent* event);
    bool intoMaterial() const;
    bool inches() const;

    AppModel& model_;
    std::optional<int> pieceCount_ = 0;
    bool working_ = false;
    std::optional<Packing::PackOutcome> outcome_;

    QLabel* explanation_ = nullptr;
    QAbstractButton* wholeBed_ = nullptr;
    QAbstractButton* myMaterial_ = nullptr;
    QWidget* materialSection_ = nullptr;
    QDoubleSpinBox* materialW_ = nullptr;
    QDoubleSpinBox* materialH_ = nullptr;
    QAbstractButton* inchesButton_ = nullptr;
    QAbstractButton* millimetresButton_ = nullptr;
    QDoubleSpinBox* gap_ = nullptr;
    QCheckBox* turn_ = nullptr;
    QCheckBox* fill_ = nullptr;
    QPushButton* packButton_ = nullptr;
    QWidget* busy_ = nullptr;
    QLabel* packLabel_ = nullptr;
    QLabel* outcomeLabel_ = nullptr;
};

} // namespace kc
