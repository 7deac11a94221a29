#pragma once

#include "app/model/startup/WhatsNew.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;
class QToolButton;

namespace kc {

// The release notes: the logo and title, the notes in a scroll area, and "Got it". Every way of
// ending it (Got it, the close button, Escape) runs `done`.
class WhatsNewSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 480;
    static constexpr int maximumListHeight = 440;

    WhatsNewSheet(const std::vector<WhatsNew::Item>& items, std::function<void()> done, QWidget* parent = nullptr);

    QPushButton* gotIt() const { return gotIt_; }
    QToolButton* closeButton() const { return close_; }
    QScrollArea* list() const { return list_; }

private:
    QPushButton* gotIt_ = nullptr;
    QToolButton* close_ = nullptr;
    QScrollArea* list_ = nullptr;
};

} // namespace kc
