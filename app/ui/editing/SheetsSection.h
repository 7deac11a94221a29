#pragma once

#include "LaserCore/vector/Sheets.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace kc {

class AppModel;

// The sidebar's section for designs stacked from sheets of wood: the sheets from front to back
// with their piece counts, showing and burning one sheet at a time, putting the selection on a
// sheet, adding and removing sheets, the check and its findings, the cut outlines, and Make
// sheets for a selected picture with outlines drawn on it.
//
// It keeps no state of its own: its content is built from the model again whenever what it shows
// changes (the sheet count, the items' sheets, the filter, the issues, the selection). The
// current content is the child named "sheetsContent"; a replaced one is deleted later, so that a
// button may change the model from its own click.
class SheetsSection : public QWidget {
    Q_OBJECT

public:
    // The most sheet rows listed, from sheet 1 up: the count is a number read from the design's
    // file, and a row per sheet of a count in the millions would never finish building.
    static constexpr int listedSheetsLimit = 200;

    // `model` must outlive the section.
    explicit SheetsSection(AppModel& model, QWidget* parent = nullptr);

    // "Sheet 1 · back", "Sheet n · front" for the last of `sheetCount`, else "Sheet n".
    static QString sheetTitle(int sheet, int sheetCount);

private:
    // Everything the content is built from.
    struct Shown {
        int sheetCount = 0;
        std::vector<int> itemCounts; // per listed sheet, from sheet 1
        std::optional<int> filter;
        std::vector<Sheets::Issue> issues;
        bool somethingSelected = false;
        bool canMakeSheets = false;

        bool operator==(const Shown&) const = default;
    };

    Shown shownNow() const;
    void rebuild();
    QWidget* header(QWidget* parent);
    QWidget* sheetRow(int sheet, const Shown& shown, QWidget* parent);
    QWidget* issueRow(const Sheets::Issue& issue, QWidget* parent);

    AppModel& model_;
    QWidget* content_ = nullptr;
    std::optional<Shown> shown_;
    bool due_ = false; // a field it shows changed in the batch being announced
};

} // namespace kc
