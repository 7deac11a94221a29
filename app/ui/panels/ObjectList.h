#pragma once

#include "app/model/core/AppModel.h"
#include "app/model/panels/ObjectListRows.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QMenu;

namespace kc {

// The design's items, one row per ungrouped item and per group (members listed under an open
// group), drawn and hit-tested by this one widget so that thousands of items stay cheap. A click
// selects (Shift or Ctrl toggles), the eye hides and shows, the chevron opens a group, and a
// secondary click opens the row's menu. One line edit is placed over a row being renamed.
class ObjectList : public QWidget {
    Q_OBJECT

public:
    using Row = ObjectListRows::Row;

    // `model` must outlive the list.
    explicit ObjectList(AppModel& model, QWidget* parent = nullptr);
    ~ObjectList() override;

    // Works the rows out again when the design has changed since, and repaints; the rename
    // survives while its row does. The rows are worked out from the items alone: a change of the
    // selection only repaints, so that selecting among many items stays cheap.
    void refresh();

    const std::vector<Row>& rows() const { return rows_; }
    const QSet<QUuid>& open() const { return open_; }
    void setOpen(const QUuid& group, bool open);
    std::optional<QUuid> renamingID() const { return renamingID_; }
    QLineEdit* renameField() const { return renameField_; }

    // Row geometry, for clicks in tests and pictures.
    QRect rowRect(int index) const;
    QRect eyeRect(int index) const;
    QRect disclosureRect(int index) const;
    int rowHeight() const;
    static constexpr int rowSpacing = 10;

    // The row's menu, as a secondary click opens it (not shown).
    QMenu* menuFor(int index);
    void startRename(const Row& row);
    void commitRename();
    void cancelRename();

    // The tooltip a point shows.
    QString toolTipAt(const QPoint& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Works the rows out again when the design or the open groups changed since: a paint or a
    // click can come between a change and the refresh it schedules, and the old rows may name
    // places past the end of the design's items.
    void bringRowsUpToDate();
    int rowAt(const QPoint& point) const;
    QRect nameRect(int index) const;
    void clickRow(int index, Qt::KeyboardModifiers modifiers);
    void placeRenameField();
    int indexOfRenamed() const;
    // A group row's size text, worked out once for the rows of the moment: a group may hold a
    // hundred thousand items.
    QString groupSizeText(const Row& group) const;

    AppModel& model_;
    std::vector<Row> rows_;
    bool rowsStale_ = true; // the design or the open groups changed since the rows were worked out
    mutable QHash<QUuid, QString> groupSizes_;
    // Whether every member of a group row is selected, for the selection of the moment.
    QHash<QUuid, bool> groupsSelected_;
    QSet<QUuid> open_;
    std::optional<QUuid> renamingID_;
    bool renamingGroup_ = false;
    QLineEdit* renameField_;
};

} // namespace kc
